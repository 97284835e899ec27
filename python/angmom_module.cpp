// The extension module angmom._angmom: the library's four symbols, Racah's W, the complex and
// real Gaunt coefficients and Wigner's d and D as Python functions, and the entry points of the
// package's families, coupling tables and whole d matrices.
//
// A call with int, float or str spins (and, for d and D, float or int angles) is read and
// evaluated here without leaving C: the spins are doubled as the library takes them (a str by
// the command line's own reader, angmom_parse_spin), the double function or the exact one is
// called, and its result (a float, a complex for D, or a Fraction of the signed square) is
// returned. Any other argument (a Fraction, a NumPy scalar or array, a list) goes to the
// package's Python fallback, which reads it and comes back through _evaluate (scalars) or _fill
// (arrays, evaluated here with the GIL released). The families, tables and matrices are called
// by the package with spins it has read and checked (_family, _clebsch_gordan_table,
// _wigner_d_matrix), and return their doubles in a bytearray.
//
// State: the fallback and the type Fraction, set once when the package is imported; nothing
// else. Threads: the GIL is held while Python objects are read and made; it is released while
// an array is evaluated and while a symbol beyond the library's tables is evaluated (from a few
// hundred nanoseconds on, exact or not), and always while d, D, a family, a table or a matrix
// is (microseconds and more). A symbol within the tables (about 20 ns, or 0.4 microseconds
// exact) costs too little to be worth releasing and taking back the GIL.
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#include <angmom.h>

#include <angmom.hpp>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

// ---- The symbols ------------------------------------------------------------------------------

enum Kind {
  three_j = 0,
  clebsch_gordan = 1,
  six_j = 2,
  nine_j = 3,
  racah_w = 4,
  gaunt = 5,
  real_gaunt = 6,
  wigner_d = 7,
  wigner_D = 8,
  // Read here for their spins only (messages name them); evaluated by their own entry points.
  three_j_family = 9,
  six_j_family = 10,
  clebsch_gordan_table = 11,
  wigner_d_matrix = 12,
};
constexpr long kind_count = 13;

struct Symbol {
  const char* function;   // the Python name, for messages
  int arity;              // how many arguments: the spins, then the angles
  const char* names[9];   // the keyword of each argument
  bool is_j[9];           // whether a spin is a j (bounded by the range) or a projection m
  int largest;            // the largest doubled j in range
  int largest_tabulated;  // below this (see tabulated) a double call costs tens of ns
  int spins = 0;          // how many of the arguments are spins (the rest are angles)
  bool whole = false;     // whether every spin must be whole (a spherical harmonic's l and m)
  bool exact = true;      // whether the function has exact=True
};

constexpr Symbol symbols[] = {
    {"three_j",
     6,
     {"j1", "j2", "j3", "m1", "m2", "m3"},
     {true, true, true, false, false, false},
     ANGMOM_LARGEST_TWO_J,
     120,
     6},
    {"clebsch_gordan",
     6,
     {"j1", "m1", "j2", "m2", "J", "M"},
     {true, false, true, false, true, false},
     ANGMOM_LARGEST_TWO_J,
     120,
     6},
    {"six_j",
     6,
     {"j1", "j2", "j3", "j4", "j5", "j6"},
     {true, true, true, true, true, true},
     ANGMOM_LARGEST_TWO_J,
     20,
     6},
    {"nine_j",
     9,
     {"j1", "j2", "j3", "j4", "j5", "j6", "j7", "j8", "j9"},
     {true, true, true, true, true, true, true, true, true},
     ANGMOM_LARGEST_TWO_J_9J,
     10,
     9},
    {"racah_w",
     6,
     {"a", "b", "c", "d", "e", "f"},
     {true, true, true, true, true, true},
     ANGMOM_LARGEST_TWO_J,
     20,
     6},
    {"gaunt",
     6,
     {"l1", "l2", "l3", "m1", "m2", "m3"},
     {true, true, true, false, false, false},
     ANGMOM_LARGEST_TWO_J,
     120,
     6,
     true},
    {"real_gaunt",
     6,
     {"l1", "l2", "l3", "m1", "m2", "m3"},
     {true, true, true, false, false, false},
     ANGMOM_LARGEST_TWO_J,
     120,
     6,
     true},
    {"wigner_d",
     4,
     {"j", "m1", "m2", "beta"},
     {true, false, false},
     ANGMOM_LARGEST_TWO_J,
     -1,
     3,
     false,
     false},
    {"wigner_D",
     6,
     {"j", "m1", "m2", "alpha", "beta", "gamma"},
     {true, false, false},
     ANGMOM_LARGEST_TWO_J,
     -1,
     3,
     false,
     false},
    {"three_j_family",
     4,
     {"j1", "j2", "m1", "m2"},
     {true, true, false, false},
     ANGMOM_LARGEST_TWO_J,
     -1,
     4,
     false,
     false},
    {"six_j_family",
     5,
     {"j1", "j2", "j4", "j5", "j6"},
     {true, true, true, true, true},
     ANGMOM_LARGEST_TWO_J,
     -1,
     5,
     false,
     false},
    {"clebsch_gordan_table",
     3,
     {"j1", "j2", "J"},
     {true, true, true},
     ANGMOM_LARGEST_TWO_J,
     -1,
     3,
     false,
     false},
    {"wigner_d_matrix", 2, {"j", "beta"}, {true}, ANGMOM_LARGEST_TWO_J, -1, 1, false, false},
};
static_assert(sizeof symbols / sizeof symbols[0] == kind_count, "a Symbol for every Kind");

// What a spin that fails to be whole or half-whole is told, or, for a function of spherical
// harmonics (whose degree and order are integers), a spin that fails to be whole.
const char* not_half_whole(Kind kind) {
  return symbols[kind].whole ? "not a whole number"
                             : angmom_parse_message(ANGMOM_PARSE_NOT_HALF_WHOLE);
}

// Whether the library answers from its tables (3j symbols, Clebsch-Gordan coefficients and
// Gaunt coefficients with j1 + j2 + j3 <= 60, 6j symbols and Racah's W with every 2j <= 20, 9j
// symbols with every 2j <= 10) or from a selection rule; a negative j is reported at once too.
// The rotation matrices have no tables: a value costs microseconds.
bool tabulated(Kind kind, const int* two) {
  const Symbol& symbol = symbols[kind];
  if (symbol.largest_tabulated < 0) return false;
  if (kind == three_j || kind == clebsch_gordan || kind == gaunt || kind == real_gaunt) {
    const int sum = kind == clebsch_gordan ? two[0] + two[2] + two[4] : two[0] + two[1] + two[2];
    return sum <= symbol.largest_tabulated;
  }
  for (int i = 0; i < symbol.arity; ++i) {
    if (two[i] > symbol.largest_tabulated) return false;
  }
  return true;
}

// The double value of a real function, or the real part of D (its imaginary part in
// *imaginary); NaN out of domain or range.
double evaluate_double(Kind kind, const int* t, const double* angle, double* imaginary) {
  switch (kind) {
    case three_j:
      return angmom_3j(t[0], t[1], t[2], t[3], t[4], t[5]);
    case clebsch_gordan:
      return angmom_cg(t[0], t[1], t[2], t[3], t[4], t[5]);
    case six_j:
      return angmom_6j(t[0], t[1], t[2], t[3], t[4], t[5]);
    case nine_j:
      return angmom_9j(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8]);
    case racah_w:
      return angmom_racah_w(t[0], t[1], t[2], t[3], t[4], t[5]);
    case gaunt:
      return angmom_gaunt(t[0], t[1], t[2], t[3], t[4], t[5]);
    case real_gaunt:
      return angmom_real_gaunt(t[0], t[1], t[2], t[3], t[4], t[5]);
    case wigner_d:
      return angmom_wigner_d(t[0], t[1], t[2], angle[0]);
    case wigner_D: {
      double real = 0;
      angmom_wigner_D(t[0], t[1], t[2], angle[0], angle[1], angle[2], &real, imaginary);
      return real;
    }
    default:
      break;
  }
  return std::nan("");
}

