// Tests of the exact-form search with the bound 1000 of the four-momentum pair coupling.
#include <gtest/gtest.h>

#include <cmath>

#include "kernel.h"

namespace {

TEST(ExactFormBound1000, BoundaryCases) {
  struct Case {
    double c;
    int numerator, denominator;
  } const cases[] = {
      // 1/462 lies within this bound.
      {0.046524210519923545, 1, 462},
      // The double nearest √(1/128) squares to 7812.500000000002 millionths, which rounds to
      // 7813; 1/128 itself scales to exactly 7812.5, which goes to the even neighbour 7812.
      {0.08838834764831845, -1, 1000},
      {std::sqrt(2.0 / 105.0), 2, 105},
      {std::sqrt(998.0 / 999.0), 998, 999},
      {1.0, 1, 1},
      {0.0, 0, 0},
  };
  for (const Case& c : cases) {
    const SquareFraction record = exact_form(c.c, 1000);
    EXPECT_EQ(record.numerator, c.numerator) << c.c;
    EXPECT_EQ(record.denominator, c.denominator) << c.c;
  }
}

}  // namespace
