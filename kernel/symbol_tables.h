// Tables of correctly rounded symbols at small spins, each value stored once for all the
// symbols that its symmetries make equal up to sign: the 3j symbols (and from them the
// Clebsch-Gordan coefficients) with j1 + j2 + j3 <= 60, which holds every one with each 2j <= 40,
// the 6j symbols with every 2j <= 20 and the 9j symbols with every 2j <= 10. A lookup brings the
// symbol to a canonical form, reads the value and applies the sign of the symmetry: some 20-40
// ns, against 60-1000 ns for evaluating the symbol.
//
// The canonical forms:
// - 3j: Regge's square of the symbol (j1 j2 j3; m1 m2 m3),
//     [ -j1+j2+j3   j1-j2+j3   j1+j2-j3 ]
//     [   j1-m1       j2-m2      j3-m3  ]
//     [   j1+m1       j2+m2      j3+m3  ],
//   whose rows and columns all sum to J = j1 + j2 + j3. Its 72 symmetries permute rows and
//   columns and transpose; an odd permutation multiplies the symbol by (-1)^J. The smallest
//   entry S is brought to the corner, the rest of its row and column ordered: J, S and the
//   three entries a, c, d beside it fix the square (three_j_offset).
// - 6j: Racah's sum depends only on the multisets of the four triad sums α and the three sums
//   β of opposite pairs (symbol_sums.h), and so do the twelve factorials (β_k - α_i)! and the
//   four (α_i + 1)! of its triangle coefficients: the 144 symmetries (24 of the tetrahedron, 6 of
//   Regge) are the permutations of α and of β, none with a sign. Both are sorted.
// - 9j: the 72 permutations of rows and columns and the transposition; an odd permutation
//   multiplies the symbol by (-1)^(sum of the nine j). The largest spin is brought to the
//   corner, then the rest ordered.
// Where entries tie, two canonical forms of one class may differ; each is tabulated, so a tie
// costs memory, not correctness.
//
// Storage, built when the library is built by symbol_table_generator from the kernel's other
// paths (about 2 s of processor time, spread over the processors) and linked into the
// library's read-only data; nothing is computed at run time, and the first use of a page costs
// one page fault. The suite's own programs, which meet a few symbols a run, are linked with
// empty tables instead (symbol_table_stub.cpp) and take the other paths, to the same bits.
// - 3j: every canonical square with J <= 60 in a dense array, 416,779 values (3.3 MB of doubles,
//   and 1.7 MB of floats with the next bits, read only for Clebsch-Gordan coefficients), and a
//   table of where each (J, S, a) begins (160 kB). Measured, a table to J = 90 (33 MB, every
//   symbol with each 2j <= 60) was slower for random symbols at 2j = 60 (0.23 µs against 0.10
//   by the wide certified path) once other work had taken its lines from the caches;
// - 6j: an open-addressing hash table of 16-byte entries (the canonical key, the value), at most
//   half full: 2 MB for 37,037 classes.
// - 9j: a perfect hash of the 211,867 classes (below): 42,373 pilots of 2 bytes (85 kB) and
//   223,018 places of doubles, 95% full (1.8 MB), no keys. A lookup reads a pilot, which mostly
//   stays in the caches, and then one line of the values, with no branch on what it reads.
//   Measured on 20,000 random symbols a pass, against the open-addressing table it replaced (the
//   keys, 1 MB, apart from the values, 2 MB, the value's line fetched while about three keys were
//   compared): 31 ns a symbol against 42 with the table in the caches, 47-61 against 52-69 after
//   64 MB written between passes. With the table gone from every cache (1.3 GB written between
//   passes) both take 110-120 ns, about one read from memory a symbol: the reads of successive
//   lookups do not overlap, most likely because the canonical form's work between them is more
//   than the processor keeps in flight (the measuring machine has no counters to show it). Before
//   that, a table of 16-byte entries at most half full (8 MB) lost its lines to the caches
//   between passes when other work ran in between: 120-130 ns a symbol against 40-116 ns alone.
//
// The 3j and Clebsch-Gordan functions of symbols.h read the 3j table only for symbols with every
// 2j <= 40: beyond, the middle path (three_j_middle.h) costs less than the table's two dependent
// reads for random symbols once other work has taken the table out of the caches.
//
// Thread safety: the tables are read-only; every function may be called from any thread.
#ifndef KERNEL_SYMBOL_TABLES_H
#define KERNEL_SYMBOL_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace angmom::kernel {

