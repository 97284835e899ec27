"""Writes printed_coefficient_table.inc and large_spin_product_table.inc: exact values from
sympy for printed coefficients whose error bound in double arithmetic exceeds 1e-10.

The first table holds term lines that were once printed wrong: the 3j symbol within 1e-10, but
the coefficient sqrt(2J + 1) times further off, and products of such coefficients. Each row
names the program, the typed spins, the coupled state and the product state; the script derives
the factors in the program's order of multiplication, their exact product, and the text that
product prints ("%lf" in parentheses, or the exact form [+n/d] found as the programs search it).

The second table holds products at large spins, where the factorials overflow double
arithmetic, chosen so that the product of the correctly rounded factors is not the correctly
rounded product.

Run once; the tests read the stored tables and never call sympy."""
from decimal import ROUND_HALF_EVEN, Decimal

from sympy import N, Rational
from sympy.physics.wigner import clebsch_gordan

h = lambda x: Rational(x, 2)

printed = [  # program, typed spins, coupled state of the header, product state of the term
    ("add_two", "13,8", "|13.0,8.0;20.0,11.0>", "|13.0,8.0;11.0,0.0>"),
    ("add_two", "17,4.5", "|17.0,4.5;21.5,-9.5>", "|17.0,4.5;-6.0,-3.5>"),
    ("add_two", "15,6.5", "|15.0,6.5;19.5,-5.5>", "|15.0,6.5;-11.0,5.5>"),
    ("add_two", "16,8.5", "|16.0,8.5;19.5,4.5>", "|16.0,8.5;9.0,-4.5>"),
    ("add_three_23", "10,11,1", "|11.0,1.0,10.0;10.0,18.0,-2.0>", "|11.0,1.0,10.0;8.0,-1.0,-9.0>"),
    ("add_three_12", "10,8.5,1.5", "|10.0,8.5,1.5;16.5,15.0,4.0>", "|10.0,8.5,1.5;0.0,4.5,-0.5>"),
    ("add_three_12", "0.5,11,10.5", "|0.5,11.0,10.5;10.5,17.0,1.0>",
     "|0.5,11.0,10.5;0.5,-6.0,6.5>"),
    ("add_four_serial", "0.5,9,7,0.5", "|0.5,9.0,7.0,0.5;9.5,15.5,15.0,-1.0>",
     "|0.5,9.0,7.0,0.5;0.5,2.0,-4.0,0.5>"),
    ("add_four_pair", "6,0.5,9.5,0.5", "|6.0,0.5,9.5,0.5;5.5,9.0,14.5,0.5>",
     "|6.0,0.5,9.5,0.5;1.0,0.5,-0.5,-0.5>"),
    # Exact forms under the search bound 1000, with the first two factors exactly 1. The exact
    # square is 151799.49984 millionths, so 151799, where 97/639 gives 151800; and 99698.49992,
    # so 99698 as 33/331 gives. A value 1.5e-10 higher crosses the half millionth either time.
    ("add_four_pair", "0,0,11.5,7.5", "|0.0,0.0,11.5,7.5;0.0,17.0,17.0,-1.0>",
     "|0.0,0.0,11.5,7.5;-0.0,-0.0,-3.5,2.5>"),
    ("add_four_pair", "0,0,11.5,12.5", "|0.0,0.0,11.5,12.5;0.0,22.0,22.0,-14.0>",
     "|0.0,0.0,11.5,12.5;-0.0,-0.0,-2.5,-11.5>"),
]

large = [  # factors (2ja, 2ma, 2jb, 2mb, 2J) in the order of multiplication, each J M the next j m
    [(634, -4, 603, 5, 1219), (1219, 1, 584, 2, 1165)],
    [(414, -4, 420, -4, 266), (266, -8, 394, 0, 268)],
    [(306, 2, 283, -1, 499), (499, 1, 299, -1, 774)],
    [(432, -2, 419, -3, 15), (15, -5, 393, 1, 386), (386, -4, 408, -2, 236)],
    # Zero by the selection rule for zero projections: j1 + j2 + J odd.
    [(300, 0, 300, 0, 202), (202, 0, 200, 2, 300)],
]


