// Racah's W, the Gaunt coefficients and the families of the library angmom, through its C and
// C++ headers: values and exact squares against sympy's, the paths against each other, the
// families against their single symbols bit for bit, their sum rules, zeros and errors.
#include <angmom.h>
#include <gtest/gtest.h>

#include <angmom.hpp>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

std::uint64_t bits_of(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

using Spins = std::array<int, 6>;

std::string describe(const Spins& s) {
  std::string text = "(";
  for (int spin : s) text += std::to_string(spin) + " ";
  return text + ")";
}

// ---- Reference values from sympy ---------------------------------------------------------------

enum Kind { racah_w = 0, gaunt = 1, real_gaunt = 2 };

struct Reference {
  int kind;
  Spins spins;
  int sign;
  const char* square;  // p/q (for a Gaunt coefficient the square times π), or its beginning
  std::size_t length;  // of p/q
  double value;        // the exact value correctly rounded
};

constexpr Reference references[] = {
#include "reference/gaunt_racah_table.inc"
};

double value_of(int kind, const Spins& s) {
  switch (kind) {
    case racah_w:
      return angmom_racah_w(s[0], s[1], s[2], s[3], s[4], s[5]);
    case gaunt:
      return angmom_gaunt(s[0], s[1], s[2], s[3], s[4], s[5]);
    default:
      return angmom_real_gaunt(s[0], s[1], s[2], s[3], s[4], s[5]);
  }
}

double cpp_value_of(int kind, const Spins& s) {
  switch (kind) {
    case racah_w:
      return angmom::racah_w(s[0], s[1], s[2], s[3], s[4], s[5]);
    case gaunt:
      return angmom::gaunt(s[0], s[1], s[2], s[3], s[4], s[5]);
    default:
      return angmom::real_gaunt(s[0], s[1], s[2], s[3], s[4], s[5]);
  }
}

int exact_of(int kind, const Spins& s, char* text, std::size_t size) {
  switch (kind) {
    case racah_w:
      return angmom_racah_w_exact(text, size, s[0], s[1], s[2], s[3], s[4], s[5]);
    case gaunt:
      return angmom_gaunt_exact(text, size, s[0], s[1], s[2], s[3], s[4], s[5]);
    default:
      return angmom_real_gaunt_exact(text, size, s[0], s[1], s[2], s[3], s[4], s[5]);
  }
}

angmom::Exact cpp_exact_of(int kind, const Spins& s) {
  switch (kind) {
    case racah_w:
      return angmom::racah_w_exact(s[0], s[1], s[2], s[3], s[4], s[5]);
    case gaunt:
      return angmom::gaunt_exact(s[0], s[1], s[2], s[3], s[4], s[5]);
    default:
      return angmom::real_gaunt_exact(s[0], s[1], s[2], s[3], s[4], s[5]);
  }
}

TEST(DerivedReference, ValuesAreSympysCorrectlyRounded) {
  for (const Reference& row : references) {
    SCOPED_TRACE("kind " + std::to_string(row.kind) + " " + describe(row.spins));
    errno = 0;
    EXPECT_EQ(bits_of(value_of(row.kind, row.spins)), bits_of(row.value)) << row.value;
    EXPECT_EQ(bits_of(cpp_value_of(row.kind, row.spins)), bits_of(row.value));
    EXPECT_EQ(errno, 0);
  }
}

TEST(DerivedReference, ExactSquaresAreSympysInLowestTerms) {
  std::vector<char> text(ANGMOM_GAUNT_EXACT_SIZE);
  for (const Reference& row : references) {
    SCOPED_TRACE("kind " + std::to_string(row.kind) + " " + describe(row.spins));
    ASSERT_EQ(exact_of(row.kind, row.spins, text.data(), text.size()), row.sign);
    const std::string square = text.data();
    EXPECT_EQ(square.size(), row.length);
    EXPECT_EQ(square.substr(0, std::strlen(row.square)), row.square);
    const angmom::Exact exact = cpp_exact_of(row.kind, row.spins);
    EXPECT_EQ(exact.sign, row.sign);
    EXPECT_EQ(exact.numerator.get_str() + "/" + exact.denominator.get_str(), square);
    // The exact value's own rounding is the double function's.
    const double rounded = row.kind == racah_w ? exact.nearest() : exact.nearest_over_root_pi();
    EXPECT_EQ(bits_of(rounded), bits_of(row.value));
  }
}

// ---- Racah's W --------------------------------------------------------------------------------

TEST(RacahW, IsTheSixJSymbolWithItsSign) {
  // W(a b c d; e f) = (-1)^(a+b+c+d) {a b e; d c f}, bit for bit, over every doubled spin to 4
  // (zeros of every triad among them) and a stride through larger ones.
  for (int a = 0; a <= 4; ++a)
    for (int b = 0; b <= 4; ++b)
      for (int c = 0; c <= 4; ++c)
        for (int d = 0; d <= 4; ++d)
          for (int e = 0; e <= 4; ++e)
            for (int f = 0; f <= 4; ++f) {
              const double six_j = angmom_6j(a, b, e, d, c, f);
              const double w = angmom_racah_w(a, b, c, d, e, f);
              if (six_j == 0) {
                ASSERT_EQ(bits_of(w), bits_of(0.0)) << describe({a, b, c, d, e, f});
              } else {
                const bool odd = ((a + b + c + d) / 2) % 2 != 0;
                ASSERT_EQ(bits_of(w), bits_of(odd ? -six_j : six_j))
                    << describe({a, b, c, d, e, f});
              }
            }
}

TEST(RacahW, ZerosKeepTheSignOfTheExactValue) {
  // Far below the doubles: {500 500 1000; 500 500 1000} is about 1e-604. As W with an odd phase,
  // W(500 500 499 500; 999 999) (doubled below) is below half the smallest subnormal too, and
  // rounds to a zero of its own sign, which the exact function gives.
  struct Case {
    Spins spins;
  };
  constexpr Case cases[] = {{{1000, 1000, 1000, 1000, 2000, 2000}},
                            {{1000, 1000, 998, 1000, 1998, 1998}},
                            {{1000, 998, 1000, 1000, 1998, 1998}}};
  for (const Case& row : cases) {
    const Spins& s = row.spins;
    SCOPED_TRACE(describe(s));
    const double w = angmom_racah_w(s[0], s[1], s[2], s[3], s[4], s[5]);
    const angmom::Exact exact = angmom::racah_w_exact(s[0], s[1], s[2], s[3], s[4], s[5]);
    ASSERT_NE(exact.sign, 0);
    EXPECT_EQ(w, 0.0);
    EXPECT_EQ(std::signbit(w), exact.sign < 0);
  }
  // A nontrivial zero stays +0.0 whatever its phase.
  int zeros = 0;
  for (int c = 0; c <= 12; ++c) {
    for (int f = 0; f <= 12; ++f) {
      const angmom::Exact exact = angmom::racah_w_exact(5, 7, c, 6, 4, f);
      if (exact.sign == 0) {
        ++zeros;
        EXPECT_EQ(bits_of(angmom_racah_w(5, 7, c, 6, 4, f)), bits_of(0.0)) << c << " " << f;
      }
    }
  }
  EXPECT_GT(zeros, 0);
}

// ---- Gaunt coefficients -------------------------------------------------------------------------

TEST(Gaunt, TablePathAgreesWithTheExactPath) {
  // Every coefficient with each l <= 6 (every l1 + l2 + l3 <= 18, on the table's path in this
  // library): the double equals the exact square's own rounding (a path with no table).
  for (int l1 = 0; l1 <= 6; ++l1)
    for (int l2 = 0; l2 <= 6; ++l2)
      for (int l3 = 0; l3 <= 6; ++l3)
        for (int m1 = -l1; m1 <= l1; ++m1)
          for (int m2 = -l2; m2 <= l2; ++m2)
            for (int m3 = -l3; m3 <= l3; ++m3) {
              const Spins s = {2 * l1, 2 * l2, 2 * l3, 2 * m1, 2 * m2, 2 * m3};
              for (int kind : {gaunt, real_gaunt}) {
                const double value = value_of(kind, s);
                const angmom::Exact exact = cpp_exact_of(kind, s);
                ASSERT_EQ(bits_of(value), bits_of(exact.nearest_over_root_pi()))
                    << kind << " " << describe(s);
                if (exact.sign == 0) {
                  ASSERT_EQ(bits_of(value), bits_of(0.0)) << describe(s);
                }
              }
            }
}

TEST(Gaunt, WidePathAgreesWithTheExactPath) {
  // Random coefficients with l1 + l2 + l3 > 60 and every l <= 150, on the wide path in this
  // library: (l; 0 0 0) in closed form where l1 + l2 + l3 <= 148, as a summed estimate beyond, the
  // other symbol always summed. The double equals the exact square's own rounding.
  struct Range {
    int largest_l, largest_sum;
  };
  for (const Range range : {Range{150, 450}, Range{75, 148}}) {
    std::mt19937 random(static_cast<unsigned>(range.largest_sum));
    int checked = 0;
    while (checked < 400) {
      const auto degree = [&] {
        return static_cast<int>(random() % static_cast<unsigned>(range.largest_l + 1));
      };
      const int l1 = degree(), l2 = degree(), l3 = degree();
      if (l1 + l2 + l3 <= 60 || l1 + l2 + l3 > range.largest_sum || (l1 + l2 + l3) % 2 != 0 ||
          l1 > l2 + l3 || l2 > l1 + l3 || l3 > l1 + l2) {
        continue;
      }
      const int m1 = static_cast<int>(random() % (2 * l1 + 1)) - l1;
      const int m2 = static_cast<int>(random() % (2 * l2 + 1)) - l2;
      const int m3 = checked % 2 == 0 ? -m1 - m2 : static_cast<int>(random() % (2 * l3 + 1)) - l3;
      if (std::abs(m3) > l3) continue;
      const Spins s = {2 * l1, 2 * l2, 2 * l3, 2 * m1, 2 * m2, 2 * m3};
      const int kind = checked % 2 == 0 ? gaunt : real_gaunt;
      ASSERT_EQ(bits_of(value_of(kind, s)), bits_of(cpp_exact_of(kind, s).nearest_over_root_pi()))
          << kind << " " << describe(s);
      ++checked;
    }
  }
}

TEST(Gaunt, RealCoefficientFollowsFromTheComplexOnes) {
  // Z_l^μ in terms of Y_l^±|μ|, summed by hand for orders of magnitudes (2, 1, 1) in every sign:
  // the real coefficient is Re Σ U U U G, checked here in doubles against the library's.
  const double r = 1 / std::sqrt(2.0);
  const int l[3] = {3, 2, 3};
  for (int s1 : {-1, 1})
    for (int s2 : {-1, 1})
      for (int s3 : {-1, 1}) {
        const int mu[3] = {2 * s1, 1 * s2, 1 * s3};
        // U^μ_m for m = ±|μ| as complex numbers (times √2 where μ != 0).
        auto entry = [&](int mu_i, int m) -> std::array<double, 2> {
          const double parity = (std::abs(mu_i) % 2 == 0) ? 1 : -1;
          if (mu_i > 0) return {m == mu_i ? r : parity * r, 0};
          return {0, m == mu_i ? parity * r : -r};
        };
        double sum = 0;
        for (int t1 : {-1, 1})
          for (int t2 : {-1, 1})
            for (int t3 : {-1, 1}) {
              const int m[3] = {t1 * 2, t2 * 1, t3 * 1};
              if (m[0] + m[1] + m[2] != 0) continue;
              std::array<double, 2> product = {1, 0};
              for (int i = 0; i < 3; ++i) {
                const auto u = entry(mu[i], m[i]);
                product = {product[0] * u[0] - product[1] * u[1],
                           product[0] * u[1] + product[1] * u[0]};
              }
              sum += product[0] *
                     angmom_gaunt(2 * l[0], 2 * l[1], 2 * l[2], 2 * m[0], 2 * m[1], 2 * m[2]);
            }
        const double real =
            angmom_real_gaunt(2 * l[0], 2 * l[1], 2 * l[2], 2 * mu[0], 2 * mu[1], 2 * mu[2]);
        EXPECT_NEAR(real, sum, 1e-15) << s1 << s2 << s3;
        // An odd number of negative orders gives zero.
        if ((s1 < 0) + (s2 < 0) + (s3 < 0) == 1 || (s1 < 0) + (s2 < 0) + (s3 < 0) == 3) {
          EXPECT_EQ(bits_of(real), bits_of(0.0));
        }
      }
}

TEST(Gaunt, SelectionRulesGivePositiveZero) {
  constexpr Spins cases[] = {
      {2, 2, 2, 0, 0, 0},           // l1 + l2 + l3 odd
      {2, 2, 8, 0, 0, 0},           // triangle rule
      {2, 2, 4, 4, -2, -2},         // |m1| > l1
      {2, 2, 4, 2, 2, 2},           // m1 + m2 + m3 != 0 (complex)
      {2000, 2000, 2000, 0, 0, 2},  // at the top of the range
      {4, 4, 4, 2000000000, 0, 0},  // an order far beyond its degree
  };
  for (const Spins& s : cases) {
    SCOPED_TRACE(describe(s));
    EXPECT_EQ(bits_of(angmom_gaunt(s[0], s[1], s[2], s[3], s[4], s[5])), bits_of(0.0));
    char text[16];
    EXPECT_EQ(angmom_gaunt_exact(text, sizeof text, s[0], s[1], s[2], s[3], s[4], s[5]), 0);
    EXPECT_STREQ(text, "0/1");
  }
  // Real: an odd number of negative orders; magnitudes that cannot add up to zero.
  EXPECT_EQ(bits_of(angmom_real_gaunt(2, 2, 4, -2, 2, 2)), bits_of(0.0));
  EXPECT_EQ(bits_of(angmom_real_gaunt(2, 2, 4, 2, 2, 2)), bits_of(0.0));
  EXPECT_NE(angmom_real_gaunt(2, 2, 4, -2, 2, -4), 0.0);
}

TEST(Gaunt, ErrorsAreDomainThenRange) {
  struct Case {
    Spins spins;
    int error;
  };
  constexpr Case cases[] = {
      {{-2, 2, 2, 0, 0, 0}, EDOM},  // a negative degree
      {{1, 1, 2, 1, -1, 0}, EDOM},  // half-whole degrees: no spherical harmonic
      {{2, 2, 2, 1, -1, 0}, EDOM},  // a half-whole order
      {{2002, 2, 2000, 0, 0, 0}, ERANGE},
      {{2002, -2, 2000, 0, 0, 0}, EDOM},  // EDOM is checked first
  };
  for (const Case& row : cases) {
    const Spins& s = row.spins;
    SCOPED_TRACE(describe(s));
    for (auto function : {angmom_gaunt, angmom_real_gaunt}) {
      errno = 0;
      EXPECT_TRUE(std::isnan(function(s[0], s[1], s[2], s[3], s[4], s[5])));
      EXPECT_EQ(errno, row.error);
    }
    char text[ANGMOM_EXACT_SIZE];
    errno = 0;
    EXPECT_EQ(angmom_gaunt_exact(text, sizeof text, s[0], s[1], s[2], s[3], s[4], s[5]), -3);
    EXPECT_EQ(errno, row.error);
    if (row.error == EDOM) {
      EXPECT_THROW(angmom::gaunt_exact(s[0], s[1], s[2], s[3], s[4], s[5]), std::domain_error);
    } else {
      EXPECT_THROW(angmom::real_gaunt_exact(s[0], s[1], s[2], s[3], s[4], s[5]), std::out_of_range);
    }
  }
  // A buffer too small for the square: -2, nothing written.
  char small[4] = "xyz";
  EXPECT_EQ(angmom_gaunt_exact(small, sizeof small, 20, 24, 40, 2, 4, -6), -2);
  EXPECT_STREQ(small, "xyz");
}

// ---- Families ---------------------------------------------------------------------------------

// A 3j family's symbols one by one.
std::vector<double> single_three_j(int two_j1, int two_j2, int two_m1, int two_m2, int first,
                                   int count) {
  std::vector<double> values;
  for (int i = 0; i < count; ++i) {
    values.push_back(angmom_3j(two_j1, two_j2, first + 2 * i, two_m1, two_m2, -two_m1 - two_m2));
  }
  return values;
}

void expect_same_bits(const std::vector<double>& family, const std::vector<double>& single,
                      const std::string& what) {
  ASSERT_EQ(family.size(), single.size()) << what;
  for (std::size_t i = 0; i < family.size(); ++i) {
    ASSERT_EQ(bits_of(family[i]), bits_of(single[i])) << what << " at " << i;
  }
}

TEST(ThreeJFamily, EqualsItsSingleSymbolsAndMeetsItsSumRule) {
  struct Case {
    int two_j1, two_j2, two_m1, two_m2;
  };
  std::vector<Case> cases = {
      {4, 2, 2, 0},
      {3, 5, 1, -3},
      {40, 40, 0, 0},  // from the table
      {60, 61, 10, -13},
      {100, 100, 0, 0},
      {100, 100, 100, -100},
      {200, 7, -4, 5},
      {300, 300, 2, 4},
      {1000, 1000, 0, 0},  // by the recurrence
      {1000, 1000, 999 + 1, -1000},
      {999, 1001, 1, -1},
      {1900, 100, -1800, 60},
  };
  std::mt19937 random(23);
  for (int i = 0; i < 60; ++i) {
    const int two_j1 = static_cast<int>(random() % 400), two_j2 = static_cast<int>(random() % 400);
    const int two_m1 = -two_j1 + 2 * static_cast<int>(random() % (two_j1 + 1));
    const int two_m2 = -two_j2 + 2 * static_cast<int>(random() % (two_j2 + 1));
    cases.push_back({two_j1, two_j2, two_m1, two_m2});
  }
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.two_j1) + " " + std::to_string(c.two_j2) + " " +
                             std::to_string(c.two_m1) + " " + std::to_string(c.two_m2);
    const angmom::Family family = angmom::three_j_family(c.two_j1, c.two_j2, c.two_m1, c.two_m2);
    const int count = static_cast<int>(family.values.size());
    expect_same_bits(
        family.values,
        single_three_j(c.two_j1, c.two_j2, c.two_m1, c.two_m2, family.two_j3_min, count), what);
    // The j3 run from max(|j1 - j2|, |m1 + m2|) to j1 + j2.
    EXPECT_EQ(family.two_j3_min + 2 * (count - 1), c.two_j1 + c.two_j2) << what;
    EXPECT_EQ(family.two_j3_min,
              std::max(std::abs(c.two_j1 - c.two_j2), std::abs(c.two_m1 + c.two_m2)))
        << what;
    // Σ (2j3 + 1) (j1 j2 j3; m1 m2 m3)² = 1.
    double sum = 0;
    for (int i = 0; i < count; ++i) {
      sum += (family.two_j3_min + 2 * i + 1) * family.values[static_cast<std::size_t>(i)] *
             family.values[static_cast<std::size_t>(i)];
    }
    EXPECT_NEAR(sum, 1.0, 1e-12) << what;
  }
}

