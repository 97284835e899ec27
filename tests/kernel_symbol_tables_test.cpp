// The tables of small symbols: every stored value against the symbol of its canonical form,
// and the lookups' own selection rules. That each symbol finds its class with the right sign is
// tested through the library (library_test: every 3j symbol and Clebsch-Gordan coefficient up
// to 2j = 20, every 6j up to 10, samples beyond), whose small symbols all come from the tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "exact_arithmetic.h"
#include "selection_rules.h"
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

TEST(SymbolTables, EveryNineJSymbolFindsItsClassRoundedInAPlaceOfItsOwn) {
  // The 9j table holds no keys (symbol_tables.h): every admissible symbol with each 2j <= 10 is
  // brought to its class, each class's value checked against the other paths once, and every
  // symbol's lookup against its class's value with its sign. Two classes in one place would
  // give one of them the other's value; a place is also checked to be no other class's.
  const NineJTable table = nine_j_table(angmom_kernel_nine_j_table);
  ASSERT_GT(table.buckets, 0u);
  struct Class {
    std::uint32_t place;
    double value;
  };
  std::unordered_map<std::uint32_t, Class> classes;
  std::unordered_set<std::uint32_t> places;
  long long symbols = 0;
  constexpr int n = tabulated_largest_two_j_9j;
  int s[9];
  for (s[0] = 0; s[0] <= n; ++s[0])
    for (s[1] = 0; s[1] <= n; ++s[1])
      for (s[2] = std::abs(s[0] - s[1]); s[2] <= std::min(s[0] + s[1], n); s[2] += 2)
        for (s[3] = 0; s[3] <= n; ++s[3])
          for (s[4] = 0; s[4] <= n; ++s[4])
            for (s[5] = std::abs(s[3] - s[4]); s[5] <= std::min(s[3] + s[4], n); s[5] += 2)
              for (s[6] = std::abs(s[0] - s[3]); s[6] <= std::min(s[0] + s[3], n); s[6] += 2)
                for (s[7] = std::abs(s[1] - s[4]); s[7] <= std::min(s[1] + s[4], n); s[7] += 2)
                  for (s[8] = 0; s[8] <= n; ++s[8]) {
                    if (!nine_j_admissible(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8]))
                      continue;
                    ++symbols;
                    const CanonicalForm form =
                        nine_j_canonical(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8]);
                    auto found = classes.find(form.key);
                    if (found == classes.end()) {
                      // The canonical form itself, from its key's nine digits.
                      const Spins spins = nine_j_of_key(form.key);
                      const int* c = spins.two_j;
                      double expected = 0;
                      if (!nine_j_certified(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8],
                                            expected)) {
                        ExactSquare& square = working_square();
                        nine_j_square(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], square);
                        expected = rounded(square);
                      }
                      const std::uint64_t hash = nine_j_hash(form.key);
                      const std::uint32_t place = nine_j_place(
                          hash, table.pilots[nine_j_bucket(hash, table.buckets)], table.places);
                      ASSERT_LT(place, table.places);
                      EXPECT_TRUE(places.insert(place).second) << "a second class in " << place;
                      EXPECT_EQ(bits_of(table.values[place]), bits_of(expected));
                      found = classes.emplace(form.key, Class{place, expected}).first;
                    }
                    ASSERT_EQ(bits_of(nine_j_tabulated(s[0], s[1], s[2], s[3], s[4], s[5], s[6],
                                                       s[7], s[8])),
                              bits_of(form.sign * found->second.value + 0.0))
                        << "{" << s[0] << " " << s[1] << " " << s[2] << "; " << s[3] << " " << s[4]
                        << " " << s[5] << "; " << s[6] << " " << s[7] << " " << s[8] << "}";
                  }
  EXPECT_EQ(classes.size(), 211867u);
  // The places no class has hold NaN, so that a stray key more often reads NaN than a value.
  std::uint32_t empty = 0;
  for (std::uint32_t i = 0; i < table.places; ++i)
    if (std::isnan(table.values[i])) ++empty;
  EXPECT_EQ(empty, table.places - classes.size());
  EXPECT_EQ(symbols, 5898846);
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
