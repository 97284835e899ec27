// The library angmom through its C and C++ headers: correctly rounded values and exact squares
// against sympy's exact symbols, selection-rule zeros, errors, buffer sizes, symmetries and
// evaluation from several threads at once.
#include <angmom.h>
#include <gtest/gtest.h>

#include <algorithm>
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

#include "exact_arithmetic.h"

namespace {

enum Kind { cg = 2, three_j = 3, six_j = 6, nine_j = 9 };

// Doubled spins in the order of the library's functions; unused slots are 0.
using Spins = std::array<int, 9>;

struct Reference {
  int kind;
  Spins spins;
  int sign;
  const char* square;  // p/q, or its first characters where longer
  std::size_t length;  // of p/q
  double value;        // the exact value correctly rounded
};

constexpr Reference references[] = {
#include "reference/angmom_table.inc"
};

double value_of(int kind, const Spins& s) {
  switch (kind) {
    case three_j:
      return angmom_3j(s[0], s[1], s[2], s[3], s[4], s[5]);
    case cg:
      return angmom_cg(s[0], s[1], s[2], s[3], s[4], s[5]);
    case six_j:
      return angmom_6j(s[0], s[1], s[2], s[3], s[4], s[5]);
    default:
      return angmom_9j(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8]);
  }
}

// The C++ header's inline functions, which must give the same doubles.
double cpp_value_of(int kind, const Spins& s) {
  switch (kind) {
    case three_j:
      return angmom::three_j(s[0], s[1], s[2], s[3], s[4], s[5]);
    case cg:
      return angmom::clebsch_gordan(s[0], s[1], s[2], s[3], s[4], s[5]);
    case six_j:
      return angmom::six_j(s[0], s[1], s[2], s[3], s[4], s[5]);
    default:
      return angmom::nine_j(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8]);
  }
}

int exact_of(int kind, const Spins& s, char* text, std::size_t size) {
  switch (kind) {
    case three_j:
      return angmom_3j_exact(text, size, s[0], s[1], s[2], s[3], s[4], s[5]);
    case cg:
      return angmom_cg_exact(text, size, s[0], s[1], s[2], s[3], s[4], s[5]);
    case six_j:
      return angmom_6j_exact(text, size, s[0], s[1], s[2], s[3], s[4], s[5]);
    default:
      return angmom_9j_exact(text, size, s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8]);
  }
}

angmom::Exact cpp_exact_of(int kind, const Spins& s) {
  switch (kind) {
    case three_j:
      return angmom::three_j_exact(s[0], s[1], s[2], s[3], s[4], s[5]);
    case cg:
      return angmom::clebsch_gordan_exact(s[0], s[1], s[2], s[3], s[4], s[5]);
    case six_j:
      return angmom::six_j_exact(s[0], s[1], s[2], s[3], s[4], s[5]);
    default:
      return angmom::nine_j_exact(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8]);
  }
}

