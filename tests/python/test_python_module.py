"""Tests of the Python module angmom against exact values taken once from sympy (by
make_reference_table.py; stored below, sympy is never called here), and of its handling of
spins, exact squares, the 6j row order and the library's errors.

Run with ANGMOM_LIBRARY naming the built libangmom.so and PYTHONPATH at python/."""
import math
import os
import re
import threading
import unittest
from fractions import Fraction

import angmom

# {doubled spins in the order of the C function, exact signed square (None where it is too long
# to keep here), correctly rounded double}.
THREE_J = [  # doubled j1, j2, j3, m1, m2, m3
    ((0, 0, 0, 0, 0, 0), Fraction(1, 1), 1.0),
    ((1, 1, 2, 1, 1, -2), Fraction(-1, 3), -0.5773502691896257),
    ((2, 2, 4, 0, 0, 0), Fraction(2, 15), 0.3651483716701107),
    ((4, 4, 4, 0, 0, 0), Fraction(-2, 35), -0.23904572186687872),
    ((5, 5, 4, 3, -1, -2), Fraction(1, 35), 0.1690308509457033),
    ((8, 6, 4, -2, 4, -2), Fraction(7, 180), 0.19720265943665385),
    ((9, 7, 6, -5, 3, 2), Fraction(4, 165), 0.1556997888323046),
    ((40, 38, 20, 4, -6, 2), Fraction(4226250, 23475267049), 0.01341752215878834),
    ((101, 90, 61, 11, -20, 9),
     Fraction(-32276671376165287374165427372, 147074303920445820606167137920525),
     -0.014814123791831406),
    # Zero though no selection rule forbids it.
    ((6, 5, 3, 1, -3, 2), Fraction(0), 0.0),
    # Selection rules.
    ((2, 2, 2, 0, 0, 0), Fraction(0), 0.0),  # j1 + j2 + j3 odd with every m zero
    ((2, 2, 2, 2, 0, 0), Fraction(0), 0.0),  # m1 + m2 + m3 != 0
    ((2, 2, 6, 0, 0, 0), Fraction(0), 0.0),  # triangle broken
    ((1, 1, 2, 3, -3, 0), Fraction(0), 0.0),  # |m1| > j1
    ((1, 2, 2, 1, 0, -1), Fraction(0), 0.0),  # j1 + j2 + j3 not whole
    ((2, 2, 2, 1, -1, 0), Fraction(0), 0.0),  # m1 half-whole with j1 whole
    # The end of the range.
    ((2000, 2000, 2000, 2, -4, 2), None, 0.000605958729736831),
    ((2000, 1000, 1000, 0, 0, 0), None, 0.004222042057135957),
]

CLEBSCH_GORDAN = [  # doubled j1, m1, j2, m2, J, M
    ((1, 1, 1, -1, 2, 0), Fraction(1, 2), 0.7071067811865476),
    ((1, 1, 1, -1, 0, 0), Fraction(1, 2), 0.7071067811865476),
    ((1, -1, 1, 1, 0, 0), Fraction(-1, 2), -0.7071067811865476),
    ((3, 1, 2, -2, 5, -1), Fraction(3, 10), 0.5477225575051661),
    ((4, 2, 2, -2, 2, 0), Fraction(3, 10), 0.5477225575051661),
    ((5, 3, 4, -2, 3, 1), Fraction(-2, 105), -0.13801311186847084),
    ((7, -3, 6, 4, 9, 1), Fraction(125, 462), 0.5201564866102993),
    # Selection rules.
    ((2, 0, 2, 0, 2, 0), Fraction(0), 0.0),  # <1 0, 1 0 | 1 0> vanishes by parity
    ((2, 0, 2, 0, 2, 2), Fraction(0), 0.0),  # m1 + m2 != M
    ((2, 0, 2, 0, 6, 0), Fraction(0), 0.0),  # J beyond j1 + j2
    # The end of the range.
    ((1000, 0, 1000, 0, 2000, 0), None, 0.18886265883859063),
]

