// Builds the tables of symbol_tables.h: every admissible symbol within a table's bounds is brought
// to its canonical form, and each new form's value is evaluated once by the kernel's other
// paths (it is linked with the empty tables), times the sign of the symmetry. Writes
// three_j.table, six_j.table, nine_j.table and six_j_beyond.table into the folder given as its
// argument. Takes about 2 s of processor time, shared among the threads.
#include <gmpxx.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "constant_roots.h"
#include "double_double.h"
#include "exact_arithmetic.h"
#include "selection_rules.h"
#include "symbol_tables.h"
#include "symbols.h"

namespace {

using namespace angmom::kernel;

bool triad(int a, int b, int c) { return triad_holds(a, b, c); }

// The nearest double to sign × √(p/q), and the rest: the exact value minus that double,
// within 2^-104 of the exact value relative before it is rounded to a float.
struct Rounded {
  double value;
  float rest;
};

Rounded exact_rounded(const ExactSquare& square) {
  Rounded rounded = {nearest_signed_root(square.sign, square.numerator, square.denominator), 0.0f};
  if (rounded.value == 0) return rounded;
  // root = ⌊√(p 4^e / q)⌋ with at least 120 bits: within 2^-119 of √(p/q) 2^e relative (the
  // symbols are at most 1, so e > 0).
  const long e = (240 - static_cast<long>(mpz_sizeinbase(square.numerator.get_mpz_t(), 2)) +
                  static_cast<long>(mpz_sizeinbase(square.denominator.get_mpz_t(), 2))) /
                     2 +
                 1;
  mpz_class scaled = square.numerator;
  mpz_mul_2exp(scaled.get_mpz_t(), scaled.get_mpz_t(), static_cast<mp_bitcnt_t>(2 * e));
  scaled /= square.denominator;
  mpz_class root;
  mpz_sqrt(root.get_mpz_t(), scaled.get_mpz_t());
  // |value| = mantissa × 2^exponent exactly; the rest is root - |value| 2^e, an integer.
  int exponent = 0;
  const double mantissa = std::frexp(std::fabs(rounded.value), &exponent);
  mpz_class value_scaled = std::ldexp(mantissa, 53);
  mpz_mul_2exp(value_scaled.get_mpz_t(), value_scaled.get_mpz_t(),
               static_cast<mp_bitcnt_t>(exponent - 53 + e));
  const mpz_class rest = root - value_scaled;
  const double low = std::ldexp(rest.get_d(), static_cast<int>(-e));
  rounded.rest = static_cast<float>(rounded.value < 0 ? -low : low);
  return rounded;
}

// The classes met, each with the canonical form's entry.
using Classes = std::unordered_map<std::uint32_t, TableEntry>;

// Adds a symbol's class if new; `evaluate` gives the symbol's value, turned into its canonical
// form's by the sign.
template <typename Evaluate>
void add(Classes& classes, CanonicalForm form, Evaluate evaluate) {
  if (classes.count(form.key) != 0) return;
  const double value = evaluate();
  // A zero stays +0.0, as every path gives it.
  classes.emplace(form.key, TableEntry{form.key, 0, value == 0 ? 0.0 : form.sign * value});
}

bool write_bytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

template <typename T>
void append(std::vector<unsigned char>& bytes, const T* data, std::size_t count) {
  const auto* first = reinterpret_cast<const unsigned char*>(data);
  bytes.insert(bytes.end(), first, first + count * sizeof(T));
}

// Every canonical 3j square in the order of symbol_tables.h, evaluated exactly, the symbols
// shared out among the processors' threads (the exact path is safe from any thread).
// Whether clebsch_gordan_from_three_j gives the correctly rounded coefficient for every value
// of the table and every weight 2J + 1 that a coefficient read through it can have. A symbol of
// the class of a canonical square has its doubled spins 2j as sums of two entries of one row or
// one column of the square (the 72 symmetries move any such pair to the bottom two rows of a
// column), so J is one of those 18 halves. The correct rounding is that of the double-double
// product, proved where every number within 2^-75 of it rounds alike (symbol_tables.cpp), and
// otherwise the exact square's, from GMP.
bool clebsch_gordan_checked(const std::vector<std::array<int, 6>>& symbols,
                            const std::vector<double>& values, const std::vector<float>& rests) {
  std::size_t checked = 0, exact = 0, wrong = 0;
  ExactSquare square;
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    if (values[i] == 0) continue;
    const std::array<int, 6>& x = symbols[i];
    // Regge's square of (j1 j2 j3; m1 m2 m3).
    const int square_of[3][3] = {
        {(-x[0] + x[1] + x[2]) / 2, (x[0] - x[1] + x[2]) / 2, (x[0] + x[1] - x[2]) / 2},
        {(x[0] - x[3]) / 2, (x[1] - x[4]) / 2, (x[2] - x[5]) / 2},
        {(x[0] + x[3]) / 2, (x[1] + x[4]) / 2, (x[2] + x[5]) / 2}};
    bool seen[2 * three_j_largest_sum + 2] = {};
    for (int line = 0; line < 6; ++line)
      for (int p = 0; p < 3; ++p)
        for (int q = p + 1; q < 3; ++q) {
          const int two_j = line < 3 ? square_of[line][p] + square_of[line][q]
                                     : square_of[p][line - 3] + square_of[q][line - 3];
          if (seen[two_j]) continue;
          seen[two_j] = true;
          ++checked;
          const Double2 root = constant_roots::root_of_integer(two_j + 1);
          const double fast = clebsch_gordan_from_three_j(values[i], rests[i], root.hi, root.lo);
          const Double2 product = multiply(root, {values[i], static_cast<double>(rests[i])});
          double nearest = product.hi;
          if (!rounds_to_high(product, 0x1p-75)) {
            ++exact;
            three_j_square(x[0], x[1], x[2], x[3], x[4], x[5], square);
            square.numerator *= two_j + 1;
            nearest = nearest_signed_root(square.sign, square.numerator, square.denominator);
          }
          if (fast != nearest) {
            ++wrong;
            std::fprintf(stderr, "(%d %d %d; %d %d %d) with 2J = %d: %a, not %a\n", x[0], x[1],
                         x[2], x[3], x[4], x[5], two_j, fast, nearest);
          }
        }
  }
  std::printf(
      "Clebsch-Gordan coefficients from the 3j table: %zu checked, %zu of them rounded "
      "exactly, %zu wrong\n",
      checked, exact, wrong);
  return wrong == 0;
}

