// The tables of small symbols: every stored value against the symbol of its canonical form,
// and the lookups' own selection rules. That each symbol finds its class with the right sign is
// tested through the library (library_test: every 3j symbol and Clebsch-Gordan coefficient up
// to 2j = 20, every 6j up to 10, samples beyond), whose small symbols all come from the tables.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "exact_arithmetic.h"
#include "symbol_sums.h"
#include "symbol_tables.h"
#include "symbols.h"

namespace {

using namespace angmom::kernel;

std::uint64_t bits_of(double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Calls check(entry) for every entry of a linked hash table that holds a class; gives their
// number.
template <typename Check>
long long for_each_class(const unsigned char* table, Check check) {
  std::uint32_t log2_entries = 0;
  std::memcpy(&log2_entries, table, sizeof log2_entries);
  const auto* entries = reinterpret_cast<const TableEntry*>(table + table_header_bytes);
  long long classes = 0;
  for (std::uint64_t i = 0; i < (std::uint64_t{1} << log2_entries); ++i) {
    if (entries[i].key == empty_key) continue;
    ++classes;
    check(entries[i]);
  }
  return classes;
}

// The correctly rounded value of an exact square.
double rounded(const ExactSquare& square) {
  return nearest_signed_root(square.sign, square.numerator, square.denominator);
}

// Each canonical form decoded into a symbol: the key's fields, then the spins.
struct Spins {
  int two_j[9];
};

Spins six_j_of_key(std::uint32_t key) {
  const int alpha[4] = {static_cast<int>(key & 31), static_cast<int>(key >> 5 & 31),
                        static_cast<int>(key >> 10 & 31), static_cast<int>(key >> 15 & 31)};
  const int beta1 = static_cast<int>(key >> 20 & 63), beta2 = static_cast<int>(key >> 26 & 63);
  const int beta3 = alpha[0] + alpha[1] + alpha[2] + alpha[3] - beta1 - beta2;
  // Each doubled spin is the sum of two differences β - α, such as j1 + j2 - j3 = β1 - α4.
  return {{(beta1 - alpha[3]) + (beta3 - alpha[2]), (beta1 - alpha[3]) + (beta2 - alpha[1]),
           (beta2 - alpha[1]) + (beta3 - alpha[2]), (beta1 - alpha[0]) + (beta3 - alpha[1]),
           (beta1 - alpha[0]) + (beta2 - alpha[2]), (beta3 - alpha[0]) + (beta2 - alpha[3]), 0, 0,
           0}};
}

Spins nine_j_of_key(std::uint32_t key) {
  Spins spins{};
  for (int i = 8; i >= 0; --i, key /= 11) spins.two_j[i] = static_cast<int>(key % 11);
  return spins;
}

// The values checked against the exact path: every one, or under the sanitizers every seventh,
// for time. The layout's closed form is checked everywhere.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::uint32_t three_j_stride = 7;
#else
constexpr std::uint32_t three_j_stride = 1;
#endif

TEST(SymbolTables, EveryThreeJValueIsItsSymbolRoundedAndFoundWhereTheLayoutSays) {
  const unsigned char* table = angmom_kernel_three_j_table;
  std::uint32_t count = 0;
  std::memcpy(&count, table, sizeof count);
  const auto* starts = reinterpret_cast<const std::int32_t*>(table + three_j_header_bytes);
  const auto* values =
      reinterpret_cast<const double*>(table + three_j_header_bytes + three_j_starts_bytes);
  const auto* rests = reinterpret_cast<const float*>(values + count);
  ExactSquare square;
  std::uint32_t index = 0;
  long long with_rest = 0;
  for (int j = 0; j <= three_j_largest_sum; ++j)
    for (int s = 0; 3 * s <= j; ++s)
      for (int a = s; 2 * a <= j - s; ++a)
        for (int c = a; 2 * c <= j - s; ++c)
          for (int d = std::max(s, j - a - c); d <= j - c - s; ++d, ++index) {
            // The layout's closed form against the order of the values.
            ASSERT_EQ(starts[three_j_start_place(j, s, a)] + three_j_offset(j, s, a, c, d),
                      static_cast<std::int32_t>(index))
                << j << " " << s << " " << a << " " << c << " " << d;
            if (index % three_j_stride != 0) continue;
            const int middle[3] = {c, d, j - c - d};
            const int bottom[3] = {j - s - c, j - a - d, s + a + c + d - j};
            int t[6];
            for (int i = 0; i < 3; ++i)
              t[i] = middle[i] + bottom[i], t[3 + i] = bottom[i] - middle[i];
            three_j_square(t[0], t[1], t[2], t[3], t[4], t[5], square);
            const double expected = rounded(square);
            EXPECT_EQ(bits_of(values[index]), bits_of(expected))
                << "(" << t[0] << " " << t[1] << " " << t[2] << "; " << t[3] << " " << t[4] << " "
                << t[5] << ")";
            // The symbol itself, through its own canonical form and sign.
            EXPECT_EQ(bits_of(three_j_tabulated(t[0], t[1], t[2], t[3], t[4], t[5])),
                      bits_of(expected));
            // The rest beside the value, for the Clebsch-Gordan coefficients: (value + rest)²
            // within 2^-75 of the exact square relative, so value + rest within 2^-76.
            if (expected != 0) {
              const mpq_class near =
                  mpq_class(values[index]) + mpq_class(static_cast<double>(rests[index]));
              const mpq_class exact(square.numerator, square.denominator);
              mpq_class error = near * near - exact;
              if (error < 0) error = -error;
              EXPECT_LE(error, exact / mpq_class(mpz_class(1) << 75)) << index;
              if (rests[index] != 0) ++with_rest;
            }
          }
  EXPECT_EQ(index, count);
  EXPECT_EQ(count, 416779u);
  EXPECT_GT(with_rest, static_cast<long long>(count / three_j_stride / 2));
}

TEST(SymbolTables, EverySixJValueIsItsCanonicalSymbolRounded) {
  const long long classes = for_each_class(angmom_kernel_six_j_table, [](const TableEntry& entry) {
    const Spins spins = six_j_of_key(entry.key);
    const int* s = spins.two_j;
    const CanonicalForm form = six_j_canonical(s[0], s[1], s[2], s[3], s[4], s[5]);
    ASSERT_NE(form.sign, 0) << entry.key;
    ASSERT_EQ(form.key, entry.key);
    double expected = 0;
    if (!six_j_certified(s[0], s[1], s[2], s[3], s[4], s[5], expected)) {
      ExactSquare& square = working_square();
      six_j_square(s[0], s[1], s[2], s[3], s[4], s[5], square);
      expected = rounded(square);
    }
    EXPECT_EQ(bits_of(entry.value), bits_of(expected))
        << "{" << s[0] << " " << s[1] << " " << s[2] << "; " << s[3] << " " << s[4] << " " << s[5]
        << "}";
  });
  EXPECT_EQ(classes, 37037);
}

TEST(SymbolTables, EveryNineJValueIsItsCanonicalSymbolRoundedAndFound) {
  // The 9j table keeps its keys apart from its values (symbol_tables.h).
  const unsigned char* table = angmom_kernel_nine_j_table;
  const std::uint32_t* keys = nine_j_table_keys(table);
  const double* values = nine_j_table_values(table);
  long long classes = 0;
  for (std::uint64_t i = 0; i < (std::uint64_t{1} << nine_j_table_log2_entries(table)); ++i) {
    if (keys[i] == empty_key) continue;
    ++classes;
    const Spins spins = nine_j_of_key(keys[i]);
    const int* s = spins.two_j;
    const CanonicalForm form =
        nine_j_canonical(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8]);
    ASSERT_EQ(form.key, keys[i]);
    double expected = 0;
    if (!nine_j_certified(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], expected)) {
      ExactSquare& square = working_square();
      nine_j_square(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], square);
      expected = rounded(square);
    }
    EXPECT_EQ(bits_of(values[i]), bits_of(expected));
    // The search from the key's first place, past the keys before it, ends at this value.
    EXPECT_EQ(bits_of(nine_j_tabulated(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8])),
              bits_of(form.sign * expected + 0.0));
  }
  EXPECT_EQ(classes, 211867);
}

