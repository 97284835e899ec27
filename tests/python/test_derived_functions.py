"""Tests of the package angmom's functions beside the four symbols: Racah's W, the complex and
real Gaunt coefficients, Wigner's d and D and the whole matrix d^j(beta), the 3j and 6j families
over j3 and the Clebsch-Gordan table of a coupling. Values against numbers computed once with
sympy (exact) and mpmath (the rotation matrices, Wigner's sum at a precision far above its
cancellation), printed by make_derived_reference.py and held below; sympy and mpmath are never
called here. Also the relations between them (W as a signed 6j symbol, Gaunt as two 3j symbols,
the families as single symbols, their sum rules, the orthogonality of d and of the table's
rows), shapes with and without NumPy, signatures, errors and threads.

Run with the package importable (the build's build/python, or an installed one):
    python3 -m unittest discover -s tests/python"""
import decimal
import doctest
import inspect
import math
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

# ---- Reference values (make_derived_reference.py) -----------------------------------------------
# Racah's W and the Gaunt coefficients: {arguments, exact signed square (for a Gaunt coefficient
# the square times pi; None where too long to keep here), correctly rounded double}. d: {doubled
# j, m1, m2, beta, d correctly rounded}; D: {doubled j, m1, m2, (alpha, beta, gamma), its real
# and imaginary parts correctly rounded}. The families: {doubled spins, doubled j3_min, count,
# {index: value}}; the tables: {doubled j1, j2, J, {(row, index): value}}.

RACAH_W = [  # doubled a, b, c, d, e, f
    ((2, 4, 4, 2, 6, 6), Fraction(1, 11025), 0.009523809523809525),
    ((1, 1, 1, 1, 2, 2), Fraction(1, 36), 0.16666666666666666),
    ((1, 2, 1, 2, 1, 1), Fraction(0, 1), 0.0),
    ((3, 3, 3, 3, 2, 4), Fraction(1, 400), 0.05),
    ((4, 3, 8, 7, 3, 4), Fraction(1, 56), 0.1336306209562122),
    ((3, 2, 3, 2, 3, 4), Fraction(2, 75), 0.16329931618554522),
    ((2, 2, 4, 0, 4, 2), Fraction(1, 15), 0.25819888974716115),
    ((3, 7, 6, 4, 6, 3), Fraction(1, 980), 0.031943828249996996),
    ((1, 7, 6, 6, 6, 5), Fraction(-1, 196), -0.07142857142857142),
    ((8, 6, 4, 8, 4, 4), Fraction(1, 15876), 0.007936507936507936),
    ((3, 8, 3, 8, 5, 6), Fraction(11, 3528), 0.055838282855040826),
    ((1, 7, 5, 1, 6, 6), Fraction(1, 49), 0.14285714285714285),
    ((6, 5, 4, 3, 3, 8), Fraction(5, 336), 0.12198750911856665),
    ((3, 7, 4, 4, 4, 3), Fraction(1, 350), 0.05345224838248488),
    ((31, 55, 21, 39, 50, 46), Fraction(21208707611479296, 323933704839395485835), 0.008091499905366941),
    ((39, 23, 57, 39, 42, 22), Fraction(509109093127, 11049171513441110), 0.006787980240811058),
    ((43, 35, 46, 40, 38, 31), Fraction(-655757868194559215625, 32730323180986204022382952), -0.004476067305964273),
    ((32, 25, 24, 27, 31, 34), Fraction(40678269702751373, 1020671311685239812480), 0.006313036229259284),
    ((25, 50, 27, 60, 53, 12), Fraction(1677645277049, 47451037790046600), 0.005946031582861788),
    ((50, 40, 60, 26, 42, 16), Fraction(-35868316, 45066609945591255), -2.8211621497460637e-05),
    ((59, 54, 36, 45, 11, 55), Fraction(-29474076247, 1918232950022955), -0.003919849816639459),
    ((28, 60, 30, 60, 52, 14), Fraction(957896476291451, 28554978329314359000), 0.005791864197820465),
    ((18, 45, 13, 30, 37, 19), Fraction(1107197, 9939611550), 0.010554258918796838),
    ((32, 25, 36, 47, 11, 56), Fraction(5434, 64880163), 0.00915174374107586),
    ((362, 110, 359, 249, 322, 293), None, -0.0003326621399810589),
    ((126, 212, 197, 345, 206, 201), None, 0.0005511995576462003),
    ((178, 48, 365, 397, 156, 399), None, 0.0006958592772079253),
    ((324, 196, 336, 118, 296, 182), None, -0.00011118386527765199),
    ((361, 355, 152, 202, 282, 367), None, 6.26733646963393e-05),
    ((302, 302, 257, 117, 148, 343), None, 0.0004541033477126488),
    ((2, 2, 2, 2, 6, 2), Fraction(0, 1), 0.0),
    ((1, 1, 1, 1, 1, 1), Fraction(0, 1), 0.0),
    ((2000, 2000, 2000, 2000, 2000, 2000), None, -1.4019732921514826e-05),
    ((1000, 1001, 999, 1000, 1, 1999), Fraction(667, 334668334000), 4.4643229711657484e-05),
    ((1999, 2000, 1999, 2000, 1, 1999), Fraction(0, 1), 0.0),
]

GAUNT = [  # l1, l2, l3, m1, m2, m3
    ((1, 1, 2, 0, 0, 0), Fraction(1, 5), 0.252313252202016),
    ((1, 1, 2, 1, -1, 0), Fraction(1, 20), 0.126156626101008),
    ((0, 0, 0, 0, 0, 0), Fraction(1, 4), 0.28209479177387814),
    ((2, 3, 3, 1, 2, -3), Fraction(-5, 36), -0.21026104350168),
    ((4, 6, 4, -2, -2, 4), Fraction(-60, 1573), -0.11018851433363498),
    ((4, 4, 2, 1, 0, -1), Fraction(-75, 11858), -0.0448693700612124),
    ((0, 5, 5, 0, -2, 2), Fraction(1, 4), 0.28209479177387814),
    ((5, 2, 5, -2, 1, 1), Fraction(35, 1014), 0.1048190232239264),
    ((5, 3, 6, 3, 2, -5), Fraction(-7, 78), -0.16901559643123723),
    ((6, 3, 3, 3, 0, -3), Fraction(-175, 4719), -0.10864734032983336),
    ((5, 3, 6, -2, 2, 0), Fraction(-49, 572), -0.16512966097986373),
    ((4, 3, 3, 0, 3, -3), Fraction(-9, 484), -0.07693494321105768),
    ((5, 6, 3, 4, -4, 0), Fraction(-35, 572), -0.1395600355590093),
    ((2, 6, 6, 1, -4, 3), Fraction(49, 484), 0.17951486749246792),
    ((14, 33, 33, 6, -2, -4), Fraction(-1102273813669597847486208, 80672908245956599137352225), -0.06594865641317953),
    ((16, 40, 40, -1, -37, 38), Fraction(64236610242442378026, 2589722515415239709761), 0.08885661299733517),
    ((35, 37, 8, 33, -32, -1), Fraction(-20656438285, 325864715622), -0.14204767005824612),
    ((24, 8, 32, -13, 2, 11), Fraction(-116199330, 36384418009), -0.03188373268830856),
    ((37, 14, 33, -6, 6, 0), Fraction(8002464274583480035297040, 530233243840917988859148523), 0.06931120657174011),
    ((22, 33, 37, -4, 28, -24), Fraction(-6678482373046875, 612953601292921186027), -0.0018623021951189298),
    ((36, 29, 19, 26, -19, -7), Fraction(37247968535596, 33331054225977281), 0.01886044061568855),
    ((21, 17, 26, -5, 15, -10), Fraction(373796658898185600, 150063439341162838079), 0.02815822813983314),
    ((139, 100, 115, -56, 29, 27), None, 0.02712797968954968),
    ((84, 75, 123, -78, -28, 106), None, 0.03346889313484676),
    ((55, 124, 143, -22, -117, 139), None, -0.07492322198612285),
    ((38, 129, 101, 31, -74, 43), None, 0.070609510428853),
    ((1, 1, 1, 0, 0, 0), Fraction(0, 1), 0.0),
    ((1, 1, 4, 0, 0, 0), Fraction(0, 1), 0.0),
    ((1, 1, 2, 2, -2, 0), Fraction(0, 1), 0.0),
    ((1, 1, 2, 1, 1, 0), Fraction(0, 1), 0.0),
    ((150, 120, 100, 10, -20, 10), None, 0.005347071674933522),
    ((151, 120, 101, 10, -20, 10), None, 0.004883986336297566),
    ((1000, 1000, 1000, 0, 0, 0), None, 0.009271519717411062),
    ((500, 700, 1000, 250, -300, 50), None, -0.013216616101521899),
]