std::uint64_t bits_of(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

std::string describe(int kind, const Spins& s) {
  std::string text = "kind " + std::to_string(kind) + " (";
  for (int spin : s) text += std::to_string(spin) + " ";
  return text + ")";
}

// The exact square as text, with its sign.
struct ExactText {
  int sign;
  std::string square;
};

ExactText exact_text(int kind, const Spins& s) {
  static thread_local std::vector<char> text(ANGMOM_EXACT_SIZE);
  const int sign = exact_of(kind, s, text.data(), text.size());
  return {sign, sign >= -1 ? std::string(text.data()) : std::string()};
}

// ---- Reference values ------------------------------------------------------------------------

TEST(AngmomReference, ValuesAreTheExactOnesCorrectlyRounded) {
  for (const Reference& row : references) {
    SCOPED_TRACE(describe(row.kind, row.spins));
    errno = 0;
    EXPECT_EQ(bits_of(value_of(row.kind, row.spins)), bits_of(row.value)) << row.value;
    EXPECT_EQ(bits_of(cpp_value_of(row.kind, row.spins)), bits_of(row.value));
    EXPECT_EQ(errno, 0);
  }
}

TEST(AngmomReference, ExactSquaresAreInLowestTerms) {
  for (const Reference& row : references) {
    SCOPED_TRACE(describe(row.kind, row.spins));
    const ExactText exact = exact_text(row.kind, row.spins);
    EXPECT_EQ(exact.sign, row.sign);
    EXPECT_EQ(exact.square.size(), row.length);
    EXPECT_EQ(exact.square.substr(0, std::strlen(row.square)), row.square);
    const angmom::Exact cpp = cpp_exact_of(row.kind, row.spins);
    EXPECT_EQ(cpp.sign, row.sign);
    EXPECT_EQ(cpp.numerator.get_str() + "/" + cpp.denominator.get_str(), exact.square);
  }
}

// ---- Zeros -----------------------------------------------------------------------------------

TEST(AngmomZeros, SelectionRulesGivePositiveZero) {
  struct Case {
    int kind;
    Spins spins;
  };
  constexpr Case cases[] = {
      // 3j: triangle rule, odd triad, |m| > j, j + m not whole, projections not adding up
      {three_j, {6, 2, 2, 0, 0, 0}},
      {three_j, {3, 2, 2, 1, -1, 0}},
      {three_j, {4, 2, 2, 6, -4, -2}},
      {three_j, {4, 4, 4, 1, -1, 0}},
      {three_j, {5, 3, 4, 1, 1, 0}},
      {three_j, {4, 4, 4, 2, 2, 2}},
      {three_j, {2000, 2000, 2000, INT32_MIN, 0, 0}},  // a projection far out of reach
      // every rule met, and yet zero: (25 13 13; -16 8 8), and (j j J; 0 0 0) for odd j+j+J
      {three_j, {50, 26, 26, -32, 16, 16}},
      {three_j, {2, 2, 2, 0, 0, 0}},
      // Clebsch-Gordan: M != m1 + m2, |M| > J, triangle rule
      {cg, {3, 1, 2, 2, 5, 1}},
      {cg, {3, 3, 2, 2, 1, 5}},
      {cg, {3, 1, 2, 0, 7, 1}},
      // 6j: each of the four triads broken once, one by parity
      {six_j, {2, 2, 6, 2, 2, 2}},
      {six_j, {2, 2, 2, 2, 6, 2}},
      {six_j, {2, 4, 2, 8, 4, 4}},
      {six_j, {2, 2, 2, 2, 2, 3}},
      // 9j: a row, a column, an odd triad
      {nine_j, {2, 2, 6, 2, 2, 2, 2, 2, 2}},
      {nine_j, {2, 2, 2, 2, 2, 2, 6, 4, 2}},
      {nine_j, {1, 1, 1, 2, 2, 2, 2, 2, 2}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(describe(row.kind, row.spins));
    EXPECT_EQ(bits_of(value_of(row.kind, row.spins)), bits_of(0.0));
    const ExactText exact = exact_text(row.kind, row.spins);
    EXPECT_EQ(exact.sign, 0);
    EXPECT_EQ(exact.square, "0/1");
    EXPECT_EQ(cpp_exact_of(row.kind, row.spins).to_string(), "0");
  }
}

// ---- Domain and range ------------------------------------------------------------------------

TEST(AngmomErrors, NegativeSpinIsDomainAndLargeSpinIsRange) {
  struct Case {
    int kind;
    Spins spins;
    int error;
  };
  constexpr Case cases[] = {
      {three_j, {-1, 1, 2, 1, 1, -2}, EDOM},
      {three_j, {2, 2, -2, 0, 0, 0}, EDOM},
      {three_j, {2001, 2001, 2, 1, -1, 0}, ERANGE},
      {three_j, {-2, 2002, 2, 0, 0, 0}, EDOM},  // EDOM is checked first
      {three_j, {2002, 2, -2, 0, 0, 0}, EDOM},
      {cg, {1, 1, -1, 0, 2, 1}, EDOM},
      {cg, {2, 0, 2, 0, 2002, 0}, ERANGE},
      {cg, {2002, 0, 2, 0, -2, 0}, EDOM},
      {six_j, {2, 2, 2, 2, 2, -2}, EDOM},
      {six_j, {2, 2, 2, 2, 2002, 2}, ERANGE},
      {six_j, {INT32_MAX, 2, 2, 2, 2, INT32_MIN}, EDOM},
      {nine_j, {2, 2, 2, 2, 2, 2, 2, 2, -2}, EDOM},
      {nine_j, {402, 2, 400, 2, 2, 2, 400, 2, 400}, ERANGE},
      {nine_j, {INT32_MAX, 2, 2, 2, 2, 2, 2, 2, 2}, ERANGE},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(describe(row.kind, row.spins));
    errno = 0;
    EXPECT_TRUE(std::isnan(value_of(row.kind, row.spins)));
    EXPECT_EQ(errno, row.error);
    char text[] = "untouched";
    errno = 0;
    EXPECT_EQ(exact_of(row.kind, row.spins, text, sizeof text), -3);
    EXPECT_EQ(errno, row.error);
    EXPECT_STREQ(text, "untouched");
    if (row.error == EDOM) {
      EXPECT_THROW(cpp_exact_of(row.kind, row.spins), std::domain_error);
    } else {
      EXPECT_THROW(cpp_exact_of(row.kind, row.spins), std::out_of_range);
    }
  }
}

TEST(AngmomErrors, SuccessLeavesErrnoAlone) {
  // At the ends of the range, with negative projections (no error) and with a zero.
  constexpr std::pair<int, Spins> cases[] = {
      {three_j, {2000, 2000, 2, -2000, 2000, 0}},
      {cg, {1, -1, 1, -1, 2, -2}},
      {six_j, {2000, 2000, 2, 2000, 2000, 2}},
      {nine_j, {400, 400, 2, 400, 400, 2, 2, 2, 0}},
      {three_j, {2, 2, 2, 0, 0, 0}},
  };
  for (const auto& [kind, spins] : cases) {
    SCOPED_TRACE(describe(kind, spins));
    errno = EINTR;
    EXPECT_FALSE(std::isnan(value_of(kind, spins)));
    EXPECT_GE(exact_text(kind, spins).sign, -1);
    EXPECT_EQ(errno, EINTR);
  }
}

// ---- Buffers ---------------------------------------------------------------------------------

TEST(AngmomExact, TooSmallBufferWritesNothing) {
  // (1/2 1/2 1; 1/2 1/2 -1) = -√(1/3): "1/3" needs four chars with its NUL.
  char text[8] = "xxxxxxx";
  EXPECT_EQ(angmom_3j_exact(nullptr, 0, 1, 1, 2, 1, 1, -2), -2);
  EXPECT_EQ(angmom_3j_exact(text, 3, 1, 1, 2, 1, 1, -2), -2);
  EXPECT_STREQ(text, "xxxxxxx");
  EXPECT_EQ(angmom_3j_exact(text, 4, 1, 1, 2, 1, 1, -2), -1);
  EXPECT_STREQ(text, "1/3");
  // A zero needs "0/1" and its NUL.
  EXPECT_EQ(angmom_6j_exact(text, 3, 2, 2, 6, 2, 2, 2), -2);
  EXPECT_EQ(angmom_6j_exact(text, 4, 2, 2, 6, 2, 2, 2), 0);
  EXPECT_STREQ(text, "0/1");
}

TEST(AngmomExact, SizeSufficesAtTheEndsOfTheRange) {
  // The largest symbols of each kind, where the squares have the most digits.
  constexpr std::pair<int, Spins> cases[] = {
      {three_j, {2000, 2000, 2000, 0, 0, 0}},
      {three_j, {2000, 2000, 2000, 2, -4, 2}},
      {cg, {2000, 2, 2000, -4, 2000, -2}},
      {six_j, {2000, 2000, 2000, 2000, 2000, 2000}},
      {six_j, {1999, 2000, 1999, 2000, 1999, 2000}},
      {nine_j, {400, 400, 400, 400, 400, 400, 400, 400, 400}},
  };
  for (const auto& [kind, spins] : cases) {
    SCOPED_TRACE(describe(kind, spins));
    const ExactText exact = exact_text(kind, spins);
    EXPECT_NE(exact.sign, 0);
    EXPECT_LT(exact.square.size(), std::size_t{ANGMOM_EXACT_SIZE});
  }
}

TEST(AngmomExact, TextTakesTheRootWhereBothAreSquares) {
  struct Case {
    int kind;
    Spins spins;
    const char* text;
  };
  constexpr Case cases[] = {
      {three_j, {1, 1, 2, 1, 1, -2}, "-\u221A(1/3)"},
      {cg, {1, 1, 2, 0, 3, 1}, "\u221A(2/3)"},
      {three_j, {2, 4, 4, 0, 2, -2}, "-\u221A(1/30)"},
      {six_j, {4, 4, 4, 4, 4, 4}, "-3/70"},
      {six_j, {2, 2, 2, 2, 2, 2}, "1/6"},
      {three_j, {0, 0, 0, 0, 0, 0}, "1"},
      {cg, {4, 4, 2, 2, 6, 6}, "1"},
      {six_j, {1, 1, 0, 1, 1, 0}, "-1/2"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(describe(row.kind, row.spins));
    EXPECT_EQ(cpp_exact_of(row.kind, row.spins).to_string(), row.text);
  }
}

// ---- Symmetries ------------------------------------------------------------------------------

// The reference rows of one kind whose spins are at most `largest`.
std::vector<Spins> reference_spins(int kind, int largest) {
  std::vector<Spins> found;
  for (const Reference& row : references) {
    if (row.kind == kind && *std::max_element(row.spins.begin(), row.spins.end()) <= largest) {
      found.push_back(row.spins);
    }
  }
  return found;
}

// Whether two exact values agree up to the given sign.
void expect_same_exact(int kind, const Spins& a, const Spins& b, int sign) {
  const ExactText x = exact_text(kind, a), y = exact_text(kind, b);
  EXPECT_EQ(x.sign, sign * y.sign) << describe(kind, b);
  EXPECT_EQ(x.square, y.square) << describe(kind, b);
}

TEST(AngmomSymmetry, ThreeJColumnsAndProjections) {
  constexpr int permutations[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1},   // even
                                      {1, 0, 2}, {0, 2, 1}, {2, 1, 0}};  // odd
  for (const Spins& s : reference_spins(three_j, 2000)) {
    SCOPED_TRACE(describe(three_j, s));
    // An odd permutation and the negation of the projections each give (-1)^(j1 + j2 + j3).
    const int phase = ((s[0] + s[1] + s[2]) / 2) % 2 != 0 ? -1 : 1;
    for (int p = 0; p < 6; ++p) {
      for (int flip : {1, -1}) {
        const int* o = permutations[p];
        const Spins form = {
            s[o[0]], s[o[1]], s[o[2]], flip * s[3 + o[0]], flip * s[3 + o[1]], flip * s[3 + o[2]]};
        expect_same_exact(three_j, form, s, ((p >= 3) != (flip < 0)) ? phase : 1);
      }
    }
  }
}

TEST(AngmomSymmetry, ClebschGordanIsTheScaled3j) {
  for (const Reference& row : references) {
    if (row.kind != cg) continue;
    const Spins& s = row.spins;
    SCOPED_TRACE(describe(cg, s));
    // <j1 m1, j2 m2 | J M> = (-1)^(j1 - j2 + M) (2J + 1)^(1/2) (j1 j2 J; m1 m2 -M).
    const angmom::Exact coefficient = cpp_exact_of(cg, s);
    const angmom::Exact symbol = angmom::three_j_exact(s[0], s[2], s[4], s[1], s[3], -s[5]);
    const int phase = ((s[0] - s[2] + s[5]) / 2) % 2 != 0 ? -1 : 1;
    EXPECT_EQ(coefficient.sign, phase * symbol.sign);
    EXPECT_EQ(coefficient.numerator * symbol.denominator,
              (s[4] + 1) * symbol.numerator * coefficient.denominator);
  }
}

TEST(AngmomSymmetry, SixJColumnsAndRows) {
  // {j1 j2 j3; j4 j5 j6} is unchanged by any permutation of its columns and by exchanging the
  // upper and lower spins of any two columns.
  constexpr int columns[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {1, 0, 2}, {0, 2, 1}, {2, 1, 0}};
  for (const Spins& s : reference_spins(six_j, 2000)) {
    SCOPED_TRACE(describe(six_j, s));
    for (const auto& c : columns) {
      expect_same_exact(six_j, {s[c[0]], s[c[1]], s[c[2]], s[3 + c[0]], s[3 + c[1]], s[3 + c[2]]},
                        s, 1);
    }
    expect_same_exact(six_j, {s[3], s[4], s[2], s[0], s[1], s[5]}, s, 1);
    expect_same_exact(six_j, {s[0], s[4], s[5], s[3], s[1], s[2]}, s, 1);
  }
}

TEST(AngmomSymmetry, NineJTransposedAndReflected) {
  // The transpose leaves a 9j symbol unchanged; exchanging two rows or two columns multiplies it
  // by (-1) to the sum of its nine spins.
  for (const Spins& s : reference_spins(nine_j, 40)) {
    SCOPED_TRACE(describe(nine_j, s));
    int sum = 0;
    for (int spin : s) sum += spin;
    const int phase = (sum / 2) % 2 != 0 ? -1 : 1;
    expect_same_exact(nine_j, {s[0], s[3], s[6], s[1], s[4], s[7], s[2], s[5], s[8]}, s, 1);
    expect_same_exact(nine_j, {s[3], s[4], s[5], s[0], s[1], s[2], s[6], s[7], s[8]}, s, phase);
    expect_same_exact(nine_j, {s[2], s[1], s[0], s[5], s[4], s[3], s[8], s[7], s[6]}, s, phase);
  }
}

// ---- Threads ---------------------------------------------------------------------------------

// ---- The fast evaluation at small spins --------------------------------------------------------
//
// At small spins the 3j symbol and the Clebsch-Gordan coefficient come from 128-bit integers and
// double-double arithmetic, accepted only where their rounding is proved. Every value must be
// the exact square rounded once, bit for bit.

// The exact value's nearest double, from the exact function's sign and square.
double rounded_exact(int sign, const char* square) {
  const std::string text = square;
  const std::size_t slash = text.find('/');
  const mpz_class p(text.substr(0, slash)), q(text.substr(slash + 1));
  return angmom::kernel::nearest_signed_root(sign, p, q);
}

TEST(ExactRounding, SquaresOfTwoWordsRoundAsTheGeneralPath) {
  // √(p/q) of p <= q of at most two words takes a path of its own; the same fraction with both
  // parts times 2^192 takes the path of a few words, and times 2^1088 (more than 16 words) the
  // general one. Random fractions of one and two words, squares of
  // fractions (whose roots are rational, some of them doubles), the ends of the words, and
  // squares of numbers of 32 bits over the largest word, and their neighbours.
  std::mt19937_64 random(20270103);
  std::vector<std::pair<mpz_class, mpz_class>> fractions;
  auto add = [&](const mpz_class& p, const mpz_class& q) {
    if (p > 0 && p <= q) fractions.emplace_back(p, q);
  };
  auto words = [&](int count) {
    mpz_class n = 0;
    for (int w = 0; w < count; ++w) n = (n << 64) + mpz_class(std::to_string(random()));
    return mpz_class(n >> (random() % 64));
  };
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t a = random(), b = random() >> (random() % 64);
    add(mpz_class(std::to_string(std::min(a, b))), mpz_class(std::to_string(std::max(a, b))));
    const mpz_class c = words(1 + i % 2), d = words(2);
    add(c < d ? c : d, c < d ? d : c);
    const std::uint64_t r = random() >> 33, t = (random() >> 33) | 1;
    add(mpz_class(std::to_string(std::min(r, t) * std::min(r, t))),
        mpz_class(std::to_string(std::max(r, t) * std::max(r, t))));
  }
  const mpz_class top("18446744073709551615");
  add(1, top);
  add(1, top * top + 2 * top);  // 2^128 - 1
  add(top * top, top * top + 2 * top);
  add(top, top);
  add(top - 1, top);
  add(1, 1);
  add(1, 4);
  add(9, 16);
  // (2X + 1)² / 2^(2k) with 2X + 1 of 32 bits: exactly the square of a number of 32 bits over a
  // power of two, and its neighbours.
  for (std::uint64_t m = (1ull << 31) + 1; m < (1ull << 31) + 400; m += 2) {
    for (const long d : {-1, 0, 1}) add(mpz_class(std::to_string(m * m)) + d, top);
  }
  ASSERT_GT(fractions.size(), 50000u);
  for (const auto& [p, q] : fractions) {
    const mpz_class few = mpz_class(1) << 192, wide = mpz_class(1) << 1088;
    const double small = angmom::kernel::nearest_signed_root(1, p, q);
    const double in_words = angmom::kernel::nearest_signed_root(1, p * few, q * few);
    const double general = angmom::kernel::nearest_signed_root(1, p * wide, q * wide);
    ASSERT_EQ(small, general) << p.get_str() << "/" << q.get_str();
    ASSERT_EQ(in_words, general) << p.get_str() << "/" << q.get_str();
    ASSERT_EQ(-small, angmom::kernel::nearest_signed_root(-1, p, q));
  }
}

struct ThreeJ {
  int two_j1, two_j2, two_j3, two_m1, two_m2, two_m3;
};

// Every admissible 3j symbol with doubled spins up to `largest`.
std::vector<ThreeJ> admissible_three_j(int largest) {
  std::vector<ThreeJ> symbols;
  for (int j1 = 0; j1 <= largest; ++j1) {
    for (int j2 = 0; j2 <= largest; ++j2) {
      for (int j3 = std::abs(j1 - j2); j3 <= std::min(j1 + j2, largest); j3 += 2) {
        for (int m1 = -j1; m1 <= j1; m1 += 2) {
          for (int m2 = -j2; m2 <= j2; m2 += 2) {
            const int m3 = -m1 - m2;
            if (std::abs(m3) <= j3) symbols.push_back({j1, j2, j3, m1, m2, m3});
          }
        }
      }
    }
  }
  return symbols;
}

TEST(AngmomFast, EverySmallSymbolIsTheExactOneRoundedOnce) {
  static char square[ANGMOM_EXACT_SIZE];
  std::vector<ThreeJ> symbols = admissible_three_j(20);
  // And a fixed sample up to the top of the fast range, 2j = 40.
  std::mt19937 generator(20261221);
  const std::vector<ThreeJ> larger = admissible_three_j(40);
  for (int i = 0; i < 20000; ++i) {
    symbols.push_back(
        larger[std::uniform_int_distribution<std::size_t>(0, larger.size() - 1)(generator)]);
  }
  long long mismatches = 0;
  for (const ThreeJ& s : symbols) {
    const double three_j = angmom_3j(s.two_j1, s.two_j2, s.two_j3, s.two_m1, s.two_m2, s.two_m3);
    const int sign = angmom_3j_exact(square, sizeof square, s.two_j1, s.two_j2, s.two_j3, s.two_m1,
                                     s.two_m2, s.two_m3);
    const double expected = rounded_exact(sign, square);
    // <j1 m1, j2 m2 | j3 -m3> from the same spins.
    const double cg = angmom_cg(s.two_j1, s.two_m1, s.two_j2, s.two_m2, s.two_j3, -s.two_m3);
    const int cg_sign = angmom_cg_exact(square, sizeof square, s.two_j1, s.two_m1, s.two_j2,
                                        s.two_m2, s.two_j3, -s.two_m3);
    const double cg_expected = rounded_exact(cg_sign, square);
    if ((bits_of(three_j) != bits_of(expected) || bits_of(cg) != bits_of(cg_expected)) &&
        ++mismatches <= 10) {
      ADD_FAILURE() << "(" << s.two_j1 << " " << s.two_j2 << " " << s.two_j3 << "; " << s.two_m1
                    << " " << s.two_m2 << " " << s.two_m3 << "): 3j " << three_j << " against "
                    << expected << ", CG " << cg << " against " << cg_expected;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(AngmomFast, EverySmallSixJIsTheExactOneRoundedOnce) {
  static char square[ANGMOM_EXACT_SIZE];
  // Every 6j symbol with doubled spins up to 10 whose four triads hold, and fixed samples of
  // those up to 20 (the binomial path's range) and up to 40, the top of the fast range.
  std::mt19937 generator(1221);
  auto triad = [](int x, int y, int z) {
    return (x + y + z) % 2 == 0 && x <= y + z && y <= x + z && z <= x + y;
  };
  long long checked = 0, mismatches = 0;
  auto check = [&](int j1, int j2, int j3, int j4, int j5, int j6) {
    if (!triad(j1, j2, j3) || !triad(j1, j5, j6) || !triad(j4, j2, j6) || !triad(j4, j5, j3)) {
      return;
    }
    ++checked;
    const double value = angmom_6j(j1, j2, j3, j4, j5, j6);
    const int sign = angmom_6j_exact(square, sizeof square, j1, j2, j3, j4, j5, j6);
    const double expected = rounded_exact(sign, square);
    if (bits_of(value) != bits_of(expected) && ++mismatches <= 10) {
      ADD_FAILURE() << "{" << j1 << " " << j2 << " " << j3 << "; " << j4 << " " << j5 << " " << j6
                    << "}: " << value << " against " << expected;
    }
  };
  for (int j1 = 0; j1 <= 10; ++j1)
    for (int j2 = 0; j2 <= 10; ++j2)
      for (int j3 = 0; j3 <= 10; ++j3)
        for (int j4 = 0; j4 <= 10; ++j4)
          for (int j5 = 0; j5 <= 10; ++j5)
            for (int j6 = 0; j6 <= 10; ++j6) check(j1, j2, j3, j4, j5, j6);
  for (const int largest : {20, 40}) {
    std::uniform_int_distribution<int> spin(0, largest);
    for (int i = 0; i < 400000; ++i) {
      check(spin(generator), spin(generator), spin(generator), spin(generator), spin(generator),
            spin(generator));
    }
  }
  EXPECT_GT(checked, 50000);
  EXPECT_EQ(mismatches, 0);
}

TEST(AngmomFast, SmallNineJIsTheExactOneRoundedOnce) {
  static char square[ANGMOM_EXACT_SIZE];
  // A fixed sample of admissible 9j symbols with every doubled spin up to 10, the range of the
  // certified path, each against its exact square rounded once.
  std::mt19937 generator(1009);
  std::uniform_int_distribution<int> spin(0, 10);
  auto triad = [](int x, int y, int z) {
    return (x + y + z) % 2 == 0 && x <= y + z && y <= x + z && z <= x + y;
  };
  long long checked = 0, mismatches = 0;
  while (checked < 30000) {
    int s[9];
    for (int& value : s) value = spin(generator);
    if (!triad(s[0], s[1], s[2]) || !triad(s[3], s[4], s[5]) || !triad(s[6], s[7], s[8]) ||
        !triad(s[0], s[3], s[6]) || !triad(s[1], s[4], s[7]) || !triad(s[2], s[5], s[8])) {
      continue;
    }
    ++checked;
    const double value = angmom_9j(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8]);
    const int sign = angmom_9j_exact(square, sizeof square, s[0], s[1], s[2], s[3], s[4], s[5],
                                     s[6], s[7], s[8]);
    const double expected = rounded_exact(sign, square);
    if (bits_of(value) != bits_of(expected) && ++mismatches <= 10) {
      ADD_FAILURE() << "{" << s[0] << " " << s[1] << " " << s[2] << "; " << s[3] << " " << s[4]
                    << " " << s[5] << "; " << s[6] << " " << s[7] << " " << s[8] << "}: " << value
                    << " against " << expected;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(AngmomThreads, ConcurrentResultsEqualSingleThreaded) {
  // The reference symbols up to 2j = 2000 (2j = 40 for 9j symbols), each thread starting at a
  // different row: at any moment threads evaluate different symbols, and every symbol is met by
  // every thread. The threads run first, so that they also grow the shared table of factorials
  // together.
  struct Symbol {
    int kind;
    Spins spins;
  };
  std::vector<Symbol> symbols;
  for (const Reference& row : references) {
    if (row.kind != nine_j || *std::max_element(row.spins.begin(), row.spins.end()) <= 40) {
      symbols.push_back({row.kind, row.spins});
    }
  }
  struct Result {
    std::uint64_t bits;
    ExactText exact;
  };
  auto evaluate = [&](std::size_t start, std::vector<Result>& results) {
    results.resize(symbols.size());
    for (std::size_t i = 0; i < symbols.size(); ++i) {
      const std::size_t k = (start + i) % symbols.size();
      results[k] = {bits_of(value_of(symbols[k].kind, symbols[k].spins)),
                    exact_text(symbols[k].kind, symbols[k].spins)};
    }
  };
  constexpr std::size_t thread_count = 8;
  std::vector<std::vector<Result>> concurrent(thread_count);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < thread_count; ++t) {
    // Two threads at each start: the same symbol at the same time as well.
    threads.emplace_back(evaluate, (t / 2) * symbols.size() / 4, std::ref(concurrent[t]));
  }
  for (std::thread& thread : threads) thread.join();
  std::vector<Result> alone;
  evaluate(0, alone);
  for (std::size_t t = 0; t < thread_count; ++t) {
    for (std::size_t k = 0; k < symbols.size(); ++k) {
      SCOPED_TRACE(describe(symbols[k].kind, symbols[k].spins));
      EXPECT_EQ(concurrent[t][k].bits, alone[k].bits);
      EXPECT_EQ(concurrent[t][k].exact.sign, alone[k].exact.sign);
      EXPECT_EQ(concurrent[t][k].exact.square, alone[k].exact.square);
    }
  }
}

}  // namespace

// ---- Reading typed values -------------------------------------------------------------------

TEST(AngmomParseSpin, ReadsEachNotationAndNamesEachFault) {
  constexpr int untouched = -12345;
  struct Case {
    const char* text;
    int status;
    int two_value;  // untouched unless read
  };
  const Case cases[] = {
      {"1", ANGMOM_PARSE_OK, 2},
      {"-2", ANGMOM_PARSE_OK, -4},
      {"+1.5", ANGMOM_PARSE_OK, 3},
      {".5", ANGMOM_PARSE_OK, 1},
      {"1.", ANGMOM_PARSE_OK, 2},
      {"1.500", ANGMOM_PARSE_OK, 3},
      {"3/2", ANGMOM_PARSE_OK, 3},
      {"-1/2", ANGMOM_PARSE_OK, -1},
      {"6/4", ANGMOM_PARSE_OK, 3},
      {"-0", ANGMOM_PARSE_OK, 0},
      {"000000000000000000000001", ANGMOM_PARSE_OK, 2},
      // Beyond every range, whatever the notation: held, never wrapped.
      {"99999999999999999999", ANGMOM_PARSE_OK, 1000000000},
      {"-99999999999999999999.5", ANGMOM_PARSE_OK, -1000000000},
      {"99999999999999999999/2", ANGMOM_PARSE_OK, 1000000000},
      {"3000000000/1", ANGMOM_PARSE_OK, 1000000000},
      {"2000000000000/2", ANGMOM_PARSE_OK, 1000000000},
      {"2/4000000000000000000000", ANGMOM_PARSE_NOT_HALF_WHOLE, untouched},
      {"99999999999999999999/7", ANGMOM_PARSE_NOT_HALF_WHOLE, untouched},
      {"0.7", ANGMOM_PARSE_NOT_HALF_WHOLE, untouched},
      {"1.25", ANGMOM_PARSE_NOT_HALF_WHOLE, untouched},
      {"1/3", ANGMOM_PARSE_NOT_HALF_WHOLE, untouched},
      {"1e3", ANGMOM_PARSE_NOTATION, untouched},
      {"1.5E+0", ANGMOM_PARSE_NOTATION, untouched},
      {"0x10", ANGMOM_PARSE_NOTATION, untouched},
      {"-Inf", ANGMOM_PARSE_NOTATION, untouched},
      {"nan", ANGMOM_PARSE_NOTATION, untouched},
      {"1.5/2", ANGMOM_PARSE_NOTATION, untouched},
      {"", ANGMOM_PARSE_NOT_A_NUMBER, untouched},
      {"-", ANGMOM_PARSE_NOT_A_NUMBER, untouched},
      {".", ANGMOM_PARSE_NOT_A_NUMBER, untouched},
      {"abc", ANGMOM_PARSE_NOT_A_NUMBER, untouched},
      {"1/0", ANGMOM_PARSE_NOT_A_NUMBER, untouched},
      {"1/000000000000000000000", ANGMOM_PARSE_NOT_A_NUMBER, untouched},
      {"1/", ANGMOM_PARSE_NOT_A_NUMBER, untouched},
      {"/2", ANGMOM_PARSE_NOT_A_NUMBER, untouched},
      {"1_0", ANGMOM_PARSE_NOT_A_NUMBER, untouched},
      {"--1", ANGMOM_PARSE_NOT_A_NUMBER, untouched},
      {" 1", ANGMOM_PARSE_NOT_A_NUMBER, untouched},
      {"1 ", ANGMOM_PARSE_NOT_A_NUMBER, untouched},
      {"1e", ANGMOM_PARSE_NOT_A_NUMBER, untouched},
      {"\xd9\xa1", ANGMOM_PARSE_NOT_A_NUMBER, untouched},  // an Arabic-Indic one
  };
  for (const Case& c : cases) {
    int two_value = untouched;
    EXPECT_EQ(angmom_parse_spin(c.text, std::strlen(c.text), &two_value), c.status) << c.text;
    EXPECT_EQ(two_value, c.two_value) << c.text;
  }
  // The length bounds the text: no terminating NUL is needed, and a NUL inside is a fault.
  int two_value = untouched;
  EXPECT_EQ(angmom_parse_spin("3/2x", 3, &two_value), ANGMOM_PARSE_OK);
  EXPECT_EQ(two_value, 3);
  EXPECT_EQ(angmom_parse_spin("1\0"
                              "5",
                              3, &two_value),
            ANGMOM_PARSE_NOT_A_NUMBER);
  EXPECT_STREQ(angmom_parse_message(ANGMOM_PARSE_NOT_HALF_WHOLE),
               "not a whole or half-whole number");
  EXPECT_STREQ(angmom_parse_message(ANGMOM_PARSE_NOT_A_NUMBER), "not a number");
  EXPECT_NE(angmom_parse_message(ANGMOM_PARSE_NOTATION), nullptr);
  EXPECT_EQ(angmom_parse_message(ANGMOM_PARSE_OK), nullptr);
}