TEST(ThreeJFamily, RangeCountsAndErrors) {
  // Projections that do not belong to their spins: the range stands, every value is zero; the
  // lowest j3 keeps the parity of j1 + j2.
  double values[8];
  int first = -1;
  EXPECT_EQ(angmom_3j_family(values, 8, &first, 2, 2, 4, 0), 1);  // |m1| > j1: j3 = 2 only
  EXPECT_EQ(first, 4);
  EXPECT_EQ(bits_of(values[0]), bits_of(0.0));
  EXPECT_EQ(angmom_3j_family(values, 8, &first, 4, 2, 1, 0), 3);  // j1 + m1 not whole
  EXPECT_EQ(first, 2);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(bits_of(values[i]), bits_of(0.0));
  EXPECT_EQ(angmom_3j_family(values, 8, &first, 2, 2, 2, 4), 0);  // |m1 + m2| > j1 + j2
  // Size 0 asks for the count and writes nothing; too small a size writes nothing either.
  values[0] = 7;
  EXPECT_EQ(angmom_3j_family(nullptr, 0, &first, 6, 4, 0, 0), 5);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(angmom_3j_family(values, 4, nullptr, 6, 4, 0, 0), 5);
  EXPECT_EQ(values[0], 7);
  // Errors: EDOM first, then ERANGE for j1 + j2 beyond the range.
  errno = 0;
  EXPECT_EQ(angmom_3j_family(values, 8, &first, -1, 2001, 0, 0), -3);
  EXPECT_EQ(errno, EDOM);
  errno = 0;
  EXPECT_EQ(angmom_3j_family(values, 8, &first, 1000, 1002, 0, 0), -3);
  EXPECT_EQ(errno, ERANGE);
  EXPECT_THROW(angmom::three_j_family(1000, 1002, 0, 0), std::out_of_range);
  EXPECT_THROW(angmom::three_j_family(-2, 2, 0, 0), std::domain_error);
  EXPECT_EQ(angmom::three_j_family(1000, 1000, 0, 0).values.size(), 1001u);
}

