// The canonical forms of the 3j, 6j and 9j symbols under their symmetries, and the lookups in
// the generated tables (symbol_tables.h).
#include "symbol_tables.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <utility>

#include "constant_roots.h"
#include "double_double.h"
#include "three_j_middle.h"

namespace angmom::kernel {

namespace {

using Square = int[3][3];

// An order of the rows and of the columns of a 3 x 3 square that makes it canonical under the
// 72 permutations of rows and columns and the transposition, up to ties: the entry that
// `better` prefers to all others goes to the corner, the other two rows follow in the order
// `better` gives their entries in the corner's column, the columns likewise by the corner's
// row, and the square is transposed where the corner's column is better than its row.
struct SquareOrder {
  int rows[3], columns[3];
  bool transposed;
  bool odd;  // whether the permutations are odd; the transposition is even
};

template <typename Better>
SquareOrder order_square(const Square& square, Better better) {
  int row = 0, column = 0;
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k)
      if (better(square[i][k], square[row][column])) row = i, column = k;
  // The permutation (r, p, q) of (0, 1, 2) with p < q has r inversions; exchanging p and q
  // adds one.
  SquareOrder order = {{row, row == 0 ? 1 : 0, row == 2 ? 1 : 2},
                       {column, column == 0 ? 1 : 0, column == 2 ? 1 : 2},
                       false,
                       (row + column) % 2 != 0};
  if (better(square[order.rows[2]][column], square[order.rows[1]][column])) {
    std::swap(order.rows[1], order.rows[2]);
    order.odd = !order.odd;
  }
  if (better(square[row][order.columns[2]], square[row][order.columns[1]])) {
    std::swap(order.columns[1], order.columns[2]);
    order.odd = !order.odd;
  }
  order.transposed = better(square[order.rows[1]][column], square[row][order.columns[1]]);
  return order;
}

// The entry (i, k) of the square in its canonical order.
int ordered_entry(const Square& square, const SquareOrder& order, int i, int k) {
  return order.transposed ? square[order.rows[k]][order.columns[i]]
                          : square[order.rows[i]][order.columns[k]];
}

// The entry of `key` in a linked table, or null where the table has none.
const TableEntry* find(const unsigned char* table, std::uint32_t key) {
  std::uint32_t log2_entries = 0;
  std::memcpy(&log2_entries, table, sizeof log2_entries);
  // The generator leaves at least half the entries empty, so the search ends.
  const auto* entries = reinterpret_cast<const TableEntry*>(table + table_header_bytes);
  const std::uint64_t mask = (std::uint64_t{1} << log2_entries) - 1;
  for (std::uint64_t i = table_position(key, log2_entries);; i = (i + 1) & mask) {
    if (entries[i].key == key) return &entries[i];
    if (entries[i].key == empty_key) return nullptr;
  }
}

// The 3j table's parts, as symbol_tables.h lays them out.
struct ThreeJTable {
  std::uint32_t count;
  const std::int32_t* starts;
  const double* values;
  const float* rests;
};

ThreeJTable three_j_table() {
  const unsigned char* table = angmom_kernel_three_j_table;
  ThreeJTable parts{};
  std::memcpy(&parts.count, table, sizeof parts.count);
  parts.starts = reinterpret_cast<const std::int32_t*>(table + three_j_header_bytes);
  parts.values =
      reinterpret_cast<const double*>(table + three_j_header_bytes + three_j_starts_bytes);
  parts.rests = reinterpret_cast<const float*>(parts.values + parts.count);
  return parts;
}

// The value of a canonical form times its sign; +0.0 for a zero, as the other paths give (the
// sum -0.0 + 0.0 is +0.0 when rounding to nearest, and x + 0.0 is x otherwise): no branch.
double signed_value(double value, int sign) { return sign * value + 0.0; }

// √(2J + 1) in double-double for 2J <= 120, each within 2^-104.9 of its value relative
// (constant_roots.h), a constant.
struct WeightRoots {
  Double2 root[2 * three_j_largest_sum + 1];
};

constexpr WeightRoots weight_roots_table() {
  WeightRoots t{};
  for (int i = 0; i <= 2 * three_j_largest_sum; ++i)
    t.root[i] = constant_roots::root_of_integer(i + 1);
  return t;
}

constexpr WeightRoots weight_roots = weight_roots_table();

}  // namespace

