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

// The double nearest to sign × √(p / q) for p >= 0 and q > 0, halfway cases to even, over the
// whole range of doubles: below the normal range the root is rounded directly to the subnormal's
// fewer bits (never twice), and a root below half the smallest subnormal gives a zero of its
// sign; 0.0 for p = 0 or sign 0. Keeps its working numbers from call to call in each thread
// (thread_local), so that it may be called from several threads at once.
double nearest_signed_root(int sign, const mpz_class& p, const mpz_class& q);

// The exact symbols of admissible doubled spins as their signs and squares, written into
// `result` (whose numbers are reused), not in lowest terms: the 3j symbol (j1 j2 j3; m1 m2 m3),
// the 6j symbol {A B E; D C F} of doubled spins a..f in Racah's order (as six_j takes them) and
// the 9j symbol {ja jb jab; jc jd jcd; jac jbd J} row by row. Each is pure apart from the table of
// exact factorials it extends, which all threads share and which grows under a lock: they may be
// called from several threads at once.
void exact_three_j_square(long long two_j1, long long two_j2, long long two_j3, long long two_m1,
                          long long two_m2, long long two_m3, ExactSquare& result);
void exact_six_j_square(long long two_a, long long two_b, long long two_c, long long two_d,
                        long long two_e, long long two_f, ExactSquare& result);
void exact_nine_j_square(long long two_ja, long long two_jb, long long two_jab, long long two_jc,
                         long long two_jd, long long two_jcd, long long two_jac, long long two_jbd,
                         long long two_j, ExactSquare& result);

#endif  // KERNEL_EXACT_SQUARE_H
