// Whole families of symbols in one call, each value correctly rounded as the single symbol is
// (symbols.h), on doubled spins:
// - the 3j symbols (j1 j2 j3; m1 m2 -m1-m2) over every j3 from max(|j1 - j2|, |m1 + m2|) (raised
//   by one half where its parity differs from that of j1 + j2) to j1 + j2;
// - the 6j symbols {j1 j2 j3; j4 j5 j6} over every j3 from max(|j1 - j2|, |j4 - j5|) to
//   min(j1 + j2, j4 + j5), none where j1 + j2 and j4 + j5 differ by a half-whole number;
// - the Clebsch-Gordan coefficients <j1 m1, j2 M-m1 | J M> of one coupling j1 + j2 -> J, row by
//   row for M = -J ... J, each row over m1 = max(-j1, M - j2) ... min(j1, M + j2); no rows' entries
//   at all where (j1 j2 J) breaks the triangle rule.
// A value that a selection rule makes zero is +0.0, as for the single symbol.
//
// Method: each of the 3j and the 6j family, and each row of a coupling's table, is, up to known
// factors, the eigenvector of a symmetric tridiagonal matrix for a known eigenvalue
// (families.cpp). Within the tables of small symbols (symbol_tables.h) a 3j family and a row of a
// coupling's table are read by one walk along the 3j table (some 4 ns a value; the rows M < 0 of
// a table mirror the rows M > 0), a 6j family whose five fixed spins have every 2j <= 20 symbol
// by symbol from the 6j table to 2j3 = 20 and from the families' own table of 6j symbols beyond
// (symbol_tables.h, 2 MB), some 4 ns a value. A 3j family that reaches past j1 + j2 + j3 = 60 with
// two or more values on each side takes the values beyond from the recurrence below, started from
// the table's last two values (held to 2^-76.9) and with its own bound, so that only those values
// cost its price. Beyond (a 3j family with fewer than two values in the table and more than a third
// past it, a table with j1 + j2 + J > 60, a 6j family with a fixed spin above 2j = 20) the family
// is evaluated by its three-term recurrence in double-double with a rigorous a-posteriori bound on
// every value, some 5-25 ns a value (the matrix elements, the inner rows of the residual and the
// values' certification four at a time where the processor has AVX2 and FMA, the 3j family's, a
// coupling row's and the 6j family's elements, the 3j family's and a coupling row's residual, and
// a row's values, eight at a time where it has AVX-512 F and DQ besides; 50 ns without FMA; a
// coupling row with j1 = j2 from its first half, the other its mirror image up to the phase
// (-1)^(2j1 - J), the bound proved on the whole row); each value whose rounding that bound proves
// is given at once, each other one (values tiny against the
// family's largest, where the bound, absolute, is too wide; a value near a halfway point) is
// evaluated as a single symbol, as is one value of a 6j family for its sign (with AVX2 only where
// its last value, whose sign is known, is too small to give it). A single value that the walk
// leaves (the one past the table) is a single symbol too.
//
// Range: every doubled j from 0 to largest_two_j (symbols.h); any doubled m. The caller provides
// room for the count the range functions give (at most 2 min(j1, j2) + 1 values of a family,
// and (2j1 + 1)(2j2 + 1) coefficients of a table).
// State and threads: each thread keeps, for reuse, the recurrence's working vectors (at most ten
// double-doubles a value of the largest 3j family and coupling row it has met, with some padding,
// at most 330 kB each; six double-doubles and five doubles a value of the largest 6j family, at
// most 240 kB, and for its AVX2 variant four double-doubles more a value, the recurrences'
// coefficients, at most 128 kB; the 3j families split at the table's edge ten more, for at most
// 61 values)
// and the places of a table's rows, besides the single symbols' own (symbols.h); a
// table of (2j + 1)^(-1/2) for every 2j <= largest_two_j (32 kB) is built once, at the first call,
// safely from any thread. Every function may be called from several threads at once.
#ifndef KERNEL_FAMILIES_H
#define KERNEL_FAMILIES_H

#include <cstddef>

namespace angmom::kernel {

// The j3 of a family: the doubled first j3 and the number of values (0 for none).
struct FamilyRange {
  int two_first;
  int count;
};

FamilyRange three_j_family_range(int two_j1, int two_j2, int two_m1, int two_m2);
FamilyRange six_j_family_range(int two_j1, int two_j2, int two_j4, int two_j5);

// Writes the family's count values to `values`, values[i] at two_j3 = two_first + 2i.
void three_j_family_rounded(int two_j1, int two_j2, int two_m1, int two_m2, double* values);
void six_j_family_rounded(int two_j1, int two_j2, int two_j4, int two_j5, int two_j6,
                          double* values);

// The number of coefficients of the table of the coupling (j1 j2 J), and the length of its row
// of doubled projection two_m (|two_m| <= two_j, of the parity of two_j).
std::size_t clebsch_gordan_table_count(int two_j1, int two_j2, int two_j);
int clebsch_gordan_row_length(int two_j1, int two_j2, int two_j, int two_m);

// Writes the table's coefficients row after row to `values`.
void clebsch_gordan_table_rounded(int two_j1, int two_j2, int two_j, double* values);

}  // namespace angmom::kernel

#endif  // KERNEL_FAMILIES_H