namespace {

// x < y as 1 or 0, and `if_one` or `if_zero` as `condition` is 1 or 0, by arithmetic: the
// compiler makes no branch of them, which random symbols would mispredict (from comparisons and
// std::min that share a condition it makes one).
[[gnu::always_inline]] inline int less(int x, int y) { return static_cast<int>(x < y); }
[[gnu::always_inline]] inline int chosen(int condition, int if_one, int if_zero) {
  return if_zero ^ ((if_one ^ if_zero) & -condition);
}

// For each place of the smallest entry S in Regge's square (row r, column k; place 3r + k), the
// places of the entries that the canonical order reads: in S's row the other two columns u < v,
// in S's column the other two rows p < q, and beside the corner the entries (p, u), (p, v), (q,
// u), (q, v), in the order of the exchanges of rows and columns (rows exchanged, columns
// exchanged) as a number of two bits; and the parity r + k of the permutation that brings S to
// the corner (the permutation (r, p, q) of (0, 1, 2) has r inversions).
struct PlaceOrder {
  std::uint8_t in_row[2], in_column[2], beside[4];
  int parity;
};

constexpr std::array<PlaceOrder, 9> place_order_table() {
  std::array<PlaceOrder, 9> orders{};
  for (int r = 0; r < 3; ++r) {
    for (int k = 0; k < 3; ++k) {
      const int p = r == 0 ? 1 : 0, q = r == 2 ? 1 : 2;
      const int u = k == 0 ? 1 : 0, v = k == 2 ? 1 : 2;
      auto at = [](int row, int column) { return static_cast<std::uint8_t>(3 * row + column); };
      orders[static_cast<std::size_t>(3 * r + k)] = {{at(r, u), at(r, v)},
                                                     {at(p, k), at(q, k)},
                                                     {at(p, u), at(p, v), at(q, u), at(q, v)},
                                                     (r + k) & 1};
    }
  }
  return orders;
}

constexpr std::array<PlaceOrder, 9> place_orders = place_order_table();

// Where a 3j symbol's value is in the table, and the sign of the symmetry that takes its
// canonical square to it: sign 0 where a selection rule makes the symbol zero, index -1 where
// the table lacks the symbol.
struct ThreeJPlace {
  long long index;
  int sign;
  int negative;  // 1 where sign is -1, else 0
};

// `within_sum`: the caller has made sure that j1 + j2 + j3 <= three_j_largest_sum.
template <bool within_sum = false>
[[gnu::always_inline]] inline ThreeJPlace three_j_place(const ThreeJTable& table, long long two_j1,
                                                        long long two_j2, long long two_j3,
                                                        long long two_m1, long long two_m2,
                                                        long long two_m3) {
  // Regge's square row by row, in 64 bits for any m. The symbol is admissible exactly where
  // every entry is a whole number >= 0 (the triangle conditions and |m| <= j) and the m sum to
  // zero; then the halving shifts are exact.
  const long long sums[9] = {
      -two_j1 + two_j2 + two_j3, two_j1 - two_j2 + two_j3, two_j1 + two_j2 - two_j3,
      two_j1 - two_m1,           two_j2 - two_m2,          two_j3 - two_m3,
      two_j1 + two_m1,           two_j2 + two_m2,          two_j3 + two_m3};
  long long either = two_m1 + two_m2 + two_m3 == 0 ? 0 : -1;
  for (long long sum : sums) either |= sum;
  if (either < 0 || (either & 1) != 0) return {0, 0, 0};
  const long long j = (two_j1 + two_j2 + two_j3) >> 1;
  if ((!within_sum && j > three_j_largest_sum) || table.count == 0) return {-1, 1, 0};
  int regge[9];
  for (int i = 0; i < 9; ++i) regge[i] = static_cast<int>(sums[i] >> 1);
  // The smallest entry S and its place, at once: each entry (at most 60) with its place in the
  // low four bits, taken by a tree of minima four deep.
  int tagged[9];
  for (int i = 0; i < 9; ++i) tagged[i] = regge[i] << 4 | i;
  const int smallest =
      std::min(std::min(std::min(std::min(tagged[0], tagged[1]), std::min(tagged[2], tagged[3])),
                        std::min(std::min(tagged[4], tagged[5]), std::min(tagged[6], tagged[7]))),
               tagged[8]);
  const int s = smallest >> 4;
  const PlaceOrder& order = place_orders[smallest & 15];
  // The rows in the order of their entries in S's column, the columns by S's row: the
  // exchanges as numbers 0 or 1, and every entry read by an index, without branches, which
  // random symbols would mispredict.
  const int in_row_u = regge[order.in_row[0]], in_row_v = regge[order.in_row[1]];
  const int in_column_p = regge[order.in_column[0]], in_column_q = regge[order.in_column[1]];
  const int rows_exchanged = less(in_column_q, in_column_p);
  const int columns_exchanged = less(in_row_v, in_row_u);
  const int odd = order.parity ^ rows_exchanged ^ columns_exchanged;
  // With S in the corner, the first row (S, a, J - S - a) and the first column (S, c, J - S - c)
  // are known, and the entry d beside them fixes the rest, since every row and column sums to
  // J. The transposition (even) exchanges a and c and keeps d: a <= c. After the exchanges the
  // first row's second entry is the smaller of S's row's other two, and likewise the column's.
  const int first_row = chosen(columns_exchanged, in_row_v, in_row_u);
  const int first_column = chosen(rows_exchanged, in_column_q, in_column_p);
  const int transposed = less(first_column, first_row);
  const int a = chosen(transposed, first_column, first_row);
  const int c = chosen(transposed, first_row, first_column);
  const int d = regge[order.beside[2 * rows_exchanged + columns_exchanged]];
  const int jj = static_cast<int>(j);
  return {static_cast<long long>(table.starts[three_j_start_place(jj, s, a)]) +
              three_j_offset(jj, s, a, c, d),
          1 - 2 * (odd & jj & 1), odd & jj & 1};
}

}  // namespace