TEST(SymbolTables, LookupsApplyTheSelectionRulesThemselves) {
  // Symbols within the tables' bounds that a rule makes zero: each gives +0.0.
  struct ThreeJCase {
    const char* rule;
    int two_j1, two_j2, two_j3, two_m1, two_m2, two_m3;
  } const three_j_cases[] = {
      {"m sum", 2, 2, 2, 2, 0, 0},
      {"|m| above j", 2, 2, 2, 4, -2, -2},
      {"|m| below -j", 2, 2, 4, -4, 2, 2},
      {"triangle", 2, 2, 8, 0, 0, 0},
      {"parity of j + m", 2, 2, 2, 1, -1, 0},
      {"half-whole sum of j", 1, 2, 2, 1, 0, -1},
      {"largest m", 40, 40, 40, INT_MAX, INT_MIN + 1, 0},
      {"smallest m", 40, 40, 40, INT_MIN, INT_MAX, 1},
  };
  for (const ThreeJCase& c : three_j_cases) {
    EXPECT_EQ(
        bits_of(three_j_tabulated(c.two_j1, c.two_j2, c.two_j3, c.two_m1, c.two_m2, c.two_m3)),
        bits_of(0.0))
        << c.rule;
    // The same spins as a coefficient <j1 m1, j2 m2 | j3 -m3>, where -m3 itself may overflow.
    if (c.two_m3 != INT_MIN) {
      EXPECT_EQ(bits_of(clebsch_gordan_tabulated(c.two_j1, c.two_m1, c.two_j2, c.two_m2, c.two_j3,
                                                 -c.two_m3)),
                bits_of(0.0))
          << c.rule;
    }
  }
  // Coefficients whose 3j symbol vanishes with every rule kept ((j1 j2 j3; 0 0 0) with an odd
  // j1 + j2 + j3), under either sign of the root: +0.0 too, as the other paths give.
  const int vanishing[][6] = {{2, 0, 2, 0, 2, 0}, {2, 0, 4, 0, 4, 0}, {4, 0, 2, 0, 4, 0},
                              {6, 0, 4, 0, 4, 0}, {4, 0, 6, 0, 4, 0}, {40, 0, 38, 0, 40, 0}};
  for (const auto& c : vanishing) {
    EXPECT_EQ(bits_of(clebsch_gordan_tabulated(c[0], c[1], c[2], c[3], c[4], c[5])), bits_of(0.0))
        << c[0] << " " << c[2] << " " << c[4];
  }
  struct SixJCase {
    const char* rule;
    int two_j[6];
  } const six_j_cases[] = {
      {"first triad", {2, 2, 8, 2, 2, 2}},
      {"a crossing triad", {2, 2, 2, 20, 2, 2}},
      {"half-whole triad sum", {1, 2, 2, 1, 2, 2}},
  };
  for (const SixJCase& c : six_j_cases) {
    const int* s = c.two_j;
    EXPECT_EQ(bits_of(six_j_tabulated(s[0], s[1], s[2], s[3], s[4], s[5])), bits_of(0.0)) << c.rule;
  }
}

}  // namespace