bool write_three_j_table(const std::string& path) {
  std::vector<std::int32_t> starts(three_j_starts, -1);
  std::vector<std::array<int, 6>> symbols;
  for (int j = 0; j <= three_j_largest_sum; ++j)
    for (int s = 0; 3 * s <= j; ++s)
      for (int a = s; 2 * a <= j - s; ++a) {
        starts[static_cast<std::size_t>(three_j_start_place(j, s, a))] =
            static_cast<std::int32_t>(symbols.size());
        for (int c = a; 2 * c <= j - s; ++c)
          for (int d = std::max(s, j - a - c); d <= j - c - s; ++d) {
            // The square's columns (J - 2j, j - m, j + m) give the symbol.
            const int middle[3] = {c, d, j - c - d};
            const int bottom[3] = {j - s - c, j - a - d, s + a + c + d - j};
            symbols.push_back({middle[0] + bottom[0], middle[1] + bottom[1], middle[2] + bottom[2],
                               bottom[0] - middle[0], bottom[1] - middle[1],
                               bottom[2] - middle[2]});
          }
      }
  std::vector<double> values(symbols.size());
  std::vector<float> rests(symbols.size());
  const std::size_t threads = std::max(1u, std::min(16u, std::thread::hardware_concurrency()));
  std::vector<std::thread> workers;
  for (std::size_t t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      ExactSquare square;
      // Interleaved, so that the larger symbols at the end are shared too.
      for (std::size_t i = t; i < symbols.size(); i += threads) {
        const std::array<int, 6>& x = symbols[i];
        three_j_square(x[0], x[1], x[2], x[3], x[4], x[5], square);
        const Rounded rounded = exact_rounded(square);
        values[i] = rounded.value;
        rests[i] = rounded.rest;
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  if (!clebsch_gordan_checked(symbols, values, rests)) return false;
  std::vector<unsigned char> bytes(three_j_header_bytes, 0);
  const auto count = static_cast<std::uint32_t>(values.size());
  std::memcpy(bytes.data(), &count, sizeof count);
  append(bytes, starts.data(), starts.size());
  bytes.resize(three_j_header_bytes + three_j_starts_bytes, 0);
  append(bytes, values.data(), values.size());
  append(bytes, rests.data(), rests.size());
  std::printf("%s: %u values, %zu bytes\n", path.c_str(), count, bytes.size());
  return write_bytes(path, bytes);
}

bool write_table(const Classes& classes, const std::string& path) {
  // At most half full: an average search of about 1.5 entries for a key present.
  std::uint32_t log2_entries = 1;
  while ((std::uint64_t{1} << log2_entries) < 2 * classes.size()) ++log2_entries;
  const std::uint64_t size = std::uint64_t{1} << log2_entries, mask = size - 1;
  std::vector<TableEntry> entries(size, TableEntry{empty_key, 0, 0.0});
  for (const auto& [key, entry] : classes) {
    std::uint64_t i = table_position(key, log2_entries);
    while (entries[i].key != empty_key) i = (i + 1) & mask;
    entries[i] = entry;
  }
  std::vector<unsigned char> bytes(table_header_bytes, 0);
  static_assert(sizeof log2_entries == 4);
  std::memcpy(bytes.data(), &log2_entries, sizeof log2_entries);
  append(bytes, entries.data(), entries.size());
  std::printf("%s: %zu classes, %llu entries, %llu bytes\n", path.c_str(), classes.size(),
              static_cast<unsigned long long>(size), static_cast<unsigned long long>(bytes.size()));
  return write_bytes(path, bytes);
}

// The 9j table as a perfect hash (symbol_tables.h): about five keys a bucket and the places 95%
// full (1.9 MB, against 3 MB for keys and values in an open-addressing table). The buckets are
// placed largest first, while the places are still mostly free; each takes the first pilot that
// sends its keys to distinct free places.
bool write_nine_j_table(const Classes& classes, const std::string& path) {
  const auto count = static_cast<std::uint32_t>(classes.size());
  const std::uint32_t buckets = std::max<std::uint32_t>(1, count / 5);
  const std::uint32_t places = count + count / 19 + 1;
  std::vector<std::vector<std::uint64_t>> members(buckets);
  std::unordered_map<std::uint64_t, double> value_of;
  for (const auto& [key, entry] : classes) {
    const std::uint64_t hash = nine_j_hash(key);
    if (!value_of.emplace(hash, entry.value).second) {
      std::fprintf(stderr, "%s: two keys of one hash\n", path.c_str());
      return false;
    }
    members[nine_j_bucket(hash, buckets)].push_back(hash);
  }
  std::vector<std::uint32_t> order(buckets);
  for (std::uint32_t b = 0; b < buckets; ++b) order[b] = b;
  // Largest first, and by number among equals, so that the table is the same from run to run.
  std::sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) {
    return members[x].size() != members[y].size() ? members[x].size() > members[y].size() : x < y;
  });
  for (auto& bucket : members) std::sort(bucket.begin(), bucket.end());
  std::vector<std::uint16_t> pilots(buckets, 0);
  std::vector<double> values(places, std::numeric_limits<double>::quiet_NaN());
  std::vector<bool> taken(places, false);
  std::vector<std::uint32_t> chosen;
  for (const std::uint32_t b : order) {
    if (members[b].empty()) break;
    bool placed = false;
    for (std::uint32_t pilot = 0; pilot <= 0xFFFF && !placed; ++pilot) {
      chosen.clear();
      for (const std::uint64_t hash : members[b]) {
        const std::uint32_t place = nine_j_place(hash, static_cast<std::uint16_t>(pilot), places);
        if (taken[place] || std::find(chosen.begin(), chosen.end(), place) != chosen.end()) break;
        chosen.push_back(place);
      }
      if (chosen.size() != members[b].size()) continue;
      pilots[b] = static_cast<std::uint16_t>(pilot);
      for (std::size_t k = 0; k < chosen.size(); ++k) {
        taken[chosen[k]] = true;
        values[chosen[k]] = value_of[members[b][k]];
      }
      placed = true;
    }
    if (!placed) {
      std::fprintf(stderr, "%s: no pilot for a bucket of %zu keys\n", path.c_str(),
                   members[b].size());
      return false;
    }
  }
  std::vector<unsigned char> bytes(table_header_bytes, 0);
  std::memcpy(bytes.data(), &buckets, sizeof buckets);
  std::memcpy(bytes.data() + 4, &places, sizeof places);
  append(bytes, pilots.data(), pilots.size());
  bytes.resize(table_header_bytes + (std::size_t{2} * buckets + 63) / 64 * 64, 0);
  append(bytes, values.data(), values.size());
  std::printf("%s: %u classes, %u buckets, %u places, %zu bytes\n", path.c_str(), count, buckets,
              places, bytes.size());
  return write_bytes(path, bytes);
}