SIX_J = [  # doubled {j1 j2 j3; j4 j5 j6}
    ((2, 4, 6, 2, 4, 6), Fraction(1, 11025), 0.009523809523809525),  # {1 2 3; 1 2 3}
    ((2, 4, 4, 2, 6, 6), Fraction(-8, 315), -0.15936381457791915),  # {1 2 2; 1 3 3}
    ((2, 2, 2, 2, 2, 2), Fraction(1, 36), 0.16666666666666666),  # a rational symbol, 1/6
    ((1, 1, 2, 1, 1, 0), Fraction(1, 4), 0.5),
    ((3, 4, 5, 2, 3, 4), Fraction(7, 600), 0.10801234497346433),
    ((5, 6, 7, 4, 5, 6), Fraction(841, 105840), 0.08914009288890086),
    ((30, 28, 26, 24, 22, 20), Fraction(10851819643179671, 194207447362419968400),
     0.007475123007180118),
    # Selection rules.
    ((2, 2, 6, 2, 2, 2), Fraction(0), 0.0),  # (j1 j2 j3) breaks the triangle rule
    ((1, 1, 1, 1, 1, 1), Fraction(0), 0.0),  # triads with sums that are not whole
    # The end of the range.
    ((2000, 2000, 2000, 2000, 2000, 2000), None, -1.4019732921514826e-05),
]

NINE_J = [  # doubled, row by row
    ((1, 1, 2, 1, 1, 2, 2, 2, 4), Fraction(1, 81), 0.1111111111111111),
    ((1, 1, 0, 1, 1, 0, 2, 2, 0), Fraction(1, 12), 0.28867513459481287),
    ((3, 2, 5, 4, 3, 3, 5, 3, 4), Fraction(27, 70000), 0.019639610121239316),
    ((2, 4, 2, 4, 2, 2, 2, 2, 4), Fraction(529, 202500), 0.051111111111111114),
    ((12, 10, 8, 6, 8, 10, 10, 12, 14), Fraction(979051, 16596833943690), 0.0002428790375688399),
    # Zero by symmetry: an odd sum of all nine and two equal rows.
    ((2, 2, 2, 2, 2, 2, 2, 2, 2), Fraction(0), 0.0),
    # Selection rules.
    ((2, 2, 6, 2, 2, 2, 2, 2, 2), Fraction(0), 0.0),  # first row breaks the triangle rule
    ((2, 2, 2, 2, 2, 2, 2, 2, 6), Fraction(0), 0.0),  # third column breaks it
    # The end of the range: {200 200 0; 200 200 0; 0 0 0} = 1/401.
    ((400, 400, 0, 400, 400, 0, 0, 0, 0), Fraction(1, 160801), 0.0024937655860349127),
]


def three_j(spins, exact=False):
    return angmom.three_j(*spins, exact=exact)


def clebsch_gordan(spins, exact=False):
    return angmom.clebsch_gordan(*spins, exact=exact)


def six_j(spins, exact=False):
    return angmom.six_j(*spins, exact=exact)


def nine_j(spins, exact=False):
    return angmom.nine_j(spins, exact=exact)


TABLES = [("three_j", three_j, THREE_J), ("clebsch_gordan", clebsch_gordan, CLEBSCH_GORDAN),
          ("six_j", six_j, SIX_J), ("nine_j", nine_j, NINE_J)]


def halves(doubled):
    return [Fraction(two, 2) for two in doubled]


class ReferenceValues(unittest.TestCase):
    def test_value_is_the_correctly_rounded_double(self):
        for name, function, table in TABLES:
            for doubled, _, value in table:
                with self.subTest(name=name, doubled=doubled):
                    result = function(halves(doubled))
                    self.assertIsInstance(result, float)
                    self.assertEqual(result, value)
                    # A zero is +0.0, never -0.0.
                    self.assertEqual(math.copysign(1.0, result), math.copysign(1.0, value))

    def test_exact_is_the_signed_square_in_lowest_terms(self):
        for name, function, table in TABLES:
            for doubled, square, value in table:
                with self.subTest(name=name, doubled=doubled):
                    result = function(halves(doubled), exact=True)
                    self.assertIsInstance(result, Fraction)
                    if square is not None:
                        self.assertEqual(result, square)
                    # The square, however long, has the root the double rounds.
                    root = math.copysign(math.sqrt(abs(result)), result)
                    self.assertAlmostEqual(root, value, delta=4e-16 * abs(value))

    def test_clebsch_gordan_is_the_three_j_symbol_times_its_factor(self):
        # <j1 m1, j2 m2 | J M> = (-1)^(j1 - j2 + M) √(2J + 1) (j1 j2 J; m1 m2 -M), compared on the
        # exact squares over every admissible coefficient up to 2j = 4.
        for a in range(5):
            for b in range(5):
                for c in range(abs(a - b), a + b + 1, 2):
                    for ma in range(-a, a + 1, 2):
                        for mb in range(-b, b + 1, 2):
                            mc = ma + mb
                            if abs(mc) > c:
                                continue
                            with self.subTest(doubled=(a, ma, b, mb, c, mc)):
                                cg = clebsch_gordan(halves((a, ma, b, mb, c, mc)), exact=True)
                                tj = three_j(halves((a, b, c, ma, mb, -mc)), exact=True)
                                phase = -1 if (a - b + mc) // 2 % 2 else 1
                                self.assertEqual(cg, phase * (c + 1) * tj)


