// The certified paths beyond the small spins (certified_wide.h) against the exact path, bit for
// bit: fixed random samples at 2j = 41 to 300 (6j: 21 to 200, 9j: 11 to 100), the largest spins
// of each range, zeros and sums that cancel deeply (answered where the bounds prove them,
// declined otherwise, never rounded wrongly), the smallest values and the signs of the
// Clebsch-Gordan coefficients. Each path must
// also answer nearly every symbol of a sample, or it would be no fast path.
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
#include "selection_rules.h"
#include "symbols.h"

namespace angmom::kernel {
namespace {

// The sanitizers' build runs a tenth of each sample.
#if defined(__SANITIZE_ADDRESS__)
constexpr int sample_divisor = 10;
#else
constexpr int sample_divisor = 1;
#endif

bool same_double(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

double exact_three_j(const std::array<int, 6>& s) {
  ExactSquare& square = working_square();
  three_j_square(s[0], s[1], s[2], s[3], s[4], s[5], square);
  return nearest_signed_root(square.sign, square.numerator, square.denominator);
}

double exact_clebsch_gordan(const std::array<int, 6>& s) {
  ExactSquare& square = working_square();
  clebsch_gordan_square(s[0], s[1], s[2], s[3], s[4], s[5], square);
  return nearest_signed_root(square.sign, square.numerator, square.denominator);
}

double exact_six_j(const std::array<int, 6>& s) {
  ExactSquare& square = working_square();
  six_j_square(s[0], s[1], s[2], s[3], s[4], s[5], square);
  return nearest_signed_root(square.sign, square.numerator, square.denominator);
}

double exact_nine_j(const std::array<int, 9>& s) {
  ExactSquare& square = working_square();
  nine_j_square(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], square);
  return nearest_signed_root(square.sign, square.numerator, square.denominator);
}

// Random admissible symbols whose first doubled spin is `largest` and the others at most it.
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

  std::array<int, 6> three_j(int largest) {
    for (;;) {
      const int a = largest, b = (*this)(0, largest), c = third(a, b, largest);
      const int ma = -a + 2 * (*this)(0, a);
      const int low = std::max(-b, -c - ma), high = std::min(b, c - ma);
      if (low > high) continue;
      const int mb = low + 2 * (*this)(0, (high - low) / 2);
      return {a, b, c, ma, mb, -ma - mb};
    }
  }

  std::array<int, 6> six_j(int largest) {
    for (;;) {
      const int a = largest, b = (*this)(0, largest), c = third(a, b, largest);
      const int d = (*this)(0, largest), e = third(d, c, largest), f = third(a, e, largest);
      if (triad_holds(d, b, f)) return {a, b, c, d, e, f};
    }
  }

  std::array<int, 9> nine_j(int largest) {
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

// Runs `path` (value, true where it answers) against `exact` over a sample: every answer must
// be the exact value's double; gives the share of symbols declined.
template <typename Symbol, typename Path, typename Exact>
double declined_share(const std::vector<Symbol>& sample, Path path, Exact exact) {
  int declined = 0;
  for (const Symbol& s : sample) {
    double value = 0;
    if (!path(s, value)) {
      ++declined;
      continue;
    }
    const double expected = exact(s);
    if (!same_double(value, expected)) {
      ADD_FAILURE() << "symbol starting " << s[0] << ' ' << s[1] << ' ' << s[2] << ' ' << s[3]
                    << ' ' << s[4] << ' ' << s[5] << ": " << value << " for " << expected;
      return 1;
    }
  }
  return static_cast<double>(declined) / static_cast<double>(sample.size());
}

bool wide_three_j(const std::array<int, 6>& s, double& value) {
  return three_j_certified_wide(s[0], s[1], s[2], s[3], s[4], s[5], 1, 1, value);
}

// <j1 m1, j2 m2 | J M> = (-1)^(j1 - j2 + M) √(2J + 1) (j1 j2 J; m1 m2 -M).
bool wide_clebsch_gordan(const std::array<int, 6>& s, double& value) {
  const int sign = ((s[0] - s[2] + s[5]) / 2) % 2 != 0 ? -1 : 1;
  return three_j_certified_wide(s[0], s[2], s[4], s[1], s[3], -s[5], s[4] + 1, sign, value);
}

bool wide_six_j(const std::array<int, 6>& s, double& value) {
  return six_j_certified_wide(s[0], s[1], s[2], s[3], s[4], s[5], value);
}

bool middle_six_j(const std::array<int, 6>& s, double& value) {
  return six_j_certified_middle(s[0], s[1], s[2], s[3], s[4], s[5], value);
}

bool middle_six_j_scalar(const std::array<int, 6>& s, double& value) {
  return six_j_certified_middle_scalar(s[0], s[1], s[2], s[3], s[4], s[5], value);
}

bool wide_nine_j(const std::array<int, 9>& s, double& value) {
  return nine_j_certified_wide(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], value);
}

bool middle_nine_j(const std::array<int, 9>& s, double& value) {
  return nine_j_certified_middle(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], value);
}

bool middle_nine_j_scalar(const std::array<int, 9>& s, double& value) {
  return nine_j_certified_middle_scalar(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8],
                                        value);
}