Classes six_j_classes() {
  constexpr int n = tabulated_largest_two_j_6j;
  Classes classes;
  for (int a = 0; a <= n; ++a)
    for (int b = 0; b <= n; ++b)
      for (int c = std::abs(a - b); c <= std::min(a + b, n); c += 2)
        for (int d = 0; d <= n; ++d)
          for (int e = 0; e <= n; ++e) {
            if (!triad(d, e, c)) continue;
            for (int f = 0; f <= n; ++f) {
              if (!triad(a, e, f) || !triad(d, b, f)) continue;
              add(classes, six_j_canonical(a, b, c, d, e, f),
                  [&] { return six_j_rounded(a, b, c, d, e, f); });
            }
          }
  return classes;
}

// The 6j families' further symbols (symbol_tables.h): every admissible symbol with the five
// spins other than j3 within the 6j table's bound and j3 beyond it, one value a class.
bool write_six_j_beyond_table(const std::string& path) {
  constexpr int n = tabulated_largest_two_j_6j;
  std::unordered_map<std::uint64_t, double> classes;
  for (int a = 0; a <= n; ++a)
    for (int b = 0; b <= n; ++b)
      for (int d = 0; d <= n; ++d)
        for (int e = 0; e <= n; ++e)
          for (int c = n + 1; c <= std::min(a + b, d + e); ++c) {
            if (!triad(a, b, c) || !triad(d, e, c)) continue;
            for (int f = 0; f <= n; ++f) {
              if (!triad(a, e, f) || !triad(d, b, f)) continue;
              const std::uint64_t key = six_j_wide_key(a, b, c, d, e, f);
              if (classes.count(key) == 0) classes.emplace(key, six_j_rounded(a, b, c, d, e, f));
            }
          }
  // At most half full, as the 6j table.
  std::uint32_t log2_entries = 1;
  while ((std::uint64_t{1} << log2_entries) < 2 * classes.size()) ++log2_entries;
  const std::uint64_t size = std::uint64_t{1} << log2_entries, mask = size - 1;
  std::vector<WideTableEntry> entries(size, WideTableEntry{wide_empty_key, 0.0});
  for (const auto& [key, value] : classes) {
    std::uint64_t i = wide_table_position(key, log2_entries);
    while (entries[i].key != wide_empty_key) i = (i + 1) & mask;
    entries[i] = {key, value};
  }
  std::vector<unsigned char> bytes(table_header_bytes, 0);
  std::memcpy(bytes.data(), &log2_entries, sizeof log2_entries);
  append(bytes, entries.data(), entries.size());
  std::printf("%s: %zu classes, %llu entries, %llu bytes\n", path.c_str(), classes.size(),
              static_cast<unsigned long long>(size), static_cast<unsigned long long>(bytes.size()));
  return write_bytes(path, bytes);
}