namespace {

// The 6j symbol's four triad sums α (a triad's j + j' + j'') and its three pair sums β (the sum
// of two columns' four j), each halved, in increasing order, the largest β left out (Σα = Σβ fixes
// it): the same for every symbol of a class under the 144 symmetries, which permute the α among
// themselves and the β among themselves. By sorting networks of four and three, by minima and
// maxima, without branches.
struct SortedSixJSums {
  int alpha[4];
  int beta[2];
};
[[gnu::always_inline]] inline SortedSixJSums sorted_six_j_sums(int two_j1, int two_j2, int two_j3,
                                                               int two_j4, int two_j5, int two_j6) {
  const int a0 = (two_j1 + two_j2 + two_j3) >> 1, a1 = (two_j1 + two_j5 + two_j6) >> 1,
            a2 = (two_j4 + two_j2 + two_j6) >> 1, a3 = (two_j4 + two_j5 + two_j3) >> 1;
  const int b0 = (two_j1 + two_j2 + two_j4 + two_j5) >> 1,
            b1 = (two_j2 + two_j3 + two_j5 + two_j6) >> 1,
            b2 = (two_j3 + two_j1 + two_j6 + two_j4) >> 1;
  const int c0 = std::min(a0, a1), c1 = std::max(a0, a1), c2 = std::min(a2, a3),
            c3 = std::max(a2, a3);
  const int d2 = std::max(c0, c2), d1 = std::min(c1, c3);
  const int e0 = std::min(b0, b1), e1 = std::max(b0, b1);
  return {{std::min(c0, c2), std::min(d1, d2), std::max(d1, d2), std::max(c1, c3)},
          {std::min(e0, b2), std::max(e0, std::min(e1, b2))}};
}

// The 6j symbol's canonical form, for any doubled j from 0 to largest_two_j: sign 0 where a
// selection rule makes it zero, sign 2 where its sums do not fit the key (no table holds it);
// otherwise sign 1, the 6j symbol having no sign under its symmetries.
[[gnu::always_inline]] inline CanonicalForm six_j_form(int two_j1, int two_j2, int two_j3,
                                                       int two_j4, int two_j5, int two_j6) {
  const SortedSixJSums sums = sorted_six_j_sums(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6);
  const int alpha0 = sums.alpha[0], alpha1 = sums.alpha[1], alpha2 = sums.alpha[2],
            alpha3 = sums.alpha[3], beta0 = sums.beta[0], beta1 = sums.beta[1];
  // The four triads hold exactly where their sums are whole and every β_k - α_i (a triad's
  // j + j' - j'') is >= 0: the smallest β is at least the largest α.
  const int two_sums = (two_j1 + two_j2 + two_j3) | (two_j1 + two_j5 + two_j6) |
                       (two_j4 + two_j2 + two_j6) | (two_j4 + two_j5 + two_j3);
  if ((two_sums & 1) != 0 || beta0 < alpha3) return {0, 0};
  // Σα = Σβ leaves the largest β to the others: five bits for each α and six for the two
  // smaller β fix the form (for 2j <= 20 every α <= 30 and every β <= 40).
  if (alpha3 > 31 || beta1 > 63) return {0, 2};
  const auto key = static_cast<std::uint32_t>(alpha0 | alpha1 << 5 | alpha2 << 10 | alpha3 << 15) |
                   static_cast<std::uint32_t>(beta0) << 20 |
                   static_cast<std::uint32_t>(beta1) << 26;
  return {key, 1};
}

}  // namespace

CanonicalForm six_j_canonical(int two_j1, int two_j2, int two_j3, int two_j4, int two_j5,
                              int two_j6) {
  return six_j_form(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6);
}

CanonicalForm nine_j_canonical(int two_j11, int two_j12, int two_j13, int two_j21, int two_j22,
                               int two_j23, int two_j31, int two_j32, int two_j33) {
  const Square spins = {
      {two_j11, two_j12, two_j13}, {two_j21, two_j22, two_j23}, {two_j31, two_j32, two_j33}};
  const int j_sum =
      (two_j11 + two_j12 + two_j13 + two_j21 + two_j22 + two_j23 + two_j31 + two_j32 + two_j33) / 2;
  const SquareOrder order = order_square(spins, [](int a, int b) { return a > b; });
  // Nine digits of base 11 for 2j <= 10: below 11^9 < 2^32 - 1 = empty_key.
  std::uint32_t key = 0;
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k)
      key = key * 11 + static_cast<std::uint32_t>(ordered_entry(spins, order, i, k));
  const bool odd = order.odd;
  return {key, odd && j_sum % 2 != 0 ? -1 : 1};
}

