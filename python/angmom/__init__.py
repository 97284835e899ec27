"""Wigner 3j, 6j and 9j symbols and Clebsch-Gordan coefficients, exact or correctly rounded;
Racah's W, Gaunt coefficients, Wigner's rotation matrices d and D, and whole families at once.

A compiled module over the C library angmom (<angmom.h>), which it carries in itself. Spins are
given as values, not doubled: an int, a float, a fractions.Fraction, a str ("1", "-1/2", "3/2",
"1.5", read by the same rules as the command line), or a NumPy integer or float, each whole or
half-whole. Every function takes its spins in its symbol's own order, by position or by the
keyword names of its signature:

    >>> import angmom
    >>> angmom.three_j(1, 1, 0, 0, 0, 0)                      # (j1 j2 j3; m1 m2 m3)
    -0.5773502691896257
    >>> angmom.clebsch_gordan(j1=1.5, m1=0.5, j2=1, m2=-1, J=2.5, M=-0.5)  # <j1 m1, j2 m2 | J M>
    0.5477225575051661
    >>> angmom.six_j(1, 2, 3, 1, 2, 3, exact=True)            # {1 2 3; 1 2 3} = 1/105
    Fraction(1, 11025)
    >>> angmom.nine_j(1, 1, 1, 1, 1, 1, 1, 1, 2)              # {j1 j2 j3; j4 j5 j6; j7 j8 j9}
    0.05555555555555555

Beside them (see each function's help):

    >>> angmom.racah_w(1, 2, 2, 1, 3, 3)                      # W(a b c d; e f) = {a b e; d c f}
    0.009523809523809525
    >>> angmom.gaunt(1, 1, 2, 0, 0, 0), angmom.gaunt(1, 1, 2, 0, 0, 0, exact=True)
    (0.252313252202016, Fraction(1, 5))
    >>> angmom.real_gaunt(1, 1, 2, 1, 1, 0)                   # real harmonics, as sympy's
    -0.126156626101008
    >>> angmom.wigner_d(1, 1, 0, 0.5)                         # d^j_{m1 m2}(beta)
    -0.33900504942104487
    >>> angmom.wigner_D(1, 1, 0, 0.3, 0.2, 0.1)               # D^j_{m1 m2}(alpha, beta, gamma)
    (-0.13420608176052537+0.04151480600660338j)
    >>> angmom.wigner_d_matrix(1, 0.5).shape                  # the whole (2j+1) x (2j+1) d^j
    (3, 3)
    >>> angmom.three_j_family(1, 1, 0, 0)[1].tolist()         # (j3_min, values over j3)
    [-0.5773502691896257, 0.0, 0.3651483716701107]
    >>> angmom.six_j_family(1, 1, 1, 1, 1)[0]                 # {j1 j2 j3; j4 j5 j6} over j3
    0.0
    >>> len(angmom.clebsch_gordan_table(1, 1, 2))             # rows M = -J ... J
    5

A Gaunt coefficient's exact=True gives the square of the coefficient times sqrt(pi), as a
Fraction s with the coefficient sign(s) * sqrt(|s|) / sqrt(pi): every Gaunt coefficient is such
a root over sqrt(pi). The rotation matrices have no exact form (their values are functions of
double angles); each value is within 2 ulps of its exact value at the given angles.

With exact=False (the default) a function returns a float, the exact value correctly rounded;
with exact=True a Fraction s whose value is sign(s) * sqrt(|s|), the signed square of the symbol
in lowest terms (Fraction(-5, 126) stands for -sqrt(5/126), Fraction(0) for 0). As a sympy
expression, in one line:

    sympy.sign(s) * sympy.sqrt(sympy.Rational(abs(s.numerator), s.denominator))

NumPy: every function takes arrays (or lists) of spins and broadcasts them as NumPy's ufuncs do,
returning a float64 array evaluated with the GIL released; with exact=True an object array of
Fractions. Spins in arrays are integers, or whole and half-whole values as floats.

    >>> import numpy as np
    >>> m = np.arange(-2, 3)
    >>> angmom.clebsch_gordan(2, m[:, None], 2, m, 2, m[:, None] + m).shape
    (5, 5)

Range: 2j <= 2000 for 3j symbols, Clebsch-Gordan coefficients, 6j symbols, Racah's W, the rotation
matrices and the families (for a family also the largest j3 <= 1000), l <= 1000 for the Gaunt
coefficients, 2j <= 400 for 9j symbols. A symbol that a selection rule makes vanish is exactly 0
(0.0, or Fraction(0)). The families, the table and the matrix take single spins, not arrays.

Errors: a spin that is not whole or half-whole, or is no number at all, raises ValueError naming
the argument, its value (and in an array its index); a bool, None or another type raises
TypeError. A negative j raises ValueError; a j beyond the range raises OverflowError, as the math
module raises OverflowError for a result out of range. A Gaunt coefficient's degree or order
that is not whole, and an angle that is not finite, raise ValueError.

Threads: every function may be called from several threads at once. The GIL is released while an
array is evaluated, and while a symbol beyond the library's tables is evaluated (exact or not); a
symbol from the tables (every 3j symbol with 2j <= 40, 6j with 2j <= 20, 9j with 2j <= 10) costs
less than releasing it would. The rotation matrices, the families and the table always release
it while they are evaluated.
"""

