// The evaluation core: the Wigner 3j, 6j and 9j symbols and the Clebsch-Gordan coefficients on
// doubled spins (two_j = 2j), each correctly rounded to the nearest double and exactly, as a
// sign and a rational square. The library's functions, the dialogue's exact values and the
// command line all stand on these; nothing else evaluates a symbol.
//
// Arguments are in each symbol's own order: (j1 j2 j3; m1 m2 m3), <j1 m1, j2 m2 | J M>,
// {j1 j2 j3; j4 j5 j6} row by row and {j11 j12 j13; j21 j22 j23; j31 j32 j33} row by row, in the
// conventions of Condon and Shortley and of Edmonds.
//
// The caller guarantees the range: every doubled j (not m) from 0 to largest_two_j (3j,
// Clebsch-Gordan, 6j) or largest_two_j_9j (9j); any doubled m. A symbol that a selection rule
// makes zero (see selection_rules.h) is +0.0 and the exact square 0/1 of sign 0.
//
// Paths, in the order each function tries them; each certified path gives its double only where
// a proved bound on its error shows that every real number that near rounds to it, and hands
// the symbol on otherwise:
// - the tables of small symbols (symbol_tables.h): 3j and Clebsch-Gordan with every 2j <= 40
//   (the table holds j1 + j2 + j3 <= 60), 6j with every 2j <= 20, 9j with every 2j <= 10, each
//   value stored correctly rounded once per class of its symmetries: some 15-40 ns (a 9j symbol
//   about 0.1 µs). The 3j and 6j lookups check the selection rules on the canonical form
//   themselves;
// - 3j and Clebsch-Gordan with a 2j above 40 and every 2j <= 64 (three_j_middle.h): the sum
//   exact in 128-bit integers from a table of binomials, the prefactor a product of roots of
//   factorials from constant tables in double-double; it checks the selection rules itself:
//   some 20-25 ns;
// - the selection rules, exactly (for the 9j symbol before its table);
// - 3j and Clebsch-Gordan with every 2j <= 40: the binomial form of the single sum, exact in
//   128-bit integers, times a root in double-double; 6j with every 2j <= 20: Racah's sum in
//   binomial form, exact in 128 bits, times a root in double-double; 9j with every 2j <= 10: the
//   sum over x of three binomial-form 6j sums in double-double (about 2^-90 relative): a few
//   hundred nanoseconds, where the tables lack a symbol (programs linked with empty tables);
// - the middle certified paths of the 6j symbol beyond 2j = 20 up to 2j = 100 and of the 9j
//   symbol beyond 2j = 10 up to 2j = 50 (certified_wide.h): the factorials of plain
//   double-double tables, products left unnormalized, the 9j symbol's inner series of all x four
//   at a time in vector lanes (the 6j path checks the selection rules itself): some 30-45 ns for
//   a 6j symbol, 0.15-0.35 µs for a 9j symbol;
// - the wide certified paths (certified_wide.h), up to 2j = 300 for the 3j symbol and the
//   Clebsch-Gordan coefficient, 200 for the 6j and 100 for the 9j (beyond the 9j middle path's
//   2j = 50 only, as it answers none of that path's declines): the single sum in double-double
//   with a running bound, in triple-double where it cancels deeply, and the prefactor from a
//   scaled table of factorials: 0.1-0.35 µs for a 3j or 6j symbol, 1-13 µs for a 9j symbol;
// - the exact path (prime_factorised.h): every factorial as its prime exponents, the sum's
//   common factor taken out before any big integer is formed, the square in lowest terms,
//   rounded once by nearest_signed_root (halfway cases to even, also below the normal range):
//   about 40 µs for a 3j or 6j symbol at 2j = 2000, 0.5 ms for a 9j symbol at 2j = 400.
//
// Memory and threads: every function may be called from several threads at once, and none takes
// a lock once its tables are built. The tables of small symbols are read-only data of the
// library (12 MB, paged in as used); the prime factorisations of the integers to 8192 (170 kB)
// and 0! to 81! in double-double (1.3 kB) are built once at their first use, safely from any
// thread; each thread keeps GMP working numbers and exponent vectors as large as the largest
// symbol it has met.
#ifndef KERNEL_SYMBOLS_H
#define KERNEL_SYMBOLS_H

#include "exact_arithmetic.h"

namespace angmom::kernel {

// The largest doubled spins j of the range.
constexpr int largest_two_j = 2000;    // 3j, Clebsch-Gordan and 6j
constexpr int largest_two_j_9j = 400;  // 9j

// The correctly rounded values.
double three_j_rounded(int two_j1, int two_j2, int two_j3, int two_m1, int two_m2, int two_m3);
double clebsch_gordan_rounded(int two_j1, int two_m1, int two_j2, int two_m2, int two_j, int two_m);
double six_j_rounded(int two_j1, int two_j2, int two_j3, int two_j4, int two_j5, int two_j6);
double nine_j_rounded(int two_j11, int two_j12, int two_j13, int two_j21, int two_j22, int two_j23,
                      int two_j31, int two_j32, int two_j33);

// The exact values, written into `square` (whose numbers are reused), in lowest terms.
void three_j_square(int two_j1, int two_j2, int two_j3, int two_m1, int two_m2, int two_m3,
                    ExactSquare& square);
void clebsch_gordan_square(int two_j1, int two_m1, int two_j2, int two_m2, int two_j, int two_m,
                           ExactSquare& square);
void six_j_square(int two_j1, int two_j2, int two_j3, int two_j4, int two_j5, int two_j6,
                  ExactSquare& square);
void nine_j_square(int two_j11, int two_j12, int two_j13, int two_j21, int two_j22, int two_j23,
                   int two_j31, int two_j32, int two_j33, ExactSquare& square);

}  // namespace angmom::kernel

#endif  // KERNEL_SYMBOLS_H