// The exact symbol; throws std::domain_error for a negative j, std::out_of_range beyond the range.
// For a Gaunt coefficient the square is that of the coefficient times pi.
angmom::Exact evaluate_exact(Kind kind, const int* t) {
  switch (kind) {
    case three_j:
      return angmom::three_j_exact(t[0], t[1], t[2], t[3], t[4], t[5]);
    case clebsch_gordan:
      return angmom::clebsch_gordan_exact(t[0], t[1], t[2], t[3], t[4], t[5]);
    case six_j:
      return angmom::six_j_exact(t[0], t[1], t[2], t[3], t[4], t[5]);
    case racah_w:
      return angmom::racah_w_exact(t[0], t[1], t[2], t[3], t[4], t[5]);
    case gaunt:
      return angmom::gaunt_exact(t[0], t[1], t[2], t[3], t[4], t[5]);
    case real_gaunt:
      return angmom::real_gaunt_exact(t[0], t[1], t[2], t[3], t[4], t[5]);
    case nine_j:
      return angmom::nine_j_exact(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8]);
    default:
      break;
  }
  throw std::domain_error("no exact form");
}

// ---- Reading one spin -------------------------------------------------------------------------

// Twice a value is held at +-10^9, as angmom_parse_spin holds it: far beyond every range, so a
// j there is reported as out of range and an m there breaks |m| <= j, and every sum of such
// values the library forms stays within an int.
constexpr long long held = 1000000000;

PyObject* fallback = nullptr;       // angmom._fallback(kind, spins, exact)
PyObject* fraction_type = nullptr;  // fractions.Fraction

enum class Read { ok, other_type, failed };

// A value as a message shows it: its repr, shortened in the middle beyond 60 characters (a
// spin of 5000 digits is named by its ends and its length; an int too long for Python to write
// in decimal, by its size in bits).
PyObject* shown_text(PyObject* value) {
  PyObject* text = PyObject_Repr(value);
  if (text == nullptr) {
    PyErr_Clear();
    if (PyLong_Check(value)) {
      return PyUnicode_FromFormat("an int of %zu bits",
                                  static_cast<size_t>(_PyLong_NumBits(value)));
    }
    return PyUnicode_FromString("a value without a repr");
  }
  const Py_ssize_t length = PyUnicode_GetLength(text);
  if (length <= 60) return text;
  PyObject* head = PyUnicode_Substring(text, 0, 24);
  PyObject* tail = PyUnicode_Substring(text, length - 12, length);
  PyObject* shortened = head != nullptr && tail != nullptr
                            ? PyUnicode_FromFormat("%U...%U (%zd characters)", head, tail, length)
                            : nullptr;
  Py_XDECREF(head);
  Py_XDECREF(tail);
  Py_DECREF(text);
  return shortened;
}

// Raises `type` with "three_j: m1 = 0.7 is " and `what`.
void raise_about(PyObject* type, Kind kind, int position, PyObject* shown, const char* what) {
  PyObject* text = shown_text(shown);
  if (text == nullptr) return;
  PyErr_Format(type, "%s: %s = %U is %s", symbols[kind].function, symbols[kind].names[position],
               text, what);
  Py_DECREF(text);
}

// Raises ValueError "three_j: m1 = 0.7 is not a whole or half-whole number".
void raise_value(Kind kind, int position, PyObject* shown, const char* what) {
  raise_about(PyExc_ValueError, kind, position, shown, what);
}

// Twice a double x as an int held within +-10^9: 0 where it is whole or half-whole, else 1, or 2
// for NaN. Within the held range a truncation and its check decide (floor is a call of the C
// library on the baseline x86-64, the slower part of reading an array); beyond it every double
// of 2^53 or more is whole, and the rest are rare enough for floor.
inline int doubled_of(double x, int* two) {
  const double twice = 2.0 * x;  // exact: doubling a finite double only moves its exponent
  const double limit = static_cast<double>(held);
  if (twice >= -limit && twice <= limit) {
    const int truncated = static_cast<int>(twice);
    *two = truncated;
    return static_cast<double>(truncated) == twice ? 0 : 1;
  }
  if (std::isnan(x)) return 2;
  if (std::isinf(x) || twice != std::floor(twice)) return 1;
  *two = static_cast<int>(twice > 0 ? held : -held);
  return 0;
}

// Twice a float, whole or half-whole; false (with ValueError raised) otherwise.
bool read_float(double x, Kind kind, int position, PyObject* shown, int* two) {
  const int code = doubled_of(x, two);
  if (code != 0) {
    raise_value(kind, position, shown,
                code == 2 ? angmom_parse_message(ANGMOM_PARSE_NOT_A_NUMBER) : not_half_whole(kind));
    return false;
  }
  return true;
}

Read read_any_spin(PyObject* spin, Kind kind, int position, PyObject* shown, int* two);

// Reads an int, a float or a str as twice its value; other_type for every other type but bool,
// which is refused (True is no spin, though Python counts it as 1). A half-whole value is
// refused where the function takes only whole ones (degrees and orders of harmonics).
Read read_spin(PyObject* spin, Kind kind, int position, PyObject* shown, int* two) {
  const Read read = read_any_spin(spin, kind, position, shown, two);
  if (read == Read::ok && symbols[kind].whole && *two % 2 != 0) {
    raise_value(kind, position, shown, not_half_whole(kind));
    return Read::failed;
  }
  return read;
}

Read read_any_spin(PyObject* spin, Kind kind, int position, PyObject* shown, int* two) {
  if (PyLong_CheckExact(spin) || (PyLong_Check(spin) && !PyBool_Check(spin))) {
    int overflow = 0;
    const long long value = PyLong_AsLongLongAndOverflow(spin, &overflow);
    if (value == -1 && PyErr_Occurred()) return Read::failed;
    const long long half_held = held / 2;
    if (overflow != 0) {
      *two = static_cast<int>(overflow > 0 ? held : -held);
    } else {
      *two = static_cast<int>(2 * (value > half_held    ? half_held
                                   : value < -half_held ? -half_held
                                                        : value));
    }
    return Read::ok;
  }
  if (PyFloat_Check(spin)) {
    return read_float(PyFloat_AS_DOUBLE(spin), kind, position, shown, two) ? Read::ok
                                                                           : Read::failed;
  }
  if (PyUnicode_Check(spin)) {
    Py_ssize_t length = 0;
    const char* text = PyUnicode_AsUTF8AndSize(spin, &length);
    if (text == nullptr) {
      // A str that UTF-8 cannot hold (a lone surrogate) is no number either.
      PyErr_Clear();
      raise_value(kind, position, shown, angmom_parse_message(ANGMOM_PARSE_NOT_A_NUMBER));
      return Read::failed;
    }
    const int status = angmom_parse_spin(text, static_cast<size_t>(length), two);
    if (status != ANGMOM_PARSE_OK) {
      raise_value(kind, position, shown,
                  status == ANGMOM_PARSE_NOT_HALF_WHOLE ? not_half_whole(kind)
                                                        : angmom_parse_message(status));
      return Read::failed;
    }
    return Read::ok;
  }
  if (PyBool_Check(spin)) {
    PyErr_Format(PyExc_TypeError, "%s: %s must be a spin (an int, float, Fraction or str), not %R",
                 symbols[kind].function, symbols[kind].names[position], spin);
    return Read::failed;
  }
  return Read::other_type;
}

// Reads an angle in radians: a float, or an int (not a bool) as the float nearest to it; any
// other type is other_type, for the package to read. A NaN or an infinity names no rotation.
Read read_angle(PyObject* value, Kind kind, int position, double* angle) {
  if (PyFloat_Check(value)) {
    *angle = PyFloat_AS_DOUBLE(value);
  } else if (PyLong_Check(value) && !PyBool_Check(value)) {
    *angle = PyLong_AsDouble(value);
    if (*angle == -1.0 && PyErr_Occurred()) {
      PyErr_Clear();
      raise_about(PyExc_OverflowError, kind, position, value, "too large for a float");
      return Read::failed;
    }
  } else if (PyBool_Check(value) || PyUnicode_Check(value)) {
    PyErr_Format(PyExc_TypeError, "%s: %s must be an angle (a real number, in radians), not %R",
                 symbols[kind].function, symbols[kind].names[position], value);
    return Read::failed;
  } else {
    return Read::other_type;
  }
  if (!std::isfinite(*angle)) {
    raise_value(kind, position, value, "not a finite angle");
    return Read::failed;
  }
  return Read::ok;
}