import math
import numbers
import operator
from fractions import Fraction

from . import _angmom
from ._angmom import (__version__, clebsch_gordan, gaunt, nine_j, racah_w, real_gaunt, six_j,
                      three_j, wigner_D, wigner_d)

__all__ = ["three_j", "clebsch_gordan", "six_j", "nine_j", "racah_w", "gaunt", "real_gaunt",
           "wigner_d", "wigner_D", "wigner_d_matrix", "three_j_family", "six_j_family",
           "clebsch_gordan_table"]

# The functions as _angmom numbers them, and the names of their arguments.
(_THREE_J, _CLEBSCH_GORDAN, _SIX_J, _NINE_J, _RACAH_W, _GAUNT, _REAL_GAUNT, _WIGNER_d, _WIGNER_D,
 _THREE_J_FAMILY, _SIX_J_FAMILY, _CLEBSCH_GORDAN_TABLE, _WIGNER_d_MATRIX) = range(13)
_NAMES = {
    _THREE_J: ("j1", "j2", "j3", "m1", "m2", "m3"),
    _CLEBSCH_GORDAN: ("j1", "m1", "j2", "m2", "J", "M"),
    _SIX_J: ("j1", "j2", "j3", "j4", "j5", "j6"),
    _NINE_J: ("j1", "j2", "j3", "j4", "j5", "j6", "j7", "j8", "j9"),
    _RACAH_W: ("a", "b", "c", "d", "e", "f"),
    _GAUNT: ("l1", "l2", "l3", "m1", "m2", "m3"),
    _REAL_GAUNT: ("l1", "l2", "l3", "m1", "m2", "m3"),
    _WIGNER_d: ("j", "m1", "m2", "beta"),
    _WIGNER_D: ("j", "m1", "m2", "alpha", "beta", "gamma"),
    _THREE_J_FAMILY: ("j1", "j2", "m1", "m2"),
    _SIX_J_FAMILY: ("j1", "j2", "j4", "j5", "j6"),
    _CLEBSCH_GORDAN_TABLE: ("j1", "j2", "J"),
    _WIGNER_d_MATRIX: ("j", "beta"),
}
# How many of each function's arguments are spins; the rest are angles.
_SPINS = {_WIGNER_d: 3, _WIGNER_D: 3, _WIGNER_d_MATRIX: 1}
# The functions of spherical harmonics, whose degrees and orders are whole.
_WHOLE = (_GAUNT, _REAL_GAUNT)

# Twice a spin is held at +-10^9, as the library's reader holds it: far beyond every range.
_HELD = 10**9
# The largest doubled j of the functions here but nine_j.
_LARGEST = _angmom.LARGEST_TWO_J


def _numpy():
    """NumPy, or None where it is not installed (scalars work without it)."""
    try:
        import numpy
    except ImportError:
        return None
    return numpy


def _is_array(spin):
    if isinstance(spin, (list, tuple)):
        return True
    numpy = _numpy() if type(spin).__module__ == "numpy" else None
    return numpy is not None and isinstance(spin, numpy.ndarray)


def _refuse(kind, position, spin):
    raise TypeError(f"{_FUNCTIONS[kind].__name__}: {_NAMES[kind][position]} must be a spin "
                    f"(an int, float, Fraction or str), not {spin!r}")


def _shown(value):
    """A value as a message shows it: its repr, shortened in the middle beyond 60 characters."""
    text = repr(value)
    return text if len(text) <= 60 else f"{text[:24]}...{text[-12:]} ({len(text)} characters)"