TEST(SixJFamily, EqualsItsSingleSymbolsAndIsOrthonormal) {
  struct Case {
    int two_j1, two_j2, two_j4, two_j5, two_j6;
  };
  std::vector<Case> cases = {{2, 2, 2, 2, 2},
                             {3, 5, 4, 6, 3},
                             {20, 20, 20, 20, 20},
                             {40, 41, 39, 40, 21},
                             {200, 180, 190, 170, 100},
                             {1000, 1000, 1000, 1000, 1000},
                             {4, 4, 5, 5, 3},
                             // by the recurrence: from j3 = 0, half-whole, unequal, wide j6
                             {40, 40, 40, 40, 30},
                             {61, 45, 52, 60, 17},
                             {300, 301, 299, 298, 3},
                             {90, 90, 100, 100, 0}};
  std::mt19937 random(6);
  // Random families at spins of the recurrence, to 2j = 300.
  while (cases.size() < 30) {
    const Case c = {static_cast<int>(random() % 300), static_cast<int>(random() % 300),
                    static_cast<int>(random() % 300), static_cast<int>(random() % 300),
                    static_cast<int>(random() % 300)};
    const bool triads =
        (c.two_j1 + c.two_j5 + c.two_j6) % 2 == 0 && std::abs(c.two_j1 - c.two_j5) <= c.two_j6 &&
        c.two_j6 <= c.two_j1 + c.two_j5 && (c.two_j4 + c.two_j2 + c.two_j6) % 2 == 0 &&
        std::abs(c.two_j4 - c.two_j2) <= c.two_j6 && c.two_j6 <= c.two_j4 + c.two_j2;
    if (triads) cases.push_back(c);
  }
  while (cases.size() < 60) {
    const Case c = {static_cast<int>(random() % 80), static_cast<int>(random() % 80),
                    static_cast<int>(random() % 80), static_cast<int>(random() % 80),
                    static_cast<int>(random() % 80)};
    cases.push_back(c);
  }
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.two_j1) + " " + std::to_string(c.two_j2) + " " +
                             std::to_string(c.two_j4) + " " + std::to_string(c.two_j5) + " " +
                             std::to_string(c.two_j6);
    const angmom::Family family =
        angmom::six_j_family(c.two_j1, c.two_j2, c.two_j4, c.two_j5, c.two_j6);
    std::vector<double> single;
    double sum = 0;
    for (std::size_t i = 0; i < family.values.size(); ++i) {
      const int two_j3 = family.two_j3_min + 2 * static_cast<int>(i);
      single.push_back(angmom_6j(c.two_j1, c.two_j2, two_j3, c.two_j4, c.two_j5, c.two_j6));
      sum += (two_j3 + 1) * (c.two_j6 + 1) * single.back() * single.back();
    }
    expect_same_bits(family.values, single, what);
    // Σ_j3 (2j3 + 1)(2j6 + 1) {j1 j2 j3; j4 j5 j6}² = 1 where (j1 j5 j6) and (j4 j2 j6) hold.
    const bool triads =
        (c.two_j1 + c.two_j5 + c.two_j6) % 2 == 0 && std::abs(c.two_j1 - c.two_j5) <= c.two_j6 &&
        c.two_j6 <= c.two_j1 + c.two_j5 && (c.two_j4 + c.two_j2 + c.two_j6) % 2 == 0 &&
        std::abs(c.two_j4 - c.two_j2) <= c.two_j6 && c.two_j6 <= c.two_j4 + c.two_j2;
    if (triads && !family.values.empty()) {
      EXPECT_NEAR(sum, 1.0, 1e-12) << what;
    }
  }
  // No j3 where j1 + j2 and j4 + j5 differ by a half-whole number; errors.
  int first = 0;
  EXPECT_EQ(angmom_6j_family(nullptr, 0, &first, 2, 2, 2, 3, 1), 0);
  errno = 0;
  EXPECT_EQ(angmom_6j_family(nullptr, 0, &first, 1500, 1500, 2000, 2000, 2), -3);
  EXPECT_EQ(errno, ERANGE);
  EXPECT_EQ(angmom_6j_family(nullptr, 0, &first, 1500, 500, 2000, 2000, 2), 501);
  EXPECT_EQ(first, 1000);
}