struct SampleCase {
  int largest, count;
  double declined_at_most;  // the share of the sample the path may decline
};

TEST(CertifiedWide, ThreeJSamplesAreCorrectlyRounded) {
  for (const SampleCase& c :
       {SampleCase{41, 20000, 0.0005}, SampleCase{60, 20000, 0.0005}, SampleCase{100, 10000, 0.001},
        SampleCase{200, 4000, 0.005}, SampleCase{300, 2000, 0.005}}) {
    Draw draw(static_cast<std::uint32_t>(1000 + c.largest));
    std::vector<std::array<int, 6>> sample;
    for (int i = 0; i < c.count / sample_divisor; ++i) sample.push_back(draw.three_j(c.largest));
    const double share = declined_share(sample, wide_three_j, exact_three_j);
    std::printf("3j at 2j = %d: %.4f of %zu declined\n", c.largest, share, sample.size());
    EXPECT_LE(share, c.declined_at_most) << "2j = " << c.largest;
  }
}

// The same symbols as coefficients <j1 m1, j2 m2 | J M>, whose sign and weight differ.
TEST(CertifiedWide, ClebschGordanSamplesAreCorrectlyRounded) {
  for (const SampleCase& c :
       {SampleCase{60, 5000, 0.001}, SampleCase{200, 1000, 0.005}, SampleCase{300, 500, 0.01}}) {
    Draw draw(static_cast<std::uint32_t>(2000 + c.largest));
    std::vector<std::array<int, 6>> sample;
    for (int i = 0; i < c.count / sample_divisor; ++i) {
      const std::array<int, 6> s = draw.three_j(c.largest);
      sample.push_back({s[0], s[3], s[1], s[4], s[2], -s[5]});
    }
    const double share = declined_share(sample, wide_clebsch_gordan, exact_clebsch_gordan);
    std::printf("Clebsch-Gordan at 2j = %d: %.4f of %zu declined\n", c.largest, share,
                sample.size());
    EXPECT_LE(share, c.declined_at_most) << "2j = " << c.largest;
  }
}

TEST(CertifiedWide, SixJSamplesAreCorrectlyRounded) {
  for (const SampleCase& c : {SampleCase{21, 10000, 0.0005}, SampleCase{60, 10000, 0.0005},
                              SampleCase{100, 5000, 0.001}, SampleCase{200, 2000, 0.005}}) {
    Draw draw(static_cast<std::uint32_t>(3000 + c.largest));
    std::vector<std::array<int, 6>> sample;
    for (int i = 0; i < c.count / sample_divisor; ++i) sample.push_back(draw.six_j(c.largest));
    const double share = declined_share(sample, wide_six_j, exact_six_j);
    std::printf("6j at 2j = %d: %.4f of %zu declined\n", c.largest, share, sample.size());
    EXPECT_LE(share, c.declined_at_most) << "2j = " << c.largest;
  }
}