REAL_GAUNT = [  # l1, l2, l3, m1, m2, m3
    ((1, 1, 2, 0, 0, 0), Fraction(1, 5), 0.252313252202016),
    ((1, 1, 2, 1, 1, 0), Fraction(-1, 20), -0.126156626101008),
    ((0, 0, 0, 0, 0, 0), Fraction(1, 4), 0.28209479177387814),
    ((2, 3, 3, -1, 2, -3), Fraction(5, 72), 0.1486770096793976),
    ((4, 5, 1, 3, 1, 2), Fraction(0, 1), 0.0),
    ((5, 6, 5, -4, 6, -2), Fraction(154, 3757), 0.11422596258132137),
    ((6, 4, 6, -3, -1, 4), Fraction(-1323, 139876), -0.054869800801932184),
    ((6, 5, 3, -5, -5, 0), Fraction(-7, 52), -0.20700098491434837),
    ((2, 4, 4, 0, -3, -3), Fraction(-5, 484), -0.05734392095500364),
    ((0, 1, 1, 0, 0, 0), Fraction(1, 4), 0.28209479177387814),
    ((1, 5, 6, -1, 3, -4), Fraction(135, 1144), 0.19381122906825426),
    ((2, 2, 0, 0, 2, 2), Fraction(0, 1), 0.0),
    ((4, 4, 0, -3, -3, 0), Fraction(1, 4), 0.28209479177387814),
    ((2, 5, 3, 1, 4, 3), Fraction(5, 66), 0.1552880720369528),
    ((36, 36, 14, -23, 14, -9), Fraction(-166258747546953919, 118073724922103657550), -0.02117096644284812),
    ((22, 5, 21, -7, 4, -11), Fraction(2525735850, 101711794639), 0.08890647046372781),
    ((8, 27, 29, -5, 11, -16), Fraction(-923895610275, 52984346211818), -0.07450110694024528),
    ((40, 10, 30, -14, -7, 21), Fraction(195305244277, 22173955489693074543), 5.294932528755673e-05),
    ((13, 5, 12, -4, 1, -5), Fraction(18311095, 855076658), 0.08256190325844526),
    ((35, 7, 40, 19, -5, -24), Fraction(98905984771986, 43026905496799195), 0.027049939184437998),
    ((40, 10, 34, 38, 4, 34), Fraction(73358926641, 1782713540536), 0.11444867423692705),
    ((30, 23, 17, 11, 17, 6), Fraction(-196938132514253000640, 48091743947688691960363), -0.03610394910182235),
    ((54, 58, 10, 49, -27, -22), Fraction(0, 1), 0.0),
    ((44, 48, 38, -9, -32, 23), None, 0.038520855433047216),
    ((23, 63, 50, 20, 58, 38), Fraction(1105323014229676813007703, 47479642613735201957783050), 0.08608271369272369),
    ((69, 39, 50, 41, 33, 8), None, 0.03716330061990976),
    ((1, 1, 1, 0, 0, 0), Fraction(0, 1), 0.0),
    ((1, 1, 4, 0, 0, 0), Fraction(0, 1), 0.0),
    ((1, 1, 2, 2, -2, 0), Fraction(0, 1), 0.0),
    ((1, 1, 2, -1, 1, 0), Fraction(0, 1), 0.0),
    ((150, 120, 100, -10, -20, 30), None, 0.009441381261774297),
    ((151, 120, 101, 10, -20, -10), None, 0.0034534998576184507),
    ((1000, 1000, 1000, 0, 0, 0), None, 0.009271519717411062),
]

WIGNER_d = [  # doubled j, m1, m2; beta; d correctly rounded
    ((1, 1, -1), 0.5, -0.24740395925452294),
    ((1, -1, 1), 0.5, 0.24740395925452294),
    ((2, 2, 0), 0.5, -0.33900504942104487),
    ((2, 0, 0), 1.0, 0.5403023058681398),
    ((3, 1, -3), 2.1, 0.6484519823923457),
    ((4, 2, -2), 3.141592653589793, -1.0),
    ((5, 3, 1), -0.7, 0.6042584354064187),
    ((6, 0, 4), 100.0, 0.3027589468361998),
    ((7, 5, -3), 1e-08, 5.412658773652742e-33),
    ((8, 8, -8), 0.001, 3.906248697916873e-27),
    ((10, 4, 6), 2.5, 0.07333557443374276),
    ((21, -9, 13), 0.3, 2.9097441281387875e-06),
    ((40, 0, 0), 1.5707963267948966, 0.17619705200195312),
    ((100, 10, -20), 0.75, 0.11319148815911188),
    ((101, 51, 49), 2.9, 5.746130971345264e-27),
    ((200, 200, -200), 0.0532, 9.2487727e-316),
    ((200, 200, -200), 0.001, 0.0),
    ((300, 0, 0), 1.0, 0.03326866752354245),
    ((500, 2, 0), 1.5707963267948966, -7.732563318968314e-16),
    ((999, 1, -1), 3.0, 0.05948154588294673),
    ((1000, 0, 0), 0.5, -0.014850835804654005),
    ((1000, 500, -500), 2.0, 0.04149182723854465),
    ((1000, 0, 2), 1e-05, 0.002502490915328258),
    ((2000, 0, 0), 1.0, 0.02124220672122679),
    ((2000, 0, 0), 1.5707963267948966, 0.0252250181783608),
    ((2000, 2, -4), 2.4, 0.00724147133977196),
    ((2000, 1000, 998), 0.01, -0.27094870939993015),
    ((2000, 2000, 1998), 0.1, -0.1835093634828046),
    ((2000, -1990, 1990), 3.1, 0.35776888141934216),
    ((2000, 40, -40), 1234.5, 0.05238427153054761),
    ((1999, 1, 1), 0.9, 0.021453550127570987),
    ((2, 4, 0), 0.5, 0.0),
    ((2, 1, 1), 0.5, 0.0),
]