// ---- Errors of the library --------------------------------------------------------------------

// Whether some j is negative or beyond the range: what the library reports as EDOM or ERANGE.
// For the Gaunt coefficients, a half-whole degree or order is outside the domain too.
bool outside(Kind kind, const int* two) {
  const Symbol& symbol = symbols[kind];
  for (int i = 0; i < symbol.spins; ++i) {
    if (symbol.is_j[i] && (two[i] < 0 || two[i] > symbol.largest)) return true;
    if (symbol.whole && two[i] % 2 != 0) return true;
  }
  return false;
}

// Raises the error that the library's EDOM or ERANGE stands for, naming the first negative j
// (ValueError) or the first j beyond the range (OverflowError).
void raise_outside(Kind kind, const int* two, PyObject* const* shown) {
  const Symbol& symbol = symbols[kind];
  for (int i = 0; i < symbol.spins; ++i) {
    if (symbol.whole && two[i] % 2 != 0) {
      raise_value(kind, i, shown[i], not_half_whole(kind));
      return;
    }
  }
  for (int i = 0; i < symbol.spins; ++i) {
    if (symbol.is_j[i] && two[i] < 0) {
      raise_about(PyExc_ValueError, kind, i, shown[i], "negative");
      return;
    }
  }
  for (int i = 0; i < symbol.spins; ++i) {
    if (symbol.is_j[i] && two[i] > symbol.largest) {
      char what[64];
      std::snprintf(what, sizeof what, "beyond the range (2j <= %d)", symbol.largest);
      raise_about(PyExc_OverflowError, kind, i, shown[i], what);
      return;
    }
  }
  PyErr_Format(PyExc_ValueError, "%s: the spins are outside the library's domain", symbol.function);
}

// ---- Results ----------------------------------------------------------------------------------

// A GMP integer as a Python int: directly where it fits a long, else through its bytes (which
// also avoids the limit that Python sets on converting long decimal texts).
PyObject* python_int(const mpz_class& value) {
  if (mpz_fits_slong_p(value.get_mpz_t()) != 0)
    return PyLong_FromLong(mpz_get_si(value.get_mpz_t()));
  size_t count = (mpz_sizeinbase(value.get_mpz_t(), 2) + 7) / 8;
  std::vector<unsigned char> bytes(count);
  mpz_export(bytes.data(), &count, -1, 1, 0, 0, value.get_mpz_t());
  PyObject* magnitude = PyObject_CallMethod(reinterpret_cast<PyObject*>(&PyLong_Type), "from_bytes",
                                            "y#s", reinterpret_cast<char*>(bytes.data()),
                                            static_cast<Py_ssize_t>(count), "little");
  if (magnitude == nullptr || mpz_sgn(value.get_mpz_t()) >= 0) return magnitude;
  PyObject* negative = PyNumber_Negative(magnitude);
  Py_DECREF(magnitude);
  return negative;
}

// The Fraction p/q of a square already in lowest terms with q > 0. Fraction(p, q) would run
// Fraction.__new__ in Python and take the gcd again, about half of an exact call's time; where
// the type keeps its numerator and denominator as the attributes _numerator and _denominator
// (CPython's fractions module, from 3.0 on), the object is made with them directly. Whether that
// gives what Fraction(p, q) gives is checked once, when the package sets the type.
PyObject* numerator_name = nullptr;
PyObject* denominator_name = nullptr;
bool fraction_by_attributes = false;

PyObject* fraction(PyObject* numerator, PyObject* denominator) {
  if (!fraction_by_attributes) {
    return PyObject_CallFunctionObjArgs(fraction_type, numerator, denominator, nullptr);
  }
  PyTypeObject* type = reinterpret_cast<PyTypeObject*>(fraction_type);
  PyObject* made = type->tp_alloc(type, 0);
  if (made == nullptr) return nullptr;
  if (PyObject_GenericSetAttr(made, numerator_name, numerator) < 0 ||
      PyObject_GenericSetAttr(made, denominator_name, denominator) < 0) {
    Py_DECREF(made);
    return nullptr;
  }
  return made;
}

// Whether fraction() may make Fractions from their attributes: the result of that for -2/35 must
// be a Fraction that equals, prints and hashes as Fraction(-2, 35).
bool check_fraction_by_attributes() {
  fraction_by_attributes = PyType_Check(fraction_type) != 0;
  if (!fraction_by_attributes) return false;
  PyObject* numerator = PyLong_FromLong(-2);
  PyObject* denominator = PyLong_FromLong(35);
  PyObject* made = numerator && denominator ? fraction(numerator, denominator) : nullptr;
  PyObject* called = numerator && denominator ? PyObject_CallFunctionObjArgs(
                                                    fraction_type, numerator, denominator, nullptr)
                                              : nullptr;
  bool same = false;
  if (made != nullptr && called != nullptr && Py_TYPE(made) == Py_TYPE(called)) {
    PyObject* made_text = PyObject_Str(made);
    PyObject* called_text = PyObject_Str(called);
    same = PyObject_RichCompareBool(made, called, Py_EQ) == 1 && made_text && called_text &&
           PyUnicode_Compare(made_text, called_text) == 0 &&
           PyObject_Hash(made) == PyObject_Hash(called);
    Py_XDECREF(made_text);
    Py_XDECREF(called_text);
  }
  Py_XDECREF(made);
  Py_XDECREF(called);
  Py_XDECREF(numerator);
  Py_XDECREF(denominator);
  PyErr_Clear();
  fraction_by_attributes = same;
  return same;
}

// Evaluates one symbol of doubled spins; `shown` are the spins as given, for messages.
// Evaluates one symbol of doubled spins and, for the rotation matrices, finite angles; `shown`
// are the arguments as given, for messages.
PyObject* evaluate(Kind kind, const int* two, const double* angle, PyObject* const* shown,
                   bool exact) {
  if (!exact) {
    double value, imaginary = 0;
    int error = 0;
    if (tabulated(kind, two)) {
      value = evaluate_double(kind, two, angle, &imaginary);
      if (std::isnan(value)) error = 1;
    } else {
      Py_BEGIN_ALLOW_THREADS value = evaluate_double(kind, two, angle, &imaginary);
      if (std::isnan(value)) error = 1;
      Py_END_ALLOW_THREADS
    }
    if (error != 0) {
      raise_outside(kind, two, shown);
      return nullptr;
    }
    return kind == wigner_D ? PyComplex_FromDoubles(value, imaginary) : PyFloat_FromDouble(value);
  }
  // Spins outside the domain or the range are told here rather than by the C++ API's exception.
  if (outside(kind, two)) {
    raise_outside(kind, two, shown);
    return nullptr;
  }
  // An exact symbol of the tables' spins takes some 0.4 microseconds: too little to be worth
  // releasing the GIL, which costs a fair part of that.
  angmom::Exact square{0, 0, 1};
  bool outside = false, no_memory = false;
  const auto evaluate_square = [&] {
    try {
      square = evaluate_exact(kind, two);
    } catch (const std::domain_error&) {
      outside = true;
    } catch (const std::out_of_range&) {
      outside = true;
    } catch (const std::bad_alloc&) {
      no_memory = true;
    }
  };
  if (tabulated(kind, two)) {
    evaluate_square();
  } else {
    Py_BEGIN_ALLOW_THREADS evaluate_square();
    Py_END_ALLOW_THREADS
  }
  if (outside) {
    raise_outside(kind, two, shown);
    return nullptr;
  }
  if (no_memory) return PyErr_NoMemory();
  square.numerator *= square.sign;
  PyObject* numerator = python_int(square.numerator);
  if (numerator == nullptr) return nullptr;
  PyObject* denominator = python_int(square.denominator);
  if (denominator == nullptr) {
    Py_DECREF(numerator);
    return nullptr;
  }
  PyObject* result = fraction(numerator, denominator);
  Py_DECREF(numerator);
  Py_DECREF(denominator);
  return result;
}

// ---- The public functions ---------------------------------------------------------------------

// Matches a keyword to a spin's position, -1 for "exact", -2 for none.
int keyword_position(const Symbol& symbol, PyObject* keyword) {
  for (int i = 0; i < symbol.arity; ++i) {
    if (PyUnicode_CompareWithASCIIString(keyword, symbol.names[i]) == 0) return i;
  }
  if (symbol.exact && PyUnicode_CompareWithASCIIString(keyword, "exact") == 0) return -1;
  return -2;
}