// The middle path, on its own (without the wide path behind it): its looser bounds decline a
// little more, never a wrong double.
TEST(CertifiedWide, MiddleSixJSamplesAreCorrectlyRounded) {
  // The declines at small spins are the zeros of the sum, which the wide path proves.
  for (const SampleCase& c :
       {SampleCase{21, 10000, 0.001}, SampleCase{40, 10000, 0.001}, SampleCase{60, 10000, 0.0005},
        SampleCase{80, 5000, 0.001}, SampleCase{100, 5000, 0.001}}) {
    Draw draw(static_cast<std::uint32_t>(3500 + c.largest));
    std::vector<std::array<int, 6>> sample;
    for (int i = 0; i < c.count / sample_divisor; ++i) sample.push_back(draw.six_j(c.largest));
    const double share = declined_share(sample, middle_six_j, exact_six_j);
    std::printf("6j middle at 2j = %d: %.4f of %zu declined\n", c.largest, share, sample.size());
    EXPECT_LE(share, c.declined_at_most) << "2j = " << c.largest;
  }
}

// The prefactor in scalar registers, as processors without AVX2 run it, on a sample of the whole
// range: the exact value's double wherever it answers, and as often as the library's choice.
TEST(CertifiedWide, MiddleSixJScalarPrefactorIsCorrectlyRounded) {
  Draw draw(3600);
  std::vector<std::array<int, 6>> sample;
  for (int i = 0; i < 4000 / sample_divisor; ++i) sample.push_back(draw.six_j(21 + draw(0, 79)));
  const double share = declined_share(sample, middle_six_j_scalar, exact_six_j);
  EXPECT_EQ(share, declined_share(sample, middle_six_j, exact_six_j));
  // The zeros of the sum, a few in 10000 below 2j = 40; the sanitizers' smaller sample holds one.
  EXPECT_LE(share, 0.005);
}

// The prefactor's products in vector lanes, each lane a different triangle or factor of the
// first term: symbol by symbol the library's choice answers exactly where the scalar prefactor
// does, with the same bits (no exact path needed, so a large sample over every size to 2j = 100
// and the largest symbol; a lane filled from the wrong spin changes the bits).
TEST(CertifiedWide, MiddleSixJVectorPrefactorMatchesTheScalar) {
  Draw draw(3700);
  std::vector<std::array<int, 6>> sample;
  for (int i = 0; i < 100000 / sample_divisor; ++i) {
    sample.push_back(draw.six_j(draw(0, middle_largest_two_j)));
  }
  sample.push_back({100, 100, 100, 100, 100, 100});
  sample.push_back({100, 50, 60, 90, 70, 40});
  int compared = 0;
  for (const std::array<int, 6>& s : sample) {
    double scalar = 0, chosen = 0;
    const bool scalar_answers = middle_six_j_scalar(s, scalar);
    ASSERT_EQ(middle_six_j(s, chosen), scalar_answers)
        << s[0] << ' ' << s[1] << ' ' << s[2] << ' ' << s[3] << ' ' << s[4] << ' ' << s[5];
    if (scalar_answers) {
      ASSERT_TRUE(same_double(chosen, scalar)) << chosen << ", " << scalar;
      ++compared;
    }
  }
  EXPECT_GT(compared, 90000 / sample_divisor);
}

TEST(CertifiedWide, NineJSamplesAreCorrectlyRounded) {
  for (const SampleCase& c : {SampleCase{11, 2000, 0.01}, SampleCase{20, 2000, 0.01},
                              SampleCase{50, 500, 0.005}, SampleCase{100, 60, 0.02}}) {
    Draw draw(static_cast<std::uint32_t>(4000 + c.largest));
    std::vector<std::array<int, 9>> sample;
    for (int i = 0; i < c.count / sample_divisor; ++i) sample.push_back(draw.nine_j(c.largest));
    const double share = declined_share(sample, wide_nine_j, exact_nine_j);
    std::printf("9j at 2j = %d: %.4f of %zu declined\n", c.largest, share, sample.size());
    EXPECT_LE(share, c.declined_at_most) << "2j = " << c.largest;
  }
}

