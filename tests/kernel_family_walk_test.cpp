// The families against their single symbols, bit for bit, zeros with their sign:
// - at small spins, where they walk along the tables of small symbols instead of looking each
//   symbol up: every family and every coupling's table with each doubled j up to 30 (and so every
//   stretch, crossing and tie of Regge's square that they meet; the 3j walk also reaches past the
//   table, j1 + j2 + j3 > 60, where the single symbols take over), the rows M < 0 of a table
//   mirrored from M > 0;
// - across the 3j table's edge, where the recurrence starts from the table's last values;
// - at the spins of the certified recurrence, random 3j and 6j families (its unnormalised
//   vector, short chain and tabulated roots), and coupling tables of every row length modulo
//   eight.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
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

// Every 6j family whose five fixed spins the 6j table's bound holds (each 2j <= 20), read from
// the 6j table to 2j3 = 20 and from the families' own table beyond, to 2j3 = 40; and one fixed
// spin past the bound, where the values come from single symbols or the recurrence.
TEST(FamilyWalk, SixJFamiliesEqualTheirSingleSymbols) {
  std::vector<double> values(2 * largest + 2);
  long long compared = 0;
  for (int two_j1 = 0; two_j1 <= 21; ++two_j1) {
    for (int two_j2 = 0; two_j2 <= 20; ++two_j2) {
      for (int two_j4 = 0; two_j4 <= 20; ++two_j4) {
        for (int two_j5 = 0; two_j5 <= 20; ++two_j5) {
          const FamilyRange range = six_j_family_range(two_j1, two_j2, two_j4, two_j5);
          if (range.count == 0) continue;
          // Every j6, among them those that break a triad (all zeros).
          for (int two_j6 = 0; two_j6 <= 22; ++two_j6) {
            six_j_family_rounded(two_j1, two_j2, two_j4, two_j5, two_j6, values.data());
            for (int i = 0; i < range.count; ++i) {
              const int two_j3 = range.two_first + 2 * i;
              ASSERT_EQ(bits_of(values[static_cast<std::size_t>(i)]),
                        bits_of(six_j_rounded(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6)))
                  << "{" << two_j1 << " " << two_j2 << " " << two_j3 << "; " << two_j4 << " "
                  << two_j5 << " " << two_j6 << "}/2";
              ++compared;
            }
          }
        }
      }
    }
  }
  EXPECT_GT(compared, 1000000);
}

// A family across the 3j table's edge: the walk to j1 + j2 + j3 = 60, the recurrence from the
// table's last two values beyond. Every projection of a few couplings (among them m1 = m2 = 0,
// where every other symbol vanishes, and the stretched m1 = j1), then random projections of
// every coupling with 2j1, 2j2 <= 60 whose families cross the edge.
void expect_family_equals_singles(int two_j1, int two_j2, int two_m1, int two_m2,
                                  std::vector<double>& values) {
  const FamilyRange range = three_j_family_range(two_j1, two_j2, two_m1, two_m2);
  three_j_family_rounded(two_j1, two_j2, two_m1, two_m2, values.data());
  for (int i = 0; i < range.count; ++i) {
    const int two_j3 = range.two_first + 2 * i;
    ASSERT_EQ(bits_of(values[static_cast<std::size_t>(i)]),
              bits_of(three_j_rounded(two_j1, two_j2, two_j3, two_m1, two_m2, -(two_m1 + two_m2))))
        << "(" << two_j1 << " " << two_j2 << " " << two_j3 << "; " << two_m1 << " " << two_m2
        << ")/2";
  }
}

