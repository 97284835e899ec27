"""Prints the reference rows of test_derived_functions.py: Racah's W and the complex and real
Gaunt coefficients exact from sympy (each as its signed square, for a Gaunt coefficient the
square times pi, and its correctly rounded double), Wigner's d and D from mpmath (Wigner's sum
at a precision far above its cancellation, at the given double angles taken exactly, rounded
once), and a few families and a coupling's table from sympy. Run once (with a sympy that has
real_gaunt, 1.12 or later); the tests hold the printed rows and never call sympy or mpmath."""
import random
from fractions import Fraction
from math import isqrt

import mpmath
from mpmath import mp, mpf
from sympy import Rational, pi
from sympy.physics.wigner import clebsch_gordan, gaunt, racah, real_gaunt, wigner_3j, wigner_6j

K = 1100


def h(x):
    return Rational(x, 2)


def nearest_root(s, p, q):
    """The double nearest sign(s) sqrt(p/q), by integer square roots (ties cannot occur unless
    the root is exact, which is then returned)."""
    if p == 0:
        return 0.0
    scaled = (p << (2 * K)) // q
    r = isqrt(scaled)
    exact = (p << (2 * K)) % q == 0 and r * r == scaled
    magnitude = float(Fraction(r, 1 << K)) if exact else float(Fraction(2 * r + 1, 1 << (K + 1)))
    return -magnitude if s < 0 else magnitude


def nearest(x):
    """The double nearest the mpf x (halfway to even), also below the normal range."""
    if x == 0:
        return 0.0
    sign, man, exp, _ = x._mpf_
    value = float(Fraction(int(man)) * Fraction(2) ** int(exp))
    return -value if sign else value


def over_root_pi(s, p, q):
    if p == 0:
        return 0.0
    mp.prec = 400
    return nearest(mpmath.sqrt(mpf(p) / (mpf(q) * mpmath.pi)) * (1 if s > 0 else -1))


def signed(value, factor=1):
    square = Rational(value**2 * factor)
    assert square.is_Rational
    s = 1 if value > 0 else -1 if value < 0 else 0
    return s, int(square.p), int(square.q)


def fraction_text(s, p, q):
    text = f"Fraction({s * p}, {q})"
    return text if len(text) < 100 else "None"


def triad(a, b, c):
    return (a + b + c) % 2 == 0 and abs(a - b) <= c <= a + b


random.seed(2323)

# ---- Racah W, doubled a b c d e f -------------------------------------------------------------
racah_cases = [(2, 4, 4, 2, 6, 6), (1, 1, 1, 1, 2, 2), (1, 2, 1, 2, 1, 1), (3, 3, 3, 3, 2, 4)]
while len(racah_cases) < 30:
    top = 8 if len(racah_cases) < 14 else 60 if len(racah_cases) < 24 else 400
    a, b, c, d, e, f = (random.randint(0, top) for _ in range(6))
    if triad(a, b, e) and triad(d, c, e) and triad(a, c, f) and triad(d, b, f):
        racah_cases.append((a, b, c, d, e, f))
racah_cases += [(2, 2, 2, 2, 6, 2),  # (a b e) breaks the triangle rule
                (1, 1, 1, 1, 1, 1),  # triads with sums that are not whole
                (2000, 2000, 2000, 2000, 2000, 2000), (1000, 1001, 999, 1000, 1, 1999),
                (1999, 2000, 1999, 2000, 1, 3999 - 2000)]
print("RACAH_W = [  # doubled a, b, c, d, e, f")
for spins in racah_cases:
    a, b, c, d, e, f = spins
    ok = triad(a, b, e) and triad(d, c, e) and triad(a, c, f) and triad(d, b, f)
    w = racah(*(h(x) for x in spins)) if ok else Rational(0)
    s, p, q = signed(w)
    print(f"    ({spins}, {fraction_text(s, p, q)}, {nearest_root(s, p, q)!r}),")
print("]\n")


