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

// A linked table's entries.
struct Entries {
  const TableEntry* first;
  std::uint64_t count;
};

Entries entries_of(const unsigned char* table) {
  std::uint32_t log2_entries = 0;
  std::memcpy(&log2_entries, table, sizeof log2_entries);
  return {reinterpret_cast<const TableEntry*>(table + table_header_bytes),
          std::uint64_t{1} << log2_entries};
}

// The correctly rounded value of an exact square.
double rounded(const ExactSquare& square) {
  return nearest_signed_root(square.sign, square.numerator, square.denominator);
}

// Each canonical form decoded into a symbol: the key's fields, then the spins.
struct Spins {
  int two_j[9];
};

Spins three_j_of_key(std::uint32_t key) {
  const int j = static_cast<int>(key & 63), s = static_cast<int>(key >> 6 & 63);
  const int a = static_cast<int>(key >> 12 & 63), c = static_cast<int>(key >> 18 & 63);
  const int d = static_cast<int>(key >> 24 & 63);
  // Regge's square, every row and column summing to J; a column (J - 2j, j - m, j + m).
  const int middle[3] = {c, d, j - c - d}, bottom[3] = {j - s - c, j - a - d, s + a + c + d - j};
  Spins spins{};
  for (int i = 0; i < 3; ++i) {
    spins.two_j[i] = middle[i] + bottom[i];
    spins.two_j[3 + i] = bottom[i] - middle[i];
  }
  return spins;
}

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

TEST(SymbolTables, EveryThreeJValueIsItsCanonicalSymbolRounded) {
  const Entries entries = entries_of(angmom_kernel_three_j_table);
  ExactSquare square;
  long long classes = 0, beside = 0;
  for (std::uint64_t i = 0; i < entries.count; ++i) {
    const TableEntry& entry = entries.first[i];
    if (entry.key == empty_key) continue;
    ++classes;
    const Spins spins = three_j_of_key(entry.key);
    const int* s = spins.two_j;
    const CanonicalForm form = three_j_canonical(s[0], s[1], s[2], s[3], s[4], s[5]);
    ASSERT_TRUE(form.admissible) << entry.key;
    ASSERT_EQ(form.key, entry.key);
    three_j_square(s[0], s[1], s[2], s[3], s[4], s[5], square);
    const double expected = rounded(square);
    EXPECT_EQ(bits_of(entry.value), bits_of(expected))
        << "(" << s[0] << " " << s[1] << " " << s[2] << "; " << s[3] << " " << s[4] << " " << s[5]
        << ")";
    // The float beside the value carries the next bits, for the Clebsch-Gordan coefficients:
    // (value + low)² within 2^-75 of the exact square relative, so value + low within 2^-76.
    if (entry.value != 0) {
      mpq_class near = mpq_class(entry.value) + mpq_class(static_cast<double>(entry.low));
      const mpq_class exact(square.numerator, square.denominator);
      mpq_class error = near * near - exact;
      if (error < 0) error = -error;
      EXPECT_LE(error, exact / mpq_class(mpz_class(1) << 75)) << entry.key;
      if (entry.low != 0) ++beside;
    }
  }
  EXPECT_EQ(classes, 198131);
  EXPECT_GT(beside, classes / 2);
}

TEST(SymbolTables, EverySixJValueIsItsCanonicalSymbolRounded) {
  const Entries entries = entries_of(angmom_kernel_six_j_table);
  long long classes = 0;
  for (std::uint64_t i = 0; i < entries.count; ++i) {
    const TableEntry& entry = entries.first[i];
    if (entry.key == empty_key) continue;
    ++classes;
    const Spins spins = six_j_of_key(entry.key);
    const int* s = spins.two_j;
    const CanonicalForm form = six_j_canonical(s[0], s[1], s[2], s[3], s[4], s[5]);
    ASSERT_TRUE(form.admissible) << entry.key;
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
  }
  EXPECT_EQ(classes, 37037);
}

TEST(SymbolTables, EveryNineJValueIsItsCanonicalSymbolRounded) {
  const Entries entries = entries_of(angmom_kernel_nine_j_table);
  long long classes = 0;
  for (std::uint64_t i = 0; i < entries.count; ++i) {
    const TableEntry& entry = entries.first[i];
    if (entry.key == empty_key) continue;
    ++classes;
    const Spins spins = nine_j_of_key(entry.key);
    const int* s = spins.two_j;
    ASSERT_EQ(nine_j_canonical(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8]).key,
              entry.key);
    double expected = 0;
    if (!nine_j_certified(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], expected)) {
      ExactSquare& square = working_square();
      nine_j_square(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], square);
      expected = rounded(square);
    }
    EXPECT_EQ(bits_of(entry.value), bits_of(expected));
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
    double value = -1;
    ASSERT_TRUE(
        three_j_tabulated(c.two_j1, c.two_j2, c.two_j3, c.two_m1, c.two_m2, c.two_m3, value))
        << c.rule;
    EXPECT_EQ(bits_of(value), bits_of(0.0)) << c.rule;
    value = -1;
    // The same spins as a coefficient <j1 m1, j2 m2 | j3 -m3>, where -m3 itself may overflow.
    if (c.two_m3 != INT_MIN) {
      ASSERT_TRUE(clebsch_gordan_tabulated(c.two_j1, c.two_m1, c.two_j2, c.two_m2, c.two_j3,
                                           -c.two_m3, value))
          << c.rule;
      EXPECT_EQ(bits_of(value), bits_of(0.0)) << c.rule;
    }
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
    double value = -1;
    ASSERT_TRUE(six_j_tabulated(s[0], s[1], s[2], s[3], s[4], s[5], value)) << c.rule;
    EXPECT_EQ(bits_of(value), bits_of(0.0)) << c.rule;
  }
}

}  // namespace