WIGNER_D = [  # doubled j, m1, m2; alpha, beta, gamma; D's parts correctly rounded
    ((1, 1, 1), (0.0, 0.0, 3.141592653589793), (6.123233995736766e-17, -1.0)),
    ((1, 1, -1), (0.3, 0.2, 0.1), (-0.09933466539753061, 0.009966711079379183)),
    ((2, 2, 0), (1.0, 2.0, 3.0), (-0.34739837709480914, 0.5410409160200325)),
    ((2, -2, 2), (-1.5, 0.5, 2.5), (-0.04000868875141195, 0.0463229113152849)),
    ((3, 3, -1), (10.0, 1.0, -4.0), (-0.09613499571150035, 0.33588756559406774)),
    ((4, 0, 0), (5.0, 1.2, 6.0), (-0.30304528665593405, 0.0)),
    ((6, 4, -2), (0.25, 0.75, 1.25), (-0.1690088105512048, -0.1574480096088608)),
    ((20, 10, -6), (2.0, 1.0, 0.5), (-0.2032288318814902, -0.2695554729851469)),
    ((101, 51, -49), (0.001, 2.9, 7.0), (-0.03298348998427116, 0.12514571407808148)),
    ((1000, 400, -300), (1.1, 0.4, -2.2), (-1.7623099420514816e-56, 3.964663752630849e-57)),
    ((2000, 2, -4), (100.0, 2.4, 0.125), (0.0051431435177507956, 0.00509774282605122)),
    ((2000, 1000, 0), (3.0, 1.0, 3.0), (-0.003174615904828783, 0.028614594053246695)),
]

WIGNER_d_MATRIX_3_2 = [  # d^(3/2)(2.1), row m1 = -3/2 ... 3/2
    [0.12318712130095973, 0.371964829700604, 0.6484519823923457, 0.6526692310372999],
    [-0.371964829700604, -0.6255807318805747, -0.22316124192386586, 0.6484519823923457],
    [0.6484519823923457, 0.22316124192386586, -0.6255807318805747, 0.371964829700604],
    [-0.6526692310372999, 0.6484519823923457, -0.371964829700604, 0.12318712130095973],
]

THREE_J_FAMILIES = [  # doubled j1, j2, m1, m2; doubled j3_min; {index: value}
    ((3, 5, 1, -3), 2, 4, {0: -0.31622776601683794, 1: 0.06900655593423542, 2: 0.24152294576982397, 3: 0.17251638983558856}),
    ((4, 4, 0, 0), 0, 5, {0: 0.4472135954999579, 1: 0.0, 2: -0.23904572186687872, 3: 0.0, 4: 0.23904572186687872}),
    ((10, 7, -4, 3), 3, 8, {0: 0.21846572437632575, 1: -0.0778498944161523, 2: -0.09656090991705352, 3: 0.12773807700531709, 4: -0.01706971854997297, 5: -0.10387112586860119, 6: 0.13151961250657282, 7: -0.07588772585482796}),
    ((800, 600, 10, -6), 200, 601, {0: -0.008979355258518864, 1: 0.0010795197916699053, 200: -0.0012550858741069196, 300: 0.000734334540302613, 600: 0.005309263444813945}),
    ((1000, 1000, 0, 0), 0, 1001, {0: 0.0316069770620507, 1: 0.0, 333: 0.0, 500: 0.001211310543519839, 1000: 0.004222042057135957}),
]

SIX_J_FAMILIES = [  # doubled j1, j2, j4, j5, j6; doubled j3_min; {index: value}
    ((2, 2, 2, 2, 2), 0, 3, {0: -0.3333333333333333, 1: 0.16666666666666666, 2: 0.16666666666666666}),
    ((3, 5, 4, 6, 3), 2, 4, {0: 0.02182178902359924, 1: -0.060609152673132646, 2: 0.10497813183356478, 3: -0.13041013273932525}),
    ((8, 6, 7, 5, 9), 2, 6, {0: -0.05952380952380952, 1: 0.07560539239387956, 2: 0.005861499570444416, 3: -0.06326964847881514, 4: -0.04550828267231156, 5: -0.01157216084584808}),
    ((400, 300, 350, 250, 200), 100, 251, {0: -6.99043145644915e-58, 1: 6.583196717217086e-56, 83: 1.2806918177516634e-09, 125: 0.0005080642852831485, 250: 0.0006873273887450112}),
    ((1000, 990, 996, 1000, 16), 10, 991, {0: 6.380271505136266e-09, 1: -1.4960085342157907e-08, 330: 0.0002092975538352636, 495: 0.0002540986547272146, 990: -1.9806084850289622e-05}),
]

CLEBSCH_GORDAN_TABLES = [  # doubled j1, j2, J; {(row, index): value}
    ((3, 2, 3), {(0, 0): -0.7745966692414834, (0, 1): 0.6324555320336759, (1, 0): -0.6324555320336759, (1, 1): -0.25819888974716115, (1, 2): 0.7302967433402214, (2, 0): -0.7302967433402214, (2, 1): 0.25819888974716115, (2, 2): 0.6324555320336759, (3, 0): -0.6324555320336759, (3, 1): 0.7745966692414834}),
    ((4, 4, 4), {(0, 0): 0.5345224838248488, (0, 1): -0.6546536707079772, (0, 2): 0.5345224838248488, (1, 0): 0.6546536707079772, (1, 1): -0.2672612419124244, (1, 2): -0.2672612419124244, (1, 3): 0.6546536707079772, (2, 0): 0.5345224838248488, (2, 1): 0.2672612419124244, (2, 2): -0.5345224838248488, (2, 3): 0.2672612419124244, (2, 4): 0.5345224838248488, (3, 0): 0.6546536707079772, (3, 1): -0.2672612419124244, (3, 2): -0.2672612419124244, (3, 3): 0.6546536707079772, (4, 0): 0.5345224838248488, (4, 1): -0.6546536707079772, (4, 2): 0.5345224838248488}),
    ((100, 61, 79), {(0, 0): -0.007713727281461382, (0, 21): 0.0459423993887465, (0, 41): 4.295011057342663e-09, (1, 0): -0.025153033991976312, (1, 21): -0.14427213320562013, (1, 42): 2.4054780128950514e-08, (39, 0): -0.3191330772791282, (39, 31): 0.10110706229018082, (39, 61): 0.31715700207325526, (76, 0): -3.1691667672338845e-07, (76, 22): -0.2520092784590588, (76, 44): 0.10658490627986009, (79, 0): -4.295011057342663e-09, (79, 21): 0.06417512718689261, (79, 41): 0.007713727281461382}),
]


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