// The tables' bounds: the 6j and 9j symbols with every doubled j at most the bound (the 3j
// symbols and Clebsch-Gordan coefficients: j1 + j2 + j3 <= three_j_largest_sum, below).
constexpr int tabulated_largest_two_j_6j = 20;
constexpr int tabulated_largest_two_j_9j = 10;

// Each lookup takes a symbol with every doubled j from 0 to its table's bound (the 3j, Clebsch-
// Gordan and 6j lookups: to largest_two_j, symbols.h, with no table beyond the bound) and any
// doubled m, and gives the correctly rounded symbol (+0.0 where a
// selection rule makes it zero: the lookup checks the rules itself, on the canonical form), or NaN,
// which no symbol is, where the table lacks the symbol (the build's generator itself runs without
// tables). The Clebsch-Gordan coefficient <j1 m1, j2 m2 | J M> is the tabulated 3j symbol's more
// precise value times (-1)^(j1-j2+M) √(2J + 1), rounded (clebsch_gordan_from_three_j, below,
// checked for every coefficient the table holds when the table is built).
double three_j_tabulated(int two_j1, int two_j2, int two_j3, int two_m1, int two_m2, int two_m3);
double clebsch_gordan_tabulated(int two_j1, int two_m1, int two_j2, int two_m2, int two_j,
                                int two_m);
// The coefficient as clebsch_gordan_tabulated gives it, and where that is NaN by
// clebsch_gordan_after_middle (three_j_middle.h): for every doubled j from 0 to
// fast_largest_two_j (symbol_sums.h), any doubled m, correctly rounded.
double clebsch_gordan_small_rounded(int two_j1, int two_m1, int two_j2, int two_m2, int two_j,
                                    int two_m);
double six_j_tabulated(int two_j1, int two_j2, int two_j3, int two_j4, int two_j5, int two_j6);
// The 6j symbol as six_j_tabulated gives it, and where the table lacks it by
// six_j_beyond_table (six_j.cpp: the certified paths beyond the table and the exact one), for
// every doubled j from 0 to largest_two_j (symbols.h), correctly rounded: one call, the paths
// beyond by a tail call, so that a tabulated symbol returns straight to the caller.
double six_j_small_rounded(int two_j1, int two_j2, int two_j3, int two_j4, int two_j5, int two_j6);
double six_j_beyond_table(int two_j1, int two_j2, int two_j3, int two_j4, int two_j5, int two_j6);
// Racah's W(a b c d; e f) = (-1)^(a+b+c+d) {a b e; d c f} from the 6j table, the phase folded
// into the lookup (+0.0 for a zero; the table holds no symbol that underflows), and where the
// table lacks it by racah_w_beyond_table (racah_w.cpp: the 6j symbol's other paths with the
// phase), for every doubled j from 0 to largest_two_j (symbols.h), correctly rounded: one call,
// the rest by a tail call, as six_j_small_rounded.
double racah_w_small_rounded(int two_a, int two_b, int two_c, int two_d, int two_e, int two_f);
double racah_w_beyond_table(int two_a, int two_b, int two_c, int two_d, int two_e, int two_f);
// The tabulated 3j symbol's more precise value: sets `high` + `low` within 2^-76.9 of the symbol
// relative (`high` the correctly rounded double, `low` the stored rest) and gives true, or gives
// false where the table lacks the symbol. A selection rule's zero and a symbol that vanishes
// otherwise are both high = low = 0, exactly.
bool three_j_tabulated_precise(int two_j1, int two_j2, int two_j3, int two_m1, int two_m2,
                               int two_m3, double& high, double& low);