// Spins that only the package reads: refused where the module is used without it.
bool have_fallback(Kind kind) {
  if (fallback != nullptr) return true;
  PyErr_Format(PyExc_TypeError, "%s: spins other than int, float and str need the package angmom",
               symbols[kind].function);
  return false;
}

// three_j(j1, j2, j3, m1, m2, m3, *, exact=False) and its kin, by position or keyword.
PyObject* call_symbol(Kind kind, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  const Symbol& symbol = symbols[kind];
  PyObject* spins[9] = {};
  PyObject* exact_flag = nullptr;
  if (nargs > symbol.arity) {
    PyErr_Format(PyExc_TypeError, "%s() takes %d %s but %zd were given", symbol.function,
                 symbol.arity, symbol.spins == symbol.arity ? "spins" : "arguments", nargs);
    return nullptr;
  }
  for (Py_ssize_t i = 0; i < nargs; ++i) spins[i] = args[i];
  const Py_ssize_t keywords = kwnames == nullptr ? 0 : PyTuple_GET_SIZE(kwnames);
  for (Py_ssize_t k = 0; k < keywords; ++k) {
    PyObject* keyword = PyTuple_GET_ITEM(kwnames, k);
    const int position = keyword_position(symbol, keyword);
    if (position == -2) {
      PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%U'", symbol.function,
                   keyword);
      return nullptr;
    }
    PyObject*& slot = position == -1 ? exact_flag : spins[position];
    if (slot != nullptr) {
      PyErr_Format(PyExc_TypeError, "%s() got multiple values for argument '%U'", symbol.function,
                   keyword);
      return nullptr;
    }
    slot = args[nargs + k];
  }
  bool exact = false;
  if (exact_flag != nullptr) {
    const int truth = PyObject_IsTrue(exact_flag);
    if (truth < 0) return nullptr;
    exact = truth != 0;
  }
  // nine_j(spins) with a sequence of nine spins, or of three rows of three.
  int given = 0;
  for (int i = 0; i < symbol.arity; ++i) given += spins[i] != nullptr;
  if (kind == nine_j && nargs == 1 && given == 1) {
    if (!have_fallback(kind)) return nullptr;
    return PyObject_CallFunction(fallback, "i(O)O", kind, spins[0], exact ? Py_True : Py_False);
  }
  for (int i = 0; i < symbol.arity; ++i) {
    if (spins[i] == nullptr) {
      PyErr_Format(PyExc_TypeError, "%s() missing argument '%s' (position %d)", symbol.function,
                   symbol.names[i], i + 1);
      return nullptr;
    }
  }
  int two[9] = {};
  double angle[3] = {};
  bool other = false;
  for (int i = 0; i < symbol.arity; ++i) {
    const Read read = i < symbol.spins ? read_spin(spins[i], kind, i, spins[i], &two[i])
                                       : read_angle(spins[i], kind, i, &angle[i - symbol.spins]);
    if (read == Read::failed) return nullptr;
    other = other || read == Read::other_type;
  }
  if (other) {
    // A Fraction, a NumPy scalar or array, a list: read by the package.
    if (!have_fallback(kind)) return nullptr;
    PyObject* given_spins = PyTuple_New(symbol.arity);
    if (given_spins == nullptr) return nullptr;
    for (int i = 0; i < symbol.arity; ++i) {
      Py_INCREF(spins[i]);
      PyTuple_SET_ITEM(given_spins, i, spins[i]);
    }
    PyObject* result =
        PyObject_CallFunction(fallback, "iOO", kind, given_spins, exact ? Py_True : Py_False);
    Py_DECREF(given_spins);
    return result;
  }
  return evaluate(kind, two, angle, spins, exact);
}

PyObject* py_three_j(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return call_symbol(three_j, args, nargs, kwnames);
}
PyObject* py_clebsch_gordan(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return call_symbol(clebsch_gordan, args, nargs, kwnames);
}
PyObject* py_six_j(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return call_symbol(six_j, args, nargs, kwnames);
}
PyObject* py_nine_j(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return call_symbol(nine_j, args, nargs, kwnames);
}
PyObject* py_racah_w(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return call_symbol(racah_w, args, nargs, kwnames);
}
PyObject* py_gaunt(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return call_symbol(gaunt, args, nargs, kwnames);
}
PyObject* py_real_gaunt(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return call_symbol(real_gaunt, args, nargs, kwnames);
}
PyObject* py_wigner_d(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return call_symbol(wigner_d, args, nargs, kwnames);
}
PyObject* py_wigner_D(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return call_symbol(wigner_D, args, nargs, kwnames);
}

// ---- The package's entry points ---------------------------------------------------------------

bool kind_of(PyObject* object, Kind* kind) {
  const long value = PyLong_AsLong(object);
  if (value == -1 && PyErr_Occurred()) return false;
  if (value < 0 || value >= kind_count) {
    PyErr_SetString(PyExc_ValueError, "no such symbol");
    return false;
  }
  *kind = static_cast<Kind>(value);
  return true;
}

// _set_fallback(function, Fraction): the package's reader of other spins, and the exact type.
// Returns whether Fractions are made from their attributes (see fraction()).
PyObject* py_set_fallback(PyObject*, PyObject* args) {
  PyObject *function, *fraction_class;
  if (!PyArg_ParseTuple(args, "OO", &function, &fraction_class)) return nullptr;
  Py_INCREF(function);
  Py_XSETREF(fallback, function);
  Py_INCREF(fraction_class);
  Py_XSETREF(fraction_type, fraction_class);
  if (numerator_name == nullptr) numerator_name = PyUnicode_InternFromString("_numerator");
  if (denominator_name == nullptr) denominator_name = PyUnicode_InternFromString("_denominator");
  if (numerator_name == nullptr || denominator_name == nullptr) return nullptr;
  return PyBool_FromLong(check_fraction_by_attributes());
}

// _doubled(kind, position, spin, shown): twice an int, float or str as an int, with the
// messages of the public functions (naming `shown`); None for a spin of another type.
PyObject* py_doubled(PyObject*, PyObject* args) {
  PyObject *kind_object, *spin, *shown;
  int position;
  if (!PyArg_ParseTuple(args, "OiOO", &kind_object, &position, &spin, &shown)) return nullptr;
  Kind kind;
  if (!kind_of(kind_object, &kind)) return nullptr;
  if (position < 0 || position >= symbols[kind].arity) {
    PyErr_SetString(PyExc_ValueError, "no such spin");
    return nullptr;
  }
  int two = 0;
  const Read read = read_spin(spin, kind, position, shown, &two);
  if (read == Read::failed) return nullptr;
  if (read == Read::other_type) Py_RETURN_NONE;
  return PyLong_FromLong(two);
}

// _evaluate(kind, doubled, shown, exact): one symbol of doubled spins (ints held within +-10^9).
PyObject* py_evaluate(PyObject*, PyObject* args) {
  PyObject *kind_object, *doubled, *shown;
  int exact;
  if (!PyArg_ParseTuple(args, "OO!O!p", &kind_object, &PyTuple_Type, &doubled, &PyTuple_Type,
                        &shown, &exact)) {
    return nullptr;
  }
  Kind kind;
  if (!kind_of(kind_object, &kind)) return nullptr;
  const int arity = symbols[kind].arity;
  if (PyTuple_GET_SIZE(doubled) != arity || PyTuple_GET_SIZE(shown) != arity) {
    PyErr_SetString(PyExc_ValueError, "wrong number of spins");
    return nullptr;
  }
  if (kind > wigner_D || (exact != 0 && !symbols[kind].exact)) {
    PyErr_SetString(PyExc_ValueError, "not a function of single values");
    return nullptr;
  }
  int two[9] = {};
  double angle[3] = {};
  PyObject* shown_spins[9];
  for (int i = 0; i < arity; ++i) {
    PyObject* item = PyTuple_GET_ITEM(doubled, i);
    shown_spins[i] = PyTuple_GET_ITEM(shown, i);
    if (i >= symbols[kind].spins) {
      // An angle, as a float that the package has read and found finite.
      const double value = PyFloat_AsDouble(item);
      if (value == -1.0 && PyErr_Occurred()) return nullptr;
      if (!std::isfinite(value)) {
        raise_value(kind, i, shown_spins[i], "not a finite angle");
        return nullptr;
      }
      angle[i - symbols[kind].spins] = value;
      continue;
    }
    const long value = PyLong_AsLong(item);
    if (value == -1 && PyErr_Occurred()) return nullptr;
    if (value < -held || value > held) {
      PyErr_SetString(PyExc_ValueError, "a doubled spin beyond the held magnitude");
      return nullptr;
    }
    two[i] = static_cast<int>(value);
  }
  return evaluate(kind, two, angle, shown_spins, exact != 0);
}