// The 9j middle path on its own: its terms' factors from the first by exact ratios over the
// whole range of x, its series side by side (in AVX2 registers where the processor has them).
TEST(CertifiedWide, MiddleNineJSamplesAreCorrectlyRounded) {
  for (const SampleCase& c : {SampleCase{11, 3000, 0.02}, SampleCase{20, 3000, 0.02},
                              SampleCase{35, 1000, 0.01}, SampleCase{50, 500, 0.01}}) {
    Draw draw(static_cast<std::uint32_t>(4500 + c.largest));
    std::vector<std::array<int, 9>> sample;
    for (int i = 0; i < c.count / sample_divisor; ++i) sample.push_back(draw.nine_j(c.largest));
    const double share = declined_share(sample, middle_nine_j, exact_nine_j);
    std::printf("9j middle at 2j = %d: %.4f of %zu declined\n", c.largest, share, sample.size());
    EXPECT_LE(share, c.declined_at_most) << "2j = " << c.largest;
  }
}

// The scalar lanes of processors without AVX2, on a sample of the whole range: the exact
// value's double wherever they answer, and as often as the vector lanes.
TEST(CertifiedWide, MiddleNineJScalarLanesAreCorrectlyRounded) {
  Draw draw(4600);
  std::vector<std::array<int, 9>> sample;
  for (int i = 0; i < 2000 / sample_divisor; ++i) sample.push_back(draw.nine_j(11 + draw(0, 39)));
  const double share = declined_share(sample, middle_nine_j_scalar, exact_nine_j);
  EXPECT_EQ(share, declined_share(sample, middle_nine_j, exact_nine_j));
  EXPECT_LE(share, 0.01);
}

// The vector lanes run the series of all x four or eight at a time, not x by x: symbol by symbol
// they must answer exactly where the scalar lanes do, with the same bits (no exact path needed, so
// a large sample: every count of x from 1 to 51 and each remainder of the series' count by eight,
// the sums that cancel and the zeros the path declines).
TEST(CertifiedWide, MiddleNineJVectorLanesMatchTheScalarLanes) {
  const auto in_lanes = [](int lanes, const std::array<int, 9>& s, double& value) {
    return nine_j_certified_middle_lanes(lanes, s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7],
                                         s[8], value);
  };
  Draw draw(4700);
  std::vector<std::array<int, 9>> sample;
  for (int i = 0; i < 40000 / sample_divisor; ++i) {
    sample.push_back(draw.nine_j(draw(0, middle_largest_two_j_9j)));
  }
  // Every spin 25 (every doubled spin 50): x over all 51 values.
  sample.push_back({50, 50, 50, 50, 50, 50, 50, 50, 50});
  for (const int lanes : {4, 8}) {
    int compared = 0;
    for (const std::array<int, 9>& s : sample) {
      double scalar = 0, vector = 0;
      const bool scalar_answers = in_lanes(1, s, scalar);
      ASSERT_EQ(in_lanes(lanes, s, vector), scalar_answers) << lanes << " lanes";
      if (scalar_answers) {
        ASSERT_TRUE(same_double(vector, scalar)) << lanes << " lanes: " << vector << ", " << scalar;
        ++compared;
      }
    }
    EXPECT_GT(compared, 30000 / sample_divisor);
  }
  // The library's choice among them.
  double chosen = 0, scalar = 0;
  ASSERT_TRUE(middle_nine_j(sample.back(), chosen));
  ASSERT_TRUE(in_lanes(1, sample.back(), scalar));
  EXPECT_TRUE(same_double(chosen, scalar));
}

// Symbols that matter one by one: each path either declines or gives the exact value's double,
// and the library's function gives it either way. `answers` says which of the two the path must
// do: a sum that cancels to far below its terms' size is proved in triple-double, a zero where
// an integer sum is bounded below one half or a symmetry shows it, and no other zero.
struct Case {
  std::array<int, 6> spins;
  bool answers;
  const char* why;
};

