# Type stubs of the package angmom. A spin is a value (not doubled), whole or half-whole; arrays
# of spins broadcast as NumPy's ufuncs do. Scalars give a float (a Fraction with exact=True),
# arrays an ndarray: the scalar overloads overlap the arrays' (whose arguments may be scalars
# too, so long as one is an array), which type checkers allow with the ignore below.
from fractions import Fraction
from typing import Any, Literal, Sequence, SupportsFloat, Union, overload

import numpy
import numpy.typing

__version__: str
__all__: list[str]

Spin = Union[int, float, Fraction, str, numpy.integer[Any], numpy.floating[Any]]
Spins = Union[numpy.typing.NDArray[Any], Sequence[Any]]

@overload
def three_j(j1: Spin, j2: Spin, j3: Spin, m1: Spin, m2: Spin, m3: Spin, *,  # type: ignore[misc]
            exact: Literal[False] = ...) -> float: ...
@overload
def three_j(j1: Spin, j2: Spin, j3: Spin, m1: Spin, m2: Spin, m3: Spin, *,  # type: ignore[misc]
            exact: Literal[True]) -> Fraction: ...
@overload
def three_j(j1: Spin | Spins, j2: Spin | Spins, j3: Spin | Spins, m1: Spin | Spins,
            m2: Spin | Spins, m3: Spin | Spins, *,
            exact: bool = ...) -> numpy.typing.NDArray[Any]: ...

@overload
def clebsch_gordan(j1: Spin, m1: Spin, j2: Spin, m2: Spin, J: Spin, M: Spin, *,  # type: ignore[misc]
                   exact: Literal[False] = ...) -> float: ...
@overload
def clebsch_gordan(j1: Spin, m1: Spin, j2: Spin, m2: Spin, J: Spin, M: Spin, *,  # type: ignore[misc]
                   exact: Literal[True]) -> Fraction: ...
@overload
def clebsch_gordan(j1: Spin | Spins, m1: Spin | Spins, j2: Spin | Spins, m2: Spin | Spins,
                   J: Spin | Spins, M: Spin | Spins, *,
                   exact: bool = ...) -> numpy.typing.NDArray[Any]: ...

@overload
def six_j(j1: Spin, j2: Spin, j3: Spin, j4: Spin, j5: Spin, j6: Spin, *,  # type: ignore[misc]
          exact: Literal[False] = ...) -> float: ...
@overload
def six_j(j1: Spin, j2: Spin, j3: Spin, j4: Spin, j5: Spin, j6: Spin, *,  # type: ignore[misc]
          exact: Literal[True]) -> Fraction: ...
@overload
def six_j(j1: Spin | Spins, j2: Spin | Spins, j3: Spin | Spins, j4: Spin | Spins,
          j5: Spin | Spins, j6: Spin | Spins, *,
          exact: bool = ...) -> numpy.typing.NDArray[Any]: ...

@overload
def nine_j(j1: Spin, j2: Spin, j3: Spin, j4: Spin, j5: Spin, j6: Spin, j7: Spin, j8: Spin,  # type: ignore[misc]
           j9: Spin, *, exact: Literal[False] = ...) -> float: ...
@overload
def nine_j(j1: Spin, j2: Spin, j3: Spin, j4: Spin, j5: Spin, j6: Spin, j7: Spin, j8: Spin,  # type: ignore[misc]
           j9: Spin, *, exact: Literal[True]) -> Fraction: ...
@overload
def nine_j(nine: Sequence[Spin] | Sequence[Sequence[Spin]], /, *,
           exact: Literal[False] = ...) -> float: ...
@overload
def nine_j(nine: Sequence[Spin] | Sequence[Sequence[Spin]], /, *,
           exact: Literal[True]) -> Fraction: ...
@overload
def nine_j(j1: Spin | Spins, j2: Spin | Spins, j3: Spin | Spins, j4: Spin | Spins,
           j5: Spin | Spins, j6: Spin | Spins, j7: Spin | Spins, j8: Spin | Spins,
           j9: Spin | Spins, *, exact: bool = ...) -> numpy.typing.NDArray[Any]: ...

