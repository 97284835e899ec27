"""Wigner 3j, 6j and 9j symbols and Clebsch-Gordan coefficients, exact or correctly rounded.

A thin ctypes layer over the C library angmom (libangmom.so, <angmom.h>). Spins are given as
values, not doubled: an int, a float, a fractions.Fraction or a string such as "1", "1/2", "3/2"
or "1.5", each whole or half-whole. The arguments come in the order of the C functions.

With exact=False (the default) a function returns a float, the exact value correctly rounded;
with exact=True it returns a Fraction s whose value is sign(s) × √|s|: the signed square of the
symbol in lowest terms (Fraction(-5, 126) stands for −√(5/126), Fraction(0) for 0).

Range: 2j <= 2000 for 3j symbols, Clebsch-Gordan coefficients and 6j symbols, 2j <= 400 for 9j
symbols. A symbol that a selection rule makes vanish is exactly 0 (0.0, or Fraction(0)).

Errors: a spin that is not whole or half-whole, or is no number at all, raises ValueError naming
the value; an argument of another type (None, a bool, a list) raises TypeError. A negative j
raises ValueError (the C library's EDOM); a j beyond the range raises OverflowError (its ERANGE),
as the math module raises OverflowError for a result out of range.

The library is the file named by the environment variable ANGMOM_LIBRARY if it is set, else the
library this package was installed with, else what ctypes.util.find_library("angmom") finds.

Threads: the functions may be called from several threads at once; ctypes releases the GIL
during each call, and the library is safe for concurrent use (it shares one table of exact
factorials among all threads).
"""

import ctypes
import ctypes.util
import errno
import math
import numbers
import os
from fractions import Fraction

__all__ = ["three_j", "clebsch_gordan", "six_j", "nine_j", "ANGMOM_EXACT_SIZE", "LIBRARY"]

try:
    # Written at install time: the installed library's path and the header's ANGMOM_EXACT_SIZE.
    from . import _installed
except ImportError:  # running from the source tree
    _installed = None

# Bytes that hold the square "p/q" of any symbol within the range, with its NUL: the header's
# ANGMOM_EXACT_SIZE. An installed package takes it from the installed header; the value here is
# the header's at the time of writing, and the tests check that the two agree. A buffer that
# proves too small anyway (-2 from the library) is doubled and the call repeated.
ANGMOM_EXACT_SIZE = getattr(_installed, "ANGMOM_EXACT_SIZE", 73728)


def _library_path():
    """The library to load: ANGMOM_LIBRARY, else the installed one, else find_library's."""
    path = os.environ.get("ANGMOM_LIBRARY")
    if path:
        return path
    installed = getattr(_installed, "LIBRARY", None)
    if installed and os.path.exists(installed):
        return installed
    found = ctypes.util.find_library("angmom")
    if found:
        return found
    raise ImportError("the C library angmom (libangmom.so) was not found: set ANGMOM_LIBRARY "
                      "to its path or install it where the dynamic linker looks")


LIBRARY = _library_path()
_lib = ctypes.CDLL(LIBRARY, use_errno=True)

_ARITY = {"3j": 6, "cg": 6, "6j": 6, "9j": 9}
_values = {}
_exacts = {}
for _name, _count in _ARITY.items():
    _value = getattr(_lib, "angmom_" + _name)
    _value.restype = ctypes.c_double
    _value.argtypes = [ctypes.c_int] * _count
    _values[_name] = _value
    _exact = getattr(_lib, "angmom_" + _name + "_exact")
    _exact.restype = ctypes.c_int
    _exact.argtypes = [ctypes.c_char_p, ctypes.c_size_t] + [ctypes.c_int] * _count
    _exacts[_name] = _exact

# Doubled spins beyond this are far outside the range whatever their role: a j there is out of
# range and an m there breaks |m| <= j. Clamping to it keeps every sum the library forms within
# an int.
_DOUBLED_LIMIT = 1 << 28


def _doubled(spin):
    """Twice a whole or half-whole spin, as an int; ValueError or TypeError otherwise."""
    if isinstance(spin, bool) or not isinstance(spin, (numbers.Rational, float, str)):
        raise TypeError(f"a spin must be an int, float, Fraction or str, not {spin!r}")
    try:
        value = Fraction(spin)
    except (ValueError, OverflowError, ZeroDivisionError):
        raise ValueError(f"{spin!r} is not a number") from None
    twice = 2 * value
    if twice.denominator != 1:
        raise ValueError(f"{spin!r} is not a whole or half-whole number")
    return max(-_DOUBLED_LIMIT, min(_DOUBLED_LIMIT, twice.numerator))