TEST(CertifiedWide, ThreeJCasesAnswerOrDecline) {
  const Case cases[] = {
      {{41, 8, 41, -1, 2, -1}, true, "a zero of the sum (no selection rule)"},
      {{41, 12, 35, 27, -2, -25}, true, "a zero of the sum"},
      {{200, 4, 198, 0, 0, 0}, true, "J odd and every m zero"},
      {{200, 32, 182, 198, -18, -180}, true, "a zero of a sum of two terms"},
      {{127, 91, 112, -51, 57, -6}, false, "a zero of 18 terms up to 2^124, without symmetry"},
      {{200, 200, 200, 0, 0, 0}, true, "the largest spins, 101 terms cancelling by 2^-62"},
      {{200, 200, 200, 100, -60, -40}, true, "51 terms cancelling by 2^-56"},
      {{200, 200, 200, 150, -100, -50}, true, "26 terms cancelling by 2^-38"},
      {{200, 200, 200, 200, -200, 0}, true, "the largest spins, stretched"},
      {{200, 200, 200, 2, -200, 198}, true, "the largest spins"},
      {{100, 100, 200, 100, -100, 0}, true, "a small value, near 2^-100"},
      {{200, 200, 0, 200, -200, 0}, true, "j3 = 0"},
      {{199, 200, 1, -199, 200, -1}, true, "half-integer spins"},
      {{300, 300, 300, 300, -300, 0}, true, "the largest spins, stretched"},
      {{300, 250, 200, 100, -50, -50}, true, "76 terms cancelling by 2^-68"},
      {{300, 300, 300, 0, 0, 0}, false, "the largest spins, 151 terms cancelling by 2^-93"},
  };
  for (const Case& c : cases) {
    const std::array<int, 6>& s = c.spins;
    const double expected = exact_three_j(s);
    double value = 0;
    const bool answered = wide_three_j(s, value);
    EXPECT_EQ(answered, c.answers) << c.why;
    if (answered) {
      EXPECT_TRUE(same_double(value, expected)) << c.why << ": " << value;
    }
    EXPECT_TRUE(same_double(three_j_rounded(s[0], s[1], s[2], s[3], s[4], s[5]), expected))
        << c.why;
  }
}

TEST(CertifiedWide, SixJCasesAnswerOrDecline) {
  const Case cases[] = {
      {{46, 23, 41, 25, 36, 42}, true, "a zero of Racah's sum"},
      {{52, 36, 34, 32, 12, 46}, true, "a zero of Racah's sum"},
      {{200, 186, 196, 185, 193, 193}, true, "a sum cancelling by 2^-49"},
      {{200, 161, 191, 185, 176, 196}, true, "a sum cancelling by 2^-48"},
      {{200, 200, 200, 200, 200, 200}, true, "the largest spins, cancelling by 2^-51"},
      {{200, 180, 160, 140, 120, 100}, true, "11 terms cancelling by 2^-20"},
      {{200, 200, 200, 120, 120, 120}, true, "21 terms cancelling by 2^-14"},
      {{200, 200, 0, 200, 200, 200}, true, "a zero spin"},
      {{200, 100, 100, 200, 100, 100}, true, "stretched triads"},
      {{41, 40, 1, 41, 40, 1}, true, "the smallest spins of the range"},
  };
  for (const Case& c : cases) {
    const std::array<int, 6>& s = c.spins;
    const double expected = exact_six_j(s);
    double value = 0;
    const bool answered = wide_six_j(s, value);
    EXPECT_EQ(answered, c.answers) << c.why;
    if (answered) {
      EXPECT_TRUE(same_double(value, expected)) << c.why << ": " << value;
    }
    EXPECT_TRUE(same_double(six_j_rounded(s[0], s[1], s[2], s[3], s[4], s[5]), expected)) << c.why;
  }
}

