"""Tests of the Python package angmom: values bit for bit against exact values taken once from
sympy (the library's stored table, tests/reference/angmom_table.inc, and the rows below, printed
by make_reference_table.py; sympy is never called here), through scalars and NumPy arrays;
broadcasting; the signatures and keywords; the errors and their messages; threads.

Run with the package importable (the build's build/python, or an installed one):
    python3 -m unittest discover -s tests/python
ANGMOM_REFERENCE_TABLE names the stored table where this file is not beside it in the tree, and
ANGMOM_SOURCE_DIR the source tree whose version the package must report. Without NumPy the
array tests are skipped and the package is checked to work for scalars alone."""
import doctest
import inspect
import math
import os
import re
import subprocess
import sys
import threading
import unittest
from fractions import Fraction

import angmom

try:
    import numpy
except ImportError:
    numpy = None

needs_numpy = unittest.skipIf(numpy is None, "NumPy is not installed")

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



TABLES = [("three_j", angmom.three_j, THREE_J), ("clebsch_gordan", angmom.clebsch_gordan, CLEBSCH_GORDAN),
          ("six_j", angmom.six_j, SIX_J), ("nine_j", angmom.nine_j, NINE_J)]


def halves(doubled):
    return [Fraction(two, 2) for two in doubled]


def values(doubled):
    """Spins as a physicist types them: ints where whole, floats where half-whole."""
    return [two // 2 if two % 2 == 0 else two / 2 for two in doubled]


def texts(doubled):
    return [str(two // 2) if two % 2 == 0 else f"{two}/2" for two in doubled]


def same_double(a, b):
    """Equal bit for bit: the same double, the sign of a zero included."""
    return float(a).hex() == float(b).hex()


# ---- The library's stored table -----------------------------------------------------------------

def stored_table():
    """Rows {kind, doubled spins, sign, square (its first 80 characters where longer), length of
    the square, correctly rounded double} of angmom_table.inc, by the symbol's function."""
    path = os.environ.get("ANGMOM_REFERENCE_TABLE") or os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "reference", "angmom_table.inc")
    functions = {3: angmom.three_j, 2: angmom.clebsch_gordan, 6: angmom.six_j, 9: angmom.nine_j}
    pattern = re.compile(r'^\{(\d), \{([-\d, ]+)\}, (-?\d), "(\d+/?\d*)", (\d+), (\S+)\},$')
    rows = []
    with open(path, encoding="ascii") as table:
        for line in table:
            match = pattern.match(line.strip())
            if match:
                kind, spins, sign, square, length, value = match.groups()
                rows.append((functions[int(kind)], tuple(int(s) for s in spins.split(",")),
                             int(sign), square, int(length), float.fromhex(value)))
    return rows


STORED = stored_table()


class StoredTable(unittest.TestCase):
    def test_the_table_is_read_whole(self):
        self.assertGreater(len(STORED), 250)
        self.assertEqual({row[0] for row in STORED},
                         {angmom.three_j, angmom.clebsch_gordan, angmom.six_j, angmom.nine_j})

    def test_scalars_bit_for_bit_in_every_form_of_spin(self):
        for function, doubled, _, _, _, value in STORED:
            for form in (values, halves, texts):
                with self.subTest(function=function.__name__, doubled=doubled, form=form.__name__):
                    result = function(*form(doubled))
                    self.assertIs(type(result), float)
                    self.assertTrue(same_double(result, value), (result, value))

    def test_exact_sign_and_square_in_lowest_terms(self):
        for function, doubled, sign, square, length, _ in STORED:
            with self.subTest(function=function.__name__, doubled=doubled):
                result = function(*values(doubled), exact=True)
                self.assertIs(type(result), Fraction)
                self.assertEqual((result > 0) - (result < 0), sign)
                text = f"{abs(result.numerator)}/{result.denominator}"
                self.assertEqual(len(text), length)
                self.assertTrue(text.startswith(square), text[:100])

    @needs_numpy
    def test_arrays_bit_for_bit(self):
        # One call per symbol over all its rows: spins as float64 and as int64 doubled halves.
        for function in (angmom.three_j, angmom.clebsch_gordan, angmom.six_j, angmom.nine_j):
            rows = [row for row in STORED if row[0] is function]
            spins = numpy.array([row[1] for row in rows]) / 2
            expected = numpy.array([row[5] for row in rows])
            with self.subTest(function=function.__name__):
                result = function(*spins.T)
                self.assertEqual(result.dtype, numpy.float64)
                self.assertEqual(result.tobytes(), expected.tobytes())
                exact = function(*spins.T, exact=True)
                self.assertEqual(exact.dtype, object)
                self.assertEqual(list(exact), [function(*values(row[1]), exact=True)
                                               for row in rows])


# ---- Rows printed by make_reference_table.py ----------------------------------------------------

class ReferenceValues(unittest.TestCase):
    def test_value_is_the_correctly_rounded_double(self):
        for name, function, table in TABLES:
            for doubled, _, value in table:
                with self.subTest(name=name, doubled=doubled):
                    result = function(*halves(doubled))
                    self.assertIs(type(result), float)
                    self.assertTrue(same_double(result, value), (result, value))

    def test_exact_is_the_signed_square_in_lowest_terms(self):
        for name, function, table in TABLES:
            for doubled, square, value in table:
                with self.subTest(name=name, doubled=doubled):
                    result = function(*halves(doubled), exact=True)
                    self.assertIsInstance(result, Fraction)
                    if square is not None:
                        self.assertEqual(result, square)
                    self.assertEqual(math.gcd(result.numerator, result.denominator), 1)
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
                                cg = angmom.clebsch_gordan(*halves((a, ma, b, mb, c, mc)),
                                                           exact=True)
                                tj = angmom.three_j(*halves((a, b, c, ma, mb, -mc)), exact=True)
                                phase = -1 if (a - b + mc) // 2 % 2 else 1
                                self.assertEqual(cg, phase * (c + 1) * tj)

    def test_six_j_rows_in_the_order_of_sympy_not_of_racah(self):
        # The six numbers 1 2 3 1 2 3 name {1 2 3; 1 2 3}; in Racah's W(abcd;ef) order they would
        # name {1 2 2; 1 3 3}, a different value.
        self.assertEqual(angmom.six_j(1, 2, 3, 1, 2, 3, exact=True), Fraction(1, 11025))
        self.assertNotEqual(angmom.six_j(1, 2, 3, 1, 2, 3), angmom.six_j(1, 2, 2, 1, 3, 3))


# ---- Signatures, keywords, docstrings -----------------------------------------------------------

PARAMETERS = {
    angmom.three_j: ["j1", "j2", "j3", "m1", "m2", "m3"],
    angmom.clebsch_gordan: ["j1", "m1", "j2", "m2", "J", "M"],
    angmom.six_j: ["j1", "j2", "j3", "j4", "j5", "j6"],
    angmom.nine_j: ["j1", "j2", "j3", "j4", "j5", "j6", "j7", "j8", "j9"],
}


class Signatures(unittest.TestCase):
    def test_signatures_name_the_symbols_spins(self):
        for function, names in PARAMETERS.items():
            with self.subTest(function=function.__name__):
                parameters = inspect.signature(function).parameters
                self.assertEqual(list(parameters), names + ["exact"])
                self.assertEqual(parameters["exact"].kind, inspect.Parameter.KEYWORD_ONLY)
                self.assertIs(parameters["exact"].default, False)

    def test_keywords_in_any_order_give_the_positional_call(self):
        # sympy's order for a Clebsch-Gordan coefficient is (j1, j2, J, m1, m2, M): by keyword
        # it gives the coefficient that the positional call in the bra-ket order gives.
        spins = {"j1": 1.5, "j2": 1, "J": 2.5, "m1": 0.5, "m2": -1, "M": -0.5}
        self.assertEqual(angmom.clebsch_gordan(**spins), angmom.clebsch_gordan(1.5, 0.5, 1, -1,
                                                                               2.5, -0.5))
        self.assertEqual(angmom.clebsch_gordan(**spins), 0.5477225575051661)
        for function, names in PARAMETERS.items():
            doubled = {angmom.three_j: (9, 7, 6, -5, 3, 2), angmom.clebsch_gordan: (7, -3, 6, 4, 9, 1),
                       angmom.six_j: (5, 6, 7, 4, 5, 6),
                       angmom.nine_j: (3, 2, 5, 4, 3, 3, 5, 3, 4)}[function]
            spins = dict(zip(names, halves(doubled)))
            expected = function(*halves(doubled), exact=True)
            with self.subTest(function=function.__name__):
                self.assertEqual(function(**dict(reversed(spins.items())), exact=True), expected)
                self.assertEqual(function(*halves(doubled)[:2], exact=True,
                                          **dict(list(spins.items())[2:])), expected)

    def test_wrong_arguments_are_type_errors(self):
        calls = [
            ((1, 1, 0, 0, 0), {}, r"missing argument 'm3'"),
            ((1, 1, 0, 0, 0, 0, 0), {}, r"takes 6 spins but 7"),
            ((1, 1, 0, 0, 0), {"j1": 1}, r"multiple values for argument 'j1'"),
            ((1, 1, 0, 0, 0, 0), {"M": 0}, r"unexpected keyword argument 'M'"),
            ((1, 1, 0, 0, 0, 0), {"exact": True, "exact2": 1}, r"unexpected keyword"),
        ]
        for args, keywords, message in calls:
            with self.subTest(args=args, keywords=keywords):
                with self.assertRaisesRegex(TypeError, message):
                    angmom.three_j(*args, **keywords)

    def test_nine_spins_as_arguments_a_sequence_or_three_rows(self):
        flat = ["3/2", 1, "5/2", 2, "3/2", "3/2", "5/2", "3/2", 2]
        forms = [flat, tuple(flat), [flat[0:3], tuple(flat[3:6]), flat[6:9]]]
        if numpy is not None:
            forms.append(numpy.array(halves((3, 2, 5, 4, 3, 3, 5, 3, 4)), dtype=float).reshape(3, 3))
        self.assertEqual(angmom.nine_j(*flat, exact=True), Fraction(27, 70000))
        for form in forms:
            with self.subTest(nine=form):
                self.assertEqual(angmom.nine_j(form, exact=True), Fraction(27, 70000))
                self.assertEqual(angmom.nine_j(form), 0.019639610121239316)
        for wrong in [flat[:8], flat + [0], [flat[0:3], flat[3:6]], [flat[0:4], flat[4:6], flat[6:9]]]:
            with self.subTest(nine=wrong), self.assertRaises(ValueError):
                angmom.nine_j(wrong)
        with self.assertRaises(TypeError):
            angmom.nine_j(5)

    def test_docstrings_show_the_order_and_a_working_example(self):
        parser, runner = doctest.DocTestParser(), doctest.DocTestRunner(verbose=False)
        for function, names in PARAMETERS.items():
            with self.subTest(function=function.__name__):
                doc = function.__doc__
                for name in names:
                    self.assertIn(name, doc)
                test = parser.get_doctest(doc, {function.__name__: function}, function.__name__,
                                          None, 0)
                self.assertGreater(len(test.examples), 0)
                self.assertEqual(runner.run(test).failed, 0)
        if numpy is not None:
            results = doctest.testmod(angmom, optionflags=doctest.ELLIPSIS)
            self.assertEqual(results.failed, 0)
            self.assertGreater(results.attempted, 5)

    def test_version_is_the_projects(self):
        self.assertRegex(angmom.__version__, r"^\d+\.\d+\.\d+$")
        source = os.environ.get("ANGMOM_SOURCE_DIR")
        if not source:
            self.skipTest("ANGMOM_SOURCE_DIR names no source tree")
        with open(os.path.join(source, "CMakeLists.txt"), encoding="utf-8") as text:
            project = re.search(r"^project\([^)]*\bVERSION\s+([\d.]+)", text.read(), re.M)
        if project is None:
            with open(os.path.join(source, "library", "CMakeLists.txt"), encoding="utf-8") as text:
                project = re.search(r"^set\(angmom_version ([\d.]+)\)", text.read(), re.M)
        self.assertEqual(angmom.__version__, project.group(1))

    def test_the_package_has_type_stubs(self):
        folder = os.path.dirname(angmom.__file__)
        self.assertTrue(os.path.exists(os.path.join(folder, "py.typed")))
        with open(os.path.join(folder, "__init__.pyi"), encoding="utf-8") as stubs:
            text = stubs.read()
        for function, names in PARAMETERS.items():
            self.assertIn(f"def {function.__name__}({names[0]}: Spin", text)


# ---- Spins and errors ---------------------------------------------------------------------------

NOT_HALF_WHOLE = "not a whole or half-whole number"
NOT_A_NUMBER = "not a number"
NOTATION = "written in a notation that is not read"


class SpinForms(unittest.TestCase):
    def test_every_form_of_a_spin_gives_the_same_symbol(self):
        # (3/2 1 5/2; 1/2 -1 1/2), typed in every accepted form.
        first = angmom.three_j(Fraction(3, 2), 1, Fraction(5, 2), Fraction(1, 2), -1,
                               Fraction(1, 2))
        forms = [(1.5, 1, 2.5, 0.5, -1, 0.5), ("3/2", "1", "5/2", "1/2", "-1", "1/2"),
                 ("1.5", "1.0", "+2.5", ".5", "-1", "0.50"), ("6/4", 1.0, "5/2", 0.5,
                                                              Fraction(-2, 2), "1/2")]
        if numpy is not None:
            forms.append((numpy.float64(1.5), numpy.int32(1), numpy.float32(2.5),
                          numpy.float16(0.5), numpy.int8(-1), numpy.uint8(1) / 2))
        for spins in forms:
            with self.subTest(spins=spins):
                self.assertEqual(angmom.three_j(*spins), first)

    def test_texts_are_read_as_the_command_line_reads_them(self):
        # The command line's reader, with its words for each fault.
        cases = [("1_0", NOT_A_NUMBER), ("\u0661", NOT_A_NUMBER), ("", NOT_A_NUMBER),
                 ("abc", NOT_A_NUMBER), ("1/0", NOT_A_NUMBER), ("--1", NOT_A_NUMBER),
                 (" 3/2", NOT_A_NUMBER), ("1,5", NOT_A_NUMBER), ("\ud800", NOT_A_NUMBER),
                 ("0.7", NOT_HALF_WHOLE), ("1/3", NOT_HALF_WHOLE), ("1.25", NOT_HALF_WHOLE),
                 ("1.5e0", NOTATION), ("1e3", NOTATION), ("0x10", NOTATION), ("inf", NOTATION),
                 ("nan", NOTATION)]
        for text, words in cases:
            with self.subTest(text=text):
                with self.assertRaises(ValueError) as raised:
                    angmom.six_j(1, 1, 1, 1, text, 1)
                message = str(raised.exception)
                self.assertTrue(message.startswith("six_j: j5 = "), message)
                self.assertIn(words, message)

    def test_bad_values_name_the_argument_and_the_value(self):
        cases = [(0.7, ValueError, "j3 = 0.7 is " + NOT_HALF_WHOLE),
                 (Fraction(1, 3), ValueError, r"j3 = Fraction\(1, 3\) is " + NOT_HALF_WHOLE),
                 (math.nan, ValueError, "j3 = nan is " + NOT_A_NUMBER),
                 (math.inf, ValueError, "j3 = inf is " + NOT_HALF_WHOLE),
                 (-math.inf, ValueError, "j3 = -inf is " + NOT_HALF_WHOLE),
                 (-1, ValueError, "j3 = -1 is negative"),
                 ("-1/2", ValueError, "j3 = '-1/2' is negative"),
                 (1001, OverflowError, r"j3 = 1001 is beyond the range \(2j <= 2000\)"),
                 (1e300, OverflowError, "j3 = 1e\\+300 is beyond the range"),
                 (10**400, OverflowError, r"j3 = 100000.*000 \(401 characters\) is beyond"),
                 ("9" * 5000, OverflowError, r"j3 = '99999.*999' \(5002 characters\) is beyond"),
                 (10**5000, OverflowError, r"j3 = an int of 16610 bits is beyond"),
                 (True, TypeError, "j3 must be a spin .* not True"),
                 (None, TypeError, "j3 must be a spin .* not None"),
                 (1j, TypeError, "j3 must be a spin"), (object(), TypeError, "j3 must be a spin")]
        if numpy is not None:
            cases += [(numpy.bool_(True), TypeError, "j3 must be a spin"),
                      (numpy.float32(0.7), ValueError, "j3 = 0.7 is " + NOT_HALF_WHOLE),
                      (numpy.int64(-3), ValueError, "j3 = -3 is negative")]
        for bad, error, message in cases:
            for exact in (False, True):
                with self.subTest(bad=bad, exact=exact):
                    with self.assertRaisesRegex(error, "^three_j: " + message):
                        angmom.three_j(1, 1, bad, 0, 0, 0, exact=exact)

    def test_errors_of_every_symbol_name_its_own_argument(self):
        # Each function with admissible spins at the end of its range, and where its js are.
        calls = [(angmom.three_j, [1000, 1000, 1000, 0, 0, 0], [0, 1, 2], 1000),
                 (angmom.clebsch_gordan, [1000, 0, 1000, 0, 1000, 0], [0, 2, 4], 1000),
                 (angmom.six_j, [1000] * 6, range(6), 1000),
                 (angmom.nine_j, [200, 200, 0, 200, 200, 0, 0, 0, 0], range(9), 200)]
        for function, spins, j_positions, largest in calls:
            names = PARAMETERS[function]
            self.assertTrue(math.isfinite(function(*spins)))
            for position in j_positions:
                for bad, error, words in [(-1, ValueError, "negative"),
                                          (Fraction(2 * largest + 1, 2), OverflowError, "beyond"),
                                          (10**12, OverflowError, "beyond")]:
                    changed = list(spins)
                    changed[position] = bad
                    for exact in (False, True):
                        with self.subTest(function=function.__name__, position=position, bad=bad,
                                          exact=exact):
                            with self.assertRaisesRegex(error, f"{names[position]} = .* {words}"):
                                function(*changed, exact=exact)

    def test_a_projection_far_beyond_its_spin_is_zero(self):
        for m in [10**12, -10**12, 2**31, 1001, 10**400, "9" * 5000]:
            with self.subTest(m=m):
                minus = -m if isinstance(m, int) else "-" + m
                self.assertEqual(angmom.three_j(1, 1, 0, m, minus, 0), 0.0)
                self.assertEqual(angmom.clebsch_gordan(1, m, 1, minus, 0, 0, exact=True), 0)

    def test_the_largest_squares_come_back_whole(self):
        # Squares of tens of thousands of digits, beyond Python's limit on decimal texts.
        for function, doubled in [(angmom.three_j, (2000, 2000, 2000, 2, -4, 2)),
                                  (angmom.six_j, (2000,) * 6), (angmom.nine_j, (400,) * 9)]:
            with self.subTest(function=function.__name__):
                square = function(*halves(doubled), exact=True)
                self.assertEqual(math.gcd(square.numerator, square.denominator), 1)
                self.assertGreater(square.denominator.bit_length(), 1800)


# ---- Arrays -------------------------------------------------------------------------------------

@needs_numpy
class Arrays(unittest.TestCase):
    def spins(self, shape, seed):
        """Spins 0 .. 5/2 in an array of `shape`, a fixed mix of whole and half-whole."""
        generator = numpy.random.default_rng(seed)
        return generator.integers(0, 6, size=shape) / 2

    def test_broadcasting_as_ufuncs_do(self):
        # The shapes of the six arguments, and of the result.
        cases = [([(), (), (), (), (), ()], ()),
                 ([(7,), (), (), (), (), ()], (7,)),
                 ([(5, 1), (1, 4), (), (4,), (1,), (5, 4)], (5, 4)),
                 ([(2, 1, 3), (4, 1), (3,), (), (1, 1, 1), (2, 4, 3)], (2, 4, 3)),
                 ([(0,), (), (), (), (), ()], (0,)),
                 ([(3, 0), (1,), (), (), (), ()], (3, 0)),
                 ([(600,), (600,), (1,), (), (), ()], (600,)),  # runs longer than one chunk
                 ([(2, 300), (300,), (2, 1), (), (), ()], (2, 300))]
        for seed, (shapes, shape) in enumerate(cases):
            arrays = [self.spins(s, 10 * seed + k) for k, s in enumerate(shapes)]
            with self.subTest(shapes=shapes):
                result = angmom.six_j(*arrays)
                # Scalars in, a scalar out, as from a ufunc.
                self.assertIsInstance(result, numpy.ndarray if shape else float)
                self.assertEqual(numpy.asarray(result).dtype, numpy.float64)
                self.assertEqual(numpy.shape(result), shape)
                spread = numpy.broadcast_arrays(*arrays)
                for index in numpy.ndindex(shape):
                    spins = [float(a[index]) for a in spread]
                    self.assertTrue(same_double(numpy.asarray(result)[index], angmom.six_j(*spins)))
                if not shape:
                    continue
                exact = angmom.six_j(*arrays, exact=True)
                self.assertEqual(exact.shape, shape)
                self.assertEqual(exact.dtype, object)
                for index in numpy.ndindex(shape):
                    spins = [float(a[index]) for a in spread]
                    self.assertEqual(exact[index], angmom.six_j(*spins, exact=True))

    def test_arrays_of_no_dimension_give_scalars(self):
        spins = [numpy.asarray(x) for x in (1, 2, 3, 1, 2, 3)]
        value = angmom.six_j(*spins)
        self.assertIsInstance(value, float)
        self.assertEqual(numpy.shape(value), ())
        self.assertEqual(value, 0.009523809523809525)
        self.assertEqual(angmom.six_j(*spins, exact=True), Fraction(1, 11025))

    def test_shapes_that_do_not_broadcast_are_refused(self):
        with self.assertRaises(ValueError):
            angmom.three_j(numpy.ones(3), numpy.ones(4), 1, 0, 0, 0)

    def test_every_kind_of_array_gives_the_same_values(self):
        # A Clebsch-Gordan table of <2 m1, 1 m2 | 2 m1 + m2> (doubled 4, 2, 4) in every dtype and
        # layout: strided, transposed, lists, Fractions, strs.
        m1 = numpy.arange(-2, 3)[:, None]
        m2 = numpy.arange(-1, 2)[None, :]
        expected = numpy.array([[angmom.clebsch_gordan(2, int(a), 1, int(b), 2, int(a + b))
                                 for b in m2[0]] for a in m1[:, 0]])
        forms = [
            (m1, m2, m1 + m2),
            (m1.astype(numpy.int32), m2.astype(numpy.int8), (m1 + m2).astype(numpy.int16)),
            (m1.astype(numpy.float32), m2.astype(numpy.float64), (m1 + m2).astype(">f8")),
            (numpy.arange(-2, 3).repeat(2)[::2, None], m2, m1 + m2),
            (m1.T.copy().T, m2, numpy.asfortranarray(m1 + m2)),
            (m1.tolist(), m2.tolist(), (m1 + m2).tolist()),
            (numpy.array([[Fraction(int(a))] for a in m1[:, 0]], dtype=object), m2, m1 + m2),
            (numpy.array([[str(int(a))] for a in m1[:, 0]]), m2, m1 + m2),
        ]
        for first, second, third in forms:
            with self.subTest(first=first):
                result = angmom.clebsch_gordan(2, first, 1, second, 2, third)
                self.assertEqual(result.tobytes(), expected.tobytes())
        # Half-whole spins as floats, and unsigned integers far beyond the range.
        self.assertEqual(angmom.three_j(numpy.array([0.5, 1.5]), 0.5, 1, 0.5, 0.5, -1).tolist(),
                         [angmom.three_j(0.5, 0.5, 1, 0.5, 0.5, -1),
                          angmom.three_j(1.5, 0.5, 1, 0.5, 0.5, -1)])
        with self.assertRaises(OverflowError):
            angmom.three_j(numpy.array([2**63], dtype=numpy.uint64), 1, 1, 0, 0, 0)

    def test_a_bad_element_is_named_by_its_index(self):
        grid = numpy.ones((2, 3))
        cases = []
        for value, error, words in [(0.7, ValueError, NOT_HALF_WHOLE),
                                    (numpy.nan, ValueError, NOT_A_NUMBER),
                                    (numpy.inf, ValueError, NOT_HALF_WHOLE)]:
            bad = grid.copy()
            bad[1, 2] = value
            cases.append(((1, bad, 1, 0, 0, 0), error, rf"^three_j: j2\[1, 2\] = {value!r} is {words}"))
        bad = grid.copy()
        bad[0, 1] = -1
        cases.append(((bad, 1, 1, 0, 0, 0), ValueError, r"j1 = -1.0 is negative \(at index \[0, 1\]\)"))
        bad = grid.copy()
        bad[1, 0] = 1001
        cases.append(((1, 1, bad, 0, 0, 0), OverflowError, r"j3 = 1001.0 is beyond the range \(2j <= 2000\) \(at index \[1, 0\]\)"))
        # The index is the element's own, not the broadcast result's.
        cases.append(((numpy.ones((4, 1)), [1, 1.25, 1], 1, 0, 0, 0), ValueError,
                      r"j2\[1\] = 1.25 is " + NOT_HALF_WHOLE))
        cases.append(((1, 1, 1, numpy.array([0, "x"], dtype=object), 0, 0), ValueError,
                      r"m1\[1\] = 'x' is " + NOT_A_NUMBER))
        cases.append(((1, 1, 1, numpy.array([0, None], dtype=object), 0, 0), TypeError,
                      r"m1\[1\] must be a spin"))
        for args, error, message in cases:
            with self.subTest(message=message):
                with self.assertRaisesRegex(error, message):
                    angmom.three_j(*args)
                if error is not TypeError:
                    with self.assertRaises(error):
                        angmom.three_j(*args, exact=True)

    def test_every_position_of_a_float_array_is_read(self):
        # Floats are read two at a time: a fault or a value to hold in either place of a pair,
        # or in the odd one at the end, in a contiguous and in a strided array.
        for length in (1, 2, 5):
            for position in range(length):
                for layout in ("contiguous", "strided"):
                    def spins(value):
                        column = numpy.full(2 * length, 1.5)
                        column[2 * position if layout == "strided" else position] = value
                        return column[::2] if layout == "strided" else column[:length]

                    with self.subTest(length=length, position=position, layout=layout):
                        with self.assertRaisesRegex(ValueError, rf"j1\[{position}\] = 1.25 is "):
                            angmom.three_j(spins(1.25), 1.5, 1, 0.5, -0.5, 0)
                        with self.assertRaisesRegex(ValueError, rf"j1\[{position}\] = nan is "):
                            angmom.three_j(spins(numpy.nan), 1.5, 1, 0.5, -0.5, 0)
                        with self.assertRaisesRegex(OverflowError, "beyond the range"):
                            angmom.three_j(spins(1e10), 1.5, 1, 0.5, -0.5, 0)
                        # A projection far beyond its spin, held, and -0.0 as 0.
                        m = spins(1e300)
                        m[m == 1.5] = -0.0
                        values = angmom.three_j(0, 0, 0, m, -m, 0)
                        self.assertEqual(values.tolist(), [0.0 if x else 1.0 for x in m])

    def test_arrays_of_other_types_are_refused(self):
        for bad in [numpy.array([True, False]), numpy.array([1j]),
                    numpy.array(["2020-01-01"], dtype="datetime64[D]")]:
            with self.subTest(bad=bad), self.assertRaises(TypeError):
                angmom.three_j(1, 1, bad, 0, 0, 0)


class WithoutNumpy(unittest.TestCase):
    def test_scalars_work_without_numpy(self):
        script = ("import sys; sys.modules['numpy'] = None\n"
                  "import angmom\n"
                  "assert angmom.three_j(1, 1, 0, 0, 0, 0) == -0.5773502691896257\n"
                  "assert str(angmom.six_j('1', 1, 1.0, 1, 1, 1, exact=True)) == '1/36'\n"
                  "try:\n"
                  "    angmom.three_j([1, 2], 1, 1, 0, 0, 0)\n"
                  "except TypeError as error:\n"
                  "    assert 'need NumPy' in str(error), error\n"
                  "else:\n"
                  "    raise AssertionError('a list was taken without NumPy')\n")
        finished = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                                  timeout=60)
        self.assertEqual(finished.returncode, 0, finished.stderr)


# ---- Threads ------------------------------------------------------------------------------------

class Threads(unittest.TestCase):
    def run_in_threads(self, work, count=4):
        results = [None] * count

        def run(slot):
            results[slot] = work()

        threads = [threading.Thread(target=run, args=(slot,)) for slot in range(count)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        return results

    def test_scalar_calls_from_several_threads_agree(self):
        def work():
            return ([angmom.three_j(*halves(d)) for d, _, _ in THREE_J] +
                    [angmom.six_j(*halves(d), exact=True) for d, _, _ in SIX_J[:7]])

        self.assertEqual(self.run_in_threads(work), [work()] * 4)

    @needs_numpy
    def test_array_calls_from_several_threads_agree(self):
        # Every 6j symbol with 2j <= 12 (the tables, then the certified paths: 2j up to 30).
        doubled = numpy.indices((13,) * 6).reshape(6, -1)
        for scale in (1, 2.5):
            spins = doubled * scale / 2
            spins = numpy.where(doubled % 2 == 1, doubled / 2, numpy.floor(spins))
            expected = angmom.six_j(*spins)
            results = self.run_in_threads(lambda: angmom.six_j(*spins))
            for result in results:
                self.assertEqual(result.tobytes(), expected.tobytes())


if __name__ == "__main__":
    unittest.main()
