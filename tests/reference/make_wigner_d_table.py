"""Writes wigner_d_table.inc: Wigner's d^j_{m'm}(beta) and D^j_{m'm}(alpha, beta, gamma) from
mpmath, each evaluated at the given double angles taken exactly (Wigner's sum at a precision
far above its cancellation, checked by a second evaluation 256 bits finer) and rounded once to
the nearest double. Convention: d = <j m'| exp(-i beta J_y) |j m>, D = exp(-i m' alpha) d
exp(-i m gamma), as sympy's Rotation.d and Rotation.D. Run once; the tests read the stored
table and never call mpmath."""
import math
import random
from fractions import Fraction

import mpmath
from mpmath import mp, mpf


def nearest_double(x):
    """The double nearest to the mpf x (halfway to even), also below the normal range."""
    if x == 0:
        return 0.0
    sign, man, exp, bc = x._mpf_
    if exp + bc < -1100:
        return -0.0 if sign else 0.0
    value = float(Fraction(man) * Fraction(2) ** exp)
    return -value if sign else value


def small_d(two_j, two_m1, two_m2, beta, prec):
    """Wigner's sum at `prec` bits, beta a double taken exactly."""
    mp.prec = prec
    sign = 1
    if two_m1 < two_m2:
        if ((two_m2 - two_m1) // 2) % 2:
            sign = -1
        two_m1, two_m2 = two_m2, two_m1
    delta = (two_m1 - two_m2) // 2
    a = (two_j + two_m2) // 2
    b = (two_j - two_m1) // 2
    half = mpf(beta) / 2
    c, s = mpmath.cos(half), mpmath.sin(half)
    x = (s / c) ** 2
    product = 1
    for l in range(1, delta + 1):
        product *= (a + l) * (b + l)
    term = c ** (two_j - delta) * s ** delta * mpmath.sqrt(product) / mpmath.factorial(delta)
    if delta % 2:
        term = -term
    total = term
    for k in range(min(a, b)):
        term = -term * (a - k) * (b - k) / ((k + 1) * (delta + k + 1)) * x
        total += term
    return sign * total


def exact_d(two_j, two_m1, two_m2, beta):
    if beta == 0:
        return mpf(1 if two_m1 == two_m2 else 0)
    prec = 4 * two_j + 400
    first = small_d(two_j, two_m1, two_m2, beta, prec)
    second = small_d(two_j, two_m1, two_m2, beta, prec + 256)
    assert nearest_double(first) == nearest_double(second), (two_j, two_m1, two_m2, beta)
    return second


random.seed(23)
cases = []  # (two_j, two_m1, two_m2, beta)

# Every element of small matrices, at angles of each quadrant and beyond 2 pi.
for two_j in (1, 2, 3, 4, 5):
    for beta in (0.7, 2.9, -1.3, 7.5):
        for two_m1 in range(-two_j, two_j + 1, 2):
            for two_m2 in range(-two_j, two_j + 1, 2):
                cases.append((two_j, two_m1, two_m2, beta))

# Spread of spins and angles up to the top of the range.
for two_j in (10, 11, 40, 99, 100, 101, 250, 500, 999, 1000, 1999, 2000):
    for _ in range(12):
        two_m1 = random.randrange(-two_j, two_j + 1, 2)
        two_m2 = random.randrange(-two_j, two_j + 1, 2)
        beta = random.choice([random.uniform(0, 3.14159), random.uniform(-7, 7)])
        cases.append((two_j, two_m1, two_m2, beta))

# The corners and edges at the top: tails far below the doubles, subnormals, near beta = pi.
for two_j in (2000, 1999):
    for beta in (1e-3, 0.05, 1.0, 3.1, 3.141592653589793, 6.283185307179586):
        for two_m1, two_m2 in ((two_j, two_j), (two_j, -two_j), (-two_j, two_j), (0 if two_j % 2 == 0 else 1, two_j), (two_j - 2, 2 - two_j)):
            cases.append((two_j, two_m1, two_m2, beta))
# Elements near the edge of the subnormals: sin(beta/2)^2j about 2^-1074.
for two_j, beta in ((2000, 0.96), (2000, 0.97), (1000, 0.46), (2000, 0.9)):
    cases.append((two_j, -two_j, two_j, beta))

# Tiny and huge angles.
for beta in (1e-300, -4e-250, 5e-324, 1e-170, 1e-20, 1e5, 1e22, 1.7e308, -3e15):
    for two_j, two_m1, two_m2 in ((2000, 0, 0), (2000, 2, 0), (2000, 4, 0), (1999, 1, -1), (7, 7, 5), (2000, 2000, 1996)):
        cases.append((two_j, two_m1, two_m2, beta))

# Cancelling cases: the doubles next to zeros of d^j_{00} = P_j(cos beta) and of other elements
# of the middle, where Wigner's sum cancels most and the value is small.
for two_j, two_m1, two_m2 in ((2000, 0, 0), (1000, 0, 0), (2000, 10, -4), (1999, 1, 1), (400, 0, 2), (100, 0, 0)):
    for guess in (0.31, 1.2, 1.5707963, 2.6):
        # Refine a zero of the function near the guess at high precision, then step to its
        # neighbouring doubles.
        def g(t):
            return small_d(two_j, two_m1, two_m2, t, 4 * two_j + 400)
        # Secant iterations on doubles, then the two doubles around the zero.
        t0, t1 = guess, guess + 1e-4
        f0, f1 = g(t0), g(t1)
        for _ in range(60):
            if f1 == f0:
                break
            t2 = t1 - float(f1 * (t1 - t0) / (f1 - f0))
            t0, f0, t1, f1 = t1, f1, t2, g(t2)
            if t0 == t1:
                break
        zero = t1
        for beta in (zero, math.nextafter(zero, 4), math.nextafter(zero, -4)):
            cases.append((two_j, two_m1, two_m2, beta))

rows = []
for two_j, two_m1, two_m2, beta in cases:
    rows.append((two_j, two_m1, two_m2, beta, nearest_double(exact_d(two_j, two_m1, two_m2, beta))))

# D: phases from angles of every size, the phase formed exactly.
big_rows = []
for two_j, two_m1, two_m2, alpha, beta, gamma in (
        (1, 1, -1, 0.3, 1.1, 0.7), (2, 2, 0, -1.0, 0.4, 2.0), (3, -1, 3, 1e10, 2.0, -1e-10),
        (4, 4, -4, 3.0, 1.0, 3.0), (5, 3, 1, 1e300, 0.5, 1e-300), (100, 20, -30, 0.1, 1.0, 0.2),
        (101, -51, 41, 7.0, 2.5, -11.0), (2000, 1000, -200, 1e5, 1.3, 2.5), (1999, 1, 1, 0.0, 1.5, 0.0),
        (2000, 2, 0, 0.7853981633974483, 0.1, 0.0), (2000, -2000, 2000, 1e22, 0.9, 1e22),
        (6, 0, 0, 1.0, 0.8, 2.0), (6, 2, 2, 0.7853981633974483, 0.8, 0.7853981633974483),
        (400, 100, 40, -3e15, 2.9, 6.5), (7, -7, 5, 1e-320, 1e-5, 4e-320)):
    d = exact_d(two_j, two_m1, two_m2, beta)
    mp.prec = 4000
    phase = mpf(alpha) * two_m1 / 2 + mpf(gamma) * two_m2 / 2
    mp.prec = 4 * two_j + 400
    big_rows.append((two_j, two_m1, two_m2, alpha, beta, gamma, nearest_double(d * mpmath.cos(phase)),
                     nearest_double(-d * mpmath.sin(phase))))

with open("wigner_d_table.inc", "w") as out:
    out.write("// Generated by make_wigner_d_table.py from mpmath, each value the double nearest to the\n")
    out.write("// function at the given double angles. {2j, 2m', 2m, beta, d^j_{m'm}(beta)}\n")
    out.write("#ifdef WIGNER_SMALL_D_ROWS\n")
    for r in rows:
        out.write("{%d, %d, %d, %s, %s},\n" % (r[0], r[1], r[2], float(r[3]).hex(), float(r[4]).hex()))
    out.write("#endif\n// {2j, 2m', 2m, alpha, beta, gamma, Re D, Im D}\n#ifdef WIGNER_BIG_D_ROWS\n")
    for r in big_rows:
        out.write("{%d, %d, %d, %s, %s, %s, %s, %s},\n" % (r[:3] + tuple(float(v).hex() for v in r[3:])))
    out.write("#endif\n")
print(len(rows), len(big_rows))