TEST(CouplingTable, RowsAreTheCoefficientsAndUnitVectors) {
  struct Case {
    int two_j1, two_j2, two_j;
  };
  std::vector<Case> cases = {{1, 1, 2},     {1, 1, 0},      {3, 4, 5},      {20, 20, 0},
                             {41, 39, 60},  {100, 60, 90},  {2, 2, 6},      {200, 150, 100},
                             {200, 200, 0}, {201, 150, 51}, {300, 100, 400}};
  // Random couplings at spins of the recurrence.
  std::mt19937 random(90);
  while (cases.size() < 17) {
    const int two_j1 = 40 + static_cast<int>(random() % 120);
    const int two_j2 = 40 + static_cast<int>(random() % 120);
    const int low = std::abs(two_j1 - two_j2);
    cases.push_back(
        {two_j1, two_j2, low + 2 * static_cast<int>(random() % (std::min(two_j1, two_j2) + 1))});
  }
  for (const Case& c : cases) {
    const std::string what =
        std::to_string(c.two_j1) + " " + std::to_string(c.two_j2) + " " + std::to_string(c.two_j);
    const auto rows = angmom::clebsch_gordan_table(c.two_j1, c.two_j2, c.two_j);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(c.two_j + 1)) << what;
    std::vector<std::size_t> starts(static_cast<std::size_t>(c.two_j) + 2);
    std::vector<double> flat(200000);
    const int count =
        angmom_cg_table(flat.data(), flat.size(), starts.data(), c.two_j1, c.two_j2, c.two_j);
    for (int k = 0; k <= c.two_j; ++k) {
      const int two_m = -c.two_j + 2 * k;
      const int lowest = std::max(-c.two_j1, two_m - c.two_j2);
      const auto& row = rows[static_cast<std::size_t>(k)];
      ASSERT_EQ(starts[static_cast<std::size_t>(k) + 1] - starts[static_cast<std::size_t>(k)],
                row.size());
      double sum = 0;
      for (std::size_t i = 0; i < row.size(); ++i) {
        const int two_m1 = lowest + 2 * static_cast<int>(i);
        const double single = angmom_cg(c.two_j1, two_m1, c.two_j2, two_m - two_m1, c.two_j, two_m);
        ASSERT_EQ(bits_of(row[i]), bits_of(single)) << what << " M " << two_m << " m1 " << two_m1;
        ASSERT_EQ(bits_of(flat[starts[static_cast<std::size_t>(k)] + i]), bits_of(single));
        sum += single * single;
      }
      if (!row.empty()) {
        EXPECT_NEAR(sum, 1.0, 1e-13) << what << " M " << two_m;
      }
    }
    EXPECT_EQ(static_cast<std::size_t>(count), starts.back());
  }
  // A broken triad: every row empty; errors as angmom_cg's.
  std::size_t starts[8];
  EXPECT_EQ(angmom_cg_table(nullptr, 0, starts, 2, 2, 6), 0);
  EXPECT_EQ(starts[7], 0u);
  errno = 0;
  EXPECT_EQ(angmom_cg_table(nullptr, 0, nullptr, 2, 2002, 2000), -3);
  EXPECT_EQ(errno, ERANGE);
}