def ulps_apart(got, expected):
    """How many units in the last place of `expected` lie between the two doubles."""
    return abs(got - expected) / math.ulp(expected)


def root(square):
    """sign(s) sqrt(|s|) as a float, for relations checked to a few ulps."""
    return math.copysign(math.sqrt(abs(square)), square) if square else 0.0


# ---- Exact squares: Racah's W and the Gaunt coefficients ----------------------------------------

class RacahW(unittest.TestCase):
    def test_values_and_squares_against_sympy(self):
        for doubled, square, value in RACAH_W:
            for spins in (halves(doubled), values(doubled), texts(doubled)):
                with self.subTest(spins=spins):
                    self.assertTrue(same_double(angmom.racah_w(*spins), value),
                                    (angmom.racah_w(*spins), value))
            exact = angmom.racah_w(*halves(doubled), exact=True)
            self.assertIsInstance(exact, Fraction)
            if square is not None:
                self.assertEqual(exact, square, doubled)
            self.assertEqual(math.gcd(exact.numerator, exact.denominator), 1)

    def test_racah_w_is_the_six_j_symbol_with_its_sign(self):
        # W(a b c d; e f) = (-1)^(a+b+c+d) {a b e; d c f}: the same magnitude, bit for bit.
        for doubled, _, _ in RACAH_W:
            a, b, c, d, e, f = halves(doubled)
            sign = -1 if (a + b + c + d) % 2 else 1
            with self.subTest(doubled=doubled):
                six = angmom.six_j(a, b, e, d, c, f)
                self.assertTrue(same_double(angmom.racah_w(a, b, c, d, e, f), sign * six)
                                or six == 0)
                if max(doubled) <= 400:
                    self.assertEqual(angmom.racah_w(a, b, c, d, e, f, exact=True),
                                     sign * angmom.six_j(a, b, e, d, c, f, exact=True))

    def test_keywords_and_arrays(self):
        doubled, square, value = RACAH_W[0]
        spins = dict(zip("abcdef", halves(doubled)))
        self.assertEqual(angmom.racah_w(**dict(reversed(spins.items())), exact=True), square)
        self.assertEqual(angmom.racah_w(**spins), value)
        if numpy is not None:
            e = numpy.arange(0, 5)
            expected = [angmom.racah_w(1, 2, 2, 1, int(x), 3) for x in e]
            self.assertEqual(angmom.racah_w(1, 2, 2, 1, e, 3).tolist(), expected)
            self.assertEqual(angmom.racah_w(1, 2, 2, 1, e, 3, exact=True).tolist(),
                             [angmom.racah_w(1, 2, 2, 1, int(x), 3, exact=True) for x in e])


class Gaunt(unittest.TestCase):
    def test_values_and_squares_against_sympy(self):
        for function, table in [(angmom.gaunt, GAUNT), (angmom.real_gaunt, REAL_GAUNT)]:
            for spins, square, value in table:
                forms = [spins, [float(x) for x in spins], [str(x) for x in spins],
                         [Fraction(x) for x in spins]]
                for form in forms:
                    with self.subTest(function=function.__name__, spins=form):
                        self.assertTrue(same_double(function(*form), value),
                                        (function(*form), value))
                exact = function(*spins, exact=True)
                with self.subTest(function=function.__name__, spins=spins, exact=True):
                    self.assertIsInstance(exact, Fraction)
                    if square is not None:
                        self.assertEqual(exact, square)
                    # The square is that of the coefficient times sqrt(pi).
                    self.assertLessEqual(ulps_apart(root(exact) / math.sqrt(math.pi), value), 4)

    def test_gaunt_is_a_product_of_two_three_j_symbols(self):
        # gaunt = sqrt((2l1+1)(2l2+1)(2l3+1) / (4 pi)) (l1 l2 l3; 0 0 0) (l1 l2 l3; m1 m2 m3),
        # exactly: the squares times pi multiply as Fractions.
        for spins, _, _ in GAUNT:
            l1, l2, l3, m1, m2, m3 = spins
            if max(spins) > 160:
                continue
            weight = Fraction((2 * l1 + 1) * (2 * l2 + 1) * (2 * l3 + 1), 4)
            with self.subTest(spins=spins):
                expected = (weight * angmom.three_j(l1, l2, l3, 0, 0, 0, exact=True) *
                            angmom.three_j(l1, l2, l3, m1, m2, m3, exact=True))
                self.assertEqual(angmom.gaunt(*spins, exact=True), expected)

    def test_real_coefficients_with_orders_zero_are_the_complex_ones(self):
        for l1, l2, l3 in [(1, 1, 2), (2, 3, 5), (10, 12, 14), (100, 60, 50), (1000, 1000, 1000)]:
            with self.subTest(l=(l1, l2, l3)):
                self.assertEqual(angmom.real_gaunt(l1, l2, l3, 0, 0, 0),
                                 angmom.gaunt(l1, l2, l3, 0, 0, 0))
                self.assertEqual(angmom.real_gaunt(l1, l2, l3, 0, 0, 0, exact=True),
                                 angmom.gaunt(l1, l2, l3, 0, 0, 0, exact=True))

    @needs_numpy
    def test_arrays_broadcast(self):
        m = numpy.arange(-2, 3)
        for function in (angmom.gaunt, angmom.real_gaunt):
            with self.subTest(function=function.__name__):
                grid = function(2, 3, 3, m[:, None], m, -m[:, None] - m)
                self.assertEqual(grid.shape, (5, 5))
                for i, a in enumerate(m):
                    for k, b in enumerate(m):
                        self.assertTrue(same_double(grid[i, k], function(2, 3, 3, int(a), int(b),
                                                                         int(-a - b))))
                exact = function(2, 3, 3, m[:, None], m, 0, exact=True)
                self.assertEqual(exact.dtype, object)
                self.assertEqual(exact[3, 1], function(2, 3, 3, 1, -1, 0, exact=True))


# ---- Rotation matrices --------------------------------------------------------------------------