def _spins_of(kind):
    return _SPINS.get(kind, len(_NAMES[kind]))


def _angle(kind, position, angle):
    """An angle in radians as a float: any real number but a bool (anything that float() takes
    but a text, so sympy's pi / 2 too), finite."""
    name = f"{_FUNCTIONS[kind].__name__}: {_NAMES[kind][position]}"
    numpy = _numpy() if type(angle).__module__ == "numpy" else None
    refused = TypeError(f"{name} must be an angle (a real number, in radians), not {angle!r}")
    if (isinstance(angle, (bool, str, bytes, bytearray, complex)) or
            numpy is not None and isinstance(angle, (numpy.bool_, numpy.complexfloating))):
        raise refused
    try:
        value = float(angle)
    except OverflowError:
        raise OverflowError(f"{name} = {_shown(angle)} is too large for a float") from None
    except (TypeError, ValueError):
        raise refused from None
    if not math.isfinite(value):
        raise ValueError(f"{name} = {_shown(angle)} is not a finite angle")
    return value


def _doubled(kind, position, spin):
    """Twice a scalar spin of any accepted type, held within +-10^9; raises as the functions do."""
    two = _angmom._doubled(kind, position, spin, spin)
    if two is not None:
        return two
    numpy = _numpy() if type(spin).__module__ == "numpy" else None
    if numpy is not None and isinstance(spin, numpy.bool_):
        _refuse(kind, position, spin)
    if isinstance(spin, numbers.Integral):  # a NumPy integer, or another integer type
        return _angmom._doubled(kind, position, operator.index(spin), spin)
    if isinstance(spin, numbers.Rational):  # Fraction, or sympy's Rational
        numerator, denominator = int(spin.numerator), int(spin.denominator)
        whole = kind in _WHOLE
        if (2 * numerator) % denominator or whole and numerator % denominator:
            message = "not a whole number" if whole else "not a whole or half-whole number"
            raise ValueError(f"{_FUNCTIONS[kind].__name__}: {_NAMES[kind][position]} = "
                             f"{spin!r} is {message}")
        return max(-_HELD, min(_HELD, 2 * numerator // denominator))
    if isinstance(spin, numbers.Real):  # a NumPy float of another width
        return _angmom._doubled(kind, position, float(spin), spin)
    _refuse(kind, position, spin)


def _fallback(kind, spins, exact):
    """What the compiled functions hand on: spins of other types, and arrays."""
    if kind == _NINE_J and len(spins) == 1:
        return nine_j(*_nine_spins(spins[0]), exact=exact)
    if any(_is_array(spin) for spin in spins):
        if _numpy() is None:
            raise TypeError(f"{_FUNCTIONS[kind].__name__}: arrays of spins need NumPy, which is "
                            "not installed")
        from . import _arrays

        return _arrays.evaluate(kind, spins, exact)
    spin_count = _spins_of(kind)
    doubled = tuple(_doubled(kind, position, spin) if position < spin_count else
                    _angle(kind, position, spin) for position, spin in enumerate(spins))
    return _angmom._evaluate(kind, doubled, tuple(spins), bool(exact))


def _nine_spins(nine):
    """The nine spins of nine_j(sequence): nine of them, or three rows of three."""
    try:
        spins = list(nine)
    except TypeError:
        raise TypeError(f"nine_j takes nine spins, or one sequence of them, not {nine!r}") from None
    if len(spins) == 3 and all(_is_array(row) or hasattr(row, "__len__") and
                               not isinstance(row, str) for row in spins):
        rows = [list(row) for row in spins]
        spins = [spin for row in rows for spin in row] if all(len(r) == 3 for r in rows) else []
    if len(spins) != 9:
        raise ValueError(f"nine_j takes nine spins (or three rows of three), not {nine!r}")
    return spins


# ---- Families, tables and matrices: one call for many values ------------------------------------

def _single_spins(kind, spins):
    """The doubled spins of a function that takes no arrays, read as the symbols read them."""
    name = _FUNCTIONS[kind].__name__
    for position, spin in enumerate(spins):
        if _is_array(spin):
            raise TypeError(f"{name}: {_NAMES[kind][position]} must be a single spin, not an "
                            "array (the function gives many values for one set of spins)")
    return [_doubled(kind, position, spin) for position, spin in enumerate(spins)]


def _check_js(kind, spins, doubled, positions):
    """ValueError for a negative j, OverflowError for one beyond the range, naming it."""
    name = _FUNCTIONS[kind].__name__
    for position in positions:
        if doubled[position] < 0:
            raise ValueError(f"{name}: {_NAMES[kind][position]} = {_shown(spins[position])} is "
                             "negative")
    for position in positions:
        if doubled[position] > _LARGEST:
            raise OverflowError(f"{name}: {_NAMES[kind][position]} = {_shown(spins[position])} "
                                f"is beyond the range (2j <= {_LARGEST})")


def _check_sum(kind, spins, doubled, first, second):
    """OverflowError where j_first + j_second, the largest j3, is beyond the range."""
    if doubled[first] + doubled[second] > _LARGEST:
        names = _NAMES[kind]
        total = Fraction(doubled[first] + doubled[second], 2)
        raise OverflowError(f"{_FUNCTIONS[kind].__name__}: {names[first]} + {names[second]} = "
                            f"{total} is beyond the range of j3 (2j3 <= {_LARGEST})")


def _as_values(data):
    """The doubles of a bytearray as a float64 array, or a list of floats without NumPy."""
    numpy = _numpy()
    if numpy is None:
        return memoryview(data).cast("d").tolist()
    return numpy.frombuffer(data, dtype=numpy.float64)


def three_j_family(j1, j2, m1, m2):
    """three_j_family(j1, j2, m1, m2) -> (j3_min, values)

    Every 3j symbol (j1 j2 j3; m1 m2 -m1-m2) over j3 = j3_min, j3_min + 1, ..., j1 + j2, in
    one call: values[i] is the symbol at j3 = j3_min + i, each value correctly rounded, the
    same double as three_j(j1, j2, j3_min + i, m1, m2, -m1 - m2).

        >>> three_j_family(1, 1, 0, 0)  # j3 = 0, 1, 2: -1/sqrt(3), 0, sqrt(2/15)
        (0.0, array([-0.57735027,  0.        ,  0.36514837]))

    j3_min = max(|j1 - j2|, |m1 + m2|) (raised by one half where j1 + j2 - that is half-whole),
    returned as a float (whole or half-whole, exact). values is a float64 array (a list of
    floats without NumPy), empty where |m1 + m2| > j1 + j2, all zero where m1 or m2 is not a
    projection of its spin. Spins as three_j takes them, single values only. Cost O(count):
    a recurrence with a proved bound on every value, far cheaper than count single calls at
    large spins. Raises ValueError for a spin that is not whole or half-whole or a negative
    j, OverflowError where a j or j1 + j2 (the largest j3) exceeds 1000.
    """
    spins = (j1, j2, m1, m2)
    doubled = _single_spins(_THREE_J_FAMILY, spins)
    _check_js(_THREE_J_FAMILY, spins, doubled, (0, 1))
    _check_sum(_THREE_J_FAMILY, spins, doubled, 0, 1)
    two_j3_min, data = _angmom._family(_THREE_J_FAMILY, *doubled)
    return two_j3_min / 2, _as_values(data)


def six_j_family(j1, j2, j4, j5, j6):
    """six_j_family(j1, j2, j4, j5, j6) -> (j3_min, values)

    Every 6j symbol {j1 j2 j3; j4 j5 j6} over j3 = max(|j1 - j2|, |j4 - j5|) ... min(j1 + j2,
    j4 + j5), in one call: values[i] is the symbol at j3 = j3_min + i, each value correctly
    rounded, the same double as six_j(j1, j2, j3_min + i, j4, j5, j6).

        >>> six_j_family(1, 1, 1, 1, 1)  # j3 = 0, 1, 2: -1/3, 1/6, 1/6
        (0.0, array([-0.33333333,  0.16666667,  0.16666667]))

    j3_min is a float (whole or half-whole, exact); values a float64 array (a list of floats
    without NumPy), 0 where a triad with j6, (j1 j5 j6) or (j4 j2 j6), fails, and empty where
    j1 + j2 and j4 + j5 differ by a half-whole number. Spins as six_j takes them, single
    values only. Cost O(count). Raises ValueError for a spin that is not whole or half-whole
    or a negative one, OverflowError for a spin beyond 1000 or min(j1 + j2, j4 + j5) beyond
    1000.
    """
    spins = (j1, j2, j4, j5, j6)
    doubled = _single_spins(_SIX_J_FAMILY, spins)
    _check_js(_SIX_J_FAMILY, spins, doubled, range(5))
    first, second = ((0, 1) if doubled[0] + doubled[1] <= doubled[2] + doubled[3] else (2, 3))
    _check_sum(_SIX_J_FAMILY, spins, doubled, first, second)
    two_j3_min, data = _angmom._family(_SIX_J_FAMILY, *doubled)
    return two_j3_min / 2, _as_values(data)


def clebsch_gordan_table(j1, j2, J):
    """clebsch_gordan_table(j1, j2, J) -> list of 2J + 1 rows

    Every Clebsch-Gordan coefficient of the coupling j1 + j2 -> J in one call: row k is for
    M = -J + k, and holds <j1 m1, j2 M-m1 | J M> over m1 = max(-j1, M - j2) ... min(j1, M + j2)
    in increasing order, each value correctly rounded, the same double as clebsch_gordan.

        >>> clebsch_gordan_table(0.5, 0.5, 1)  # M = -1, 0, 1
        [array([1.]), array([0.70710678, 0.70710678]), array([1.])]

    Each row is a float64 array (a list of floats without NumPy); each row is a unit vector
    and the rows of all J for one M form an orthogonal matrix. Every row is empty where
    (j1 j2 J) breaks the triangle rule or j1 + j2 + J is not whole. Spins as clebsch_gordan
    takes them, single values only, each up to 1000. Cost O(count). Raises ValueError for a
    spin that is not whole or half-whole or a negative one, OverflowError beyond 1000.
    """
    spins = (j1, j2, J)
    doubled = _single_spins(_CLEBSCH_GORDAN_TABLE, spins)
    _check_js(_CLEBSCH_GORDAN_TABLE, spins, doubled, range(3))
    data, starts = _angmom._clebsch_gordan_table(*doubled)
    values = _as_values(data)
    return [values[starts[k]:starts[k + 1]] for k in range(len(starts) - 1)]


def wigner_d_matrix(j, beta):
    """wigner_d_matrix(j, beta) -> the (2j + 1) x (2j + 1) matrix d^j(beta)

    The whole matrix of Wigner's small d-function in one call: element [r, c] is
    d^j_{m1 m2}(beta) with m1 = -j + r (the row, the bra) and m2 = -j + c (the column, the
    ket), each value as wigner_d gives it (within 2 ulps of its exact value at the given
    beta). The matrix is orthogonal: d^j(beta) d^j(beta)^T = 1.

        >>> wigner_d_matrix(0.5, 3.141592653589793)  # m1 = -1/2, 1/2 by m2 = -1/2, 1/2
        array([[ 6.123234e-17,  1.000000e+00],
               [-1.000000e+00,  6.123234e-17]])

    A float64 array (a nested list of floats without NumPy). j as wigner_d takes it (2j <=
    2000), beta a finite real number in radians, single values only. Cost O((2j + 1)^2):
    half the columns by a recurrence, the rest by the symmetries of d. Raises ValueError for
    a negative j or an angle that is not finite, OverflowError for 2j > 2000.
    """
    two_j, = _single_spins(_WIGNER_d_MATRIX, (j,))
    _check_js(_WIGNER_d_MATRIX, (j,), (two_j,), (0,))
    if _is_array(beta):
        raise TypeError("wigner_d_matrix: beta must be a single angle, not an array")
    angle = _angle(_WIGNER_d_MATRIX, 1, beta)
    data = _angmom._wigner_d_matrix(two_j, angle)
    side = two_j + 1
    numpy = _numpy()
    if numpy is None:
        flat = memoryview(data).cast("d").tolist()
        return [flat[r * side:(r + 1) * side] for r in range(side)]
    return numpy.frombuffer(data, dtype=numpy.float64).reshape(side, side)


_FUNCTIONS = {_THREE_J: three_j, _CLEBSCH_GORDAN: clebsch_gordan, _SIX_J: six_j, _NINE_J: nine_j,
              _RACAH_W: racah_w, _GAUNT: gaunt, _REAL_GAUNT: real_gaunt, _WIGNER_d: wigner_d,
              _WIGNER_D: wigner_D, _THREE_J_FAMILY: three_j_family, _SIX_J_FAMILY: six_j_family,
              _CLEBSCH_GORDAN_TABLE: clebsch_gordan_table, _WIGNER_d_MATRIX: wigner_d_matrix}

_angmom._set_fallback(_fallback, Fraction)
