// The direct exact-form search against the full search it replaces: the same record for every
// target and for every double near a fraction, on both search bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "literal_exact_form.h"

namespace {

constexpr int largest_target = 1000000;

// For every target, the first matching pair in the full search's order, from one pass over all
// pairs: index n * (bound + 1) + d, or 0 for none.
std::vector<int> first_pairs_by_target(int bound) {
  std::vector<int> first(largest_target + 1, 0);
  for (int n = bound; n >= 1; --n) {
    for (int d = bound; d >= n; --d) {
      // Visiting in reverse order leaves the first pair in search order.
      const int target = static_cast<int>(std::nearbyint(((n * 1.0) / d) * 1.0 * 1000000.0));
      first[static_cast<std::size_t>(target)] = n * (bound + 1) + d;
    }
  }
  return first;
}

TEST(ExactFormSearch, FindsTheFirstPairForEveryTarget) {
  for (int bound : {100, 1000}) {
    const std::vector<int> first = first_pairs_by_target(bound);
    int mismatches = 0;
    for (int target = 1; target <= largest_target; ++target) {
      int n = 0, d = 0;
      const bool found = first_matching_fraction(target, bound, n, d);
      const int expected = first[static_cast<std::size_t>(target)];
      const int actual = found ? n * (bound + 1) + d : 0;
      if (actual != expected && ++mismatches <= 10) {
        ADD_FAILURE() << "bound " << bound << " target " << target << ": expected "
                      << expected / (bound + 1) << "/" << expected % (bound + 1) << ", found " << n
                      << "/" << d << (found ? "" : " (none)");
      }
    }
    EXPECT_EQ(mismatches, 0) << "bound " << bound;
  }
}

void expect_same_record(double c, int bound) {
  const SquareFraction full = literal_exact_form(c, bound);
  const SquareFraction direct = exact_form(c, bound);
  EXPECT_EQ(direct.numerator, full.numerator) << c << " bound " << bound;
  EXPECT_EQ(direct.denominator, full.denominator) << c << " bound " << bound;
  EXPECT_EQ(direct.sign, full.sign) << c << " bound " << bound;
}

// The root of n/d and the roots half a millionth away, where the rounding of the target changes,
// each with its neighbours one unit in the last place either side.
void expect_same_records_near(int n, int d, int bound) {
  const double square = static_cast<double>(n) / d;
  for (double shifted : {square, square - 0.5e-6, square + 0.5e-6}) {
    double root = std::nextafter(std::sqrt(shifted), 0.0);
    for (int step = 0; step < 3; ++step) {
      expect_same_record(root, bound);
      expect_same_record(-root, bound);
      root = std::nextafter(root, 2.0);
    }
  }
}

TEST(ExactFormSearch, AgreesWithTheFullSearchNearEveryFractionOfBound100) {
  for (int n = 1; n <= 100; ++n) {
    for (int d = n; d <= 100; ++d) expect_same_records_near(n, d, 100);
  }
}

TEST(ExactFormSearch, AgreesWithTheFullSearchNearFractionsOfBound1000) {
  std::mt19937 generator(1000);
  std::uniform_int_distribution<int> denominators(1, 1000);
  for (int sample = 0; sample < 12; ++sample) {
    const int d = denominators(generator);
    const int n = std::uniform_int_distribution<int>(1, d)(generator);
    expect_same_records_near(n, d, 1000);
  }
  // The squares of four-spin coefficients beyond the bound 100.
  expect_same_records_near(2, 105, 1000);
  expect_same_records_near(16, 105, 1000);
  expect_same_records_near(1, 462, 1000);
  expect_same_records_near(999, 1000, 1000);
}

TEST(ExactFormSearch, AgreesWithTheFullSearchOnRandomDoubles) {
  std::mt19937_64 generator(42);
  std::uniform_real_distribution<double> coefficients(-1.05, 1.05);
  for (int sample = 0; sample < 3000; ++sample) expect_same_record(coefficients(generator), 100);
  for (int sample = 0; sample < 60; ++sample) expect_same_record(coefficients(generator), 1000);
  // Arbitrary bit patterns: huge, tiny, subnormal, infinite and NaN values.
  for (int sample = 0; sample < 3000; ++sample) {
    const std::uint64_t bits = generator();
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    expect_same_record(value, 100);
  }
}

TEST(ExactFormSearch, AgreesWithTheFullSearchOnBoundaryCases) {
  const double infinity = std::numeric_limits<double>::infinity();
  for (int bound : {100, 1000}) {
    for (double c :
         {0.0, -0.0, 0.0007, -0.0007, 0.00071, 0.000707, 1.0, -1.0, 1.0000005, 0.9999995, 46.3,
          46.5, 1e300, infinity, -infinity, std::numeric_limits<double>::quiet_NaN(),
          0.08838834764831845, 0.046524210519923545, std::numeric_limits<double>::denorm_min()}) {
      expect_same_record(c, bound);
    }
  }
}

}  // namespace