// ---- Arrays -----------------------------------------------------------------------------------

// One operand of _fill: its data and its strides over the output's shape (0 where broadcast).
enum class Element { int32, int64, float64 };

struct Operand {
  const char* data;
  Element element;
  Py_ssize_t strides[64];
};

// What stopped a fill: none, a spin neither whole nor half-whole (or NaN), or EDOM / ERANGE.
struct Fault {
  int code = 0;  // 0 none, 1 not half-whole, 2 not a number, 3 outside the domain or range
  int operand = 0;
  Py_ssize_t index = 0;  // in the output, in C order
};

constexpr int chunk = 256;

// Twice `count` float spins from `data` (stride in bytes) into `two`, where every one is whole or
// half-whole within the held range; false where any is not (a fault, or a value to hold), which
// the caller then reads one by one. Reading arrays is most of what the module adds to the
// library's time per symbol; this takes two spins per instruction where SSE2 is there (every
// x86-64) and compares them without a branch: a NaN, an infinity or a value beyond the held range
// differs from its held value, and a value neither whole nor half-whole from its truncation.
bool double_floats(const char* data, Py_ssize_t stride, int count, int* two) {
  int i = 0;
#if defined(__SSE2__)
  const __m128d factor = _mm_set1_pd(2.0);
  const __m128d high = _mm_set1_pd(static_cast<double>(held));
  const __m128d low = _mm_set1_pd(-static_cast<double>(held));
  __m128d doubt = _mm_setzero_pd();
  for (; i + 2 <= count; i += 2) {
    const char* at = data + i * stride;
    const __m128d x = _mm_loadh_pd(_mm_load_sd(reinterpret_cast<const double*>(at)),
                                   reinterpret_cast<const double*>(at + stride));
    const __m128d twice = _mm_mul_pd(x, factor);
    // maxpd gives its second operand where the first is NaN, so `kept` is never NaN.
    const __m128d kept = _mm_min_pd(_mm_max_pd(twice, low), high);
    const __m128i truncated = _mm_cvttpd_epi32(kept);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(two + i), truncated);
    doubt = _mm_or_pd(doubt, _mm_or_pd(_mm_cmpneq_pd(kept, twice),
                                       _mm_cmpneq_pd(_mm_cvtepi32_pd(truncated), kept)));
  }
  if (_mm_movemask_pd(doubt) != 0) return false;
#endif
  const double limit = static_cast<double>(held);
  for (; i < count; ++i) {
    double x;
    std::memcpy(&x, data + i * stride, sizeof x);
    const double twice = 2.0 * x;
    if (!(twice >= -limit && twice <= limit)) return false;
    two[i] = static_cast<int>(twice);
    if (static_cast<double>(two[i]) != twice) return false;
  }
  return true;
}

// Twice `count` spins from `data` (stride in bytes) into `two`; the first bad one's offset, or -1.
Py_ssize_t double_spins(const char* data, Py_ssize_t stride, Element element, int count, int* two,
                        int* code) {
  const long long half_held = held / 2;
  switch (element) {
    case Element::int32:
    case Element::int64:
      for (int i = 0; i < count; ++i) {
        long long value;
        if (element == Element::int32) {
          std::int32_t narrow;
          std::memcpy(&narrow, data + i * stride, sizeof narrow);
          value = narrow;
        } else {
          std::int64_t wide;
          std::memcpy(&wide, data + i * stride, sizeof wide);
          value = wide;
        }
        value = value > half_held ? half_held : value < -half_held ? -half_held : value;
        two[i] = static_cast<int>(2 * value);
      }
      return -1;
    case Element::float64: {
      if (double_floats(data, stride, count, two)) return -1;
      for (int i = 0; i < count; ++i) {
        double x;
        std::memcpy(&x, data + i * stride, sizeof x);
        const int fault = doubled_of(x, &two[i]);
        if (fault != 0) {
          *code = fault;
          return i;
        }
      }
      return -1;
    }
  }
  return -1;
}

// Evaluates the output's `length` elements along its innermost dimension (each `width` doubles:
// 2 for D's real and imaginary parts); false at a fault.
bool fill_run(Kind kind, int arity, const Operand* operands, const Py_ssize_t* offsets, double* out,
              int width, Py_ssize_t length, Py_ssize_t first_index, Fault* fault) {
  const int spins = symbols[kind].spins;
  int two[9][chunk];
  double angle[3][chunk];
  for (Py_ssize_t start = 0; start < length; start += chunk) {
    const int count = static_cast<int>(length - start < chunk ? length - start : chunk);
    for (int k = 0; k < arity; ++k) {
      const Operand& operand = operands[k];
      const Py_ssize_t stride = operand.strides[0];
      const char* data = operand.data + offsets[k] + start * stride;
      if (k >= spins) {
        // Angles, float64 (the package converts them): every one finite.
        double* angles = angle[k - spins];
        for (int i = 0; i < count; ++i) {
          std::memcpy(&angles[i], data + i * stride, sizeof angles[i]);
          if (!std::isfinite(angles[i])) {
            *fault = {4, k, first_index + start + i};
            return false;
          }
        }
        continue;
      }
      int code = 0;
      const Py_ssize_t bad = double_spins(data, stride, operand.element, count, two[k], &code);
      if (bad >= 0) {
        *fault = {code, k, first_index + start + bad};
        return false;
      }
    }
    // One loop per symbol, each a plain sequence of calls as a C program's loop would be.
    double* at = out + start * width;
    switch (kind) {
      case three_j:
        for (int i = 0; i < count; ++i) {
          at[i] = angmom_3j(two[0][i], two[1][i], two[2][i], two[3][i], two[4][i], two[5][i]);
        }
        break;
      case clebsch_gordan:
        for (int i = 0; i < count; ++i) {
          at[i] = angmom_cg(two[0][i], two[1][i], two[2][i], two[3][i], two[4][i], two[5][i]);
        }
        break;
      case six_j:
        for (int i = 0; i < count; ++i) {
          at[i] = angmom_6j(two[0][i], two[1][i], two[2][i], two[3][i], two[4][i], two[5][i]);
        }
        break;
      case nine_j:
        for (int i = 0; i < count; ++i) {
          at[i] = angmom_9j(two[0][i], two[1][i], two[2][i], two[3][i], two[4][i], two[5][i],
                            two[6][i], two[7][i], two[8][i]);
        }
        break;
      case racah_w:
        for (int i = 0; i < count; ++i) {
          at[i] = angmom_racah_w(two[0][i], two[1][i], two[2][i], two[3][i], two[4][i], two[5][i]);
        }
        break;
      case gaunt:
        for (int i = 0; i < count; ++i) {
          at[i] = angmom_gaunt(two[0][i], two[1][i], two[2][i], two[3][i], two[4][i], two[5][i]);
        }
        break;
      case real_gaunt:
        for (int i = 0; i < count; ++i) {
          at[i] =
              angmom_real_gaunt(two[0][i], two[1][i], two[2][i], two[3][i], two[4][i], two[5][i]);
        }
        break;
      case wigner_d:
        for (int i = 0; i < count; ++i) {
          at[i] = angmom_wigner_d(two[0][i], two[1][i], two[2][i], angle[0][i]);
        }
        break;
      case wigner_D:
        for (int i = 0; i < count; ++i) {
          angmom_wigner_D(two[0][i], two[1][i], two[2][i], angle[0][i], angle[1][i], angle[2][i],
                          &at[2 * i], &at[2 * i + 1]);
        }
        break;
      default:
        for (int i = 0; i < count; ++i) at[i * width] = std::nan("");
        break;
    }
    for (int i = 0; i < count; ++i) {
      if (std::isnan(at[i * width])) {
        *fault = {3, 0, first_index + start + i};
        return false;
      }
    }
  }
  return true;
}

