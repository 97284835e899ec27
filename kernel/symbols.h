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
// Paths, in the order each function tries them:
// - the selection rules, exactly;
// - 3j and Clebsch-Gordan with every 2j <= 40: the binomial form of the single sum, exact in
//   128-bit integers, times a root in double-double; 6j with every 2j <= 20: Racah's sum in
//   binomial form, exact in 128 bits, times a root in double-double, and with every 2j <= 40
//   Racah's sum in double-double, each term from the one before by an exact ratio; 9j with every
//   2j <= 10: the sum over x of three binomial-form 6j sums in double-double. Each gives its
//   double only where a proved bound on its error (about 2^-90 relative, plus the cancellation of
//   a double-double sum) shows that every real number that near rounds to it: about one symbol
//   in millions falls through near a halfway point, and sums that cancel deeply do too;
// - the exact path: the sum with GMP's integers as one fraction, times the exact prefactor,
//   rounded once by nearest_signed_root (halfway cases to even, also below the normal range).
//
// Speed: about 0.2 µs for a fast-path symbol, a few ms for a 3j or 6j symbol at 2j = 2000, about
// 0.1 s for a 9j symbol at 2j = 400.
// Memory and threads: every function may be called from several threads at once. They share
// the table of exact factorials (grown under a lock, up to about 11 MB) and a table of 0! to 81!
// in double-double (1.3 kB, built once); each thread keeps GMP working numbers as large as the
// largest symbol it has met.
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

// The exact values, written into `square` (whose numbers are reused), not in lowest terms.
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