double three_j_tabulated(int two_j1, int two_j2, int two_j3, int two_m1, int two_m2, int two_m3) {
  const ThreeJTable table = three_j_table();
  const ThreeJPlace place = three_j_place(table, two_j1, two_j2, two_j3, two_m1, two_m2, two_m3);
  if (place.sign == 0) return 0.0;
  if (place.index < 0) return not_tabulated;
  return signed_value(table.values[place.index], place.sign);
}

bool three_j_tabulated_precise(int two_j1, int two_j2, int two_j3, int two_m1, int two_m2,
                               int two_m3, double& high, double& low) {
  const ThreeJTable table = three_j_table();
  const ThreeJPlace place = three_j_place(table, two_j1, two_j2, two_j3, two_m1, two_m2, two_m3);
  high = low = 0.0;
  if (place.sign == 0) return true;
  if (place.index < 0) return false;
  const double value = table.values[place.index];
  if (value == 0) return true;
  // The bound: the float's rounding of the rest adds 2^-24 of half an ulp of the value, 2^-77
  // relative, the generator's root and rest 2^-104.
  high = place.sign * value;
  low = place.sign * static_cast<double>(table.rests[place.index]);
  return true;
}

namespace {

// The coefficient's body, inlined into each of the two variants below, with and without fused
// multiply-add instructions, as the certified paths are: the tabulated 3j symbol times the root
// of the weight, by clebsch_gordan_from_three_j, which the generator has checked for every
// coefficient the table holds (symbol_tables.h), so that no test of the rounding waits here for
// the value to arrive from memory. The signs, (-1)^(j1 - j2 + M) and the symmetry's, are known
// before the value is read, and go with the root (exactly: RN(-y) = -RN(y)).
struct SignedRoots {
  Double2 root[2 * three_j_largest_sum + 1][2];  // [2J][negative]
};

constexpr SignedRoots signed_roots_table() {
  SignedRoots t{};
  for (int i = 0; i <= 2 * three_j_largest_sum; ++i) {
    t.root[i][0] = weight_roots.root[i];
    t.root[i][1] = {-weight_roots.root[i].hi, -weight_roots.root[i].lo};
  }
  return t;
}

constexpr SignedRoots signed_roots = signed_roots_table();

// The coefficient with its place in the table found, the place's sign 0 for a zero of a
// selection rule and index -1 where the table lacks the symbol: `absent` gives the answer for
// the latter. The value itself is never tested, so that no branch waits for it to arrive.
// `within_sum`: the caller has made sure that j1 + j2 + J <= three_j_largest_sum (every 2j <= 40
// does), so that the lookup need not test it.
template <bool within_sum, typename Absent>
[[gnu::always_inline]] inline double clebsch_gordan_body(int two_j1, int two_m1, int two_j2,
                                                         int two_m2, int two_j, int two_m,
                                                         Absent absent) {
  const ThreeJTable table = three_j_table();
  const ThreeJPlace place = three_j_place<within_sum>(table, two_j1, two_j2, two_j, two_m1, two_m2,
                                                      -static_cast<long long>(two_m));
  if (place.sign == 0) return 0.0;
  if (place.index < 0) return absent();
  const long long index = place.index;
  const int negative = (((two_j1 - two_j2 + two_m) >> 1) & 1) ^ place.negative;
  const Double2& root = signed_roots.root[two_j][negative];
  return clebsch_gordan_from_three_j(table.values[index], table.rests[index], root.hi, root.lo);
}

// The lookup alone (NaN for a coefficient the table lacks), and the lookup that goes on to the
// paths after the middle one (three_j_middle.h) for those, by a tail call.
[[gnu::always_inline]] inline double clebsch_gordan_lookup(int two_j1, int two_m1, int two_j2,
                                                           int two_m2, int two_j, int two_m) {
  return clebsch_gordan_body<false>(two_j1, two_m1, two_j2, two_m2, two_j, two_m,
                                    [] { return not_tabulated; });
}
[[gnu::always_inline]] inline double clebsch_gordan_small_body(int two_j1, int two_m1, int two_j2,
                                                               int two_m2, int two_j, int two_m) {
  return clebsch_gordan_body<true>(two_j1, two_m1, two_j2, two_m2, two_j, two_m, [&] {
    return clebsch_gordan_after_middle(two_j1, two_m1, two_j2, two_m2, two_j, two_m);
  });
}

}  // namespace

namespace {

__attribute__((target("fma"))) double clebsch_gordan_fma(int two_j1, int two_m1, int two_j2,
                                                         int two_m2, int two_j, int two_m) {
  return clebsch_gordan_lookup(two_j1, two_m1, two_j2, two_m2, two_j, two_m);
}
double clebsch_gordan_plain(int two_j1, int two_m1, int two_j2, int two_m2, int two_j, int two_m) {
  return clebsch_gordan_lookup(two_j1, two_m1, two_j2, two_m2, two_j, two_m);
}
__attribute__((target("fma"))) double clebsch_gordan_small_fma(int two_j1, int two_m1, int two_j2,
                                                               int two_m2, int two_j, int two_m) {
  return clebsch_gordan_small_body(two_j1, two_m1, two_j2, two_m2, two_j, two_m);
}
double clebsch_gordan_small_plain(int two_j1, int two_m1, int two_j2, int two_m2, int two_j,
                                  int two_m) {
  return clebsch_gordan_small_body(two_j1, two_m1, two_j2, two_m2, two_j, two_m);
}

}  // namespace