Classes nine_j_classes() {
  constexpr int n = tabulated_largest_two_j_9j;
  Classes classes;
  // Rows (a b ab; c d cd; ac bd j): the rows and columns all triads.
  for (int a = 0; a <= n; ++a)
    for (int b = 0; b <= n; ++b)
      for (int ab = std::abs(a - b); ab <= std::min(a + b, n); ab += 2)
        for (int c = 0; c <= n; ++c)
          for (int d = 0; d <= n; ++d)
            for (int cd = std::abs(c - d); cd <= std::min(c + d, n); cd += 2)
              for (int ac = std::abs(a - c); ac <= std::min(a + c, n); ac += 2)
                for (int bd = std::abs(b - d); bd <= std::min(b + d, n); bd += 2)
                  for (int j = 0; j <= n; ++j) {
                    if (!triad(ac, bd, j) || !triad(ab, cd, j)) continue;
                    add(classes, nine_j_canonical(a, b, ab, c, d, cd, ac, bd, j),
                        [&] { return nine_j_rounded(a, b, ab, c, d, cd, ac, bd, j); });
                  }
  return classes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: symbol_table_generator FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  const bool written = write_three_j_table(folder + "/three_j.table") &&
                       write_table(six_j_classes(), folder + "/six_j.table") &&
                       write_nine_j_table(nine_j_classes(), folder + "/nine_j.table") &&
                       write_six_j_beyond_table(folder + "/six_j_beyond.table");
  if (!written) {
    std::fprintf(stderr, "symbol_table_generator: cannot write the tables into %s\n",
                 folder.c_str());
    return 1;
  }
  return 0;
}