def _raise_for(code, name, spins):
    """Raises the exception that an EDOM or ERANGE from the library stands for."""
    shown = ", ".join(map(repr, spins))
    if code == errno.ERANGE:
        raise OverflowError(f"{name}({shown}): a spin is beyond the range of the library")
    if code == errno.EDOM:
        raise ValueError(f"{name}({shown}): a spin j is negative")
    raise ValueError(f"{name}({shown}): rejected by the library ({os.strerror(code)})")


def _evaluate(kind, name, spins, exact):
    doubled = [_doubled(spin) for spin in spins]
    if not exact:
        ctypes.set_errno(0)  # errno is per thread, in ctypes' copy as in C
        value = _values[kind](*doubled)
        code = ctypes.get_errno()
        if math.isnan(value):
            _raise_for(code, name, spins)
        return value
    size = ANGMOM_EXACT_SIZE
    while True:
        buffer = ctypes.create_string_buffer(size)
        ctypes.set_errno(0)
        sign = _exacts[kind](buffer, size, *doubled)
        code = ctypes.get_errno()
        if sign == -2:  # the square did not fit
            size *= 2
            continue
        if sign == -3:
            _raise_for(code, name, spins)
        numerator, denominator = buffer.value.decode("ascii").split("/")
        return Fraction(sign * int(numerator), int(denominator))


def three_j(j1, j2, j3, m1, m2, m3, exact=False):
    """The Wigner 3j symbol (j1 j2 j3; m1 m2 m3) in the Condon-Shortley convention.

    Zero where a selection rule says so: m1 + m2 + m3 != 0, |mi| > ji, mi and ji not both whole
    or both half-whole, j1 + j2 + j3 not whole, or (j1, j2, j3) breaking the triangle rule.
    Range: every j up to 1000 (2j <= 2000). Returns the correctly rounded float, or with
    exact=True the signed square as a Fraction. Raises ValueError for a spin that is not whole
    or half-whole or a negative j, OverflowError for a j beyond the range.
    """
    return _evaluate("3j", "three_j", (j1, j2, j3, m1, m2, m3), exact)


def clebsch_gordan(j1, m1, j2, m2, J, M, exact=False):
    """The Clebsch-Gordan coefficient <j1 m1, j2 m2 | J M> in the Condon-Shortley convention.

    Equal to (-1)^(j1 - j2 + M) √(2J + 1) (j1 j2 J; m1 m2 -M); zero where m1 + m2 != M or the 3j
    symbol's selection rules say zero. Range: every j up to 1000 (2j <= 2000). Returns the
    correctly rounded float, or with exact=True the signed square as a Fraction. Raises
    ValueError for a spin that is not whole or half-whole or a negative j, OverflowError for a j
    beyond the range.
    """
    return _evaluate("cg", "clebsch_gordan", (j1, m1, j2, m2, J, M), exact)


def six_j(j1, j2, j3, j4, j5, j6, exact=False):
    """The Wigner 6j symbol {j1 j2 j3; j4 j5 j6}, the rows in that order (as in SymPy).

    This is not Racah's W order: six_j(a, b, e, d, c, f) = (-1)^(a+b+c+d) W(a b c d; e f).
    Zero where a triad (j1 j2 j3), (j1 j5 j6), (j4 j2 j6), (j4 j5 j3) has a sum that is not
    whole or breaks the triangle rule. Range: every j up to 1000 (2j <= 2000). Returns the
    correctly rounded float, or with exact=True the signed square as a Fraction. Raises
    ValueError for a spin that is not whole or half-whole or a negative j, OverflowError for a j
    beyond the range.
    """
    return _evaluate("6j", "six_j", (j1, j2, j3, j4, j5, j6), exact)


def nine_j(nine, exact=False):
    """The Wigner 9j symbol of nine spins given row by row, {j1 j2 j3; j4 j5 j6; j7 j8 j9}.

    nine is a sequence of nine spins, or of three rows of three. Zero where a row or a column has
    a sum that is not whole or breaks the triangle rule. Range: every j up to 200 (2j <= 400).
    Returns the correctly rounded float, or with exact=True the signed square as a Fraction.
    Raises ValueError for a spin that is not whole or half-whole, a negative j or a sequence of
    another length, OverflowError for a j beyond the range.
    """
    spins = list(nine)
    if len(spins) == 3 and all(not isinstance(row, (str, numbers.Number)) for row in spins):
        rows = [list(row) for row in spins]
        spins = [spin for row in rows for spin in row] if all(len(r) == 3 for r in rows) else []
    if len(spins) != 9:
        raise ValueError(f"nine_j takes nine spins (or three rows of three), not {nine!r}")
    return _evaluate("9j", "nine_j", spins, exact)