// _fill(kind, out, operands): evaluates into `out` (a C-contiguous float64 array of the
// broadcast shape) the symbols of the operands (arrays of int32, int64 or float64 spin values,
// each broadcastable to that shape), with the GIL released. Returns None, or (code, operand,
// index) for the first fault in C order: code 1 a spin neither whole nor half-whole, 2 NaN, 3 a
// negative j or one beyond the range, or a Gaunt coefficient's half-whole degree or order (the
// package names it from the spins at that index), 4 an angle that is not finite. For D the
// output is complex128; angles are float64 operands.
PyObject* py_fill(PyObject*, PyObject* args) {
  PyObject *kind_object, *out_object, *operand_objects;
  if (!PyArg_ParseTuple(args, "OOO!", &kind_object, &out_object, &PyTuple_Type, &operand_objects)) {
    return nullptr;
  }
  Kind kind;
  if (!kind_of(kind_object, &kind)) return nullptr;
  if (kind > wigner_D) {
    PyErr_SetString(PyExc_ValueError, "not a function of single values");
    return nullptr;
  }
  const int arity = symbols[kind].arity;
  if (PyTuple_GET_SIZE(operand_objects) != arity) {
    PyErr_SetString(PyExc_ValueError, "wrong number of operands");
    return nullptr;
  }
  // D's values are complex128, two doubles each.
  const int width = kind == wigner_D ? 2 : 1;
  Py_buffer out;
  if (PyObject_GetBuffer(out_object, &out, PyBUF_C_CONTIGUOUS | PyBUF_FORMAT | PyBUF_WRITABLE) <
      0) {
    return nullptr;
  }
  std::vector<Py_buffer> views(static_cast<size_t>(arity));
  int held_views = 0;
  PyObject* result = nullptr;
  Operand operands[9];
  const int ndim = out.ndim;
  std::vector<Py_ssize_t> shape(out.shape, out.shape + ndim);
  if (std::strcmp(out.format, width == 2 ? "Zd" : "d") != 0 || out.itemsize != 8 * width ||
      ndim > 64) {
    PyErr_SetString(PyExc_ValueError,
                    "the output must be a float64 (complex128 for D) array of at most 64 dims");
    goto done;
  }
  for (int k = 0; k < arity; ++k) {
    if (PyObject_GetBuffer(PyTuple_GET_ITEM(operand_objects, k), &views[static_cast<size_t>(k)],
                           PyBUF_RECORDS_RO) < 0) {
      goto done;
    }
    ++held_views;
    const Py_buffer& view = views[static_cast<size_t>(k)];
    const char* format = view.format[0] == '=' || view.format[0] == '<' || view.format[0] == '@'
                             ? view.format + 1
                             : view.format;
    if (std::strcmp(format, "d") == 0 && view.itemsize == 8) {
      operands[k].element = Element::float64;
    } else if (std::strchr("ilq", format[0]) != nullptr && format[1] == '\0' &&
               (view.itemsize == 4 || view.itemsize == 8)) {
      operands[k].element = view.itemsize == 4 ? Element::int32 : Element::int64;
    } else {
      PyErr_Format(PyExc_TypeError, "operand %d: spins must be int32, int64 or float64", k);
      goto done;
    }
    if (k >= symbols[kind].spins && operands[k].element != Element::float64) {
      PyErr_Format(PyExc_TypeError, "operand %d: angles must be float64", k);
      goto done;
    }
    if (view.ndim > ndim) {
      PyErr_SetString(PyExc_ValueError, "an operand has more dimensions than the output");
      goto done;
    }
    operands[k].data = static_cast<const char*>(view.buf);
    // Right-aligned, as NumPy broadcasts; a dimension of 1 repeats its element.
    const int missing = ndim - view.ndim;
    for (int d = 0; d < ndim; ++d) {
      Py_ssize_t stride = 0;
      if (d >= missing) {
        const Py_ssize_t extent = view.shape[d - missing];
        if (extent != 1 && extent != shape[static_cast<size_t>(d)]) {
          PyErr_SetString(PyExc_ValueError, "an operand does not broadcast to the output");
          goto done;
        }
        stride = extent == 1 ? 0 : view.strides[d - missing];
      }
      operands[k].strides[d] = stride;
    }
  }
  {
    Py_ssize_t total = 1;
    for (Py_ssize_t extent : shape) total *= extent;
    Fault fault;
    if (total > 0) {
      // Dimensions are walked as the output's C order; the innermost one runs in chunks.
      // Operands of 0 dims are one element: their strides do not matter.
      const Py_ssize_t inner = ndim == 0 ? 1 : shape[static_cast<size_t>(ndim - 1)];
      Operand inner_operands[9];
      for (int k = 0; k < arity; ++k) {
        inner_operands[k] = operands[k];
        inner_operands[k].strides[0] = ndim == 0 ? 0 : operands[k].strides[ndim - 1];
      }
      double* out_data = static_cast<double*>(out.buf);
      Py_BEGIN_ALLOW_THREADS std::vector<Py_ssize_t> counter(static_cast<size_t>(ndim), 0);
      Py_ssize_t offsets[9] = {};
      for (Py_ssize_t done_count = 0; done_count < total; done_count += inner) {
        if (!fill_run(kind, arity, inner_operands, offsets, out_data + done_count * width, width,
                      inner, done_count, &fault)) {
          break;
        }
        // The next run: the odometer over the outer dimensions.
        for (int d = ndim - 2; d >= 0; --d) {
          const size_t at = static_cast<size_t>(d);
          if (++counter[at] < shape[at]) {
            for (int k = 0; k < arity; ++k) offsets[k] += operands[k].strides[d];
            break;
          }
          for (int k = 0; k < arity; ++k) offsets[k] -= (shape[at] - 1) * operands[k].strides[d];
          counter[at] = 0;
        }
      }
      Py_END_ALLOW_THREADS
    }
    if (fault.code == 0) {
      Py_INCREF(Py_None);
      result = Py_None;
    } else {
      result = Py_BuildValue("iin", fault.code, fault.operand, fault.index);
    }
  }
done:
  for (int k = 0; k < held_views; ++k) PyBuffer_Release(&views[static_cast<size_t>(k)]);
  PyBuffer_Release(&out);
  return result;
}

// ---- Families, tables and matrices ---------------------------------------------------------

// These take doubled spins that the package has read and checked (its messages name the
// argument); the library's own refusals are still told here, as EDOM and ERANGE stand for them.
// Each evaluates with the GIL released, into a bytearray that only this call holds, which the
// package views as a float64 array (or reads as floats without NumPy).

// Raises the error that a -3 of the library stands for.
PyObject* raise_refused(Kind kind, int error) {
  PyErr_Format(error == ERANGE ? PyExc_OverflowError : PyExc_ValueError,
               error == ERANGE ? "%s: the spins are beyond the range"
                               : "%s: the spins are outside the library's domain",
               symbols[kind].function);
  return nullptr;
}

// A bytearray of `count` doubles, uninitialised.
PyObject* doubles(size_t count) {
  if (count > static_cast<size_t>(PY_SSIZE_T_MAX) / sizeof(double)) return PyErr_NoMemory();
  return PyByteArray_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(count * sizeof(double)));
}

double* doubles_of(PyObject* bytes) {
  return reinterpret_cast<double*>(PyByteArray_AS_STRING(bytes));
}