# ---- Gaunt coefficients, l1 l2 l3 m1 m2 m3 (not doubled) --------------------------------------
def gaunt_cases(real):
    cases = [(1, 1, 2, 0, 0, 0), (1, 1, 2, 1, 1, 0) if real else (1, 1, 2, 1, -1, 0),
             (0, 0, 0, 0, 0, 0), (2, 3, 3, 1, 2, -3) if not real else (2, 3, 3, -1, 2, -3)]
    while len(cases) < 26:
        # sympy's real_gaunt takes a minute at l = 150: its random cases stay below 80.
        top = 6 if len(cases) < 14 else 40 if len(cases) < 22 else 80 if real else 150
        l1, l2, l3 = (random.randint(0, top) for _ in range(3))
        if (l1 + l2 + l3) % 2 or not abs(l1 - l2) <= l3 <= l1 + l2:
            continue
        m1, m2 = random.randint(-l1, l1), random.randint(-l2, l2)
        if real:
            m3 = random.choice([-1, 1]) * random.randint(0, l3)
            # Signs chosen so that an even number are negative and the magnitudes can cancel.
            mags = sorted([abs(m1), abs(m2), abs(m3)])
            if mags[2] != mags[0] + mags[1] or sum(m < 0 for m in (m1, m2, m3)) % 2:
                m3 = (abs(m1) + abs(m2)) if abs(m1) + abs(m2) <= l3 else abs(abs(m1) - abs(m2))
                negatives = sum(m < 0 for m in (m1, m2))
                m3 = -m3 if negatives % 2 else m3
                if m3 == 0 and negatives % 2:
                    continue
        else:
            m3 = -m1 - m2
            if abs(m3) > l3:
                continue
        cases.append((l1, l2, l3, m1, m2, m3))
    cases += [(1, 1, 1, 0, 0, 0),  # l1 + l2 + l3 odd
              (1, 1, 4, 0, 0, 0),  # triangle broken
              (1, 1, 2, 2, -2, 0),  # |m1| > l1
              (1, 1, 2, 1, 1, 0) if not real else (1, 1, 2, -1, 1, 0),  # the orders' rule
              (150, 120, 100, 10, -20, 10) if not real else (150, 120, 100, -10, -20, 30),
              (151, 120, 101, 10, -20, 10) if not real else (151, 120, 101, 10, -20, -10)]
    if not real:
        cases += [(1000, 1000, 1000, 0, 0, 0), (500, 700, 1000, 250, -300, 50)]
    return cases


for name, function, real in [("GAUNT", gaunt, False), ("REAL_GAUNT", real_gaunt, True)]:
    print(f"{name} = [  # l1, l2, l3, m1, m2, m3")
    for spins in gaunt_cases(real):
        value = function(*spins)
        s, p, q = signed(value, pi)
        print(f"    ({spins}, {fraction_text(s, p, q)}, {over_root_pi(s, p, q)!r}),")
    if real:
        # Z_l^0 = Y_l^0: with every order zero the real coefficient is the complex one, which
        # sympy's gaunt gives in seconds where its real_gaunt would take hours.
        s, p, q = signed(gaunt(1000, 1000, 1000, 0, 0, 0), pi)
        print(f"    ((1000, 1000, 1000, 0, 0, 0), {fraction_text(s, p, q)}, "
              f"{over_root_pi(s, p, q)!r}),")
    print("]\n")


# ---- Wigner's d and D, doubled j m1 m2 and double angles --------------------------------------
def small_d(two_j, two_m1, two_m2, beta, prec):
    """Wigner's sum at `prec` bits, beta the double taken exactly."""
    mp.prec = prec
    if abs(two_m1) > two_j or abs(two_m2) > two_j or (two_j + two_m1) % 2 or (two_j + two_m2) % 2:
        return mpf(0)
    j, m1, m2 = Fraction(two_j, 2), Fraction(two_m1, 2), Fraction(two_m2, 2)
    half = mpf(beta) / 2
    c, s = mpmath.cos(half), mpmath.sin(half)
    f = mpmath.factorial
    root = mpmath.sqrt(f(int(j + m1)) * f(int(j - m1)) * f(int(j + m2)) * f(int(j - m2)))
    total = mpf(0)
    low, high = max(0, int(m2 - m1)), min(int(j + m2), int(j - m1))
    for k in range(low, high + 1):
        term = root / (f(int(j + m2 - k)) * f(k) * f(int(m1 - m2 + k)) * f(int(j - m1 - k)))
        term *= c ** int(2 * j + m2 - m1 - 2 * k) * s ** int(m1 - m2 + 2 * k)
        total += -term if (int(m1 - m2) + k) % 2 else term
    return total