namespace {

// The variant is chosen at the first call, by a resolver that stores it for every later call: a
// relaxed atomic pointer, which any thread may store (all store the same) and each call reads
// with one plain load, where a function-local static would test its guard on every call.
using CoefficientVariant = double (*)(int, int, int, int, int, int);

template <CoefficientVariant with_fma, CoefficientVariant without_fma,
          std::atomic<CoefficientVariant>* variant>
double resolve(int two_j1, int two_m1, int two_j2, int two_m2, int two_j, int two_m) {
  const CoefficientVariant chosen = __builtin_cpu_supports("fma") ? with_fma : without_fma;
  variant->store(chosen, std::memory_order_relaxed);
  return chosen(two_j1, two_m1, two_j2, two_m2, two_j, two_m);
}

extern std::atomic<CoefficientVariant> clebsch_gordan_variant, clebsch_gordan_small_variant;
std::atomic<CoefficientVariant> clebsch_gordan_variant{
    resolve<clebsch_gordan_fma, clebsch_gordan_plain, &clebsch_gordan_variant>};
std::atomic<CoefficientVariant> clebsch_gordan_small_variant{
    resolve<clebsch_gordan_small_fma, clebsch_gordan_small_plain, &clebsch_gordan_small_variant>};

}  // namespace

double clebsch_gordan_tabulated(int two_j1, int two_m1, int two_j2, int two_m2, int two_j,
                                int two_m) {
  return clebsch_gordan_variant.load(std::memory_order_relaxed)(two_j1, two_m1, two_j2, two_m2,
                                                                two_j, two_m);
}

double clebsch_gordan_small_rounded(int two_j1, int two_m1, int two_j2, int two_m2, int two_j,
                                    int two_m) {
  return clebsch_gordan_small_variant.load(std::memory_order_relaxed)(two_j1, two_m1, two_j2,
                                                                      two_m2, two_j, two_m);
}

double six_j_tabulated(int two_j1, int two_j2, int two_j3, int two_j4, int two_j5, int two_j6) {
  const CanonicalForm form = six_j_form(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6);
  if (form.sign == 0) return 0.0;
  if (form.sign != 1) return not_tabulated;
  const TableEntry* entry = find(angmom_kernel_six_j_table, form.key);
  if (entry == nullptr) return not_tabulated;
  return entry->value;
}

double six_j_small_rounded(int two_j1, int two_j2, int two_j3, int two_j4, int two_j5, int two_j6) {
  const CanonicalForm form = six_j_form(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6);
  if (form.sign == 0) return 0.0;
  if (form.sign == 1) {
    const TableEntry* entry = find(angmom_kernel_six_j_table, form.key);
    if (entry != nullptr) return entry->value;
  }
  return six_j_beyond_table(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6);
}

double racah_w_small_rounded(int two_a, int two_b, int two_c, int two_d, int two_e, int two_f) {
  const CanonicalForm form = six_j_form(two_a, two_b, two_e, two_d, two_c, two_f);
  if (form.sign == 0) return 0.0;
  if (form.sign == 1) {
    const TableEntry* entry = find(angmom_kernel_six_j_table, form.key);
    if (entry != nullptr) {
      // (-1)^(a+b+c+d); a + b + c + d is whole where the triads (a b e) and (d c e) hold.
      const bool odd = (((two_a + two_b + two_c + two_d) >> 1) & 1) != 0;
      return signed_value(entry->value, odd ? -1 : 1);
    }
  }
  return racah_w_beyond_table(two_a, two_b, two_c, two_d, two_e, two_f);
}

double nine_j_tabulated(int two_j11, int two_j12, int two_j13, int two_j21, int two_j22,
                        int two_j23, int two_j31, int two_j32, int two_j33) {
  const CanonicalForm form = nine_j_canonical(two_j11, two_j12, two_j13, two_j21, two_j22, two_j23,
                                              two_j31, two_j32, two_j33);
  const NineJTable table = nine_j_table(angmom_kernel_nine_j_table);
  if (table.buckets == 0) return not_tabulated;
  // No key to compare: the value's address is known once the pilot is read (the pilots, 85 kB,
  // mostly stay in the caches), so a lookup waits for one line of the values, and no branch waits
  // for it.
  const std::uint64_t hash = nine_j_hash(form.key);
  const std::uint16_t pilot = table.pilots[nine_j_bucket(hash, table.buckets)];
  return signed_value(table.values[nine_j_place(hash, pilot, table.places)], form.sign);
}