// The 9j symbol must be admissible: its rules are checked before.
double nine_j_tabulated(int two_j11, int two_j12, int two_j13, int two_j21, int two_j22,
                        int two_j23, int two_j31, int two_j32, int two_j33);

// Walks along the tables for the families (families.h), each value bit for bit the single
// lookup's, without the single lookups' calls and dispatch: the 3j family (j1 j2 j3; m1 m2
// -m1-m2) at two_j3 = two_first + 2i, i < count, writes values[i] for the leading i with j1 + j2
// + j3 <= three_j_largest_sum (those the table holds; j1 + j2 + j3 grows with i) and gives their
// number (0 where the table is empty). Any doubled j and m; the symbols need not be admissible.
int three_j_family_tabulated(int two_j1, int two_j2, int two_m1, int two_m2, int two_first,
                             int count, double* values);
// The Clebsch-Gordan coefficients <j1 m1, j2 M-m1 | J M> at two_m1 = two_lowest + 2k, k <
// length, of one row M of a coupling's table: writes values[k], as clebsch_gordan_tabulated
// gives it, and gives true, or writes nothing and gives false where
// j1 + j2 + J > three_j_largest_sum or the table is empty.
bool clebsch_gordan_row_tabulated(int two_j1, int two_j2, int two_j, int two_m, int two_lowest,
                                  int length, double* values);

// The 6j family {j1 j2 j3; j4 j5 j6} (families.h) at two_j3 = two_first + 2i, i < count, for
// fixed doubled j1, j2, j4, j5, j6 each from 0 to tabulated_largest_two_j_6j, the triads (j1 j5
// j6) and (j4 j2 j6) holding and two_first + 2 (count - 1) <= min(2j1 + 2j2, 2j4 + 2j5): writes
// values[i] for the leading i whose symbols the tables hold, each bit for bit the single symbol,
// and gives their number (0 where the tables are empty). Values with 2j3 <= the bound come from
// the 6j table, those beyond (to 2j3 = 2 tabulated_largest_two_j_6j) from the table of the
// families' further symbols below, which the single lookup does not read.
int six_j_family_tabulated(int two_j1, int two_j2, int two_j4, int two_j5, int two_j6,
                           int two_first, int count, double* values);

// three_j_family_tabulated, and besides the rests of its last two values (those at i = held - 2
// and held - 1, held the count it gives, where it is 2 or more): last_rests[0] and [1], so that
// values[i] + last_rests[...] is three_j_tabulated_precise's high + low for each (0 beside a
// zero). Any doubled j and m; the symbols need not be admissible.
int three_j_family_tabulated_precise(int two_j1, int two_j2, int two_m1, int two_m2, int two_first,
                                     int count, double* values, double* last_rests);

// NaN, the lookups' answer for a symbol not in a table.
constexpr double not_tabulated = std::numeric_limits<double>::quiet_NaN();

// ---- The layout, shared with the generator ------------------------------------------------------

// ---- The 3j table -------------------------------------------------------------------------------
//
// The canonical squares, with the corner S, the first row (S, a, J - S - a), the first column
// (S, c, J - S - c) and d beside the corner, are the whole numbers with
//   3S <= J,  S <= a <= c <= (J - S) / 2,  max(S, J - a - c) <= d <= J - c - S,
// exactly those whose nine entries are all >= S with a <= J - S - a and c <= J - S - c.
// Laid out by J, S, a, c, d in that order: a header of 64 bytes (the number of values in its
// first 4), the index of the first value of each (J, S, a) as int32 in a [61][21][31] box, the
// values (doubles: each canonical symbol correctly rounded), and the rests (floats: the exact
// value minus the double, rounded; value + rest within 2^-76 of the exact value relative).
constexpr int three_j_largest_sum = 60;
constexpr int three_j_extent_s = three_j_largest_sum / 3 + 1;
constexpr int three_j_extent_a = three_j_largest_sum / 2 + 1;
constexpr int three_j_starts = (three_j_largest_sum + 1) * three_j_extent_s * three_j_extent_a;
constexpr int three_j_header_bytes = 64;
// The starts padded to whole cache lines.
constexpr int three_j_starts_bytes = (three_j_starts * 4 + 63) / 64 * 64;