@overload
def racah_w(a: Spin, b: Spin, c: Spin, d: Spin, e: Spin, f: Spin, *,  # type: ignore[misc]
            exact: Literal[False] = ...) -> float: ...
@overload
def racah_w(a: Spin, b: Spin, c: Spin, d: Spin, e: Spin, f: Spin, *,  # type: ignore[misc]
            exact: Literal[True]) -> Fraction: ...
@overload
def racah_w(a: Spin | Spins, b: Spin | Spins, c: Spin | Spins, d: Spin | Spins, e: Spin | Spins,
            f: Spin | Spins, *, exact: bool = ...) -> numpy.typing.NDArray[Any]: ...

# exact=True gives the square of the coefficient times sqrt(pi).
@overload
def gaunt(l1: Spin, l2: Spin, l3: Spin, m1: Spin, m2: Spin, m3: Spin, *,  # type: ignore[misc]
          exact: Literal[False] = ...) -> float: ...
@overload
def gaunt(l1: Spin, l2: Spin, l3: Spin, m1: Spin, m2: Spin, m3: Spin, *,  # type: ignore[misc]
          exact: Literal[True]) -> Fraction: ...
@overload
def gaunt(l1: Spin | Spins, l2: Spin | Spins, l3: Spin | Spins, m1: Spin | Spins,
          m2: Spin | Spins, m3: Spin | Spins, *,
          exact: bool = ...) -> numpy.typing.NDArray[Any]: ...

@overload
def real_gaunt(l1: Spin, l2: Spin, l3: Spin, m1: Spin, m2: Spin, m3: Spin, *,  # type: ignore[misc]
               exact: Literal[False] = ...) -> float: ...
@overload
def real_gaunt(l1: Spin, l2: Spin, l3: Spin, m1: Spin, m2: Spin, m3: Spin, *,  # type: ignore[misc]
               exact: Literal[True]) -> Fraction: ...
@overload
def real_gaunt(l1: Spin | Spins, l2: Spin | Spins, l3: Spin | Spins, m1: Spin | Spins,
               m2: Spin | Spins, m3: Spin | Spins, *,
               exact: bool = ...) -> numpy.typing.NDArray[Any]: ...

# An angle in radians: any real number but a bool (an int, a float, a Fraction, a NumPy number,
# whatever float() takes but a str).
Angle = SupportsFloat
Angles = Union[numpy.typing.NDArray[Any], list[Any], tuple[Any, ...]]

@overload
def wigner_d(j: Spin, m1: Spin, m2: Spin, beta: Angle) -> float: ...  # type: ignore[misc]
@overload
def wigner_d(j: Spin | Spins, m1: Spin | Spins, m2: Spin | Spins,
             beta: Angle | Angles) -> numpy.typing.NDArray[Any]: ...

@overload
def wigner_D(j: Spin, m1: Spin, m2: Spin, alpha: Angle, beta: Angle,  # type: ignore[misc]
             gamma: Angle) -> complex: ...
@overload
def wigner_D(j: Spin | Spins, m1: Spin | Spins, m2: Spin | Spins, alpha: Angle | Angles,
             beta: Angle | Angles, gamma: Angle | Angles) -> numpy.typing.NDArray[Any]: ...

# Without NumPy the arrays below are lists of floats (the matrix a list of rows).
def wigner_d_matrix(j: Spin, beta: Angle) -> numpy.typing.NDArray[numpy.float64]: ...
def three_j_family(j1: Spin, j2: Spin, m1: Spin,
                   m2: Spin) -> tuple[float, numpy.typing.NDArray[numpy.float64]]: ...
def six_j_family(j1: Spin, j2: Spin, j4: Spin, j5: Spin,
                 j6: Spin) -> tuple[float, numpy.typing.NDArray[numpy.float64]]: ...
def clebsch_gordan_table(j1: Spin, j2: Spin,
                         J: Spin) -> list[numpy.typing.NDArray[numpy.float64]]: ...