// ---- Walks for the families ----------------------------------------------------------------
//
// Along a family every entry of Regge's square is a linear function of the step i with a slope
// of -1, 0 or 1 (a 3j family over j3: the entries -j1+j2+j3, j1-j2+j3, j3-m3 and j3+m3 rise,
// j1+j2-j3 falls, J rises; a row of a coupling's table over m1: j1-m1 and j2+m2 fall, j1+m1
// and j2-m2 rise, J stays). The table holds every square whose corner is a smallest entry, whose
// first row (S, a, J-S-a) and first column (S, c, J-S-c) have a <= J-S-a, c <= J-S-c and a <= c,
// under whichever symmetry brought it there (a tie only makes two such squares hold the same
// value). So one choice of the corner, of the order of the other rows and columns and of the
// transposition serves every step for which these few linear inequalities keep holding: the
// walk chooses as three_j_place does at the first step of a stretch, finds from the slopes the
// last step for which the choice holds, and there reads S, a, c, d and J as linear functions,
// one index sum and one load a value. A stretch changes only where two entries cross, a few times
// a family.
namespace {

// The entries of the square at the first step, their slopes, and J's.
struct SquareWalk {
  int entries[9];
  int slopes[9];
  int j, j_slope;
};

// Calls visit(i, index, negative) for every step i < count: `index` the place of the value in
// the table, `negative` whether the symmetry's sign is -1. For squares whose every entry is a
// whole number >= 0 at every step, with J <= three_j_largest_sum throughout.
template <typename Visit>
[[gnu::always_inline]] inline void walk_squares(const ThreeJTable& table, const SquareWalk& walk,
                                                int count, Visit visit) {
  int i = 0;
  while (i < count) {
    int at[9];
    for (int k = 0; k < 9; ++k) at[k] = walk.entries[k] + walk.slopes[k] * i;
    int place = 0;
    for (int k = 1; k < 9; ++k)
      if (at[k] < at[place]) place = k;
    const int row = place / 3, column = place % 3;
    const int p0 = row == 0 ? 1 : 0, q0 = row == 2 ? 1 : 2;
    const int u0 = column == 0 ? 1 : 0, v0 = column == 2 ? 1 : 2;
    const bool rows_exchanged = at[3 * q0 + column] < at[3 * p0 + column];
    const bool columns_exchanged = at[3 * row + v0] < at[3 * row + u0];
    const int p = rows_exchanged ? q0 : p0, q = rows_exchanged ? p0 : q0;
    const int u = columns_exchanged ? v0 : u0, v = columns_exchanged ? u0 : v0;
    const bool odd = ((row + column) ^ rows_exchanged ^ columns_exchanged) & 1;
    const int first_row = 3 * row + u, first_column = 3 * p + column;
    const bool transposed = at[first_column] < at[first_row];
    const int a_place = transposed ? first_column : first_row;
    const int c_place = transposed ? first_row : first_column;
    const int d_place = 3 * p + u;
    // The choice holds while each difference below stays >= 0; a difference x + t dx with dx < 0
    // does for t <= x / -dx more steps. Each x is >= 0 (the pairs are ordered so), and the walks'
    // slopes are -1, 0 or 1, so -dx is 1 or 2: the quotient by a shift, without a division's
    // latency in each stretch's setup.
    int steps = count - i - 1;
    auto keep = [&](int larger, int smaller) {
      const int x = at[larger] - at[smaller];
      const int dx = walk.slopes[larger] - walk.slopes[smaller];
      if (dx < 0) steps = std::min(steps, dx >= -2 ? x >> (-dx - 1) : x / -dx);
    };
    for (int k = 0; k < 9; ++k) keep(k, place);
    keep(3 * q + column, 3 * p + column);
    keep(3 * row + v, 3 * row + u);
    keep(c_place, a_place);
    const int s0 = at[place], a0 = at[a_place], c0 = at[c_place], d0 = at[d_place];
    const int ds = walk.slopes[place], da = walk.slopes[a_place], dc = walk.slopes[c_place],
              dd = walk.slopes[d_place];
    const int end = i + steps + 1;
    for (int t = 0; i < end; ++i, ++t) {
      const int j = walk.j + walk.j_slope * i;
      const int s = s0 + ds * t, a = a0 + da * t, c = c0 + dc * t, d = d0 + dd * t;
      const long long index = static_cast<long long>(table.starts[three_j_start_place(j, s, a)]) +
                              three_j_offset(j, s, a, c, d);
      visit(i, index, odd && (j & 1) != 0);
    }
  }
}

// Regge's square of (j1 j2 j3; m1 m2 m3), row by row, in whole numbers; false where the symbol
// breaks a selection rule.
bool regge_square(long long two_j1, long long two_j2, long long two_j3, long long two_m1,
                  long long two_m2, long long two_m3, int entries[9]) {
  const long long sums[9] = {
      -two_j1 + two_j2 + two_j3, two_j1 - two_j2 + two_j3, two_j1 + two_j2 - two_j3,
      two_j1 - two_m1,           two_j2 - two_m2,          two_j3 - two_m3,
      two_j1 + two_m1,           two_j2 + two_m2,          two_j3 + two_m3};
  long long either = two_m1 + two_m2 + two_m3 == 0 ? 0 : -1;
  for (long long sum : sums) either |= sum;
  if (either < 0 || (either & 1) != 0) return false;
  for (int k = 0; k < 9; ++k) entries[k] = static_cast<int>(sums[k] >> 1);
  return true;
}

}  // namespace