TEST(CertifiedWide, MiddleSixJCasesAnswerOrDecline) {
  const Case cases[] = {
      {{46, 23, 41, 25, 36, 42}, false, "a zero of Racah's sum"},
      {{52, 36, 34, 32, 12, 46}, false, "a zero of Racah's sum"},
      {{100, 100, 100, 100, 100, 100}, true, "the largest spins, 51 terms"},
      {{100, 90, 80, 70, 60, 50}, true, "unequal spins"},
      {{100, 100, 0, 100, 100, 100}, true, "a zero spin"},
      {{100, 50, 50, 100, 50, 50}, true, "stretched triads"},
      {{100, 100, 100, 60, 60, 60}, true, "11 terms"},
      {{21, 20, 1, 21, 20, 1}, true, "the smallest spins of the range"},
      {{99, 100, 1, 99, 100, 1}, true, "half-integer spins"},
  };
  for (const Case& c : cases) {
    const std::array<int, 6>& s = c.spins;
    const double expected = exact_six_j(s);
    double value = 0;
    const bool answered = middle_six_j(s, value);
    EXPECT_EQ(answered, c.answers) << c.why;
    if (answered) {
      EXPECT_TRUE(same_double(value, expected)) << c.why << ": " << value;
    }
  }
}

// The middle path applies the 6j selection rules itself, from its sum's range and the triads'
// parities, so that the library's function calls it on unchecked spins: symbols one step off
// an admissible one (a spin moved by 1 or 2: an odd triad, a broken triangle or another
// admissible symbol) must come out as the exact path's, zeros included, from both.
TEST(CertifiedWide, MiddleSixJAppliesTheSelectionRules) {
  Draw draw(3700);
  int zeros = 0;
  for (int i = 0; i < 6000 / sample_divisor; ++i) {
    std::array<int, 6> s = draw.six_j(21 + draw(0, 79));
    int& moved = s[static_cast<std::size_t>(draw(0, 5))];
    moved = std::clamp(moved + draw(-2, 2), 0, 100);
    const double expected = exact_six_j(s);
    const bool admissible = six_j_admissible(s[0], s[1], s[2], s[3], s[4], s[5]);
    double value = 1;
    if (middle_six_j(s, value) || !admissible) {
      ASSERT_TRUE(same_double(value, expected))
          << s[0] << ' ' << s[1] << ' ' << s[2] << ' ' << s[3] << ' ' << s[4] << ' ' << s[5];
    }
    ASSERT_TRUE(same_double(six_j_rounded(s[0], s[1], s[2], s[3], s[4], s[5]), expected));
    zeros += admissible ? 0 : 1;
  }
  EXPECT_GT(zeros, 6000 / sample_divisor / 4);  // the sample holds many symbols of each kind
  // A negative spin is no spin: the library's function gives 0 without the middle path.
  EXPECT_TRUE(same_double(six_j_rounded(-2, 40, 40, 40, 40, 40), 0.0));
  EXPECT_TRUE(same_double(six_j_rounded(40, 40, 40, 40, 40, -40), 0.0));
}

// The zeros of the symmetries, two equal rows or columns with an odd sum of spins, the middle
// path answers itself (both lanes); a zero without symmetry, and a symbol with equal rows but an
// even sum (not zero), it does not take for one.
TEST(CertifiedWide, MiddleNineJAnswersTheSymmetriesZeros) {
  const std::array<int, 9> rows = {11, 1, 10, 11, 1, 10, 6, 2, 6};
  const std::array<int, 9> columns = {11, 11, 10, 7, 7, 8, 6, 6, 4};
  const std::array<int, 9> wide_rows = {50, 31, 47, 50, 31, 47, 20, 18, 24};
  for (const std::array<int, 9>& s : {rows, columns, wide_rows}) {
    ASSERT_TRUE(same_double(exact_nine_j(s), 0.0));
    double value = 1, scalar = 1;
    EXPECT_TRUE(middle_nine_j(s, value));
    EXPECT_TRUE(same_double(value, 0.0));
    EXPECT_TRUE(middle_nine_j_scalar(s, scalar));
    EXPECT_TRUE(same_double(scalar, 0.0));
  }
  const std::array<int, 9> even = {20, 10, 10, 20, 10, 10, 10, 6, 8};
  double value = 0;
  if (middle_nine_j(even, value)) {
    EXPECT_TRUE(same_double(value, exact_nine_j(even)));
  }
  EXPECT_NE(exact_nine_j(even), 0.0);
  const std::array<int, 9> no_symmetry = {11, 3, 10, 9, 5, 8, 10, 2, 8};
  EXPECT_FALSE(middle_nine_j(no_symmetry, value));
}

