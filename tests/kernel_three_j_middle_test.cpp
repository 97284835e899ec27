// The certified path of the 3j symbols and Clebsch-Gordan coefficients at middle spins
// (three_j_middle.h) against the exact path, bit for bit: fixed random samples at every largest
// doubled spin from 41 to 64, every symbol of the triads at the top of the range (where the sum
// and the factorials are largest), and the zeros of the sum; the variants with and without the
// processor's fused multiply-add give the same bits. The sum is exact, so the path must answer
// every symbol of these samples (a decline needs a value within 2^-98 of a halfway point).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "double_double.h"
#include "exact_arithmetic.h"
#include "symbol_sums.h"
#include "symbols.h"
#include "three_j_middle.h"

namespace angmom::kernel {
namespace {

// The sanitizers' build runs a tenth of each sample.
#if defined(__SANITIZE_ADDRESS__)
constexpr int sample_divisor = 10;
#else
constexpr int sample_divisor = 1;
#endif

using Spins = std::array<int, 6>;

bool same_double(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

double exact_three_j(const Spins& s) {
  ExactSquare& square = working_square();
  three_j_square(s[0], s[1], s[2], s[3], s[4], s[5], square);
  return nearest_signed_root(square.sign, square.numerator, square.denominator);
}

// The coefficient <j1 m1, j2 m2 | J M> of the symbol (j1 j2 J; m1 m2 -M), exactly.
double exact_clebsch_gordan(const Spins& t) {
  ExactSquare& square = working_square();
  clebsch_gordan_square(t[0], t[3], t[1], t[4], t[2], -t[5], square);
  return nearest_signed_root(square.sign, square.numerator, square.denominator);
}

// What the path did with a sample.
struct Outcome {
  int symbols = 0, declined = 0, wrong = 0, zeros = 0;
};

// Both variants of the path on one symbol, as 3j symbol or as the coefficient <j1 m1, j2 m2 | J
// M> with M = -m3, against the exact value.
void check(const Spins& t, bool coefficient, Outcome& outcome) {
  const double expected = coefficient ? exact_clebsch_gordan(t) : exact_three_j(t);
  ++outcome.symbols;
  if (expected == 0) ++outcome.zeros;
  const double values[] = {coefficient ? clebsch_gordan_middle(t[0], t[3], t[1], t[4], t[2], -t[5])
                                       : three_j_middle(t[0], t[1], t[2], t[3], t[4], t[5]),
                           coefficient
                               ? clebsch_gordan_middle_plain(t[0], t[3], t[1], t[4], t[2], -t[5])
                               : three_j_middle_plain(t[0], t[1], t[2], t[3], t[4], t[5])};
  for (double value : values) {
    if (std::isnan(value)) {
      ++outcome.declined;
    } else if (!same_double(value, expected)) {
      if (++outcome.wrong <= 5) {
        ADD_FAILURE() << (coefficient ? "coefficient of " : "3j ") << t[0] << ' ' << t[1] << ' '
                      << t[2] << ' ' << t[3] << ' ' << t[4] << ' ' << t[5] << ": " << value
                      << " for " << expected;
      }
    }
  }
}

// Random admissible symbols whose first doubled spin is `largest` and the others at most it.
class Draw {
 public:
  explicit Draw(std::uint32_t seed) : engine_(seed) {}
  int operator()(int low, int high) {
    return low + static_cast<int>(engine_() % static_cast<std::uint32_t>(high - low + 1));
  }
  Spins three_j(int largest) {
    for (;;) {
      const int a = largest, b = (*this)(0, largest);
      const int low_c = std::abs(a - b), high_c = std::min(a + b, largest);
      const int c = low_c + 2 * (*this)(0, (high_c - low_c) / 2);
      const int ma = -a + 2 * (*this)(0, a);
      const int low = std::max(-b, -c - ma), high = std::min(b, c - ma);
      if (low > high) continue;
      const int mb = low + 2 * (*this)(0, (high - low) / 2);
      return {a, b, c, ma, mb, -ma - mb};
    }
  }

 private:
  std::mt19937 engine_;
};

TEST(ThreeJMiddle, SamplesMatchTheExactPath) {
  Outcome three_j, coefficients;
  for (int largest = fast_largest_two_j + 1; largest <= middle_largest_two_j_3j; ++largest) {
    Draw draw(static_cast<std::uint32_t>(7000 + largest));
    for (int i = 0; i < 3000 / sample_divisor; ++i) {
      Spins t = draw.three_j(largest);
      // The largest spin in each of the three places in turn.
      if (i % 3 == 1) t = {t[1], t[0], t[2], t[4], t[3], t[5]};
      if (i % 3 == 2) t = {t[1], t[2], t[0], t[4], t[5], t[3]};
      check(t, false, three_j);
      check(t, true, coefficients);
    }
  }
  std::printf("3j: %d symbols, %d zeros; coefficients: %d, %d zeros\n", three_j.symbols,
              three_j.zeros, coefficients.symbols, coefficients.zeros);
  EXPECT_EQ(three_j.wrong, 0);
  EXPECT_EQ(coefficients.wrong, 0);
  EXPECT_EQ(three_j.declined, 0);
  EXPECT_EQ(coefficients.declined, 0);
}

// Every symbol of triads at the top of the range: the largest sums (C(96, 48) at (64 64 64)),
// the largest factorials ((J + 1)! = 97!), stretched triads, a zero spin, half-integer spins,
// and J odd, where every symbol with all m zero vanishes.
TEST(ThreeJMiddle, EverySymbolOfTheLargestTriads) {
  const std::array<int, 3> triads[] = {{64, 64, 64}, {64, 32, 32}, {64, 64, 0}, {63, 64, 1},
                                       {63, 63, 64}, {64, 62, 2},  {64, 64, 2}, {49, 57, 60}};
  for (const auto& j : triads) {
    Outcome three_j, coefficients;
    const int step = j[0] == 64 && j[1] == 64 && j[2] == 64 ? sample_divisor : 1;
    for (int m1 = -j[0]; m1 <= j[0]; m1 += 2) {
      for (int m2 = -j[1]; m2 <= j[1]; m2 += 2 * step) {
        if (std::abs(m1 + m2) > j[2]) continue;
        const Spins t = {j[0], j[1], j[2], m1, m2, -m1 - m2};
        check(t, false, three_j);
        check(t, true, coefficients);
      }
    }
    EXPECT_EQ(three_j.wrong + coefficients.wrong, 0) << j[0] << ' ' << j[1] << ' ' << j[2];
    EXPECT_EQ(three_j.declined + coefficients.declined, 0) << j[0] << ' ' << j[1] << ' ' << j[2];
    if ((j[0] + j[1] + j[2]) / 2 % 2 != 0) {
      EXPECT_GT(three_j.zeros, 0) << "J odd: the symbol with every m zero vanishes";
    }
  }
}

// Zeros that no selection rule gives: the integer sum is 0, so the path gives +0.0, as the
// exact path does.
TEST(ThreeJMiddle, ZerosOfTheSumAreExact) {
  const Spins zeros[] = {
      {64, 64, 2, 0, 0, 0},       // J odd, every m zero
      {50, 50, 50, 10, 10, -20},  // J odd, two equal columns
      {47, 57, 58, -21, 9, 12},   // no symmetry: 14 terms that cancel
      {47, 56, 51, 7, -8, 1},     // no symmetry: 21 terms
      {62, 8, 56, 32, -4, -28},   // no symmetry: two equal terms
      {63, 13, 52, -15, 3, 12},   // no symmetry: two equal terms
  };
  for (const Spins& t : zeros) {
    const double expected = exact_three_j(t);
    const double value = three_j_middle(t[0], t[1], t[2], t[3], t[4], t[5]);
    EXPECT_TRUE(same_double(value, expected)) << value << " for " << expected;
  }
}

// The test of the rounding that the middle path and the coefficient lookup use (double_double.h):
// true only where every real number within relative × |hi| of hi + lo rounds to hi. The half
// gap to hi's neighbours is 2^-53 for hi in [1, 2), but below a power of two the gap is half as
// wide, and a halfway point must never pass.
TEST(ThreeJMiddle, RoundsToHighOnlyWhereProved) {
  struct RoundingCase {
    double hi, lo, relative;
    bool proved;
    const char* why;
  };
  const RoundingCase cases[] = {
      {1.5, 0x1p-54, 0x1p-96, true, "a quarter ulp above"},
      {1.5, -0x1p-53 + 0x1p-60, 0x1p-96, true, "just inside the half gap below"},
      {1.5, 0x1p-53, 0x1p-96, false, "the halfway point above"},
      {1.5, -0x1p-53, 0x1p-96, false, "the halfway point below"},
      {1.5, 0x1p-53 - 0x1p-90, 0x1p-96, true, "near halfway, the bound narrower"},
      {1.5, 0x1p-53 - 0x1p-90, 0x1p-60, false, "near halfway, the bound wider"},
      {1.0, -0x1.8p-55, 0x1p-96, true, "below a power of two, inside its narrower half gap"},
      {1.0, -0x1.2p-54, 0x1p-96, false, "below a power of two, nearer the double below"},
      {-1.0, 0x1.2p-54, 0x1p-96, false, "the same, negative"},
      {-1.5, 0x1p-54, 0x1p-96, true, "negative, a quarter ulp toward zero"},
      {0x1p-500, 0x1p-555, 0x1p-96, true, "a small value"},
  };
  for (const RoundingCase& c : cases) {
    EXPECT_EQ(rounds_to_high({c.hi, c.lo}, c.relative), c.proved) << c.why;
  }
}

// The kernel's functions through the path: 3j symbols beyond the table of small spins (J > 60)
// and their coefficients, every result the exact one's double.
TEST(ThreeJMiddle, RoundedFunctionsMatchTheExactPath) {
  Draw draw(7500);
  for (int i = 0; i < 2000 / sample_divisor; ++i) {
    const Spins t = draw.three_j(fast_largest_two_j + 1 + draw(0, 23));
    ASSERT_TRUE(same_double(three_j_rounded(t[0], t[1], t[2], t[3], t[4], t[5]), exact_three_j(t)));
    ASSERT_TRUE(same_double(clebsch_gordan_rounded(t[0], t[3], t[1], t[4], t[2], -t[5]),
                            exact_clebsch_gordan(t)));
  }
}

}  // namespace
}  // namespace angmom::kernel