def spins(text):
    return [round(float(value) * 2) for value in text.split(",")]


def factors_of(program, state, ket):
    """The factors (2ja, 2ma, 2jb, 2mb, 2J) as the program multiplies them."""
    j, coupled = (spins(part) for part in state.strip("|>").split(";"))
    m = spins(ket.strip("|>").split(";")[1])
    if program == "add_two":
        return [(j[0], m[0], j[1], m[1], coupled[0])]
    if program.startswith("add_three"):
        m_ab = m[0] + m[1]  # second × first
        return [(coupled[0], m_ab, j[2], m[2], coupled[1]), (j[0], m[0], j[1], m[1], coupled[0])]
    m12 = m[0] + m[1]
    if program == "add_four_serial":
        m123 = m12 + m[2]
        return [(j[0], m[0], j[1], m[1], coupled[0]), (coupled[0], m12, j[2], m[2], coupled[1]),
                (coupled[1], m123, j[3], m[3], coupled[2])]
    m34 = m[2] + m[3]
    return [(j[0], m[0], j[1], m[1], coupled[0]), (j[2], m[2], j[3], m[3], coupled[1]),
            (coupled[0], m12, coupled[1], m34, coupled[2])]


def coefficient(f):
    ja, ma, jb, mb, J = f
    return clebsch_gordan(h(ja), h(jb), h(J), h(ma), h(mb), h(ma + mb))


def product(factors):
    value = 1
    for f in factors:
        value *= coefficient(f)
    return value


def nearest_double(value):
    return float("%.30e" % N(value, 40))


def printed_text(value, bound):
    """What a term line shows for the exact value: the exact form of its nearest double as the
    programs search it (n then d, squares compared in millionths, halfway cases to even), or
    six decimals of the exact value in parentheses."""
    c = nearest_double(value)
    target = round((c * c) * 1000000.0)
    if target == 0:
        return "[  0 ]"
    for n in range(1, bound + 1):
        for d in range(n, bound + 1):
            if round(((n * 1.0) / d) * 1.0 * 1000000.0) == target:
                return "[  1 ]" if n == d else "[%s%d/%d]" % ("+" if c >= 0 else "-", n, d)
    six = Decimal(str(N(value, 40))).quantize(Decimal("0.000001"), rounding=ROUND_HALF_EVEN)
    return "(%s)" % six


def factor_list(factors):
    padded = factors + [(0, 0, 0, 0, 0)] * (3 - len(factors))
    return "{%s}" % ", ".join("{%s}" % ", ".join(map(str, f)) for f in padded)


with open("printed_coefficient_table.inc", "w") as out:
    out.write("// Generated by make_printed_coefficient_table.py from sympy's exact values.\n")
    out.write("// {program, typed spins, coupled state, product state, printed coefficient,\n")
    out.write("//  factor count, factors {2ja, 2ma, 2jb, 2mb, 2J} in order, exact product}\n")
    for program, typed, state, ket in printed:
        factors = factors_of(program, state, ket)
        value = product(factors)
        text = printed_text(value, 1000 if program == "add_four_pair" else 100)
        out.write('{"%s", "%s", "%s", "%s", "%s", %d, %s, %.17g},\n' %
                  (program, typed, state, ket, text, len(factors), factor_list(factors),
                   nearest_double(value)))

with open("large_spin_product_table.inc", "w") as out:
    out.write("// Generated by make_printed_coefficient_table.py from sympy's exact values.\n")
    out.write("// {factor count, factors {2ja, 2ma, 2jb, 2mb, 2J} in order, exact product}\n")
    for factors in large:
        value = product(factors)
        rounded_factors = 1.0
        for f in factors:
            rounded_factors *= nearest_double(coefficient(f))
        # Each row but the zero one must tell a product rounded once from one rounded per factor.
        assert value == 0 or rounded_factors != nearest_double(value), factors
        out.write("{%d, %s, %.17g},\n" % (len(factors), factor_list(factors), nearest_double(value)))
