// The families at small spins, where they walk along the tables of small symbols instead of
// looking each symbol up: every family and every coupling's table with each doubled j up to 30
// (and so every stretch, crossing and tie of Regge's square that they meet) against the single
// symbols, bit for bit, zeros with their sign. The 3j symbols' walk also reaches past the table
// (j1 + j2 + j3 > 60) within a family, where the single symbols take over.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "families.h"
#include "symbols.h"

namespace {

using namespace angmom::kernel;

std::uint64_t bits_of(double x) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

constexpr int largest = 30;

TEST(FamilyWalk, ThreeJFamiliesEqualTheirSingleSymbols) {
  std::vector<double> values(2 * largest + 2);
  long long compared = 0;
  for (int two_j1 = 0; two_j1 <= largest; ++two_j1) {
    for (int two_j2 = 0; two_j2 <= largest; ++two_j2) {
      // Every projection of each spin, and one that does not belong to it (all zeros).
      for (int two_m1 = -two_j1 - 2; two_m1 <= two_j1; two_m1 += 2) {
        for (int two_m2 = -two_j2; two_m2 <= two_j2 + 2; two_m2 += 2) {
          const FamilyRange range = three_j_family_range(two_j1, two_j2, two_m1, two_m2);
          if (range.count == 0) continue;
          three_j_family_rounded(two_j1, two_j2, two_m1, two_m2, values.data());
          for (int i = 0; i < range.count; ++i) {
            const int two_j3 = range.two_first + 2 * i;
            const double single =
                three_j_rounded(two_j1, two_j2, two_j3, two_m1, two_m2, -(two_m1 + two_m2));
            ASSERT_EQ(bits_of(values[static_cast<std::size_t>(i)]), bits_of(single))
                << "(" << two_j1 << " " << two_j2 << " " << two_j3 << "; " << two_m1 << " "
                << two_m2 << ")/2";
            ++compared;
          }
        }
      }
    }
  }
  EXPECT_GT(compared, 1000000);
}

TEST(FamilyWalk, CouplingTablesEqualTheirSingleCoefficients) {
  std::vector<double> values;
  for (int two_j1 = 0; two_j1 <= largest; ++two_j1) {
    for (int two_j2 = 0; two_j2 <= largest; ++two_j2) {
      for (int two_j = 0; two_j <= two_j1 + two_j2 + 2; ++two_j) {
        values.assign(clebsch_gordan_table_count(two_j1, two_j2, two_j), 0.0);
        clebsch_gordan_table_rounded(two_j1, two_j2, two_j, values.data());
        std::size_t at = 0;
        for (int two_m = -two_j; two_m <= two_j; two_m += 2) {
          const int length = clebsch_gordan_row_length(two_j1, two_j2, two_j, two_m);
          const int lowest = std::max(-two_j1, two_m - two_j2);
          for (int k = 0; k < length; ++k, ++at) {
            const int two_m1 = lowest + 2 * k;
            const double single =
                clebsch_gordan_rounded(two_j1, two_m1, two_j2, two_m - two_m1, two_j, two_m);
            ASSERT_EQ(bits_of(values[at]), bits_of(single))
                << "<" << two_j1 << " " << two_m1 << ", " << two_j2 << " " << two_m - two_m1
                << " | " << two_j << " " << two_m << ">/2";
          }
        }
        ASSERT_EQ(at, values.size());
      }
    }
  }
}

}  // namespace
