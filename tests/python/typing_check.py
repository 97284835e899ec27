"""Calls that the type stubs (python/angmom/__init__.pyi) must accept, and the types they must
give, checked by mypy in CI (MYPYPATH=build/python python3 -m mypy tests/python/typing_check.py);
the lines marked "type: ignore" are calls the stubs must refuse (mypy's --warn-unused-ignores
reports any that they accept)."""
from fractions import Fraction
from typing import Any

import numpy
import numpy.typing

import angmom

value: float = angmom.three_j(1, 1, 0, 0, 0, 0)
half: float = angmom.three_j("1/2", 0.5, Fraction(1), numpy.float64(0.5), -0.5, 0)
square: Fraction = angmom.six_j(1, 2, 3, 1, 2, 3, exact=True)
keywords: float = angmom.clebsch_gordan(j1=1.5, m1=0.5, j2=1, m2=-1, J=2.5, M=-0.5)
rows: float = angmom.nine_j([[1, 1, 1], [1, 1, 1], [1, 1, 2]])
nine: Fraction = angmom.nine_j(1, 1, 1, 1, 1, 1, 1, 1, 2, exact=True)
table: numpy.typing.NDArray[Any] = angmom.three_j(numpy.arange(3), 1, 1, 0, 0, 0)
version: str = angmom.__version__

wrong_type: str = angmom.three_j(1, 1, 0, 0, 0, 0)  # type: ignore[assignment]
missing = angmom.three_j(1, 1, 0, 0, 0)  # type: ignore[call-overload]
no_such_keyword = angmom.clebsch_gordan(j1=1, j2=1, j3=0, m1=0, m2=0,  # type: ignore[call-overload]
                                        M=0)
nine_by_keyword = angmom.nine_j(nine=[1] * 9)  # type: ignore[call-overload]

racah: float = angmom.racah_w(1, 2, 2, 1, 3, 3)
gaunt_square: Fraction = angmom.gaunt(1, 1, 2, 0, 0, 0, exact=True)
real: float = angmom.real_gaunt(1, 1, 2, 1, 1, 0)
small_d: float = angmom.wigner_d(1, 1, 0, 0.5)
big_d: complex = angmom.wigner_D("1/2", 0.5, -0.5, 0, Fraction(1, 2), numpy.float64(0.1))
d_table: numpy.typing.NDArray[Any] = angmom.wigner_d(1, 0, 0, numpy.linspace(0, 1, 5))
matrix: numpy.typing.NDArray[numpy.float64] = angmom.wigner_d_matrix(1, 0.5)
j3_min, family = angmom.three_j_family(1, 1, 0, 0)
j3_start: float = angmom.six_j_family(1, 1, 1, 1, 1)[0]
rows_of_table: list[numpy.typing.NDArray[numpy.float64]] = angmom.clebsch_gordan_table(1, 1, 2)

no_exact_d = angmom.wigner_d(1, 1, 0, 0.5, exact=True)  # type: ignore[call-overload]
angle_as_text = angmom.wigner_d(1, 1, 0, "0.5")  # type: ignore[call-overload]
