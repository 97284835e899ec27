// The 9j symbol's exact sum in fixed-width integers (nine_j_small_exact.h) against the GMP
// path, bit for bit: every symbol of a large random sample at 2j = 11 to 20 that the certified
// middle path declines (the zeros without symmetry and the deep cancellations it leaves to the
// exact paths), a sample of all symbols across the path's range, the zeros without symmetry, and
// the pipeline's answers for the declined symbols.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "certified_wide.h"
#include "exact_arithmetic.h"
#include "nine_j_small_exact.h"
#include "symbols.h"

namespace angmom::kernel {
namespace {

// The sanitizers' build runs a tenth of each sample.
#if defined(__SANITIZE_ADDRESS__)
constexpr int sample_divisor = 10;
#else
constexpr int sample_divisor = 1;
#endif

using NineJ = std::array<int, 9>;

bool same_double(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

double exact_nine_j(const NineJ& s) {
  ExactSquare& square = working_square();
  nine_j_square(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], square);
  return nearest_signed_root(square.sign, square.numerator, square.denominator);
}

bool small_exact(const NineJ& s, double& value) {
  return nine_j_small_exact(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], value);
}

bool middle(const NineJ& s, double& value) {
  return nine_j_certified_middle(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], value);
}

std::string text(const NineJ& s) {
  std::string out;
  for (int j : s) out += std::to_string(j) + ' ';
  return out;
}

// Random admissible symbols, every row and column a triad, the first doubled spin `largest` and
// the others at most it (as the library's benchmark draws them).
class Draw {
 public:
  explicit Draw(std::uint32_t seed) : engine_(seed) {}
  int operator()(int low, int high) {
    return low + static_cast<int>(engine_() % static_cast<std::uint32_t>(high - low + 1));
  }
  int third(int a, int b, int largest) {
    const int low = std::abs(a - b), high = std::min(a + b, largest);
    return low + 2 * (*this)(0, (high - low) / 2);
  }
  NineJ nine_j(int largest) {
    for (;;) {
      const int a = largest, b = (*this)(0, largest), ab = third(a, b, largest);
      const int c = (*this)(0, largest), d = (*this)(0, largest), cd = third(c, d, largest);
      const int ac = third(a, c, largest), bd = third(b, d, largest);
      const int low = std::max(std::abs(ac - bd), std::abs(ab - cd));
      const int high = std::min({ac + bd, ab + cd, largest});
      if (low > high || (low + ac + bd) % 2 != 0 || (low + ab + cd) % 2 != 0) continue;
      return {a, b, ab, c, d, cd, ac, bd, low + 2 * (*this)(0, (high - low) / 2)};
    }
  }

 private:
  std::mt19937 engine_;
};

// Every symbol the middle path declines in a large sample at 2j = 11 to 20: the fixed-width
// path answers each, with the GMP path's double, and the pipeline gives the same. The sample
// must hold declines, both zeros and nonzero ones, or it would test nothing.
TEST(NineJSmallExact, AnswersEveryDeclineOfTheMiddlePathAsGmpDoes) {
  Draw draw(20270103);
  const int count = 300000 / sample_divisor;
  int declined = 0, zeros = 0;
  for (int i = 0; i < count; ++i) {
    const NineJ s = draw.nine_j(11 + draw(0, 9));
    double value = 0;
    if (middle(s, value)) continue;
    ++declined;
    const double expected = exact_nine_j(s);
    zeros += expected == 0 ? 1 : 0;
    ASSERT_TRUE(small_exact(s, value)) << text(s);
    ASSERT_TRUE(same_double(value, expected)) << text(s) << value << " for " << expected;
    ASSERT_TRUE(
        same_double(nine_j_rounded(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8]), expected))
        << text(s);
  }
  std::printf("middle path declined %d of %d symbols at 2j = 11 to 20 (%d zeros)\n", declined,
              count, zeros);
  EXPECT_GT(declined, 20 / sample_divisor);
  EXPECT_GT(zeros, 0);
  EXPECT_LE(zeros, declined);
}

// All symbols, not only the declined ones, from 2j = 0 to the path's limit: its sums are exact
// wherever it answers, and at small spins it answers every symbol.
TEST(NineJSmallExact, MatchesTheGmpPathAcrossItsRange) {
  Draw draw(424242);
  for (int largest = 0; largest <= small_exact_largest_two_j_9j; ++largest) {
    const int count = (largest <= 20 ? 200 : 40) / sample_divisor + 1;
    int answered = 0;
    for (int i = 0; i < count; ++i) {
      const NineJ s = draw.nine_j(largest);
      double value = 0;
      if (!small_exact(s, value)) continue;
      ++answered;
      ASSERT_TRUE(same_double(value, exact_nine_j(s))) << text(s);
    }
    if (largest <= 20) {
      EXPECT_EQ(answered, count) << "2j = " << largest;
    }
  }
}

// Zeros that no symmetry explains, and symbols with two equal rows whose sum of spins is odd
// (zero by symmetry) or even (not zero): decided exactly, +0.0 for a zero.
TEST(NineJSmallExact, DecidesZerosExactly) {
  const NineJ cases[] = {
      {11, 3, 10, 9, 5, 8, 10, 2, 8},        // zero without symmetry
      {11, 1, 10, 11, 1, 10, 6, 2, 6},       // equal rows, odd sum
      {11, 11, 10, 7, 7, 8, 6, 6, 4},        // equal columns, odd sum
      {50, 31, 47, 50, 31, 47, 20, 18, 24},  // equal rows at the largest spins
      {20, 10, 10, 20, 10, 10, 10, 6, 8},    // equal rows, even sum: not zero
  };
  for (const NineJ& s : cases) {
    const double expected = exact_nine_j(s);
    double value = 1;
    ASSERT_TRUE(small_exact(s, value)) << text(s);
    EXPECT_TRUE(same_double(value, expected)) << text(s);
  }
  double value = 1;
  ASSERT_TRUE(small_exact(cases[0], value));
  EXPECT_TRUE(same_double(value, 0.0));
  ASSERT_TRUE(small_exact(cases[4], value));
  EXPECT_NE(value, 0.0);
  // Beyond its range the path declines and leaves the value alone.
  value = 7;
  EXPECT_FALSE(small_exact({52, 2, 50, 2, 0, 2, 50, 2, 52}, value));
  EXPECT_EQ(value, 7);
}

}  // namespace
}  // namespace angmom::kernel
