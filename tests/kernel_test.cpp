// Tests of the coefficient kernel built with the search bound 100.
#include "kernel.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <string>

#include "kernel_internal.h"

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
// A NaN compares unequal even to itself, so it serves below only as an input, whereas infinity is
// also an expected result under EXPECT_EQ.
constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();
// Double arithmetic on spins up to 3 stays within a few units in the last place of 1.
constexpr double tolerance = 1e-14;

// ---- Numeric helpers -------------------------------------------------------------------------

TEST(ToInt32, TruncatesTowardZeroAndMapsTheUnrepresentableToMinimum) {
  // The limit applies to the truncated value: 2147483647.9 still gives INT_MAX, while 2147483648.0
  // is one too large. INT_MIN is therefore ambiguous, being both a proper result (-2147483648.9)
  // and the mark of an unrepresentable input.
  struct Case {
    double value;
    int expected;
  } const cases[] = {
      {0.9, 0},
      {-0.9, 0},
      {-2.5, -2},
      {2147483647.9, INT_MAX},
      {-2147483648.9, INT_MIN},
      // Out of range, infinite or not a number.
      {2147483648.0, INT_MIN},
      {-2147483649.0, INT_MIN},
      {1e300, INT_MIN},
      {infinity, INT_MIN},
      {-infinity, INT_MIN},
      {not_a_number, INT_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(to_int32(c.value), c.expected) << c.value;
}

TEST(Factorial, IsTheAscendingProductAndOneBelowTwo) {
  // Once the product outgrows a double's 53 bits each step rounds, so the exact comparison also
  // pins the ascending order of multiplication. From n = 171 on both sides are infinity, which
  // compares equal.
  double product = 1.0;
  for (int n = 2; n <= 175; ++n) {
    product *= static_cast<double>(n);
    EXPECT_EQ(factorial(n), product) << n;
  }
  for (int n : {1, 0, -5, INT_MIN}) EXPECT_EQ(factorial(n), 1.0) << n;
  EXPECT_EQ(factorial(5), 120.0);
  EXPECT_TRUE(std::isfinite(factorial(170)));
  // 170! is about 7.3e306 and still fits; 171! passes the largest double, about 1.8e308.
  EXPECT_EQ(factorial(171), infinity);
  EXPECT_EQ(factorial(INT_MAX), infinity);
}

TEST(MaxOfMinOf, ReadSlotsOneToCount) {
  // The 99 in slot 0 and the 7 past the count must both be ignored: reading either would make
  // max_of differ from 4.
  const int larger_in_slot_zero[] = {99, 4, 7};
  EXPECT_EQ(max_of(larger_in_slot_zero, 1), 4);
  EXPECT_EQ(min_of(larger_in_slot_zero, 1), 4);
  const int zero_and_negative[] = {0, 0, -3};
  EXPECT_EQ(max_of(zero_and_negative, 2), 0);
  EXPECT_EQ(min_of(zero_and_negative, 2), -3);
  const int five[] = {0, 3, -1, 8, 8, 2};
  EXPECT_EQ(max_of(five, 5), 8);
  EXPECT_EQ(min_of(five, 5), -1);
}

// Only the parity of the exponent matters, negative ones included. INT_MIN is even but has no
// positive counterpart in int, so negating the exponent first would overflow.
TEST(Phase, IsExactlyPlusOrMinusOne) {
  EXPECT_EQ(phase(-1.0, 0), 1.0);
  EXPECT_EQ(phase(-1.0, 3), -1.0);
  EXPECT_EQ(phase(-1.0, -2), 1.0);
  EXPECT_EQ(phase(-1.0, INT_MIN), 1.0);
  EXPECT_EQ(phase(-1.0, INT_MAX), -1.0);
}

// ---- 3j symbol and Clebsch-Gordan coefficient --------------------------------------------------

struct ReferenceRow {
  // Doubled spins keep half-integers whole. The third projection is not stored, because the two
  // coefficients take it with opposite signs. The included table fills these fields by position,
  // so their order must match its rows.
  int two_j1, two_j2, two_j, two_m1, two_m2;
  double three_j, clebsch_gordan;
};
constexpr ReferenceRow reference_rows[] = {
#include "reference/three_j_table.inc"
};

std::string describe(const ReferenceRow& row) {
  return "(2j1 2j2 2J; 2m1 2m2) = (" + std::to_string(row.two_j1) + " " +
         std::to_string(row.two_j2) + " " + std::to_string(row.two_j) + "; " +
         std::to_string(row.two_m1) + " " + std::to_string(row.two_m2) + ")";
}

TEST(ThreeJ, SpecialValues) {
  // Doubled arguments, with values fixing the sign convention as well as the size: (1 1 0; 0 0 0)
  // is -√(1/3). The last row meets every selection rule yet vanishes, since j1 + j2 + j3 = 3 is
  // odd and all projections are zero.
  struct Case {
    int two_j1, two_j2, two_j3, two_m1, two_m2, two_m3;
    double expected;
  } const cases[] = {
      {1, 1, 2, 1, -1, 0, std::sqrt(1.0 / 6.0)},
      {2, 2, 0, 0, 0, 0, -std::sqrt(1.0 / 3.0)},
      {2, 2, 4, 0, 0, 0, std::sqrt(2.0 / 15.0)},
      {1, 1, 2, 1, 1, -2, -std::sqrt(1.0 / 3.0)},
      {0, 0, 0, 0, 0, 0, 1},
      {2, 2, 2, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(three_j_doubled(c.two_j1, c.two_j2, c.two_j3, c.two_m1, c.two_m2, c.two_m3),
                c.expected, tolerance)
        << c.two_j1 << " " << c.two_j2 << " " << c.two_j3 << "; " << c.two_m1 << " " << c.two_m2
        << " " << c.two_m3;
  }
}

TEST(ThreeJ, MatchesExactValues) {
  for (const ReferenceRow& row : reference_rows) {
    // The projections of a 3j symbol must add up to zero: doubled 1 and 1 need -2.
    const int two_m3 = -(row.two_m1 + row.two_m2);
    EXPECT_NEAR(three_j_doubled(row.two_j1, row.two_j2, row.two_j, row.two_m1, row.two_m2, two_m3),
                row.three_j, tolerance)
        << describe(row);
  }
}

TEST(ClebschGordan, MatchesExactValues) {
  for (const ReferenceRow& row : reference_rows) {
    // Here M is the sum itself, not its negative as in the 3j test. Halving small integers is
    // exact in a double, so the arguments carry no rounding.
    const double M = (row.two_m1 + row.two_m2) / 2.0;
    EXPECT_NEAR(clebsch_gordan(row.two_j1 / 2.0, row.two_m1 / 2.0, row.two_j2 / 2.0,
                               row.two_m2 / 2.0, row.two_j / 2.0, M),
                row.clebsch_gordan, tolerance)
        << describe(row);
  }
}

TEST(ClebschGordan, SpecialValues) {
  struct Case {
    double ja, ma, jb, mb, J, M, expected;
  } const cases[] = {
      {0.5, 0.5, 0.5, -0.5, 1, 0, std::sqrt(0.5)}, {0.5, -0.5, 0.5, 0.5, 0, 0, -std::sqrt(0.5)},
      {1, 1, 1, -1, 2, 0, std::sqrt(1.0 / 6.0)},   {1, 0, 1, 0, 1, 0, 0},
      {1, 0, 1, 0, 0, 0, -std::sqrt(1.0 / 3.0)},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(clebsch_gordan(c.ja, c.ma, c.jb, c.mb, c.J, c.M), c.expected, tolerance)
        << c.ja << " " << c.ma << ", " << c.jb << " " << c.mb << " | " << c.J << " " << c.M;
  }
}

// With both projections at their largest and J = ja + jb, only one product state contributes, so
// the coefficient is exactly 1. Spins run to 20 each, and thus J to 40.
TEST(ClebschGordan, StretchedStateIsOne) {
  for (int two_ja = 0; two_ja <= 40; ++two_ja) {
    for (int two_jb = 0; two_jb <= 40; ++two_jb) {
      const double ja = two_ja / 2.0, jb = two_jb / 2.0;
      EXPECT_NEAR(clebsch_gordan(ja, ja, jb, jb, ja + jb, ja + jb), 1.0, 1e-14) << ja << " " << jb;
    }
  }
}

// ---- Exact form, bound 100 -------------------------------------------------------------------

void expect_record(double c, int numerator, int denominator, char sign) {
  // A failed search is recorded as -1 over the bound, hence -1/100 below, and a square that rounds
  // to zero as 0/0. The sign is reported in both cases.
  const SquareFraction record = exact_form(c, 100);
  EXPECT_EQ(record.numerator, numerator) << c;
  EXPECT_EQ(record.denominator, denominator) << c;
  EXPECT_EQ(record.sign, sign) << c;
}

TEST(ExactForm, BoundaryCases) {
  // The square is compared in whole millionths: 0.4 + 0.4e-6 rounds to 400000 and matches 2/5,
  // while 0.4 + 0.6e-6 rounds to 400001 and matches nothing. NaN is reported with '-', as it is
  // not greater than or equal to zero.
  struct Case {
    double c;
    int numerator, denominator;
    char sign;
  } const cases[] = {
      {0.7071067811865476, 1, 2, '+'},
      {-0.5773502691896257, 1, 3, '-'},
      {1, 1, 1, '+'},
      {-1, 1, 1, '-'},
      // Squares of 0 at the resolution: no search, and negative zero counts as not negative.
      {0, 0, 0, '+'},
      {-0.0, 0, 0, '+'},
      {0.0007, 0, 0, '+'},
      {-0.0007, 0, 0, '-'},
      // 0.00071² scales to 0.5041: target 1, which no fraction up to the bound reaches.
      {0.00071, -1, 100, '+'},
      // Squares above 1 match nothing.
      {1.0000005, -1, 100, '+'},
      {46.3, -1, 100, '+'},
      {-46.5, -1, 100, '-'},
      {1e200, -1, 100, '+'},
      {infinity, -1, 100, '+'},
      {-infinity, -1, 100, '-'},
      {not_a_number, -1, 100, '-'},
      // 1/462 lies beyond the bound.
      {0.046524210519923545, -1, 100, '+'},
      // Within half a millionth of 2/5 (exactly 400000 millionths), and just outside it.
      {std::sqrt(0.4 + 0.4e-6), 2, 5, '+'},
      {-std::sqrt(0.4 - 0.4e-6), 2, 5, '-'},
      {std::sqrt(0.4 + 0.6e-6), -1, 100, '+'},
      {std::sqrt(0.4 - 0.6e-6), -1, 100, '+'},
  };
  for (const Case& c : cases) expect_record(c.c, c.numerator, c.denominator, c.sign);
}

// Different fractions with denominators up to 100 lie at least 1/9900 apart, about 101 millionths,
// so rounding to millionths cannot confuse two of them. Unreduced pairs are included on purpose:
// 50/100 must come back as 1/2.
TEST(ExactForm, FindsEveryFractionInLowestTerms) {
  for (int n = 1; n <= 100; ++n) {
    for (int d = n; d <= 100; ++d) {
      const int common = std::gcd(n, d);
      const double root = std::sqrt(static_cast<double>(n) / d);
      expect_record(root, n / common, d / common, '+');
      expect_record(-root, n / common, d / common, '-');
    }
  }
}

}  // namespace