// The place of (J, S, a)'s first value in the starts.
inline int three_j_start_place(int j, int s, int a) {
  return (j * three_j_extent_s + s) * three_j_extent_a + a;
}

// The position of (c, d) among the values of (J, S, a): for c' from a to c - 1 the number of d
// is a - S + 1 while J - a - c' > S, and J - 2S + 1 - c' from c' = J - a - S on.
inline int three_j_offset(int j, int s, int a, int c, int d) {
  const int threshold = std::min(std::max(j - a - s, a), c);  // the first c' of the second kind
  const int flat = (threshold - a) * (a - s + 1);
  const int top = j - 2 * s + 1;
  // Σ_{c' = threshold}^{c - 1} (top - c')
  const int falling = (c - threshold) * top - (threshold + c - 1) * (c - threshold) / 2;
  return flat + falling + d - std::max(s, j - a - c);
}

// The Clebsch-Gordan coefficient from its tabulated 3j symbol: `value` and `rest` as the table
// stores them, times the root of the weight 2J + 1 as rh + rl (constant_roots.h) with the
// coefficient's sign, (-1)^(j1-j2+M) and the symmetry's, folded in: the double nearest to
// value rh + (value rl + rest rh), by two fused multiply-adds (+0.0 for a zero). That is the
// correctly rounded coefficient for every coefficient the table holds: the generator checks it
// for each value and each of the weights its symmetries can give it (symbol_table_generator.cpp)
// against a proved rounding, and refuses to write a table where it is not so. (The sum is within
// 2^-76.9 of the coefficient relative: the rest's bound 2^-77, the root's 2^-104.9, the two
// roundings inside and the dropped rest × rl some 2^-104; so it can round otherwise only where a
// halfway point lies that close, about once in 2^23 coefficients, and none of the table's
// 3,086,654 does. A larger table that met one would need a mark for such values.) Pure; std::fma
// correctly rounded with or without the processor's instructions, so the same bits either way.
inline double clebsch_gordan_from_three_j(double value, double rest, double rh, double rl) {
  return std::fma(value, rh, std::fma(rest, rh, value * rl)) + 0.0;
}

// ---- The 6j and 9j tables
// -------------------------------------------------------------------------

// One entry: `key` the canonical form packed into 32 bits (empty_key for an empty entry),
// `value` the correctly rounded symbol of the canonical form.
struct TableEntry {
  std::uint32_t key;
  std::uint32_t unused;
  double value;
};
constexpr std::uint32_t empty_key = 0xFFFFFFFF;

// A table as it is linked in: log2 of its number of entries in the first 4 of 16 bytes of header
// (native byte order), then the entries.
constexpr int table_header_bytes = 16;

// The 9j table as it is linked in: a perfect hash of the canonical keys, so that a lookup
// compares no key and reads one value, whose address it knows before any read but that of a
// small array of pilots. Each key's 64-bit hash (nine_j_hash) picks a bucket of the pilots; the
// bucket's pilot, chosen by the generator, sends each of the bucket's keys to a place of its own
// (nine_j_place): every class of the table has a place no other class has. A header of 16 bytes
// (native byte order: the number of buckets in its first 4, of places in the next 4), then the
// pilots (uint16, one a bucket, padded to whole cache lines), then the values of the places
// (doubles; NaN in a place no class has). The stub's header gives no buckets: every lookup NaN.
struct NineJTable {
  std::uint32_t buckets, places;
  const std::uint16_t* pilots;
  const double* values;
};
inline NineJTable nine_j_table(const unsigned char* table) {
  NineJTable t{};
  __builtin_memcpy(&t.buckets, table, sizeof t.buckets);
  __builtin_memcpy(&t.places, table + 4, sizeof t.places);
  t.pilots = reinterpret_cast<const std::uint16_t*>(table + table_header_bytes);
  t.values = reinterpret_cast<const double*>(table + table_header_bytes +
                                             (std::size_t{2} * t.buckets + 63) / 64 * 64);
  return t;
}
// The key's hash: the finaliser of splitmix64, every bit of the key in every bit of the hash.
inline std::uint64_t nine_j_hash(std::uint32_t key) {
  std::uint64_t x = key + 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}