TEST(FamilySplit, FamiliesAcrossTheTableEqualTheirSingleSymbols) {
  std::vector<double> values(2 * 60 + 2);
  const int couplings[][2] = {{40, 40}, {31, 30}, {41, 21}, {60, 60}, {36, 44}};
  for (const auto& coupling : couplings) {
    for (int two_m1 = -coupling[0]; two_m1 <= coupling[0]; two_m1 += 2) {
      for (int two_m2 = -coupling[1]; two_m2 <= coupling[1]; two_m2 += 2) {
        expect_family_equals_singles(coupling[0], coupling[1], two_m1, two_m2, values);
        if (HasFatalFailure()) return;
      }
    }
  }
  std::mt19937 random(2023);
  for (int two_j1 = 0; two_j1 <= 60; ++two_j1) {
    for (int two_j2 = std::max(0, 61 - two_j1); two_j2 <= 60; ++two_j2) {
      for (int trial = 0; trial < 4; ++trial) {
        const int two_m1 = -two_j1 + 2 * static_cast<int>(random() % (two_j1 + 1));
        const int two_m2 = -two_j2 + 2 * static_cast<int>(random() % (two_j2 + 1));
        expect_family_equals_singles(two_j1, two_j2, two_m1, two_m2, values);
        if (HasFatalFailure()) return;
      }
    }
  }
}

// 6j families by the recurrence at its edges: three to nine values (the elements are formed four
// at a time), a first j3 of 0 (its own diagonal element) and of 1/2, the chains meeting at once,
// and large spins, where values tiny against the family's largest are single symbols.
TEST(FamilyRecurrence, SixJFamiliesAtTheEdgesEqualTheirSingleSymbols) {
  struct Case {
    int two_j1, two_j2, two_j4, two_j5, two_j6;
  };
  constexpr Case cases[] = {
      // Three, four, five, eight and nine values.
      {22, 2, 22, 2, 22},
      {22, 3, 23, 2, 22},
      {24, 4, 22, 4, 22},
      {24, 4, 24, 4, 24},
      {30, 7, 30, 7, 31},
      {31, 8, 31, 8, 31},
      // From j3 = 0 and from j3 = 1/2.
      {30, 30, 3, 3, 31},
      {30, 30, 40, 40, 24},
      {31, 30, 4, 3, 30},
      {41, 40, 41, 40, 1},
      // Large spins; j6 = 0 (the gap 2) and j6 at a triad's end.
      {200, 200, 200, 200, 200},
      {400, 301, 399, 300, 100},
      {1000, 1000, 1000, 1000, 1000},
      {600, 600, 600, 600, 0},
      {500, 300, 500, 300, 800},
  };
  std::vector<double> values(2001);
  for (const Case& c : cases) {
    const FamilyRange range = six_j_family_range(c.two_j1, c.two_j2, c.two_j4, c.two_j5);
    ASSERT_GE(range.count, 3);
    six_j_family_rounded(c.two_j1, c.two_j2, c.two_j4, c.two_j5, c.two_j6, values.data());
    for (int i = 0; i < range.count; ++i) {
      const int two_j3 = range.two_first + 2 * i;
      ASSERT_EQ(bits_of(values[static_cast<std::size_t>(i)]),
                bits_of(six_j_rounded(c.two_j1, c.two_j2, two_j3, c.two_j4, c.two_j5, c.two_j6)))
          << "{" << c.two_j1 << " " << c.two_j2 << " " << two_j3 << "; " << c.two_j4 << " "
          << c.two_j5 << " " << c.two_j6 << "}/2";
    }
  }
}