def exact_d(two_j, two_m1, two_m2, beta):
    prec = 4 * two_j + 1200
    first = small_d(two_j, two_m1, two_m2, beta, prec)
    second = small_d(two_j, two_m1, two_m2, beta, prec + 256)
    assert nearest(first) == nearest(second), (two_j, two_m1, two_m2, beta)
    return second


d_cases = [(1, 1, -1, 0.5), (1, -1, 1, 0.5), (2, 2, 0, 0.5), (2, 0, 0, 1.0), (3, 1, -3, 2.1),
           (4, 2, -2, 3.141592653589793), (5, 3, 1, -0.7), (6, 0, 4, 100.0), (7, 5, -3, 1e-8),
           (8, 8, -8, 1e-3), (10, 4, 6, 2.5), (21, -9, 13, 0.3), (40, 0, 0, 1.5707963267948966),
           (100, 10, -20, 0.75), (101, 51, 49, 2.9), (200, 200, -200, 0.0532),  # subnormal
           (200, 200, -200, 0.001),  # far below every double: +0.0 or -0.0
           (300, 0, 0, 1.0), (500, 2, 0, 1.5707963267948966), (999, 1, -1, 3.0),
           (1000, 0, 0, 0.5), (1000, 500, -500, 2.0), (1000, 0, 2, 1e-5),
           (2000, 0, 0, 1.0), (2000, 0, 0, 1.5707963267948966), (2000, 2, -4, 2.4),
           (2000, 1000, 998, 0.01), (2000, 2000, 1998, 0.1), (2000, -1990, 1990, 3.1),
           (2000, 40, -40, 1234.5), (1999, 1, 1, 0.9),
           # Projections that name no state of the spin.
           (2, 4, 0, 0.5), (2, 1, 1, 0.5)]
print("WIGNER_d = [  # doubled j, m1, m2; beta; d correctly rounded")
for two_j, two_m1, two_m2, beta in d_cases:
    print(f"    (({two_j}, {two_m1}, {two_m2}), {beta!r}, "
          f"{nearest(exact_d(two_j, two_m1, two_m2, beta))!r}),")
print("]\n")

D_cases = [(1, 1, 1, 0.0, 0.0, 3.141592653589793), (1, 1, -1, 0.3, 0.2, 0.1),
           (2, 2, 0, 1.0, 2.0, 3.0), (2, -2, 2, -1.5, 0.5, 2.5), (3, 3, -1, 10.0, 1.0, -4.0),
           (4, 0, 0, 5.0, 1.2, 6.0), (6, 4, -2, 0.25, 0.75, 1.25), (20, 10, -6, 2.0, 1.0, 0.5),
           (101, 51, -49, 1e-3, 2.9, 7.0), (1000, 400, -300, 1.1, 0.4, -2.2),
           (2000, 2, -4, 100.0, 2.4, 0.125), (2000, 1000, 0, 3.0, 1.0, 3.0)]
print("WIGNER_D = [  # doubled j, m1, m2; alpha, beta, gamma; D's parts correctly rounded")
for two_j, two_m1, two_m2, alpha, beta, gamma in D_cases:
    d = exact_d(two_j, two_m1, two_m2, beta)
    mp.prec = 4 * two_j + 1400
    phase = -(mpf(two_m1) * mpf(alpha) + mpf(two_m2) * mpf(gamma)) / 2
    value = (nearest(d * mpmath.cos(phase)), nearest(d * mpmath.sin(phase)))
    print(f"    (({two_j}, {two_m1}, {two_m2}), ({alpha!r}, {beta!r}, {gamma!r}), {value!r}),")