namespace {

// A 3j family's values within the table, and with `with_rests` the rests of its last two values
// besides (three_j_family_tabulated_precise): the rests' bookkeeping is compiled only there.
template <bool with_rests>
[[gnu::always_inline]] inline int three_j_family_walk(int two_j1, int two_j2, int two_m1,
                                                      int two_m2, int two_first, int count,
                                                      double* values, double* last_rests) {
  const ThreeJTable table = three_j_table();
  if (table.count == 0 || count <= 0) return 0;
  // j1 + j2 + j3 <= three_j_largest_sum, that is two_j3 <= 2 three_j_largest_sum - two_j1 -
  // two_j2, for the first `held` values.
  const long long two_last = 2LL * three_j_largest_sum - two_j1 - two_j2;
  const long long reach = two_last < two_first ? 0 : (two_last - two_first) / 2 + 1;
  const int held = static_cast<int>(std::min<long long>(reach, count));
  if (held == 0) return 0;
  const long long two_m3 = -(static_cast<long long>(two_m1) + two_m2);
  // The rests as three_j_tabulated_precise gives them: 0 beside a zero value.
  if constexpr (with_rests) last_rests[0] = last_rests[1] = 0.0;
  auto keep_rest = [&](int i, double value, double rest) {
    if (i >= held - 2 && value != 0) last_rests[i - (held - 2)] = rest;
  };
  // The entries are linear in the step, so where the first and the last square are admissible
  // every one between is.
  SquareWalk walk{};
  int last[9];
  if (!regge_square(two_j1, two_j2, two_first, two_m1, two_m2, two_m3, walk.entries) ||
      !regge_square(two_j1, two_j2, two_first + 2LL * (held - 1), two_m1, two_m2, two_m3, last)) {
    // Symbols that break a rule somewhere: one lookup each, which checks the rules.
    for (int i = 0; i < held; ++i) {
      const ThreeJPlace place =
          three_j_place(table, two_j1, two_j2, two_first + 2LL * i, two_m1, two_m2, two_m3);
      values[i] = place.sign == 0 ? 0.0 : signed_value(table.values[place.index], place.sign);
      if constexpr (with_rests) {
        if (place.sign != 0) {
          keep_rest(i, values[i], place.sign * static_cast<double>(table.rests[place.index]));
        }
      }
    }
    return held;
  }
  constexpr int slopes[9] = {1, 1, -1, 0, 0, 1, 0, 0, 1};
  std::copy(slopes, slopes + 9, walk.slopes);
  walk.j = static_cast<int>((static_cast<long long>(two_j1) + two_j2 + two_first) / 2);
  walk.j_slope = 1;
  const double* stored = table.values;
  // With the rests, the places of the last two values kept as the walk goes (by the step's
  // parity, no branch), their rests looked up after it.
  long long places[2] = {0, 0};
  bool negatives[2] = {false, false};
  walk_squares(table, walk, held, [&](int i, long long index, bool negative) {
    const double value = stored[index];
    values[i] = negative && value != 0 ? -value : value;
    if constexpr (with_rests) {
      places[i & 1] = index;
      negatives[i & 1] = negative;
    }
  });
  if constexpr (with_rests) {
    for (int i = std::max(held - 2, 0); i < held; ++i) {
      const double rest = static_cast<double>(table.rests[places[i & 1]]);
      keep_rest(i, stored[places[i & 1]], negatives[i & 1] ? -rest : rest);
    }
  }
  return held;
}

}  // namespace

int three_j_family_tabulated(int two_j1, int two_j2, int two_m1, int two_m2, int two_first,
                             int count, double* values) {
  return three_j_family_walk<false>(two_j1, two_j2, two_m1, two_m2, two_first, count, values,
                                    nullptr);
}