class SixJOrder(unittest.TestCase):
    def test_rows_in_the_order_of_sympy_not_of_racah(self):
        # The six numbers 1 2 3 1 2 3 name {1 2 3; 1 2 3}; in Racah's W(abcd;ef) order, as the
        # kernel's six_j takes them, they would name {1 2 2; 1 3 3}, a different value.
        self.assertEqual(angmom.six_j(1, 2, 3, 1, 2, 3, exact=True), Fraction(1, 11025))
        self.assertNotEqual(angmom.six_j(1, 2, 3, 1, 2, 3), angmom.six_j(1, 2, 2, 1, 3, 3))

    def test_symmetries_of_the_symbol(self):
        j1, j2, j3, j4, j5, j6 = "3/2", 2, "5/2", 1, "3/2", 2
        expected = angmom.six_j(j1, j2, j3, j4, j5, j6, exact=True)
        self.assertEqual(expected, Fraction(7, 600))
        for spins in [(j2, j1, j3, j5, j4, j6),   # columns swapped
                      (j3, j2, j1, j6, j5, j4),
                      (j4, j5, j3, j1, j2, j6),   # upper and lower swapped in two columns
                      (j1, j5, j6, j4, j2, j3)]:
            with self.subTest(spins=spins):
                self.assertEqual(angmom.six_j(*spins, exact=True), expected)


class SpinForms(unittest.TestCase):
    def test_every_form_of_a_spin_gives_the_same_symbol(self):
        # (3/2 1 5/2; 1/2 -1 1/2) and (3 5/2 3/2; 1/2 -3/2 1), typed in every accepted form.
        first = angmom.three_j(Fraction(3, 2), 1, Fraction(5, 2), Fraction(1, 2), -1,
                               Fraction(1, 2))
        for spins in [(1.5, 1, 2.5, 0.5, -1, 0.5), ("3/2", "1", "5/2", "1/2", "-1", "1/2"),
                      ("1.5", "1.0", "2.5", "0.5", "-1.0", "0.5"), (" 3/2 ", 1.0, "2.5", 0.5,
                                                                  Fraction(-2, 2), "1/2")]:
            with self.subTest(spins=spins):
                self.assertEqual(angmom.three_j(*spins), first)
        second = angmom.three_j(3, "5/2", "3/2", "1/2", "-3/2", 1, exact=True)
        self.assertEqual(angmom.three_j(3, 2.5, 1.5, 0.5, -1.5, 1, exact=True), second)

    def test_nine_spins_flat_or_as_three_rows(self):
        flat = ["3/2", 1, "5/2", 2, "3/2", "3/2", "5/2", "3/2", 2]
        rows = [flat[0:3], tuple(flat[3:6]), flat[6:9]]
        self.assertEqual(angmom.nine_j(flat, exact=True), Fraction(27, 70000))
        self.assertEqual(angmom.nine_j(rows, exact=True), Fraction(27, 70000))
        for wrong in [flat[:8], flat + [0], [flat[0:3], flat[3:6]], [flat[0:4], flat[4:6], flat[6:9]]]:
            with self.subTest(nine=wrong), self.assertRaises(ValueError):
                angmom.nine_j(wrong)

    def test_a_spin_neither_whole_nor_half_whole_is_named(self):
        for bad in [0.7, "0.7", Fraction(1, 3), "1/3", 0.25, "0.25", "abc", "", "1/0", "1,5",
                    math.nan, math.inf, -math.inf]:
            for position in range(6):
                spins = [1, 1, 1, 0, 0, 0]
                spins[position] = bad
                with self.subTest(bad=bad, position=position):
                    with self.assertRaisesRegex(ValueError, re.escape(repr(bad))):
                        angmom.three_j(*spins)
                    with self.assertRaisesRegex(ValueError, re.escape(repr(bad))):
                        angmom.six_j(*spins, exact=True)

    def test_a_spin_of_another_type_is_refused(self):
        for bad in [None, True, [1], 1j]:
            with self.subTest(bad=bad), self.assertRaises(TypeError):
                angmom.clebsch_gordan(1, 0, 1, 0, bad, 0)