print("]\n")

# The whole matrix at 2j = 3 (m1 the row, m2 the column) and beta = 2.1.
print("WIGNER_d_MATRIX_3_2 = [  # d^(3/2)(2.1), row m1 = -3/2 ... 3/2")
for two_m1 in range(-3, 4, 2):
    print(f"    {[nearest(exact_d(3, two_m1, two_m2, 2.1)) for two_m2 in range(-3, 4, 2)]!r},")
print("]\n")


# ---- Families and a coupling's table from sympy -----------------------------------------------
def rounded(value):
    s, p, q = signed(value)
    return nearest_root(s, p, q)


print("THREE_J_FAMILIES = [  # doubled j1, j2, m1, m2; doubled j3_min; {index: value}")
for two_j1, two_j2, two_m1, two_m2 in [(3, 5, 1, -3), (4, 4, 0, 0), (10, 7, -4, 3),
                                       (800, 600, 10, -6), (1000, 1000, 0, 0)]:
    j3_low = max(abs(two_j1 - two_j2), abs(two_m1 + two_m2))
    count = (two_j1 + two_j2 - j3_low) // 2 + 1
    indices = range(count) if count <= 12 else sorted({0, 1, count // 3, count // 2, count - 1})
    values = {i: rounded(wigner_3j(h(two_j1), h(two_j2), h(j3_low + 2 * i), h(two_m1),
                                   h(two_m2), -h(two_m1) - h(two_m2))) for i in indices}
    print(f"    (({two_j1}, {two_j2}, {two_m1}, {two_m2}), {j3_low}, {count}, {values!r}),")
print("]\n")

print("SIX_J_FAMILIES = [  # doubled j1, j2, j4, j5, j6; doubled j3_min; {index: value}")
for spins in [(2, 2, 2, 2, 2), (3, 5, 4, 6, 3), (8, 6, 7, 5, 9), (400, 300, 350, 250, 200),
              (1000, 990, 996, 1000, 16)]:
    two_j1, two_j2, two_j4, two_j5, two_j6 = spins
    j3_low = max(abs(two_j1 - two_j2), abs(two_j4 - two_j5))
    j3_high = min(two_j1 + two_j2, two_j4 + two_j5)
    count = (j3_high - j3_low) // 2 + 1
    indices = range(count) if count <= 12 else sorted({0, 1, count // 3, count // 2, count - 1})

    def six(i):
        j3 = j3_low + 2 * i
        ok = triad(two_j1, two_j2, j3) and triad(two_j4, two_j5, j3) and triad(
            two_j1, two_j5, two_j6) and triad(two_j4, two_j2, two_j6)
        return rounded(wigner_6j(h(two_j1), h(two_j2), h(j3), h(two_j4), h(two_j5), h(two_j6))
                       if ok else Rational(0))

    print(f"    ({spins}, {j3_low}, {count}, {dict((i, six(i)) for i in indices)!r}),")
print("]\n")

print("CLEBSCH_GORDAN_TABLES = [  # doubled j1, j2, J; {(row, index): value}")
for two_j1, two_j2, two_J in [(3, 2, 3), (4, 4, 4), (100, 61, 79)]:
    entries = {}
    rows = range(two_J + 1) if two_J < 10 else [0, 1, two_J // 2, two_J - 3, two_J]
    for k in rows:
        two_M = -two_J + 2 * k
        low = max(-two_j1, two_M - two_j2)
        high = min(two_j1, two_M + two_j2)
        count = (high - low) // 2 + 1
        indices = range(count) if two_J < 10 else sorted({0, count // 2, count - 1})
        for i in indices:
            two_m1 = low + 2 * i
            entries[(k, i)] = rounded(clebsch_gordan(h(two_j1), h(two_j2), h(two_J), h(two_m1),
                                                     h(two_M - two_m1), h(two_M)))
    print(f"    (({two_j1}, {two_j2}, {two_J}), {entries!r}),")
print("]")
