"""Wigner 3j, 6j and 9j symbols and Clebsch-Gordan coefficients, exact or correctly rounded.

A compiled module over the C library angmom (<angmom.h>), which it carries in itself. Spins are
given as values, not doubled: an int, a float, a fractions.Fraction, a str ("1", "-1/2", "3/2",
"1.5", read by the same rules as the command line), or a NumPy integer or float, each whole or
half-whole. Every function takes its spins in its symbol's own order, by position or by the
keyword names of its signature:

    >>> import angmom
    >>> angmom.three_j(1, 1, 0, 0, 0, 0)                      # (j1 j2 j3; m1 m2 m3)
    -0.5773502691896257
    >>> angmom.clebsch_gordan(j1=1.5, m1=0.5, j2=1, m2=-1, J=2.5, M=-0.5)  # <j1 m1, j2 m2 | J M>
    0.5477225575051661
    >>> angmom.six_j(1, 2, 3, 1, 2, 3, exact=True)            # {1 2 3; 1 2 3} = 1/105
    Fraction(1, 11025)
    >>> angmom.nine_j(1, 1, 1, 1, 1, 1, 1, 1, 2)              # {j1 j2 j3; j4 j5 j6; j7 j8 j9}
    0.05555555555555555

With exact=False (the default) a function returns a float, the exact value correctly rounded;
with exact=True a Fraction s whose value is sign(s) * sqrt(|s|), the signed square of the symbol
in lowest terms (Fraction(-5, 126) stands for -sqrt(5/126), Fraction(0) for 0). As a sympy
expression, in one line:

    sympy.sign(s) * sympy.sqrt(sympy.Rational(abs(s.numerator), s.denominator))

NumPy: every function takes arrays (or lists) of spins and broadcasts them as NumPy's ufuncs do,
returning a float64 array evaluated with the GIL released; with exact=True an object array of
Fractions. Spins in arrays are integers, or whole and half-whole values as floats.

    >>> import numpy as np
    >>> m = np.arange(-2, 3)
    >>> angmom.clebsch_gordan(2, m[:, None], 2, m, 2, m[:, None] + m).shape
    (5, 5)

Range: 2j <= 2000 for 3j symbols, Clebsch-Gordan coefficients and 6j symbols, 2j <= 400 for 9j
symbols. A symbol that a selection rule makes vanish is exactly 0 (0.0, or Fraction(0)).

Errors: a spin that is not whole or half-whole, or is no number at all, raises ValueError naming
the argument, its value (and in an array its index); a bool, None or another type raises
TypeError. A negative j raises ValueError; a j beyond the range raises OverflowError, as the math
module raises OverflowError for a result out of range.

Threads: every function may be called from several threads at once. The GIL is released while an
array is evaluated, and while a symbol beyond the library's tables is evaluated (exact or not); a
symbol from the tables (every 3j symbol with 2j <= 40, 6j with 2j <= 20, 9j with 2j <= 10) costs
less than releasing it would.
"""

import numbers
import operator
from fractions import Fraction

from . import _angmom
from ._angmom import __version__, clebsch_gordan, nine_j, six_j, three_j

__all__ = ["three_j", "clebsch_gordan", "six_j", "nine_j"]

# The symbols as _angmom numbers them, and their names.
_THREE_J, _CLEBSCH_GORDAN, _SIX_J, _NINE_J = range(4)
_FUNCTIONS = {_THREE_J: three_j, _CLEBSCH_GORDAN: clebsch_gordan, _SIX_J: six_j, _NINE_J: nine_j}
_NAMES = {
    _THREE_J: ("j1", "j2", "j3", "m1", "m2", "m3"),
    _CLEBSCH_GORDAN: ("j1", "m1", "j2", "m2", "J", "M"),
    _SIX_J: ("j1", "j2", "j3", "j4", "j5", "j6"),
    _NINE_J: ("j1", "j2", "j3", "j4", "j5", "j6", "j7", "j8", "j9"),
}

# Twice a spin is held at +-10^9, as the library's reader holds it: far beyond every range.
_HELD = 10**9


def _numpy():
    """NumPy, or None where it is not installed (scalars work without it)."""
    try:
        import numpy
    except ImportError:
        return None
    return numpy


def _is_array(spin):
    if isinstance(spin, (list, tuple)):
        return True
    numpy = _numpy() if type(spin).__module__ == "numpy" else None
    return numpy is not None and isinstance(spin, numpy.ndarray)


def _refuse(kind, position, spin):
    raise TypeError(f"{_FUNCTIONS[kind].__name__}: {_NAMES[kind][position]} must be a spin "
                    f"(an int, float, Fraction or str), not {spin!r}")


def _doubled(kind, position, spin):
    """Twice a scalar spin of any accepted type, held within +-10^9; raises as the functions do."""
    two = _angmom._doubled(kind, position, spin, spin)
    if two is not None:
        return two
    numpy = _numpy() if type(spin).__module__ == "numpy" else None
    if numpy is not None and isinstance(spin, numpy.bool_):
        _refuse(kind, position, spin)
    if isinstance(spin, numbers.Integral):  # a NumPy integer, or another integer type
        return _angmom._doubled(kind, position, operator.index(spin), spin)
    if isinstance(spin, numbers.Rational):  # Fraction, or sympy's Rational
        numerator, denominator = int(spin.numerator), int(spin.denominator)
        if (2 * numerator) % denominator:
            message = "not a whole or half-whole number"
            raise ValueError(f"{_FUNCTIONS[kind].__name__}: {_NAMES[kind][position]} = "
                             f"{spin!r} is {message}")
        return max(-_HELD, min(_HELD, 2 * numerator // denominator))
    if isinstance(spin, numbers.Real):  # a NumPy float of another width
        return _angmom._doubled(kind, position, float(spin), spin)
    _refuse(kind, position, spin)


def _fallback(kind, spins, exact):
    """What the compiled functions hand on: spins of other types, and arrays."""
    if kind == _NINE_J and len(spins) == 1:
        return nine_j(*_nine_spins(spins[0]), exact=exact)
    if any(_is_array(spin) for spin in spins):
        if _numpy() is None:
            raise TypeError(f"{_FUNCTIONS[kind].__name__}: arrays of spins need NumPy, which is "
                            "not installed")
        from . import _arrays

        return _arrays.evaluate(kind, spins, exact)
    doubled = tuple(_doubled(kind, position, spin) for position, spin in enumerate(spins))
    return _angmom._evaluate(kind, doubled, tuple(spins), bool(exact))


def _nine_spins(nine):
    """The nine spins of nine_j(sequence): nine of them, or three rows of three."""
    try:
        spins = list(nine)
    except TypeError:
        raise TypeError(f"nine_j takes nine spins, or one sequence of them, not {nine!r}") from None
    if len(spins) == 3 and all(_is_array(row) or hasattr(row, "__len__") and
                               not isinstance(row, str) for row in spins):
        rows = [list(row) for row in spins]
        spins = [spin for row in rows for spin in row] if all(len(r) == 3 for r in rows) else []
    if len(spins) != 9:
        raise ValueError(f"nine_j takes nine spins (or three rows of three), not {nine!r}")
    return spins


_angmom._set_fallback(_fallback, Fraction)