class WignerSmallD(unittest.TestCase):
    def test_values_within_two_ulps_of_the_exact_function(self):
        for doubled, beta, value in WIGNER_d:
            for spins in (halves(doubled), values(doubled), texts(doubled)):
                with self.subTest(doubled=doubled, beta=beta, spins=spins):
                    got = angmom.wigner_d(*spins, beta)
                    self.assertIsInstance(got, float)
                    self.assertLessEqual(ulps_apart(got, value), 2, (got, value))
        # An angle as an int, a Fraction, a Decimal, another type with __float__ (as sympy's
        # pi / 2) or a NumPy float is the float nearest it.
        class HalfPi:
            def __float__(self):
                return math.pi / 2

        self.assertEqual(angmom.wigner_d(1, 0, 0, 2), angmom.wigner_d(1, 0, 0, 2.0))
        self.assertEqual(angmom.wigner_d(1, 0, 0, Fraction(1, 2)), angmom.wigner_d(1, 0, 0, 0.5))
        self.assertEqual(angmom.wigner_d(1, 0, 0, decimal.Decimal("0.5")),
                         angmom.wigner_d(1, 0, 0, 0.5))
        self.assertEqual(angmom.wigner_D(1, 1, 0, HalfPi(), HalfPi(), 0),
                         angmom.wigner_D(1, 1, 0, math.pi / 2, math.pi / 2, 0))
        if numpy is not None:
            self.assertEqual(angmom.wigner_d(1, 0, 0, numpy.float32(0.5)),
                             angmom.wigner_d(1, 0, 0, float(numpy.float32(0.5))))

    def test_the_convention_in_closed_forms(self):
        # d^(1/2)_{1/2,-1/2} = -sin(beta/2), d^1_{1,0} = -sin(beta)/sqrt(2), d^1_{0,0} = cos(beta):
        # m1 the row, m2 the column, as Edmonds and sympy's Rotation.d.
        for beta in (0.3, 1.7, -2.5):
            with self.subTest(beta=beta):
                self.assertAlmostEqual(angmom.wigner_d(0.5, 0.5, -0.5, beta), -math.sin(beta / 2),
                                       places=15)
                self.assertAlmostEqual(angmom.wigner_d(1, 1, 0, beta),
                                       -math.sin(beta) / math.sqrt(2), places=15)
                self.assertAlmostEqual(angmom.wigner_d(1, 0, 0, beta), math.cos(beta), places=15)

    def test_whole_matrix_against_mpmath_and_single_values(self):
        matrix = angmom.wigner_d_matrix(1.5, 2.1)
        self.assertEqual([len(row) for row in matrix], [4] * 4)
        for r, row in enumerate(WIGNER_d_MATRIX_3_2):
            for c, value in enumerate(row):
                with self.subTest(r=r, c=c):
                    self.assertLessEqual(ulps_apart(float(matrix[r][c]), value), 2)
        # The stored values of spin 1000 and 500, where the matrix's rows are found.
        for doubled, beta, value in WIGNER_d:
            two_j, two_m1, two_m2 = doubled
            if two_j not in (1000, 2000) or max(abs(two_m1), abs(two_m2)) > two_j:
                continue
            with self.subTest(doubled=doubled, beta=beta):
                matrix = angmom.wigner_d_matrix(two_j / 2, beta)
                got = float(matrix[(two_j + two_m1) // 2][(two_j + two_m2) // 2])
                self.assertLessEqual(ulps_apart(got, value), 2, (got, value))

    @needs_numpy
    def test_matrix_is_orthogonal_and_symmetric(self):
        for j in (0, 0.5, 1, 3.5, 20, 50, 200.5):
            for beta in (0.3, 2.0, -1.1, 1e-7, 3.141592653589793, 40.0):
                with self.subTest(j=j, beta=beta):
                    d = angmom.wigner_d_matrix(j, beta)
                    side = int(2 * j) + 1
                    self.assertEqual(d.shape, (side, side))
                    self.assertEqual(d.dtype, numpy.float64)
                    error = numpy.abs(d @ d.T - numpy.eye(side)).max()
                    self.assertLess(error, 1e-13 * math.sqrt(side))
                    # d_{m1 m2} = (-1)^(m1 - m2) d_{m2 m1} = d_{-m2,-m1}, and d(-beta) = d(beta)^T.
                    signs = (-1.0) ** numpy.add.outer(numpy.arange(side), numpy.arange(side))
                    numpy.testing.assert_allclose(d, signs * d.T, rtol=1e-14, atol=1e-300)
                    numpy.testing.assert_allclose(d, d[::-1, ::-1].T, rtol=1e-14, atol=1e-300)
                    numpy.testing.assert_allclose(angmom.wigner_d_matrix(j, -beta), d.T,
                                                  rtol=1e-14, atol=1e-300)

    @needs_numpy
    def test_matrix_holds_the_single_values(self):
        for j, beta in [(2.5, 0.7), (20, 1.3), (50, 3.0)]:
            d = angmom.wigner_d_matrix(j, beta)
            m = numpy.arange(-j, j + 1)
            single = angmom.wigner_d(j, m[:, None], m, beta)
            with self.subTest(j=j, beta=beta):
                self.assertTrue(numpy.all(numpy.abs(d - single) <= 4 * numpy.spacing(
                    numpy.abs(single))))

    @needs_numpy
    def test_arrays_broadcast(self):
        m = numpy.arange(-1, 2)
        beta = numpy.array([[0.1], [1.2], [-2.0]])
        grid = angmom.wigner_d(1, m, 0, beta)
        self.assertEqual(grid.shape, (3, 3))
        self.assertEqual(grid.dtype, numpy.float64)
        for i in range(3):
            for k in range(3):
                self.assertEqual(grid[i, k], angmom.wigner_d(1, int(m[k]), 0, float(beta[i, 0])))
        # Angles as lists, ints, float32 and object arrays of Fractions.
        for angles in ([0.5, 1], numpy.array([0.5, 1.0], dtype=numpy.float32),
                       numpy.array([Fraction(1, 2), 1], dtype=object), numpy.array([0, 1])):
            with self.subTest(angles=angles):
                self.assertEqual(angmom.wigner_d(2, 1, -1, angles).tolist(),
                                 [angmom.wigner_d(2, 1, -1, float(a)) for a in
                                  numpy.asarray(angles, dtype=float)])
        self.assertIsInstance(angmom.wigner_d(numpy.asarray(1), 0, 0, numpy.asarray(0.5)), float)


class WignerBigD(unittest.TestCase):
    def test_parts_within_two_ulps_of_the_exact_function(self):
        for doubled, angles, (real, imaginary) in WIGNER_D:
            with self.subTest(doubled=doubled, angles=angles):
                value = angmom.wigner_D(*halves(doubled), *angles)
                self.assertIsInstance(value, complex)
                self.assertLessEqual(ulps_apart(value.real, real), 2, (value, real))
                self.assertLessEqual(ulps_apart(value.imag, imaginary), 2, (value, imaginary))

    def test_phases_of_the_convention(self):
        # D = exp(-i m1 alpha) d(beta) exp(-i m2 gamma): the signs of both phases.
        alpha, beta, gamma = 0.4, 1.1, -0.9
        for j, m1, m2 in [(1, 1, 0), (1, 0, -1), (1.5, 0.5, 1.5), (2, -2, 1)]:
            with self.subTest(j=j, m1=m1, m2=m2):
                expected = (complex(math.cos(m1 * alpha + m2 * gamma),
                                    -math.sin(m1 * alpha + m2 * gamma)) *
                            angmom.wigner_d(j, m1, m2, beta))
                got = angmom.wigner_D(j, m1, m2, alpha, beta, gamma)
                self.assertAlmostEqual(got.real, expected.real, places=14)
                self.assertAlmostEqual(got.imag, expected.imag, places=14)
        got = angmom.wigner_D(j=2, m1=1, m2=-1, gamma=0.3, beta=0.2, alpha=0.1)
        self.assertEqual(got, angmom.wigner_D(2, 1, -1, 0.1, 0.2, 0.3))

    @needs_numpy
    def test_arrays_give_complex128(self):
        m = numpy.arange(-2, 3)
        alpha = numpy.linspace(0, 3, 4)[:, None]
        grid = angmom.wigner_D(2, m, 1, alpha, 0.5, 0.25)
        self.assertEqual(grid.shape, (4, 5))
        self.assertEqual(grid.dtype, numpy.complex128)
        for i in range(4):
            for k in range(5):
                self.assertEqual(grid[i, k], angmom.wigner_D(2, int(m[k]), 1, float(alpha[i, 0]),
                                                             0.5, 0.25))
        self.assertIsInstance(angmom.wigner_D(*(numpy.asarray(x) for x in (1, 0, 0, 1, 2, 3))),
                              complex)


# ---- Families and the coupling's table ----------------------------------------------------------

class Families(unittest.TestCase):
    def test_three_j_families_against_sympy_and_single_symbols(self):
        for doubled, two_j3_min, count, sampled in THREE_J_FAMILIES:
            j1, j2, m1, m2 = halves(doubled)
            with self.subTest(doubled=doubled):
                j3_min, family = angmom.three_j_family(*values(doubled))
                self.assertIsInstance(j3_min, float)
                self.assertEqual(j3_min, two_j3_min / 2)
                self.assertEqual(len(family), count)
                for index, value in sampled.items():
                    self.assertTrue(same_double(family[index], value), (index, value))
                # Bit for bit the single symbols, and their sum rule
                # sum over j3 of (2 j3 + 1) (j1 j2 j3; m1 m2 m3)^2 = 1.
                for index in range(0, count, max(1, count // 40)):
                    j3 = j3_min + index
                    self.assertTrue(same_double(family[index],
                                                angmom.three_j(j1, j2, j3, m1, m2, -m1 - m2)))
                total = math.fsum((2 * (j3_min + i) + 1) * v * v for i, v in enumerate(family))
                self.assertAlmostEqual(total, 1.0, places=13)

    def test_six_j_families_against_sympy_and_single_symbols(self):
        for doubled, two_j3_min, count, sampled in SIX_J_FAMILIES:
            j1, j2, j4, j5, j6 = halves(doubled)
            with self.subTest(doubled=doubled):
                j3_min, family = angmom.six_j_family(*texts(doubled))
                self.assertEqual(j3_min, two_j3_min / 2)
                self.assertEqual(len(family), count)
                for index, value in sampled.items():
                    self.assertTrue(same_double(family[index], value), (index, value))
                for index in range(0, count, max(1, count // 40)):
                    j3 = j3_min + index
                    self.assertTrue(same_double(family[index],
                                                angmom.six_j(j1, j2, j3, j4, j5, j6)))
                # Orthogonality: sum over j3 of (2 j3 + 1)(2 j6 + 1) {j1 j2 j3; j4 j5 j6}^2 = 1.
                total = math.fsum((2 * (j3_min + i) + 1) * (2 * j6 + 1) * v * v
                                  for i, v in enumerate(family))
                self.assertAlmostEqual(total, 1.0, places=13)

    def test_empty_and_vanishing_families(self):
        # |m1 + m2| > j1 + j2: no j3 at all.
        self.assertEqual(len(angmom.three_j_family(1, 1, 1, 2)[1]), 0)
        # m1 beyond j1, or half-whole with j1 whole: every value zero.
        for m1 in (2, 0.5):
            _, family = angmom.three_j_family(1, 1.5, m1, 0.5)
            self.assertGreater(len(family), 0)
            self.assertEqual(list(family), [0.0] * len(family))
        # j1 + j2 and j4 + j5 differing by a half: none; a triad with j6 broken: all zero.
        j3_min, family = angmom.six_j_family(1, 1.5, 1, 1, 1)
        self.assertEqual((j3_min, len(family)), (0.5, 0))
        j3_min, family = angmom.six_j_family(1, 1, 1, 1, 5)
        self.assertEqual((j3_min, list(family)), (0.0, [0.0, 0.0, 0.0]))

    def test_clebsch_gordan_tables_against_sympy(self):
        for doubled, entries in CLEBSCH_GORDAN_TABLES:
            with self.subTest(doubled=doubled):
                rows = angmom.clebsch_gordan_table(*halves(doubled))
                self.assertEqual(len(rows), doubled[2] + 1)
                for (row, index), value in entries.items():
                    self.assertTrue(same_double(rows[row][index], value), (row, index, value))

    def test_table_rows_are_the_single_coefficients_and_orthonormal(self):
        for j1, j2 in [(1.5, 1), (2, 2), (3.5, 2.5), (30, 12.5)]:
            couplings = {}
            for J in numpy_free_range(abs(j1 - j2), j1 + j2):
                rows = angmom.clebsch_gordan_table(j1, j2, J)
                self.assertEqual(len(rows), int(2 * J) + 1)
                couplings[J] = rows
                for k, row in enumerate(rows):
                    M = -J + k
                    low, high = max(-j1, M - j2), min(j1, M + j2)
                    with self.subTest(j1=j1, j2=j2, J=J, M=M):
                        self.assertEqual(len(row), int(high - low) + 1)
                        for i in range(0, len(row), max(1, len(row) // 8)):
                            m1 = low + i
                            self.assertTrue(same_double(row[i], angmom.clebsch_gordan(
                                j1, m1, j2, M - m1, J, M)))
            # For each M, the rows of every J share their m1 and form an orthogonal matrix.
            for M in numpy_free_range(-(j1 + j2), j1 + j2):
                vectors = {J: rows[int(M + J)] for J, rows in couplings.items() if abs(M) <= J}
                for J, u in vectors.items():
                    for K, v in vectors.items():
                        with self.subTest(j1=j1, j2=j2, M=M, J=J, K=K):
                            dot = math.fsum(a * b for a, b in zip(u, v))
                            self.assertAlmostEqual(dot, 1.0 if J == K else 0.0, places=13)

    def test_a_broken_coupling_has_empty_rows(self):
        for j1, j2, J in [(1, 1, 3), (0.5, 0.5, 0.5), (2, 0.5, 0)]:
            with self.subTest(j1=j1, j2=j2, J=J):
                rows = angmom.clebsch_gordan_table(j1, j2, J)
                self.assertEqual(len(rows), int(2 * J) + 1)
                self.assertEqual([len(row) for row in rows], [0] * len(rows))


def numpy_free_range(low, high):
    """low, low + 1, ..., high for whole or half-whole low and high."""
    return [low + i for i in range(int(high - low) + 1)]


# ---- Shapes without NumPy, signatures, errors, threads ------------------------------------------

class Shapes(unittest.TestCase):
    @needs_numpy
    def test_arrays_with_numpy(self):
        j3_min, family = angmom.three_j_family(2, 1.5, 0.5, -0.5)
        self.assertEqual(family.dtype, numpy.float64)
        self.assertEqual(family.shape, (4,))
        self.assertEqual(j3_min, 0.5)
        rows = angmom.clebsch_gordan_table(1, 1, 1)
        self.assertEqual([row.shape for row in rows], [(2,), (3,), (2,)])
        self.assertEqual(angmom.wigner_d_matrix(0, 1.0).tolist(), [[1.0]])

    def test_lists_without_numpy(self):
        script = ("import sys; sys.modules['numpy'] = None\n"
                  "import angmom\n"
                  "j3_min, family = angmom.three_j_family(1, 1, 0, 0)\n"
                  "assert (j3_min, family) == (0.0, [-0.5773502691896257, 0.0, "
                  "0.3651483716701107]), family\n"
                  "assert angmom.six_j_family(1, 1, 1, 1, 1)[1] == [-1/3, 1/6, 1/6]\n"
                  "rows = angmom.clebsch_gordan_table(0.5, 0.5, 1)\n"
                  "assert rows == [[1.0], [0.7071067811865476] * 2, [1.0]], rows\n"
                  "d = angmom.wigner_d_matrix(1, 0.5)\n"
                  "assert type(d) is list and [len(r) for r in d] == [3, 3, 3], d\n"
                  "assert d[2][1] == angmom.wigner_d(1, 1, 0, 0.5)\n"
                  "assert isinstance(angmom.wigner_D(1, 1, 0, 0.1, 0.2, 0.3), complex)\n"
                  "assert str(angmom.gaunt('1', 1.0, 2, 0, 0, 0, exact=True)) == '1/5'\n")
        finished = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                                  timeout=60)
        self.assertEqual(finished.returncode, 0, finished.stderr)


SIGNATURES = {
    angmom.racah_w: ["a", "b", "c", "d", "e", "f", "exact"],
    angmom.gaunt: ["l1", "l2", "l3", "m1", "m2", "m3", "exact"],
    angmom.real_gaunt: ["l1", "l2", "l3", "m1", "m2", "m3", "exact"],
    angmom.wigner_d: ["j", "m1", "m2", "beta"],
    angmom.wigner_D: ["j", "m1", "m2", "alpha", "beta", "gamma"],
    angmom.wigner_d_matrix: ["j", "beta"],
    angmom.three_j_family: ["j1", "j2", "m1", "m2"],
    angmom.six_j_family: ["j1", "j2", "j4", "j5", "j6"],
    angmom.clebsch_gordan_table: ["j1", "j2", "J"],
}


class Signatures(unittest.TestCase):
    def test_signatures_and_docstrings_with_a_working_example(self):
        parser, runner = doctest.DocTestParser(), doctest.DocTestRunner(verbose=False)
        for function, names in SIGNATURES.items():
            with self.subTest(function=function.__name__):
                self.assertIn(function.__name__, angmom.__all__)
                self.assertEqual(list(inspect.signature(function).parameters), names)
                doc = function.__doc__
                for name in names:
                    self.assertRegex(doc, rf"\b{name}\b")
                test = parser.get_doctest(doc, {function.__name__: function}, function.__name__,
                                          None, 0)
                self.assertGreater(len(test.examples), 0)
                if numpy is not None or "array(" not in doc:
                    self.assertEqual(runner.run(test).failed, 0)
        self.assertIn("times sqrt(pi)", angmom.gaunt.__doc__)

    def test_exact_only_where_the_value_is_an_exact_square(self):
        for call in (lambda: angmom.wigner_d(1, 0, 0, 0.5, exact=True),
                     lambda: angmom.wigner_D(1, 0, 0, 0, 0.5, 0, exact=True),
                     lambda: angmom.wigner_d_matrix(1, 0.5, exact=True),
                     lambda: angmom.three_j_family(1, 1, 0, 0, exact=True)):
            with self.assertRaises(TypeError):
                call()


NOT_HALF_WHOLE = "not a whole or half-whole number"


class Errors(unittest.TestCase):
    def test_bad_arguments_name_themselves(self):
        F = angmom
        cases = [
            # Racah's W: as the 6j symbol.
            (lambda: F.racah_w(1, 1, 1, 1, 1, -1), ValueError, r"^racah_w: f = -1 is negative"),
            (lambda: F.racah_w(1, 1, 1001, 1, 1, 1), OverflowError,
             r"^racah_w: c = 1001 is beyond the range \(2j <= 2000\)"),
            (lambda: F.racah_w(1, 0.7, 1, 1, 1, 1), ValueError, "^racah_w: b = 0.7 is " +
             NOT_HALF_WHOLE),
            (lambda: F.racah_w(1, 1, 1, 1, 1, "2/2/2"), ValueError, "^racah_w: f = '2/2/2'"),
            (lambda: F.racah_w(1, 1, 1, 1, True, 1), TypeError, "^racah_w: e must be a spin"),
            # Gaunt: whole degrees and orders, l up to 1000.
            (lambda: F.gaunt(0.5, 1, 1, 0, 0, 0), ValueError, r"^gaunt: l1 = 0.5 is not a whole "
             r"number$"),
            (lambda: F.real_gaunt(1, 1, 2, "1/2", 0, 0), ValueError,
             r"^real_gaunt: m1 = '1/2' is not a whole number$"),
            (lambda: F.gaunt(1, 1, 2, 0, 0, Fraction(1, 2)), ValueError,
             r"^gaunt: m3 = Fraction\(1, 2\) is not a whole number$"),
            (lambda: F.gaunt(1, 1, 2, 0, 0.7, 0), ValueError, r"^gaunt: m2 = 0.7 is not a whole "),
            (lambda: F.gaunt(1, -1, 2, 0, 0, 0), ValueError, r"^gaunt: l2 = -1 is negative"),
            (lambda: F.real_gaunt(1, 1, 1001, 0, 0, 0), OverflowError,
             r"^real_gaunt: l3 = 1001 is beyond the range"),
            # d and D: angles finite real numbers.
            (lambda: F.wigner_d(1, 0, 0, math.inf), ValueError,
             r"^wigner_d: beta = inf is not a finite angle"),
            (lambda: F.wigner_d(1, 0, 0, math.nan), ValueError, r"^wigner_d: beta = nan is not"),
            (lambda: F.wigner_D(1, 0, 0, 0, 0, -math.inf), ValueError,
             r"^wigner_D: gamma = -inf is not a finite angle"),
            (lambda: F.wigner_D(1, 0, 0, 10**400, 0, 0), OverflowError,
             r"^wigner_D: alpha = 1000.*0 \(401 characters\) is too large for a float"),
            (lambda: F.wigner_d(1, 0, 0, Fraction(10**400)), OverflowError,
             r"^wigner_d: beta = Fraction\(1000.* is too large"),
            (lambda: F.wigner_d(1, 0, 0, "0.5"), TypeError, r"^wigner_d: beta must be an angle"),
            (lambda: F.wigner_d(1, 0, 0, True), TypeError, r"^wigner_d: beta must be an angle"),
            (lambda: F.wigner_d(1, 0, 0, 1j), TypeError, r"^wigner_d: beta must be an angle"),
            (lambda: F.wigner_d(1, 0, 0, None), TypeError, r"^wigner_d: beta must be an angle"),
            (lambda: F.wigner_d(-0.5, 0, 0, 1.0), ValueError, r"^wigner_d: j = -0.5 is negative"),
            (lambda: F.wigner_d(1000.5, 0.5, 0.5, 1.0), OverflowError,
             r"^wigner_d: j = 1000.5 is beyond the range \(2j <= 2000\)"),
            (lambda: F.wigner_D(1, 0.25, 0, 0, 1, 0), ValueError, "^wigner_D: m1 = 0.25 is " +
             NOT_HALF_WHOLE),
            (lambda: F.wigner_d(1, 0, 0), TypeError, r"missing argument 'beta'"),
            (lambda: F.wigner_d(1, 0, 0, 1, 2), TypeError, r"takes 4 arguments but 5"),
            (lambda: F.wigner_d_matrix(-1, 0.5), ValueError, r"^wigner_d_matrix: j = -1 is "),
            (lambda: F.wigner_d_matrix(1001, 0.5), OverflowError, r"^wigner_d_matrix: j = 1001 "),
            (lambda: F.wigner_d_matrix(1, math.inf), ValueError, r"^wigner_d_matrix: beta = inf"),
            (lambda: F.wigner_d_matrix(1, [0.5]), TypeError, r"single angle"),
            (lambda: F.wigner_d_matrix(0.3, 0.5), ValueError, "j = 0.3 is " + NOT_HALF_WHOLE),
            # Families and tables: single spins, the range of j3 too.
            (lambda: F.three_j_family(-1, 1, 0, 0), ValueError, r"^three_j_family: j1 = -1 is "),
            (lambda: F.three_j_family(1, 1001, 0, 0), OverflowError, r"j2 = 1001 is beyond"),
            (lambda: F.three_j_family(600, 400.5, 0, 0.5), OverflowError,
             r"^three_j_family: j1 \+ j2 = 2001/2 is beyond the range of j3 \(2j3 <= 2000\)"),
            (lambda: F.three_j_family(1, 1, 0.7, 0), ValueError, "m1 = 0.7 is " + NOT_HALF_WHOLE),
            (lambda: F.three_j_family([1, 2], 1, 0, 0), TypeError, r"j1 must be a single spin"),
            (lambda: F.six_j_family(1, 1, 1, 1, -2), ValueError, r"^six_j_family: j6 = -2 is "),
            (lambda: F.six_j_family(600, 600, 600, 500, 1), OverflowError,
             r"^six_j_family: j4 \+ j5 = 1100 is beyond the range of j3"),
            (lambda: F.clebsch_gordan_table(1, 1, 1001), OverflowError,
             r"^clebsch_gordan_table: J = 1001 is beyond"),
            (lambda: F.clebsch_gordan_table("-1/2", 1, 1), ValueError, r"j1 = '-1/2' is negative"),
            (lambda: F.clebsch_gordan_table(1, None, 1), TypeError, r"j2 must be a spin"),
        ]
        if numpy is not None:
            cases += [
                (lambda: F.wigner_d(1, 0, 0, numpy.array([0.5, numpy.inf])), ValueError,
                 r"^wigner_d: beta\[1\] = inf is not a finite angle"),
                (lambda: F.wigner_D(1, 0, 0, 0, numpy.array([[0.5, 1], [numpy.nan, 1]]), 0),
                 ValueError, r"^wigner_D: beta\[1, 0\] = nan is not a finite angle"),
                (lambda: F.wigner_d(numpy.array([1, -1]), 0, 0, 0.5), ValueError,
                 r"j = -1 is negative \(at index \[1\]\)"),
                (lambda: F.wigner_d(1, 0, 0, numpy.array([True])), TypeError, r"beta must hold"),
                (lambda: F.wigner_d(1, 0, 0, numpy.array([1j])), TypeError, r"beta must hold"),
                (lambda: F.wigner_d(1, 0, 0, numpy.array(["x"])), TypeError, r"beta must hold"),
                (lambda: F.gaunt(numpy.array([2, 1.5]), 1, 1, 0, 0, 0), ValueError,
                 r"^gaunt: l1 = 1.5 is not a whole number \(at index \[1\]\)"),
                (lambda: F.gaunt(2, 1, 1, 0, numpy.array([0, 0.7]), 0), ValueError,
                 r"^gaunt: m2\[1\] = 0.7 is not a whole number"),
                (lambda: F.racah_w(1, 1, 1, 1, 1, numpy.array([1, 1001])), OverflowError,
                 r"f = 1001 is beyond the range \(2j <= 2000\) \(at index \[1\]\)"),
                (lambda: F.six_j_family(numpy.array(1), 1, 1, 1, 1), TypeError, "single spin"),
            ]
        for call, error, message in cases:
            with self.subTest(message=message):
                with self.assertRaisesRegex(error, message):
                    call()

    def test_exact_calls_raise_as_the_double_ones(self):
        for function, spins in [(angmom.racah_w, (1, 1, 1, 1, 1, -1)),
                                (angmom.racah_w, (1, 1, 1, 1, 1, 1001)),
                                (angmom.gaunt, (1, 1, 2, 0.5, -0.5, 0)),
                                (angmom.real_gaunt, (1, 1, 2000, 0, 0, 0))]:
            with self.subTest(function=function.__name__, spins=spins):
                with self.assertRaises((ValueError, OverflowError)) as double:
                    function(*spins)
                with self.assertRaises(type(double.exception)) as exact:
                    function(*spins, exact=True)
                self.assertEqual(str(exact.exception), str(double.exception))

    def test_projections_far_beyond_the_spin_are_zero(self):
        for m in (10**12, -10**12, 1001, "9" * 500):
            with self.subTest(m=m):
                self.assertEqual(angmom.wigner_d(1, m, 0, 0.5), 0.0)
                self.assertEqual(angmom.wigner_D(1, 0, m, 0.5, 0.5, 0.5), 0j)
                self.assertEqual(angmom.gaunt(1, 1, 2, m, 0, 0), 0.0)


class Threads(unittest.TestCase):
    def test_calls_from_several_threads_agree(self):
        def work():
            return ([angmom.wigner_d(*halves(d), beta) for d, beta, _ in WIGNER_d] +
                    [angmom.gaunt(*spins, exact=True) for spins, _, _ in GAUNT[-4:]] +
                    [list(angmom.three_j_family(400, 300, 5, -3)[1]),
                     [list(row) for row in angmom.clebsch_gordan_table(40, 30.5, 20.5)],
                     [list(row) for row in angmom.wigner_d_matrix(150, 1.25)]])

        expected = work()
        results = [None] * 4

        def run(slot):
            results[slot] = work()

        threads = [threading.Thread(target=run, args=(slot,)) for slot in range(4)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        self.assertEqual(results, [expected] * 4)


if __name__ == "__main__":
    unittest.main()