namespace {

// One row's coefficients, inlined into the two variants below as the single coefficient is.
[[gnu::always_inline]] inline bool clebsch_gordan_row_body(int two_j1, int two_j2, int two_j,
                                                           int two_m, int two_lowest, int length,
                                                           double* values) {
  const ThreeJTable table = three_j_table();
  if (table.count == 0 ||
      static_cast<long long>(two_j1) + two_j2 + two_j > 2LL * three_j_largest_sum) {
    return false;
  }
  if (length <= 0) return true;
  SquareWalk walk{};
  int last[9];
  const long long two_m1_last = two_lowest + 2LL * (length - 1);
  if (!regge_square(two_j1, two_j2, two_j, two_lowest, two_m - two_lowest, -two_m, walk.entries) ||
      !regge_square(two_j1, two_j2, two_j, two_m1_last, two_m - two_m1_last, -two_m, last)) {
    return false;
  }
  // Over m1: j1 - m1 and j2 + m2 fall, j1 + m1 and j2 - m2 rise.
  constexpr int slopes[9] = {0, 0, 0, -1, 1, 0, 1, -1, 0};
  std::copy(slopes, slopes + 9, walk.slopes);
  walk.j = static_cast<int>((static_cast<long long>(two_j1) + two_j2 + two_j) / 2);
  walk.j_slope = 0;
  const Double2 root = weight_roots.root[two_j];
  const bool odd_phase = ((two_j1 - two_j2 + two_m) / 2) % 2 != 0;
  walk_squares(table, walk, length, [&](int k, long long index, bool negative) {
    // As clebsch_gordan_body above.
    const double sign = odd_phase != negative ? -1.0 : 1.0;
    values[k] = clebsch_gordan_from_three_j(table.values[index], table.rests[index], sign * root.hi,
                                            sign * root.lo);
  });
  return true;
}

__attribute__((target("fma"))) bool clebsch_gordan_row_fma(int two_j1, int two_j2, int two_j,
                                                           int two_m, int two_lowest, int length,
                                                           double* values) {
  return clebsch_gordan_row_body(two_j1, two_j2, two_j, two_m, two_lowest, length, values);
}
bool clebsch_gordan_row_plain(int two_j1, int two_j2, int two_j, int two_m, int two_lowest,
                              int length, double* values) {
  return clebsch_gordan_row_body(two_j1, two_j2, two_j, two_m, two_lowest, length, values);
}

}  // namespace

bool clebsch_gordan_row_tabulated(int two_j1, int two_j2, int two_j, int two_m, int two_lowest,
                                  int length, double* values) {
  static const auto chosen =
      __builtin_cpu_supports("fma") ? clebsch_gordan_row_fma : clebsch_gordan_row_plain;
  return chosen(two_j1, two_j2, two_j, two_m, two_lowest, length, values);
}

// ---- The 6j families past the 6j table -------------------------------------------------------

std::uint64_t six_j_wide_key(int two_j1, int two_j2, int two_j3, int two_j4, int two_j5,
                             int two_j6) {
  const SortedSixJSums sums = sorted_six_j_sums(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6);
  const int alpha0 = sums.alpha[0], alpha1 = sums.alpha[1], alpha2 = sums.alpha[2],
            alpha3 = sums.alpha[3], beta0 = sums.beta[0], beta1 = sums.beta[1];
  return static_cast<std::uint64_t>(alpha0) | static_cast<std::uint64_t>(alpha1) << 8 |
         static_cast<std::uint64_t>(alpha2) << 16 | static_cast<std::uint64_t>(alpha3) << 24 |
         static_cast<std::uint64_t>(beta0) << 32 | static_cast<std::uint64_t>(beta1) << 40;
}

namespace {

// The entry of `key` in the families' table, or nullptr where it has none.
const WideTableEntry* find_wide(const unsigned char* table, std::uint64_t key) {
  std::uint32_t log2_entries = 0;
  std::memcpy(&log2_entries, table, sizeof log2_entries);
  // The generator leaves at least half the entries empty, so the search ends.
  const auto* entries = reinterpret_cast<const WideTableEntry*>(table + table_header_bytes);
  const std::uint64_t mask = (std::uint64_t{1} << log2_entries) - 1;
  for (std::uint64_t i = wide_table_position(key, log2_entries);; i = (i + 1) & mask) {
    if (entries[i].key == key) return &entries[i];
    if (entries[i].key == wide_empty_key) return nullptr;
  }
}

}  // namespace

int six_j_family_tabulated(int two_j1, int two_j2, int two_j4, int two_j5, int two_j6,
                           int two_first, int count, double* values) {
  constexpr int bound = tabulated_largest_two_j_6j;
  if (std::max({two_j1, two_j2, two_j4, two_j5, two_j6}) > bound) return 0;
  for (int i = 0; i < count; ++i) {
    const int two_j3 = two_first + 2 * i;
    if (two_j3 <= bound) {
      // Within the 6j table: the single lookup itself.
      const double value = six_j_tabulated(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6);
      if (std::isnan(value)) return i;
      values[i] = value;
    } else {
      // Every triad holds (the caller's range), so the key is the symbol's class.
      if (two_j3 > 2 * bound) return i;
      const WideTableEntry* entry =
          find_wide(angmom_kernel_six_j_beyond_table,
                    six_j_wide_key(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6));
      if (entry == nullptr) return i;
      values[i] = entry->value;
    }
  }
  return count;
}

int three_j_family_tabulated_precise(int two_j1, int two_j2, int two_m1, int two_m2, int two_first,
                                     int count, double* values, double* last_rests) {
  return three_j_family_walk<true>(two_j1, two_j2, two_m1, two_m2, two_first, count, values,
                                   last_rests);
}

}  // namespace angmom::kernel