// _family(kind, two_j1, two_j2, ...): (two_j3_min, bytearray of the values) for the 3j family
// (two_j1, two_j2, two_m1, two_m2) or the 6j family (two_j1, two_j2, two_j4, two_j5, two_j6).
PyObject* py_family(PyObject*, PyObject* args) {
  int kind_value = 0, t[5] = {};
  if (!PyArg_ParseTuple(args, "iiiii|i", &kind_value, &t[0], &t[1], &t[2], &t[3], &t[4])) {
    return nullptr;
  }
  if (kind_value != three_j_family && kind_value != six_j_family) {
    PyErr_SetString(PyExc_ValueError, "no such family");
    return nullptr;
  }
  const Kind kind = static_cast<Kind>(kind_value);
  const auto call = [&](double* values, size_t size, int* two_j3_min) {
    return kind == three_j_family
               ? angmom_3j_family(values, size, two_j3_min, t[0], t[1], t[2], t[3])
               : angmom_6j_family(values, size, two_j3_min, t[0], t[1], t[2], t[3], t[4]);
  };
  int two_j3_min = 0;
  errno = 0;
  const int count = call(nullptr, 0, &two_j3_min);
  if (count < 0) return raise_refused(kind, errno);
  PyObject* bytes = doubles(static_cast<size_t>(count));
  if (bytes == nullptr) return nullptr;
  int written = 0, error = 0;
  if (count > 0) {
    double* values = doubles_of(bytes);
    Py_BEGIN_ALLOW_THREADS written = call(values, static_cast<size_t>(count), &two_j3_min);
    error = errno;
    Py_END_ALLOW_THREADS
  }
  if (written != count) {
    Py_DECREF(bytes);
    return raise_refused(kind, error);
  }
  PyObject* result = Py_BuildValue("iN", two_j3_min, bytes);
  return result;
}

// _clebsch_gordan_table(two_j1, two_j2, two_J): (bytearray of the coefficients, row by row,
// tuple of the 2J + 2 rows' starts).
PyObject* py_clebsch_gordan_table(PyObject*, PyObject* args) {
  int two_j1 = 0, two_j2 = 0, two_J = 0;
  if (!PyArg_ParseTuple(args, "iii", &two_j1, &two_j2, &two_J)) return nullptr;
  if (two_J < 0 || two_J > ANGMOM_LARGEST_TWO_J) {
    return raise_refused(clebsch_gordan_table, two_J < 0 ? EDOM : ERANGE);
  }
  std::vector<size_t> starts(static_cast<size_t>(two_J) + 2);
  errno = 0;
  const int count = angmom_cg_table(nullptr, 0, starts.data(), two_j1, two_j2, two_J);
  if (count < 0) return raise_refused(clebsch_gordan_table, errno);
  PyObject* bytes = doubles(static_cast<size_t>(count));
  if (bytes == nullptr) return nullptr;
  int written = count, error = 0;
  if (count > 0) {
    double* values = doubles_of(bytes);
    Py_BEGIN_ALLOW_THREADS written =
        angmom_cg_table(values, static_cast<size_t>(count), starts.data(), two_j1, two_j2, two_J);
    error = errno;
    Py_END_ALLOW_THREADS
  } else {
    // No coefficients: every row is empty.
    std::fill(starts.begin(), starts.end(), 0);
  }
  if (written != count) {
    Py_DECREF(bytes);
    return raise_refused(clebsch_gordan_table, error);
  }
  PyObject* row_starts = PyTuple_New(static_cast<Py_ssize_t>(starts.size()));
  if (row_starts == nullptr) {
    Py_DECREF(bytes);
    return nullptr;
  }
  for (size_t k = 0; k < starts.size(); ++k) {
    PyObject* start = PyLong_FromSize_t(starts[k]);
    if (start == nullptr) {
      Py_DECREF(bytes);
      Py_DECREF(row_starts);
      return nullptr;
    }
    PyTuple_SET_ITEM(row_starts, static_cast<Py_ssize_t>(k), start);
  }
  return Py_BuildValue("NN", bytes, row_starts);
}

// _wigner_d_matrix(two_j, beta): the (2j + 1)^2 values of d^j(beta), row by row, as a bytearray.
PyObject* py_wigner_d_matrix(PyObject*, PyObject* args) {
  int two_j = 0;
  double beta = 0;
  if (!PyArg_ParseTuple(args, "id", &two_j, &beta)) return nullptr;
  if (two_j < 0 || two_j > ANGMOM_LARGEST_TWO_J || !std::isfinite(beta)) {
    return raise_refused(wigner_d_matrix, two_j > ANGMOM_LARGEST_TWO_J ? ERANGE : EDOM);
  }
  const size_t side = static_cast<size_t>(two_j) + 1;
  PyObject* bytes = doubles(side * side);
  if (bytes == nullptr) return nullptr;
  double* matrix = doubles_of(bytes);
  int status = 0, error = 0;
  Py_BEGIN_ALLOW_THREADS status = angmom_wigner_d_matrix(matrix, side * side, two_j, beta);
  error = errno;
  Py_END_ALLOW_THREADS if (status != 0) {
    Py_DECREF(bytes);
    return raise_refused(wigner_d_matrix, error);
  }
  return bytes;
}

// ---- The module -------------------------------------------------------------------------------

#define FASTCALL(function) reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(function))

