"""Writes gaunt_racah_table.inc: sympy's exact Racah W coefficients (sympy.physics.wigner.racah)
and complex and real Gaunt coefficients (gaunt, real_gaunt) for the library's tests, each as its
sign, its square p/q in lowest terms (for a Gaunt coefficient the square times pi, the
coefficient being sign sqrt(p/q) / sqrt(pi)) and its correctly rounded double as a hex float.
Run once; the tests read the stored table and never call sympy.

Racah W squares are rounded with Python's integers as make_angmom_table.py does. A Gaunt
coefficient is irrational (or zero), so no halfway case exists: it is evaluated with mpmath to
600 bits, that binary number converted exactly to a Fraction and rounded once by float(), which
is correct unless the coefficient lay within 2^-590 of a halfway point."""
import random
from fractions import Fraction
from math import isqrt

import mpmath
from sympy import Rational, pi, sign
from sympy.physics.wigner import gaunt, racah, real_gaunt

K = 1100
mpmath.mp.prec = 600
STORED = 80


def nearest_root(s, p, q):
    if p == 0:
        return 0.0
    scaled = p << (2 * K)
    r = isqrt(scaled // q)
    exact = scaled % q == 0 and r * r == scaled // q
    magnitude = float(Fraction(r, 1 << K)) if exact else float(Fraction(2 * r + 1, 1 << (K + 1)))
    return -magnitude if s < 0 else magnitude


def nearest_over_root_pi(s, p, q):
    if p == 0:
        return 0.0
    x = mpmath.sqrt(mpmath.mpf(p) / (mpmath.mpf(q) * mpmath.pi))
    man, exp = x.man_exp
    magnitude = float(Fraction(int(man)) * (Fraction(2) ** int(exp)))
    return -magnitude if s < 0 else magnitude


def row(kind, spins, s, square, value):
    p, q = int(square.p), int(square.q)
    text = "%d/%d" % (p, q)
    stored = '"%s"' % text if len(text) <= STORED else '"%s"' % text[:STORED]
    return '{%d, {%s}, %d, %s, %d, %s},\n' % (kind, ", ".join(map(str, spins)), s, stored,
                                              len(text), value.hex())


random.seed(2323)
rows = []

# ---- Racah W (doubled a b c d e f) ----
def triad(a, b, c):
    return (a + b + c) % 2 == 0 and abs(a - b) <= c <= a + b


racah_cases = []
while len(racah_cases) < 200:
    top = 8 if len(racah_cases) < 80 else (60 if len(racah_cases) < 170 else 300)
    a, b, c, d, e, f = (random.randint(0, top) for _ in range(6))
    if len(racah_cases) % 5 == 4 or (triad(a, b, e) and triad(d, c, e) and triad(a, c, f)
                                     and triad(d, b, f)):
        racah_cases.append((a, b, c, d, e, f))
racah_cases += [(2000, 2000, 2000, 2000, 2000, 2000), (1000, 1001, 999, 1000, 1, 1999),
                (300, 301, 299, 300, 401, 199)]
for spins in racah_cases:
    a, b, c, d, e, f = spins
    admissible = triad(a, b, e) and triad(d, c, e) and triad(a, c, f) and triad(d, b, f)
    # sympy refuses a broken triad; W is zero there.
    w = racah(*(Rational(x, 2) for x in spins)) if admissible else Rational(0)
    square = Rational(w**2)
    s = int(sign(w))
    rows.append(row(0, spins, s, square, nearest_root(s, int(square.p), int(square.q))))


# ---- Gaunt coefficients (doubled l1 l2 l3 m1 m2 m3), kind 1 complex, 2 real ----
def gaunt_row(kind, l, m):
    g = (gaunt if kind == 1 else real_gaunt)(*l, *m)
    square = Rational(g**2 * pi)
    s = int(sign(g))
    spins = [2 * x for x in l] + [2 * x for x in m]
    rows.append(row(kind, spins, s, square, nearest_over_root_pi(s, int(square.p), int(square.q))))


def random_orders(l, real):
    # Orders that add up to zero for the complex coefficient; for the real one any orders of
    # matching magnitudes, most of them admissible.
    if real:
        return [random.randint(-x, x) for x in l]
    while True:
        m1, m2 = random.randint(-l[0], l[0]), random.randint(-l[1], l[1])
        if abs(m1 + m2) <= l[2]:
            return [m1, m2, -m1 - m2]


for kind in (1, 2):
    real = kind == 2
    cases = []
    # Small degrees, zeros of every rule among them.
    while len(cases) < 100:
        l = [random.randint(0, 5) for _ in range(3)]
        m = random_orders(l, real) if len(cases) % 7 else [random.randint(-2, 2) for _ in l]
        cases.append((l, m))
    # Degrees to 20 (the table's reach, l1 + l2 + l3 <= 60) and beyond it.
    while len(cases) < 170 if real else len(cases) < 230:
        top = 20 if len(cases) < 150 else (40 if len(cases) < 200 else 150)
        l = [random.randint(0, top) for _ in range(2)]
        l.append(random.randrange(abs(l[0] - l[1]), l[0] + l[1] + 1, 2))
        if l[2] > top * 2:
            continue
        m = random_orders(l, real)
        if real and max(l) > 12:
            continue  # sympy's real_gaunt sums (2l1 + 1)(2l2 + 1) complex ones
        cases.append((l, m))
    if not real:
        cases += [([1000, 1000, 1000], [10, -20, 10]), ([1000, 1000, 2000 - 1000], [0, 0, 0]),
                  ([1000, 999, 1], [1000, -999, -1]), ([600, 500, 300], [-250, 100, 150]),
                  ([200, 200, 2], [0, 1, -1]), ([25, 26, 51], [20, -20, 0])]
    for l, m in cases:
        gaunt_row(kind, l, m)

with open("gaunt_racah_table.inc", "w") as out:
    out.write("// Generated by make_gaunt_racah_table.py from sympy's exact values; do not edit.\n")
    out.writelines(rows)
