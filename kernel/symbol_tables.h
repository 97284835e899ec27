// Tables of correctly rounded symbols at small spins, each value stored once for all the
// symbols that its symmetries make equal up to sign: the 3j symbols (and from them the
// Clebsch-Gordan coefficients) with every 2j <= 40, the 6j symbols with every 2j <= 20 and the
// 9j symbols with every 2j <= 10. A lookup brings the symbol to a canonical form, reads the
// value and applies the sign of the symmetry: about 10-20 ns, against 60-1000 ns for evaluating
// the symbol.
//
// The canonical forms:
// - 3j: Regge's square of the symbol (j1 j2 j3; m1 m2 m3),
//     [ -j1+j2+j3   j1-j2+j3   j1+j2-j3 ]
//     [   j1-m1       j2-m2      j3-m3  ]
//     [   j1+m1       j2+m2      j3+m3  ],
//   whose rows and columns all sum to J = j1 + j2 + j3. Its 72 symmetries permute rows and
//   columns and transpose; an odd permutation multiplies the symbol by (-1)^J. The smallest
//   entry is brought to the corner, then the rest ordered; J, the corner and three entries
//   beside it fix the square.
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
// Storage: each table is an open-addressing hash table of 16-byte entries (the canonical key,
// the value's next bits as a float, the value), at most about half full, built when the library
// is built by symbol_table_generator from the exact path and linked into the program's read-only
// data: 8 MB for the 3j symbols (198,131 classes), 1 MB for the 6j (37,037), 8 MB for the 9j
// (211,867). Nothing is computed at run time: the first use of a page costs one page fault.
//
// Thread safety: the tables are read-only; every function may be called from any thread.
#ifndef KERNEL_SYMBOL_TABLES_H
#define KERNEL_SYMBOL_TABLES_H

#include <cstdint>

namespace angmom::kernel {

// The largest doubled spins of the tables.
constexpr int tabulated_largest_two_j_3j = 40;  // 3j and Clebsch-Gordan
constexpr int tabulated_largest_two_j_6j = 20;
constexpr int tabulated_largest_two_j_9j = 10;

// Each lookup takes a symbol with every doubled j from 0 to its table's bound and any doubled
// m, sets `value` to the correctly rounded symbol (+0.0 where a selection rule makes it zero:
// the lookup checks the rules itself, on the canonical form) and gives true; it gives false
// where the table lacks the symbol (the build's generator itself runs without tables). The
// Clebsch-Gordan coefficient <j1 m1, j2 m2 | J M> is the tabulated 3j symbol's more precise value
// times (-1)^(j1-j2+M) √(2J + 1), rounded where that is proved: it gives false about once in
// ten million coefficients, close to a halfway point.
bool three_j_tabulated(int two_j1, int two_j2, int two_j3, int two_m1, int two_m2, int two_m3,
                       double& value);
bool clebsch_gordan_tabulated(int two_j1, int two_m1, int two_j2, int two_m2, int two_j, int two_m,
                              double& value);
bool six_j_tabulated(int two_j1, int two_j2, int two_j3, int two_j4, int two_j5, int two_j6,
                     double& value);
// The 9j symbol must be admissible: its rules are checked before.
bool nine_j_tabulated(int two_j11, int two_j12, int two_j13, int two_j21, int two_j22, int two_j23,
                      int two_j31, int two_j32, int two_j33, double& value);

// ---- The layout, shared with the generator ------------------------------------------------------

// One entry: `key` the canonical form packed into 32 bits (empty_key for an empty entry),
// `value` the correctly rounded symbol of the canonical form, `low` the rest of the exact value
// rounded to a float (3j symbols only; zero elsewhere), so that value + low is within 2^-76 of
// the exact value relative.
struct TableEntry {
  std::uint32_t key;
  float low;
  double value;
};
constexpr std::uint32_t empty_key = 0xFFFFFFFF;

// A table as it is linked in: log2 of its number of entries in the first 4 of 16 bytes of header
// (native byte order), then the entries.
constexpr int table_header_bytes = 16;

// The entry's position for a key in a table of 2^log2_entries entries (1 <= log2 <= 32); a
// collision goes on to the next position, cyclically.
inline std::uint64_t table_position(std::uint32_t key, std::uint32_t log2_entries) {
  return (key * 0x9E3779B97F4A7C15ULL) >> (64 - log2_entries);
}

// A canonical form: the packed key and the sign (+1 or -1) that turns the canonical form's value
// into the symbol's; for a symbol that a selection rule makes zero, admissible is false and
// the rest unset.
struct CanonicalForm {
  std::uint32_t key;
  int sign;
  bool admissible;
};
// For symbols with every doubled j from 0 to the table's bound, and any doubled m.
CanonicalForm three_j_canonical(int two_j1, int two_j2, int two_j3, long long two_m1,
                                long long two_m2, long long two_m3);
CanonicalForm six_j_canonical(int two_j1, int two_j2, int two_j3, int two_j4, int two_j5,
                              int two_j6);
// For admissible 9j symbols within the bound (the 9j lookup checks nothing itself).
CanonicalForm nine_j_canonical(int two_j11, int two_j12, int two_j13, int two_j21, int two_j22,
                               int two_j23, int two_j31, int two_j32, int two_j33);

// The tables as linked into this program: symbol_table_data.cpp has the generated ones,
// symbol_table_stub.cpp the empty ones that the generator itself is linked with. C names, so
// that the assembler can define them.
extern "C" {
extern const unsigned char angmom_kernel_three_j_table[];
extern const unsigned char angmom_kernel_six_j_table[];
extern const unsigned char angmom_kernel_nine_j_table[];
}

}  // namespace angmom::kernel

#endif  // KERNEL_SYMBOL_TABLES_H