// The bucket of a hash among `buckets` (>= 1): its high 32 bits scaled.
inline std::uint32_t nine_j_bucket(std::uint64_t hash, std::uint32_t buckets) {
  return static_cast<std::uint32_t>(((hash >> 32) * buckets) >> 32);
}
// The place of a hash under its bucket's pilot among `places` (>= 1): the hash with the pilot's
// multiple mixed in, multiplied through so that its low bits reach the high ones, its high 32
// bits scaled.
inline std::uint32_t nine_j_place(std::uint64_t hash, std::uint16_t pilot, std::uint32_t places) {
  const std::uint64_t mixed = (hash ^ (pilot * 0xC2B2AE3D27D4EB4FULL)) * 0xD6E8FEB86659FD93ULL;
  return static_cast<std::uint32_t>(((mixed >> 32) * places) >> 32);
}

// The entry's position for a key in a table of 2^log2_entries entries (1 <= log2 <= 32); a
// collision goes on to the next position, cyclically.
inline std::uint64_t table_position(std::uint32_t key, std::uint32_t log2_entries) {
  return (key * 0x9E3779B97F4A7C15ULL) >> (64 - log2_entries);
}

// The families' further 6j symbols: every class of the symbols {j1 j2 j3; j4 j5 j6} with five
// doubled j (all but j3) at most tabulated_largest_two_j_6j and j3 above it (so 2j3 at most twice
// the bound), 55,078 classes, in an open-addressing hash table of 2^17 entries of 16 bytes (2 MB),
// under the same header. Past the 6j table's bound an α reaches 40 and a β 50, beyond the 6j
// table's 32-bit key: the key is the sorted α_0 ... α_3, β_0, β_1 in eight bits each, from the
// lowest.
struct WideTableEntry {
  std::uint64_t key;
  double value;
};
constexpr std::uint64_t wide_empty_key = ~std::uint64_t{0};
inline std::uint64_t wide_table_position(std::uint64_t key, std::uint32_t log2_entries) {
  return ((key ^ (key >> 29)) * 0x9E3779B97F4A7C15ULL) >> (64 - log2_entries);
}
// The key of an admissible 6j symbol whose sums fit eight bits.
std::uint64_t six_j_wide_key(int two_j1, int two_j2, int two_j3, int two_j4, int two_j5,
                             int two_j6);

// A canonical form: the packed key and the sign (+1 or -1) that turns the canonical form's value
// into the symbol's; sign 0 for a symbol that a selection rule makes zero, whose key is unset.
// Eight bytes, returned in one register.
struct CanonicalForm {
  std::uint32_t key;
  int sign;
};
// For admissible symbols with every doubled j from 0 to the table's bound. (The 3j symbol's
// canonical square is found inside its lookup, straight to the value's place.)
CanonicalForm six_j_canonical(int two_j1, int two_j2, int two_j3, int two_j4, int two_j5,
                              int two_j6);
// For admissible 9j symbols within the bound (the 9j lookup checks nothing itself: a key that is
// not a class of the table reads another class's value or NaN).
CanonicalForm nine_j_canonical(int two_j11, int two_j12, int two_j13, int two_j21, int two_j22,
                               int two_j23, int two_j31, int two_j32, int two_j33);

// The tables as linked into this program: symbol_table_data.cpp has the generated ones,
// symbol_table_stub.cpp the empty ones that the generator itself is linked with. C names, so
// that the assembler can define them.
extern "C" {
extern const unsigned char angmom_kernel_three_j_table[];
extern const unsigned char angmom_kernel_six_j_table[];
extern const unsigned char angmom_kernel_nine_j_table[];
extern const unsigned char angmom_kernel_six_j_beyond_table[];
}

}  // namespace angmom::kernel

#endif  // KERNEL_SYMBOL_TABLES_H
