"""Writes angmom_table.inc: exact 3j, Clebsch-Gordan, 6j and 9j symbols from sympy for the
library's tests, each as its sign, its square p/q in lowest terms and its correctly rounded double
(as a hex float, so that the tests compare bit for bit). Run once; the tests read the stored table
and never call sympy.

The rounding is done here with Python's integers alone: r = isqrt(p 4^K // q) for K = 1100 is
the root scaled by 2^K and truncated; where the root is not exact, (2r + 1) / 2^(K+1) lies strictly
between r / 2^K and the root's next step, where no halfway point between doubles can lie (they are
all multiples of 2^-1075), and Python's int / int is correctly rounded, subnormals included."""
import itertools
import random
from fractions import Fraction
from math import isqrt

from sympy import Rational, sign
from sympy.physics.wigner import clebsch_gordan, wigner_3j, wigner_6j, wigner_9j

h = lambda x: Rational(x, 2)
K = 1100


def nearest(s, p, q):
    if p == 0:
        return 0.0
    scaled = (p << (2 * K))
    r = isqrt(scaled // q)
    exact = scaled % q == 0 and r * r == scaled // q
    magnitude = float(Fraction(r, 1 << K)) if exact else float(Fraction(2 * r + 1, 1 << (K + 1)))
    return -magnitude if s < 0 else magnitude


def triad(a, b, c):
    return (a + b + c) % 2 == 0 and abs(a - b) <= c <= a + b


# Longer squares are stored by their first characters and their length.
STORED = 80


def row(kind, spins, value):
    square = Rational(value**2)
    s = int(sign(value))
    p, q = int(square.p), int(square.q)
    text = "%d/%d" % (p, q)
    stored = '"%s"' % text if len(text) <= STORED else '"%s"' % text[:STORED]
    return '{%d, {%s}, %d, %s, %d, %s},\n' % (kind, ", ".join(map(str, spins)), s, stored,
                                              len(text), nearest(s, p, q).hex())


random.seed(2024)
rows = []

# ---- 3j symbols (doubled j1 j2 j3 m1 m2 m3) ----
three = [(a, b, c, ma, mb, -ma - mb)
         for a, b, c in itertools.product(range(4), repeat=3) if triad(a, b, c)
         for ma in range(-a, a + 1, 2) for mb in range(-b, b + 1, 2) if abs(ma + mb) <= c]
three = random.sample(three, 40)
while len(three) < 80:  # high-entropy spins up to 2j = 30
    a, b = random.randint(0, 30), random.randint(0, 30)
    c = random.randrange(abs(a - b), a + b + 1, 2)
    if c > 30:
        continue
    ma, mb = random.randrange(-a, a + 1, 2), random.randrange(-b, b + 1, 2)
    if abs(ma + mb) <= c:
        three.append((a, b, c, ma, mb, -ma - mb))
three += [
    (50, 26, 26, -32, 16, 16),        # (25 13 13; -16 8 8): every rule met, and yet zero
    (1000, 1000, 2000, 1000, -1000, 0),  # stretched: about 1e-302, near the bottom of the doubles
    (1200, 1200, 2000, 1200, -1200, 0),  # stretched, unequal
    (2000, 2000, 2000, 2000, -2000, 0),  # about 1e-116
    (2000, 2000, 2000, 0, 0, 0),
    (2000, 2000, 2000, 2, -4, 2),
    (1999, 2000, 1997, 1, -2, 1),
    (1500, 1700, 2000, 100, -300, 200),
    (600, 580, 40, 10, -12, 2),
]
for spins in three:
    j1, j2, j3, m1, m2, m3 = map(h, spins)
    rows.append(row(3, spins, wigner_3j(j1, j2, j3, m1, m2, m3)))

# ---- Clebsch-Gordan coefficients (doubled j1 m1 j2 m2 J M) ----
cg = []
while len(cg) < 50:
    a, b = random.randint(0, 12), random.randint(0, 12)
    c = random.randrange(abs(a - b), a + b + 1, 2)
    ma, mb = random.randrange(-a, a + 1, 2), random.randrange(-b, b + 1, 2)
    if abs(ma + mb) <= c:
        cg.append((a, ma, b, mb, c, ma + mb))
cg += [(1000, 0, 1000, 0, 2000, 0), (1000, 2, 999, -1, 1001, 1), (2000, 2000, 2000, -2000, 2000, 0),
       (200, 40, 180, -30, 300, 10)]
for a, ma, b, mb, c, mc in cg:
    rows.append(row(2, (a, ma, b, mb, c, mc),
                    clebsch_gordan(h(a), h(b), h(c), h(ma), h(mb), h(mc))))

# ---- 6j symbols {j1 j2 j3; j4 j5 j6} in row order ----
def six_admissible(s):
    j1, j2, j3, j4, j5, j6 = s
    return triad(j1, j2, j3) and triad(j1, j5, j6) and triad(j4, j2, j6) and triad(j4, j5, j3)


six = random.sample([s for s in itertools.product(range(5), repeat=6) if six_admissible(s)], 40)
while len(six) < 70:
    s = tuple(random.randint(0, 16) for _ in range(6))
    if six_admissible(s):
        six.append(s)
six += [(2000, 2000, 2000, 2000, 2000, 2000), (2000, 1000, 1000, 2000, 1000, 1000),
        (1998, 1000, 1000, 1000, 1998, 1000), (2000, 2000, 2, 2000, 2000, 2),
        (1500, 1300, 1000, 700, 1100, 1600), (1, 2000, 1999, 2, 1999, 2000)]
for s in six:
    rows.append(row(6, s, wigner_6j(*map(h, s))))

# ---- 9j symbols, row by row ----
def nine_admissible(s):
    return (triad(*s[0:3]) and triad(*s[3:6]) and triad(*s[6:9]) and triad(*s[0::3])
            and triad(*s[1::3]) and triad(*s[2::3]))


nine = []
while len(nine) < 40:
    s = tuple(random.randint(0, 8) for _ in range(9))
    if nine_admissible(s):
        nine.append(s)
nine += [(40, 40, 40, 40, 40, 40, 40, 40, 40), (400, 400, 400, 400, 400, 400, 400, 400, 400),
         (400, 200, 200, 200, 400, 200, 200, 200, 400), (399, 1, 400, 1, 399, 400, 400, 400, 0)]
for s in nine:
    rows.append(row(9, s, wigner_9j(*map(h, s), prec=None)))

with open("angmom_table.inc", "w") as out:
    out.write("// Generated by make_angmom_table.py from sympy's exact values.\n")
    out.write("// {kind, doubled spins in the library's order, sign, square p/q (its first %d\n"
              "// characters where longer), length of p/q, correctly rounded double}: kind 3 = 3j,\n"
              "// 2 = Clebsch-Gordan, 6 = 6j, 9 = 9j.\n" % STORED)
    out.writelines(rows)
