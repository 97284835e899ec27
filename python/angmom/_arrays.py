"""The symbols over NumPy arrays: broadcast as ufuncs broadcast, evaluated with the GIL released."""

import numpy

from . import _angmom
from . import _FUNCTIONS, _NAMES, _WHOLE, _WIGNER_D, _angle, _doubled, _refuse, _spins_of

_MESSAGES = {1: "not a whole or half-whole number", 2: "not a number", 4: "not a finite angle"}


def _angles(kind, position, angle):
    """The angles of one argument as a float64 array, each finite (checked by _fill)."""
    array = numpy.asarray(angle)
    letter = array.dtype.kind
    if letter in "iuf":
        return array if array.dtype == numpy.float64 and array.dtype.isnative else array.astype(
            numpy.float64)
    if letter == "O":
        angles = numpy.empty(array.shape, numpy.float64)
        for index in numpy.ndindex(array.shape):
            try:
                angles[index] = _angle(kind, position, array[index])
            except (TypeError, ValueError, OverflowError) as error:
                raise type(error)(_named(str(error), kind, position, index)) from None
        return angles
    raise TypeError(f"{_FUNCTIONS[kind].__name__}: {_NAMES[kind][position]} must hold angles "
                    f"(real numbers, in radians), not {array.dtype}")


def _operand(kind, position, spin):
    """The spins of one argument as an array that _fill reads: int32, int64 or float64."""
    array = numpy.asarray(spin)
    letter = array.dtype.kind
    if letter == "b":
        _refuse(kind, position, spin)
    if letter == "i":
        return array if array.dtype.isnative and array.itemsize in (4, 8) else array.astype(
            numpy.int64)
    if letter == "u":
        # Clipped before the conversion, so that no large unsigned value wraps to a negative one.
        return numpy.minimum(array, 2**40).astype(numpy.int64)
    if letter == "f":
        return array if array.dtype == numpy.float64 and array.dtype.isnative else array.astype(
            numpy.float64)
    if letter in "OUS":
        # Fractions, strs and other objects, each read as a scalar spin; half of its doubled
        # value is exact in a float64.
        doubled = numpy.empty(array.shape, numpy.float64)
        for index in numpy.ndindex(array.shape):
            value = array[index]
            if isinstance(value, bytes):
                value = value.decode("utf-8", "replace")
            try:
                doubled[index] = _doubled(kind, position, value) / 2
            except (TypeError, ValueError) as error:
                raise type(error)(_named(str(error), kind, position, index)) from None
        return doubled
    raise TypeError(f"{_FUNCTIONS[kind].__name__}: {_NAMES[kind][position]} must hold spins "
                    f"(integers, or whole and half-whole floats), not {array.dtype}")


def _named(message, kind, position, index):
    """A scalar's message with the element's index: "three_j: m1[2, 0] = 0.7 is ..."."""
    name = _NAMES[kind][position]
    shown = ", ".join(str(int(i)) for i in index)
    return message.replace(f": {name} ", f": {name}[{shown}] ", 1)


def _own_index(flat, shape, own_shape):
    """The index within an operand of the broadcast output's element number `flat`."""
    full = numpy.unravel_index(flat, shape) if shape else ()
    own = full[len(full) - len(own_shape):] if own_shape else ()
    return tuple(0 if extent == 1 else int(i) for i, extent in zip(own, own_shape))


def evaluate(kind, spins, exact):
    count = _spins_of(kind)
    operands = tuple(_operand(kind, position, spin) if position < count else
                     _angles(kind, position, spin) for position, spin in enumerate(spins))
    shape = numpy.broadcast_shapes(*(operand.shape for operand in operands))
    if exact:
        return _evaluate_exact(kind, operands, shape)
    out = numpy.empty(shape, numpy.complex128 if kind == _WIGNER_D else numpy.float64)
    fault = _angmom._fill(kind, out, operands)
    if fault is not None:
        code, position, flat = fault
        if code == 3:
            # A negative j or one beyond the range: the scalar call names it.
            elements = [operand[_own_index(flat, shape, operand.shape)].item()
                        for operand in operands]
            _raise_at(kind, elements, _own_index(flat, shape, shape))
        operand = operands[position]
        index = _own_index(flat, shape, operand.shape)
        value = operand[index].item()
        shown = ", ".join(map(str, index))
        message = "not a whole number" if code == 1 and kind in _WHOLE else _MESSAGES[code]
        raise ValueError(f"{_FUNCTIONS[kind].__name__}: {_NAMES[kind][position]}[{shown}] = "
                         f"{value!r} is {message}")
    # Arrays of no dimension give a NumPy scalar, as a ufunc does.
    return out if shape else out[()]


def _raise_at(kind, elements, index):
    """Raises the scalar call's error for the spins at `index`, the index added to the message."""
    try:
        _FUNCTIONS[kind](*elements)
    except (ValueError, OverflowError) as error:
        shown = ", ".join(map(str, index))
        raise type(error)(f"{error} (at index [{shown}])") from None
    raise AssertionError("the spins were refused by the array path but not by the scalar one")


def _evaluate_exact(kind, operands, shape):
    function = _FUNCTIONS[kind]
    columns = [numpy.broadcast_to(operand, shape).ravel().tolist() for operand in operands]
    out = numpy.empty(shape, dtype=object)
    flat = out.reshape(-1)
    for number, elements in enumerate(zip(*columns)):
        try:
            flat[number] = function(*elements, exact=True)
        except (ValueError, OverflowError) as error:
            index = _own_index(number, shape, shape)
            shown = ", ".join(map(str, index))
            raise type(error)(f"{error} (at index [{shown}])") from None
    return out if shape else out[()]
