"""Prints the reference rows of test_python_module.py: exact 3j, Clebsch-Gordan, 6j and 9j values from
sympy, each as its signed square (a Fraction) and its correctly rounded double. Run once; the
tests hold the printed rows and never call sympy."""
from fractions import Fraction
from math import isqrt

from sympy import Rational
from sympy.physics.wigner import clebsch_gordan, wigner_3j, wigner_6j, wigner_9j

h = lambda x: Rational(x, 2)

three_j = [  # doubled j1, j2, j3, m1, m2, m3
    (0, 0, 0, 0, 0, 0),
    (1, 1, 2, 1, 1, -2),
    (2, 2, 4, 0, 0, 0),
    (4, 4, 4, 0, 0, 0),
    (6, 5, 3, 1, -3, 2),   # zero though no selection rule forbids it
    (5, 5, 4, 3, -1, -2),
    (8, 6, 4, -2, 4, -2),
    (9, 7, 6, -5, 3, 2),
    (40, 38, 20, 4, -6, 2),
    (101, 90, 61, 11, -20, 9),
    # Selection rules.
    (2, 2, 2, 0, 0, 0),   # j1 + j2 + j3 odd with every m zero
    (2, 2, 2, 2, 0, 0),   # m1 + m2 + m3 != 0
    (2, 2, 6, 0, 0, 0),   # triangle broken
    (1, 1, 2, 3, -3, 0),  # |m1| > j1
    (1, 2, 2, 1, 0, -1),  # j1 + j2 + j3 not whole
    (2, 2, 2, 1, -1, 0),  # m1 half-whole with j1 whole
    # The end of the range.
    (2000, 2000, 2000, 2, -4, 2),
    (2000, 1000, 1000, 0, 0, 0),
]

clebsch_gordan_rows = [  # doubled j1, m1, j2, m2, J, M
    (1, 1, 1, -1, 2, 0),
    (1, 1, 1, -1, 0, 0),
    (1, -1, 1, 1, 0, 0),
    (3, 1, 2, -2, 5, -1),
    (4, 2, 2, -2, 2, 0),
    (5, 3, 4, -2, 3, 1),
    (7, -3, 6, 4, 9, 1),
    # Selection rules.
    (2, 0, 2, 0, 2, 0),   # <1 0, 1 0 | 1 0> vanishes by parity
    (2, 0, 2, 0, 2, 2),   # m1 + m2 != M
    (2, 0, 2, 0, 6, 0),   # J beyond j1 + j2
    # The end of the range.
    (1000, 0, 1000, 0, 2000, 0),
]

six_j = [  # doubled {j1 j2 j3; j4 j5 j6}
    (2, 4, 6, 2, 4, 6),   # {1 2 3; 1 2 3}
    (2, 4, 4, 2, 6, 6),   # {1 2 2; 1 3 3}: the same six numbers in Racah's W order
    (2, 2, 2, 2, 2, 2),
    (1, 1, 2, 1, 1, 0),
    (3, 4, 5, 2, 3, 4),
    (5, 6, 7, 4, 5, 6),
    (30, 28, 26, 24, 22, 20),
    # Selection rules.
    (2, 2, 6, 2, 2, 2),   # (j1 j2 j3) breaks the triangle rule
    (1, 1, 1, 1, 1, 1),   # odd triad sums
    # The end of the range.
    (2000, 2000, 2000, 2000, 2000, 2000),
]

nine_j = [  # doubled, row by row
    (1, 1, 2, 1, 1, 2, 2, 2, 4),
    (1, 1, 0, 1, 1, 0, 2, 2, 0),
    (2, 2, 2, 2, 2, 2, 2, 2, 2),   # odd sum, two rows equal: zero by symmetry
    (3, 2, 5, 4, 3, 3, 5, 3, 4),
    (2, 4, 2, 4, 2, 2, 2, 2, 4),
    (12, 10, 8, 6, 8, 10, 10, 12, 14),
    # Selection rules.
    (2, 2, 6, 2, 2, 2, 2, 2, 2),   # first row breaks the triangle rule
    (2, 2, 2, 2, 2, 2, 2, 2, 6),   # third column breaks it
    # The end of the range.
    (400, 400, 0, 400, 400, 0, 0, 0, 0),
]


def signed_square(value):
    square = Rational(value) ** 2 if value.is_Rational else (value ** 2).nsimplify()
    square = Rational(square)
    sign = 1 if value > 0 else -1 if value < 0 else 0
    return Fraction(sign * int(square.p), int(square.q))


def nearest_root(signed):
    """The double nearest sign × √|signed| (ties to even), by integer square roots."""
    p, q = abs(signed.numerator), signed.denominator
    if p == 0:
        return 0.0
    # Scale so that the integer root has at least 64 bits; a remainder becomes a half ulp of r,
    # which rounds exactly as the true root does.
    shift = max(0, 128 - (p.bit_length() - q.bit_length()))
    shift += shift % 2
    scaled = (p << shift) // q
    r = isqrt(scaled)
    inexact = r * r * q != p << shift
    root = Fraction(2 * r + 1, 2 << (shift // 2)) if inexact else Fraction(r, 1 << (shift // 2))
    return float(root) if signed > 0 else -float(root)


def zero_where_refused(evaluate):
    """sympy refuses triads with odd sums, which the library gives as exactly 0."""
    def wrapped(*spins):
        try:
            return evaluate(*spins)
        except ValueError:
            return Rational(0)
    return wrapped


def rows(name, table, evaluate):
    print(f"{name} = [")
    for spins in table:
        s = signed_square(evaluate(*[h(x) for x in spins]))
        print(f"    ({spins}, Fraction({s.numerator}, {s.denominator}), {nearest_root(s)!r}),"
              if len(str(s)) < 120 else f"    ({spins}, None, {nearest_root(s)!r}),")
    print("]")


rows("THREE_J", three_j, wigner_3j)
rows("CLEBSCH_GORDAN", clebsch_gordan_rows,
     lambda j1, m1, j2, m2, j, m: clebsch_gordan(j1, j2, j, m1, m2, m))
rows("SIX_J", six_j, zero_where_refused(wigner_6j))
rows("NINE_J", nine_j, zero_where_refused(wigner_9j))