TEST(Families, SeveralThreadsGiveTheSameValues) {
  // Each thread's first calls build the Gaunt coefficients' table of factors and the families'
  // working vectors at once; the values are compared with those of one thread, evaluated after.
  const auto gaunt_of = [] {
    return std::array<double, 3>{angmom_gaunt(20, 10, 10, 2, -2, 0),
                                 angmom_real_gaunt(60, 40, 40, -6, -2, 4),
                                 angmom_gaunt(200, 150, 100, 20, -30, 10)};
  };
  std::vector<std::array<double, 3>> gaunts(4);
  std::vector<std::vector<double>> six_js(4);
  {
    std::vector<std::thread> first;
    for (std::size_t t = 0; t < 4; ++t) {
      first.emplace_back([&, t] {
        gaunts[t] = gaunt_of();
        six_js[t] = angmom::six_j_family(120, 90, 100, 110, 60).values;
      });
    }
    for (std::thread& thread : first) thread.join();
  }
  for (std::size_t t = 0; t < 4; ++t) {
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(bits_of(gaunts[t][i]), bits_of(gaunt_of()[i]));
    expect_same_bits(six_js[t], angmom::six_j_family(120, 90, 100, 110, 60).values, "6j");
  }
  const angmom::Family expected = angmom::three_j_family(400, 300, 20, -50);
  std::vector<std::thread> threads;
  std::vector<int> same(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      bool all = true;
      for (int round = 0; round < 5; ++round) {
        const angmom::Family family = angmom::three_j_family(400, 300, 20, -50);
        for (std::size_t i = 0; i < family.values.size(); ++i) {
          all = all && bits_of(family.values[i]) == bits_of(expected.values[i]);
        }
        all = all && angmom_gaunt(200, 300, 400, 20, -30, 10) ==
                         angmom::gaunt_exact(200, 300, 400, 20, -30, 10).nearest_over_root_pi();
      }
      same[static_cast<std::size_t>(t)] = all ? 1 : 0;
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(same[static_cast<std::size_t>(t)], 1) << t;
}

}  // namespace
