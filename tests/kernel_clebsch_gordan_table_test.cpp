// The coupling tables against the library's correctly rounded Clebsch-Gordan coefficients: every
// entry must lie within its bound (plus the half unit of the reference's rounding), and the
// bounds must be small enough to be of use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "angmom.h"
#include "clebsch_gordan_table.h"

namespace {

struct Worst {
  double error = 0;  // the largest bound met
  long long entries = 0;
};

// Checks every entry of the coupling (ja jb J) against the reference, or every `stride`-th
// projection pair of it.
void check_coupling(ClebschGordanTable& table, int two_ja, int two_jb, int two_j, Worst& worst,
                    int stride = 1) {
  table.prepare(two_ja, two_jb, two_j);
  int counter = 0;
  for (int two_ma = -two_ja; two_ma <= two_ja; two_ma += 2) {
    for (int two_mb = -two_jb; two_mb <= two_jb; two_mb += 2) {
      const int two_m = two_ma + two_mb;
      if (std::abs(two_m) > two_j || counter++ % stride != 0) continue;
      const Bounded estimate = table.at(two_ma, two_mb);
      const double reference = angmom_cg(two_ja, two_ma, two_jb, two_mb, two_j, two_m);
      const double half_unit = std::fabs(reference) * 1.2e-16 + 1e-300;
      ASSERT_LE(std::fabs(estimate.value - reference), estimate.error + half_unit)
          << "<" << two_ja << "/2 " << two_ma << "/2, " << two_jb << "/2 " << two_mb << "/2 | "
          << two_j << "/2 " << two_m << "/2>: " << estimate.value << " against " << reference
          << ", bound " << estimate.error;
      worst.error = std::max(worst.error, estimate.error);
      ++worst.entries;
    }
  }
}

TEST(ClebschGordanTable, EveryCouplingUpToTwentyHalves) {
  ClebschGordanTable table;
  Worst worst;
  for (int two_ja = 0; two_ja <= 20; ++two_ja) {
    for (int two_jb = 0; two_jb <= 20; ++two_jb) {
      for (int two_j = std::abs(two_ja - two_jb); two_j <= two_ja + two_jb; two_j += 2) {
        check_coupling(table, two_ja, two_jb, two_j, worst);
      }
    }
  }
  EXPECT_LT(worst.error, 1e-12);
  EXPECT_GT(worst.entries, 400000);
}

// Where the double arithmetic of the single sum overflows or cancels, and at the top of the
// range, on a sample of each coupling.
TEST(ClebschGordanTable, LargeSpins) {
  struct Case {
    int two_ja, two_jb, two_j, stride;
    double largest_bound;
  };
  constexpr Case cases[] = {
      {120, 120, 240, 7, 1e-12},      {120, 120, 0, 7, 2e-11},   {120, 120, 120, 5, 1e-12},
      {121, 59, 100, 3, 1e-12},       {200, 3, 199, 1, 1e-13},   {400, 400, 400, 97, 2e-12},
      {1000, 1000, 1998, 997, 5e-12}, {1999, 1, 2000, 1, 1e-13}, {1000, 1000, 40, 1999, 2e-10},
  };
  ClebschGordanTable table;
  for (const Case& c : cases) {
    Worst worst;
    check_coupling(table, c.two_ja, c.two_jb, c.two_j, worst, c.stride);
    EXPECT_LT(worst.error, c.largest_bound) << c.two_ja << " " << c.two_jb << " " << c.two_j;
  }
}

// A table reused for a second coupling forgets the first.
TEST(ClebschGordanTable, PreparedAgain) {
  ClebschGordanTable table;
  table.prepare(2, 2, 2);
  table.prepare(2, 2, 4);
  EXPECT_NEAR(table.at(0, 0).value, std::sqrt(2.0 / 3.0), 1e-15);
  table.prepare(2, 2, 2);
  EXPECT_NEAR(table.at(0, 0).value, 0.0, 1e-15);
  EXPECT_NEAR(table.at(2, 0).value, std::sqrt(0.5), 1e-15);
}

}  // namespace