class Errors(unittest.TestCase):
    # Each function with admissible spins at the end of its range.
    CALLS = [("three_j", angmom.three_j, [1000, 1000, 1000, 0, 0, 0], [0, 1, 2], 1000),
             ("clebsch_gordan", angmom.clebsch_gordan, [1000, 0, 1000, 0, 1000, 0], [0, 2, 4],
              1000),
             ("six_j", angmom.six_j, [1000] * 6, range(6), 1000),
             ("nine_j", lambda *spins, exact=False: angmom.nine_j(spins, exact=exact),
              [200, 200, 0, 200, 200, 0, 0, 0, 0], range(9), 200)]

    def test_a_negative_j_is_a_value_error(self):
        for name, function, spins, j_positions, _ in self.CALLS:
            for position in j_positions:
                for negative in [-1, "-1/2", -10**12]:
                    changed = list(spins)
                    changed[position] = negative
                    for exact in (False, True):
                        with self.subTest(name=name, position=position, j=negative, exact=exact):
                            with self.assertRaises(ValueError):
                                function(*changed, exact=exact)

    def test_a_j_beyond_the_range_is_an_overflow_error(self):
        for name, function, spins, j_positions, largest in self.CALLS:
            for position in j_positions:
                for beyond in [Fraction(2 * largest + 1, 2), largest + 1, 10**12]:
                    changed = list(spins)
                    changed[position] = beyond
                    for exact in (False, True):
                        with self.subTest(name=name, position=position, j=beyond, exact=exact):
                            with self.assertRaises(OverflowError):
                                function(*changed, exact=exact)

    def test_the_end_of_the_range_is_within_it(self):
        for name, function, spins, _, _ in self.CALLS:
            with self.subTest(name=name):
                self.assertTrue(math.isfinite(function(*spins)))

    def test_a_projection_far_beyond_its_spin_is_zero(self):
        for m in [10**12, -10**12, 2**31, 1001]:
            with self.subTest(m=m):
                self.assertEqual(angmom.three_j(1, 1, 0, m, -m, 0), 0.0)
                self.assertEqual(angmom.clebsch_gordan(1, m, 1, -m, 0, 0, exact=True), 0)


class ExactBuffer(unittest.TestCase):
    def test_the_constant_is_the_header_macro(self):
        header = os.environ.get("ANGMOM_HEADER")
        if not header:
            self.skipTest("ANGMOM_HEADER names no header")
        with open(header, encoding="utf-8") as text:
            match = re.search(r"^#define\s+ANGMOM_EXACT_SIZE\s+\(?(\d+)", text.read(), re.M)
        self.assertIsNotNone(match)
        self.assertEqual(angmom.ANGMOM_EXACT_SIZE, int(match.group(1)))

    def test_a_buffer_too_small_grows(self):
        saved = angmom.ANGMOM_EXACT_SIZE
        try:
            angmom.ANGMOM_EXACT_SIZE = 2
            self.assertEqual(angmom.three_j(*halves((40, 38, 20, 4, -6, 2)), exact=True),
                             Fraction(4226250, 23475267049))
            self.assertEqual(angmom.six_j(1, 1, 1, 1, 1, 1, exact=True), Fraction(1, 36))
        finally:
            angmom.ANGMOM_EXACT_SIZE = saved

    def test_the_largest_squares_fit_the_constant(self):
        # Long squares at the ends of the ranges come back whole, in lowest terms.
        for name, function, doubled in [("three_j", three_j, (2000, 2000, 2000, 2, -4, 2)),
                                        ("six_j", six_j, (2000,) * 6),
                                        ("nine_j", nine_j, (400, 400, 400, 400, 400, 400, 400,
                                                            400, 400))]:
            with self.subTest(name=name):
                square = function(halves(doubled), exact=True)
                self.assertEqual(math.gcd(square.numerator, square.denominator), 1)
                self.assertLess(len(f"{abs(square.numerator)}/{square.denominator}"),
                                angmom.ANGMOM_EXACT_SIZE)


class Threads(unittest.TestCase):
    def test_calls_from_several_threads_agree(self):
        results = []

        def work():
            results.append([three_j(halves(doubled)) for doubled, _, _ in THREE_J[:12]] +
                           [six_j(halves(doubled)) for doubled, _, _ in SIX_J[:7]])

        threads = [threading.Thread(target=work) for _ in range(4)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        expected = [value for _, _, value in THREE_J[:12]] + [value for _, _, value in SIX_J[:7]]
        self.assertEqual(results, [expected] * 4)


if __name__ == "__main__":
    unittest.main()