TEST(CertifiedWide, NineJCasesAnswerOrDecline) {
  struct NineJCase {
    std::array<int, 9> spins;
    bool answers;
    const char* why;
  };
  const NineJCase cases[] = {
      {{11, 1, 10, 11, 1, 10, 6, 2, 6}, true, "two equal rows, an odd sum"},
      {{11, 3, 10, 9, 5, 8, 10, 2, 8}, false, "a zero without symmetry"},
      {{11, 11, 10, 7, 7, 8, 6, 6, 4}, true, "two equal columns, an odd sum"},
      {{100, 100, 100, 100, 100, 100, 100, 100, 100}, true, "the largest spins"},
      {{100, 100, 0, 100, 100, 0, 0, 0, 0}, true, "zero spins"},
      {{11, 10, 1, 10, 11, 1, 1, 1, 0}, true, "the smallest spins of the range"},
      {{50, 50, 50, 50, 50, 50, 50, 50, 50}, true, "the largest spins of the middle path"},
      {{50, 50, 0, 50, 50, 0, 0, 0, 0}, true, "zero spins"},
      {{50, 49, 1, 49, 50, 1, 1, 1, 0}, true, "half-integer spins"},
      {{50, 30, 40, 20, 50, 30, 30, 40, 50}, true, "unequal spins"},
  };
  for (const NineJCase& c : cases) {
    const std::array<int, 9>& s = c.spins;
    const double expected = exact_nine_j(s);
    double value = 0;
    if (s[0] <= middle_largest_two_j_9j && middle_nine_j(s, value)) {
      EXPECT_TRUE(same_double(value, expected)) << c.why << " (middle path): " << value;
    }
    const bool answered = wide_nine_j(s, value);
    EXPECT_EQ(answered, c.answers) << c.why;
    if (answered) {
      EXPECT_TRUE(same_double(value, expected)) << c.why << ": " << value;
    }
    EXPECT_TRUE(
        same_double(nine_j_rounded(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8]), expected))
        << c.why;
  }
}

// The library's functions through the new path: a sample of each symbol beyond the small spins,
// every result the exact one's double.
TEST(CertifiedWide, RoundedFunctionsMatchTheExactPath) {
  Draw draw(5000);
  for (int i = 0; i < 2000 / sample_divisor; ++i) {
    const std::array<int, 6> t = draw.three_j(41 + draw(0, 259));
    ASSERT_TRUE(same_double(three_j_rounded(t[0], t[1], t[2], t[3], t[4], t[5]), exact_three_j(t)));
    const std::array<int, 6> g = {t[0], t[3], t[1], t[4], t[2], -t[5]};
    ASSERT_TRUE(same_double(clebsch_gordan_rounded(g[0], g[1], g[2], g[3], g[4], g[5]),
                            exact_clebsch_gordan(g)));
    const std::array<int, 6> s = draw.six_j(21 + draw(0, 179));
    ASSERT_TRUE(same_double(six_j_rounded(s[0], s[1], s[2], s[3], s[4], s[5]), exact_six_j(s)));
  }
  for (int i = 0; i < 200 / sample_divisor; ++i) {
    const std::array<int, 9> n = draw.nine_j(11 + draw(0, 39));
    ASSERT_TRUE(same_double(nine_j_rounded(n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7], n[8]),
                            exact_nine_j(n)));
  }
}

}  // namespace
}  // namespace angmom::kernel
