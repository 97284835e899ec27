// Exact values held as a sign and a rational square, in GMP's integers, and the one rounding of
// such a value to a double. The squares of the 3j, 6j and 9j symbols and of the Clebsch-Gordan
// coefficients are rational, and so is the square of any product of them: a product is
// evaluated exactly by multiplying squares, and rounded to a double only once, at the end.
#ifndef KERNEL_EXACT_ARITHMETIC_H
#define KERNEL_EXACT_ARITHMETIC_H

#include <gmpxx.h>

namespace angmom::kernel {

// The real number sign × √(numerator / denominator): sign is -1, 0 or +1, numerator >= 0 (0
// exactly when sign is 0) and denominator > 0. Not necessarily in lowest terms.
struct ExactSquare {
  int sign = 0;
  mpz_class numerator = 0, denominator = 1;
};

// The calling thread's exact square under evaluation (thread_local), so that the memory of its
// numbers is reused from symbol to symbol. A routine that fills it must not call another that
// does before it has used the value.
ExactSquare& working_square();

// Sets `square` to the zero of a selection rule: sign 0, 0/1.
void set_zero(ExactSquare& square);

// The double nearest to sign × √(p / q) for p >= 0 and q > 0, halfway cases to even, over the
// whole range of doubles: below the normal range the root is rounded directly to the subnormal's
// fewer bits (never twice), and a root below half the smallest subnormal gives a zero of its
// sign; 0.0 for p = 0 or sign 0. A value at most 1 whose p and q have at most 16 words each and
// whose root lies above 2^-900 is found from the double's estimate, moved to the double whose
// neighbouring midpoints enclose the root by exact comparisons in words; any other by GMP's
// integer root of a scaled quotient. Keeps its working numbers from call to call in each
// thread (thread_local), so that it may be called from several threads at once.
double nearest_signed_root(int sign, const mpz_class& p, const mpz_class& q);

}  // namespace angmom::kernel

#endif  // KERNEL_EXACT_ARITHMETIC_H