// Coupling tables past the 3j table (j1 + j2 + J > 60), whose rows M >= 0 come from the
// recurrence and the rows M < 0 from their mirrors: every J of a few couplings, so that the rows'
// lengths take every remainder modulo eight (the elements' and the certification's lanes, four
// or eight wide, and the padding past a row's end).
TEST(FamilyRecurrence, CouplingTablesEqualTheirSingleCoefficients) {
  std::vector<double> values;
  const int couplings[][2] = {{31, 31}, {36, 40}, {47, 33}, {60, 60}, {45, 52}};
  for (const auto& coupling : couplings) {
    const int two_j1 = coupling[0], two_j2 = coupling[1];
    for (int two_j = std::abs(two_j1 - two_j2); two_j <= two_j1 + two_j2; two_j += 2) {
      if (two_j1 + two_j2 + two_j <= 120) continue;
      values.assign(clebsch_gordan_table_count(two_j1, two_j2, two_j), 0.0);
      clebsch_gordan_table_rounded(two_j1, two_j2, two_j, values.data());
      std::size_t at = 0;
      for (int two_m = -two_j; two_m <= two_j; two_m += 2) {
        const int length = clebsch_gordan_row_length(two_j1, two_j2, two_j, two_m);
        const int lowest = std::max(-two_j1, two_m - two_j2);
        for (int k = 0; k < length; ++k, ++at) {
          const int two_m1 = lowest + 2 * k;
          ASSERT_EQ(bits_of(values[at]), bits_of(clebsch_gordan_rounded(
                                             two_j1, two_m1, two_j2, two_m - two_m1, two_j, two_m)))
              << "<" << two_j1 << " " << two_m1 << ", " << two_j2 << " " << two_m - two_m1 << " | "
              << two_j << " " << two_m << ">/2";
        }
      }
    }
  }
}

TEST(FamilyRecurrence, RandomFamiliesEqualTheirSingleSymbols) {
  std::mt19937 random(23);
  std::vector<double> values(401);
  for (int trial = 0; trial < 200; ++trial) {
    const int two_j1 = 20 + static_cast<int>(random() % 181);
    const int two_j2 = 20 + static_cast<int>(random() % 181);
    const int two_m1 = -two_j1 + 2 * static_cast<int>(random() % (two_j1 + 1));
    const int two_m2 = -two_j2 + 2 * static_cast<int>(random() % (two_j2 + 1));
    const FamilyRange range = three_j_family_range(two_j1, two_j2, two_m1, two_m2);
    three_j_family_rounded(two_j1, two_j2, two_m1, two_m2, values.data());
    for (int i = 0; i < range.count; ++i) {
      const int two_j3 = range.two_first + 2 * i;
      ASSERT_EQ(
          bits_of(values[static_cast<std::size_t>(i)]),
          bits_of(three_j_rounded(two_j1, two_j2, two_j3, two_m1, two_m2, -(two_m1 + two_m2))))
          << "(" << two_j1 << " " << two_j2 << " " << two_j3 << "; " << two_m1 << " " << two_m2
          << ")/2";
    }
  }
  for (int trial = 0; trial < 200;) {
    int two_j[5];
    for (int& x : two_j) x = static_cast<int>(random() % 121);
    const FamilyRange range = six_j_family_range(two_j[0], two_j[1], two_j[2], two_j[3]);
    // j6 within the triads (j1 j5 j6) and (j4 j2 j6), so that the values are not all zero.
    const int low = std::max(std::abs(two_j[0] - two_j[3]), std::abs(two_j[2] - two_j[1]));
    const int high = std::min(two_j[0] + two_j[3], two_j[2] + two_j[1]);
    if (range.count < 3 || low > high || (low - two_j[0] - two_j[3]) % 2 != 0 ||
        (low - two_j[2] - two_j[1]) % 2 != 0) {
      continue;
    }
    two_j[4] = low + 2 * static_cast<int>(random() % ((high - low) / 2 + 1));
    ++trial;
    six_j_family_rounded(two_j[0], two_j[1], two_j[2], two_j[3], two_j[4], values.data());
    for (int i = 0; i < range.count; ++i) {
      const int two_j3 = range.two_first + 2 * i;
      ASSERT_EQ(bits_of(values[static_cast<std::size_t>(i)]),
                bits_of(six_j_rounded(two_j[0], two_j[1], two_j3, two_j[2], two_j[3], two_j[4])))
          << "{" << two_j[0] << " " << two_j[1] << " " << two_j3 << "; " << two_j[2] << " "
          << two_j[3] << " " << two_j[4] << "}/2";
    }
  }
}

}  // namespace
