// The symbols at large spins, where double arithmetic cancels or overflows, against sympy's exact
// values; and plain double arithmetic kept bit for bit wherever it holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "kernel.h"
#include "kernel_internal.h"
#include "selection_rules.h"

namespace {

using namespace angmom::kernel;

struct LargeSpinRow {
  int kind;  // 3: 3j, 2: Clebsch-Gordan, 6: 6j, 9: 9j
  int s[9];
  double exact;
};
constexpr LargeSpinRow large_spin_rows[] = {
#include "reference/large_spin_table.inc"
};

std::string describe(const LargeSpinRow& row) {
  std::string text = std::to_string(row.kind) + "j:";
  for (int spin : row.s) text += " " + std::to_string(spin);
  return text;
}

TEST(ExactSymbols, LargeSpinsAreRightToTheLastBits) {
  for (const LargeSpinRow& row : large_spin_rows) {
    const int* s = row.s;
    double value = 0;
    Bounded plain{0, 0};
    switch (row.kind) {
      case 3:
        value = three_j_doubled(s[0], s[1], s[2], s[3], s[4], s[5]);
        plain = three_j_plain(s[0], s[1], s[2], s[3], s[4], s[5]);
        break;
      case 2:
        value = clebsch_gordan(s[0] / 2.0, s[1] / 2.0, s[2] / 2.0, s[3] / 2.0, s[4] / 2.0,
                               (s[1] + s[3]) / 2.0);
        plain = three_j_plain(s[0], s[2], s[4], s[1], s[3], -(s[1] + s[3]));
        break;
      case 6:
        value = six_j(s[0], s[1], s[2], s[3], s[4], s[5]);
        // The table holds Racah's order {A B E; D C F}; six_j_plain takes rows.
        plain = six_j_plain(s[0], s[1], s[4], s[3], s[2], s[5]);
        break;
      default:
        value = nine_j(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8]);
        plain = nine_j_plain(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8]);
        break;
    }
    // Within 1e-10 always; to the last bit or two where the double arithmetic misses by more
    // (a Clebsch-Gordan coefficient adds the roundings of its root and product).
    EXPECT_NEAR(value, row.exact, 1e-10) << describe(row);
    double exact_symbol = row.exact;
    if (row.kind == 2) {
      // The 3j symbol behind the coefficient: CG = 3j (-1)^(jb - ja - M) (2J + 1)^(1/2).
      const int exponent = (s[2] - s[0] - (s[1] + s[3])) / 2;
      exact_symbol = row.exact / ((exponent % 2 == 0 ? 1.0 : -1.0) * std::sqrt(s[4] + 1.0));
    }
    if (std::fabs(plain.value - exact_symbol) > 1e-10) {
      if (row.kind == 2) {
        // The symbol is exact; the coefficient adds the roundings of its root and product.
        EXPECT_LE(std::fabs(value - row.exact),
                  4 * (std::nextafter(std::fabs(row.exact), 1.0) - std::fabs(row.exact)))
            << describe(row) << ": " << value << " vs " << row.exact;
      } else {
        // The exact value rounded to the nearest double, as sympy's is.
        EXPECT_EQ(value, row.exact) << describe(row);
      }
    }
  }
}

bool same_double(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

TEST(ExactSymbols, PlainArithmeticKeptBitForBitUpTo2jOf20) {
  long long three_j_symbols = 0, six_j_symbols = 0;
  for (int j1 = 0; j1 <= 20; ++j1) {
    for (int j2 = 0; j2 <= 20; ++j2) {
      for (int j3 = std::abs(j1 - j2); j3 <= std::min(20, j1 + j2); j3 += 2) {
        for (int m1 = -j1; m1 <= j1; m1 += 2) {
          for (int m2 = -j2; m2 <= j2; m2 += 2) {
            const int m3 = -m1 - m2;
            if (std::abs(m3) > j3) continue;
            ASSERT_TRUE(same_double(three_j_doubled(j1, j2, j3, m1, m2, m3),
                                    three_j_plain(j1, j2, j3, m1, m2, m3).value))
                << j1 << " " << j2 << " " << j3 << " " << m1 << " " << m2 << " " << m3;
            ++three_j_symbols;
          }
        }
      }
    }
  }
  for (int a = 0; a <= 20; ++a) {
    for (int b = 0; b <= 20; ++b) {
      for (int e = std::abs(a - b); e <= std::min(20, a + b); e += 2) {
        for (int c = 0; c <= 20; ++c) {
          for (int f = std::abs(a - c); f <= std::min(20, a + c); f += 2) {
            for (int d = std::max(std::abs(b - f), std::abs(c - e));
                 d <= std::min({20, b + f, c + e}); d += 2) {
              if (!triad_holds(b, d, f) || !triad_holds(c, d, e)) continue;
              ASSERT_TRUE(same_double(six_j(a, b, c, d, e, f), six_j_plain(a, b, e, d, c, f).value))
                  << a << " " << b << " " << c << " " << d << " " << e << " " << f;
              ++six_j_symbols;
            }
          }
        }
      }
    }
  }
  EXPECT_GT(three_j_symbols, 100000);
  EXPECT_GT(six_j_symbols, 100000);

  // 9j symbols: a random spread of admissible arrays.
  std::mt19937 generator(20);
  auto spin = [&generator] { return std::uniform_int_distribution<int>(0, 20)(generator); };
  int nine_j_symbols = 0;
  while (nine_j_symbols < 20000) {
    const int s[9] = {spin(), spin(), spin(), spin(), spin(), spin(), spin(), spin(), spin()};
    if (!triad_holds(s[0], s[1], s[2]) || !triad_holds(s[3], s[4], s[5]) ||
        !triad_holds(s[6], s[7], s[8]) || !triad_holds(s[0], s[3], s[6]) ||
        !triad_holds(s[1], s[4], s[7]) || !triad_holds(s[2], s[5], s[8])) {
      continue;
    }
    ASSERT_TRUE(
        same_double(nine_j(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8]),
                    nine_j_plain(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8]).value));
    ++nine_j_symbols;
  }
}

TEST(ExactSymbols, OutOfRangeAndInadmissibleKeepThePlainArithmetic) {
  // Beyond 2j = 2000 (the calculators refuse such spins before asking the kernel).
  EXPECT_TRUE(same_double(three_j_doubled(2002, 2002, 2002, 0, 0, 0),
                          three_j_plain(2002, 2002, 2002, 0, 0, 0).value));
  // A broken triangle rule.
  EXPECT_TRUE(
      same_double(three_j_doubled(2, 2, 6, 0, 0, 0), three_j_plain(2, 2, 6, 0, 0, 0).value));
  // Spins that are not whole or half-whole name no coefficient: no value, no bound, no exact one.
  const PlainCoefficient not_half_whole = clebsch_gordan_plain(0.3, 0.3, 1, 0, 1, 0.3);
  EXPECT_TRUE(std::isnan(not_half_whole.value));
  EXPECT_EQ(not_half_whole.error, std::numeric_limits<double>::infinity());
  EXPECT_FALSE(not_half_whole.exact_exists);
}

}  // namespace
