// Kernel-internal exact values held as a sign and a rational square, in GMP's integers. The squares
// of the 3j symbols and of the Clebsch-Gordan coefficients are rational, and so is the square of
// any product of them: a product is evaluated exactly by multiplying squares, and rounded to a
// double only once, at the end.
#ifndef KERNEL_EXACT_SQUARE_H
#define KERNEL_EXACT_SQUARE_H

#include <gmpxx.h>

// The real number sign × √(numerator / denominator): sign is -1, 0 or +1, numerator >= 0 (0
// exactly when sign is 0) and denominator > 0. Not necessarily in lowest terms.
struct ExactSquare {
  int sign = 0;
  mpz_class numerator = 0, denominator = 1;
};

// The double nearest to sign × √(p / q) for p >= 0 and q > 0, halfway cases to even; 0.0 for
// p = 0. Keeps its working numbers from call to call: not for use from several threads at once.
double nearest_signed_root(int sign, const mpz_class& p, const mpz_class& q);

// The exact 3j symbol (j1 j2 j3; m1 m2 m3) of admissible doubled spins as its sign and square,
// written into `result` (whose numbers are reused). Pure apart from the table of exact factorials
// it extends: not for use from several threads at once.
void exact_three_j_square(long long two_j1, long long two_j2, long long two_j3, long long two_m1,
                          long long two_m2, long long two_m3, ExactSquare& result);

#endif  // KERNEL_EXACT_SQUARE_H