PyMethodDef methods[] = {
    {"three_j", FASTCALL(py_three_j), METH_FASTCALL | METH_KEYWORDS,
     "three_j($module, /, j1, j2, j3, m1, m2, m3, *, exact=False)\n--\n\n"
     "The Wigner 3j symbol (j1 j2 j3; m1 m2 m3), in the Condon-Shortley convention.\n\n"
     "    >>> three_j(1, 1, 0, 0, 0, 0)  # (1 1 0; 0 0 0) = -1/sqrt(3)\n"
     "    -0.5773502691896257\n\n"
     "Spins are values, not doubled: an int, a float, a Fraction or a str ('3/2', '1.5'),\n"
     "whole or half-whole, or NumPy arrays of them, broadcast as a ufunc broadcasts.\n"
     "Zero where a selection rule says so: m1 + m2 + m3 != 0, |mi| > ji, mi and ji not both\n"
     "whole or both half-whole, j1 + j2 + j3 not whole, or (j1, j2, j3) not a triangle.\n"
     "Range: every j up to 1000 (2j <= 2000). Returns the exact value correctly rounded to a\n"
     "float (a float64 array for arrays), or with exact=True the Fraction s of the signed\n"
     "square: the symbol is sign(s) * sqrt(|s|) (an object array of Fractions for arrays).\n"
     "Raises ValueError for a spin that is not whole or half-whole (naming its index in an\n"
     "array) or a negative j, OverflowError for a j beyond the range, TypeError for a bool or\n"
     "a value of another type."},
    {"clebsch_gordan", FASTCALL(py_clebsch_gordan), METH_FASTCALL | METH_KEYWORDS,
     "clebsch_gordan($module, /, j1, m1, j2, m2, J, M, *, exact=False)\n--\n\n"
     "The Clebsch-Gordan coefficient <j1 m1, j2 m2 | J M>, in the Condon-Shortley convention.\n\n"
     "    >>> clebsch_gordan(j1=0.5, m1=0.5, j2=0.5, m2=-0.5, J=1, M=0)  # sqrt(1/2)\n"
     "    0.7071067811865476\n\n"
     "The order is the bra's and the ket's, j1 m1 j2 m2 J M, not sympy's (j1, j2, J, m1, m2,\n"
     "M): name the arguments to make the order plain. Equal to\n"
     "(-1)^(j1 - j2 + M) sqrt(2J + 1) (j1 j2 J; m1 m2 -M); zero where m1 + m2 != M or the 3j\n"
     "symbol's selection rules say zero. Spins, range, results and errors as for three_j."},
    {"six_j", FASTCALL(py_six_j), METH_FASTCALL | METH_KEYWORDS,
     "six_j($module, /, j1, j2, j3, j4, j5, j6, *, exact=False)\n--\n\n"
     "The Wigner 6j symbol {j1 j2 j3; j4 j5 j6}, row by row as sympy's wigner_6j takes it.\n\n"
     "    >>> six_j(1, 1, 1, 1, 1, 1)  # {1 1 1; 1 1 1} = 1/6\n"
     "    0.16666666666666666\n\n"
     "Not Racah's W order: six_j(a, b, e, d, c, f) = (-1)^(a+b+c+d) W(a b c d; e f). Zero\n"
     "where a triad (j1 j2 j3), (j1 j5 j6), (j4 j2 j6), (j4 j5 j3) has a sum that is not\n"
     "whole or is not a triangle. Spins, range (2j <= 2000), results and errors as for three_j."},
    {"nine_j", FASTCALL(py_nine_j), METH_FASTCALL | METH_KEYWORDS,
     "nine_j($module, /, j1, j2, j3, j4, j5, j6, j7, j8, j9, *, exact=False)\n--\n\n"
     "The Wigner 9j symbol {j1 j2 j3; j4 j5 j6; j7 j8 j9}, row by row as sympy's wigner_9j.\n\n"
     "    >>> nine_j(0.5, 0.5, 1, 0.5, 0.5, 1, 1, 1, 2)  # 1/9\n"
     "    0.1111111111111111\n\n"
     "The nine spins may also come as one sequence of nine, or of three rows of three:\n"
     "nine_j([[1, 1, 1], [1, 1, 1], [1, 1, 2]]). Zero where a row or a column has a sum that\n"
     "is not whole or is not a triangle. Range: every j up to 200 (2j <= 400). Spins, results\n"
     "and errors as for three_j."},
    {"racah_w", FASTCALL(py_racah_w), METH_FASTCALL | METH_KEYWORDS,
     "racah_w($module, /, a, b, c, d, e, f, *, exact=False)\n--\n\n"
     "Racah's W coefficient W(a b c d; e f) = (-1)^(a+b+c+d) {a b e; d c f}.\n\n"
     "    >>> racah_w(1, 2, 2, 1, 3, 3)  # {1 2 3; 1 2 3} = 1/105\n"
     "    0.009523809523809525\n\n"
     "In Racah's order, as sympy's racah takes it: the 6j symbol's value with a sign, at\n"
     "its cost. Zero where a triad (a b e), (a c f), (d b f), (d c e) has a sum that is not\n"
     "whole or is not a triangle. Spins, range (2j <= 2000), results (exact=True: the\n"
     "signed square as a Fraction) and errors as for three_j."},
    {"gaunt", FASTCALL(py_gaunt), METH_FASTCALL | METH_KEYWORDS,
     "gaunt($module, /, l1, l2, l3, m1, m2, m3, *, exact=False)\n--\n\n"
     "The Gaunt coefficient, the integral over the sphere of Y_l1^m1 Y_l2^m2 Y_l3^m3.\n\n"
     "    >>> gaunt(1, 1, 2, 0, 0, 0)  # 1/sqrt(5 pi)\n"
     "    0.252313252202016\n\n"
     "As sympy's gaunt: the harmonics with the Condon-Shortley phase, none conjugated, so\n"
     "that it is sqrt((2l1+1)(2l2+1)(2l3+1)/(4 pi)) (l1 l2 l3; 0 0 0) (l1 l2 l3; m1 m2 m3).\n"
     "Degrees and orders are whole (an int, a whole float, Fraction or str, or arrays of\n"
     "them); l up to 1000. Zero where l1 + l2 + l3 is odd, a triangle rule is broken, some\n"
     "|m| > l or m1 + m2 + m3 != 0. exact=True gives, not the square of the coefficient, but\n"
     "that of the coefficient times sqrt(pi): the Fraction s with gaunt = sign(s) sqrt(|s|)\n"
     "/ sqrt(pi) (Fraction(1, 5) above). Raises ValueError for a degree or order that is not\n"
     "whole or a negative degree, OverflowError for a degree above 1000."},
    {"real_gaunt", FASTCALL(py_real_gaunt), METH_FASTCALL | METH_KEYWORDS,
     "real_gaunt($module, /, l1, l2, l3, m1, m2, m3, *, exact=False)\n--\n\n"
     "The integral over the sphere of three real spherical harmonics Z_l1^m1 Z_l2^m2 Z_l3^m3.\n\n"
     "    >>> real_gaunt(1, 1, 2, 1, 1, 0)  # -1/(2 sqrt(5 pi))\n"
     "    -0.126156626101008\n\n"
     "As sympy's real_gaunt: Z_l^0 = Y_l^0, Z_l^m = (Y_l^-m + (-1)^m Y_l^m)/sqrt(2) and\n"
     "Z_l^-m = i (Y_l^-m - (-1)^m Y_l^m)/sqrt(2) for m > 0. Zero where l1 + l2 + l3 is odd,\n"
     "a triangle rule is broken, some |m| > l, an odd number of the orders are negative, or\n"
     "no choice of signs makes |m1|, |m2|, |m3| add up to zero. Degrees, orders, range,\n"
     "exact=True (the square of the coefficient times sqrt(pi)) and errors as for gaunt."},
    {"wigner_d", FASTCALL(py_wigner_d), METH_FASTCALL | METH_KEYWORDS,
     "wigner_d($module, /, j, m1, m2, beta)\n--\n\n"
     "Wigner's small d-function d^j_{m1 m2}(beta) = <j m1| exp(-i beta J_y) |j m2>.\n\n"
     "    >>> wigner_d(1, 1, 0, 0.5)  # -sin(0.5)/sqrt(2)\n"
     "    -0.33900504942104487\n\n"
     "Arguments: the spin j, the projections m1 and m2, the angle beta in radians.\n"
     "The convention of Edmonds and of sympy's Rotation.d: m1 the row (bra), m2 the column\n"
     "(ket), beta in radians turning counterclockwise about y; d^(1/2)_{1/2,-1/2} =\n"
     "-sin(beta/2). Spins as for three_j (2j <= 2000), beta any finite real number (a float,\n"
     "an int, a Fraction, whatever float() takes but a str), or arrays of them, broadcast. Each value is within 2 ulps of the\n"
     "function of the given double beta evaluated exactly (in practice within one), also at\n"
     "large j where Wigner's sum cancels. Zero where |m| > j or j + m is not whole. Raises\n"
     "ValueError for a negative j or an angle that is not finite, OverflowError for 2j >\n"
     "2000."},
    {"wigner_D", FASTCALL(py_wigner_D), METH_FASTCALL | METH_KEYWORDS,
     "wigner_D($module, /, j, m1, m2, alpha, beta, gamma)\n--\n\n"
     "Wigner's D^j_{m1 m2}(alpha, beta, gamma) = exp(-i m1 alpha) d^j_{m1 m2}(beta)\n"
     "exp(-i m2 gamma), a complex.\n\n"
     "    >>> wigner_D(0.5, 0.5, 0.5, 0, 0, 3.141592653589793)  # exp(-i pi/2)\n"
     "    (6.123233995736766e-17-1j)\n\n"
     "Arguments: the spin j, the projections m1 (the row) and m2 (the column), the Euler\n"
     "angles in radians. The convention of Edmonds and of sympy's Rotation.D: the active\n"
     "rotation "
     "exp(-i alpha J_z) exp(-i beta J_y) exp(-i gamma J_z), each positive angle\n"
     "counterclockwise about its axis. Each part within 2 ulps of its exact value at the\n"
     "given angles. Arrays broadcast and give complex128. Spins, angles and errors as for\n"
     "wigner_d."},
    {"_set_fallback", py_set_fallback, METH_VARARGS, nullptr},
    {"_family", py_family, METH_VARARGS, nullptr},
    {"_clebsch_gordan_table", py_clebsch_gordan_table, METH_VARARGS, nullptr},
    {"_wigner_d_matrix", py_wigner_d_matrix, METH_VARARGS, nullptr},
    {"_doubled", py_doubled, METH_VARARGS, nullptr},
    {"_evaluate", py_evaluate, METH_VARARGS, nullptr},
    {"_fill", py_fill, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef module = {
    PyModuleDef_HEAD_INIT,
    "angmom._angmom",
    "The library angmom's symbols; see the package angmom.",
    -1,
    methods,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

PyMODINIT_FUNC PyInit__angmom(void) {
  PyObject* created = PyModule_Create(&module);
  if (created == nullptr) return nullptr;
  if (PyModule_AddIntConstant(created, "LARGEST_TWO_J", ANGMOM_LARGEST_TWO_J) < 0 ||
      PyModule_AddIntConstant(created, "LARGEST_TWO_J_9J", ANGMOM_LARGEST_TWO_J_9J) < 0 ||
      PyModule_AddStringConstant(created, "__version__", ANGMOM_PYTHON_VERSION) < 0) {
    Py_DECREF(created);
    return nullptr;
  }
  // The exact results' type, until the package sets it.
  if (fraction_type == nullptr) {
    PyObject* fractions = PyImport_ImportModule("fractions");
    fraction_type = fractions != nullptr ? PyObject_GetAttrString(fractions, "Fraction") : nullptr;
    Py_XDECREF(fractions);
    if (fraction_type == nullptr) {
      Py_DECREF(created);
      return nullptr;
    }
  }
  return created;
}
