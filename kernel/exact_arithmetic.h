// Exact values held as a sign and a rational square, in GMP's integers, and the one rounding of
// such a value to a double. The squares of the 3j, 6j and 9j symbols and of the Clebsch-Gordan
// coefficients are rational, and so is the square of any product of them: a product is
// evaluated exactly by multiplying squares, and rounded to a double only once, at the end.
#ifndef KERNEL_EXACT_ARITHMETIC_H
#define KERNEL_EXACT_ARITHMETIC_H

#include <gmpxx.h>

#include <utility>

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

// Divides numerator and denominator by their greatest common divisor. Keeps a working number
// in each thread (thread_local).
void reduce(ExactSquare& square);

// The double nearest to sign × √(p / q) for p >= 0 and q > 0, halfway cases to even, over the
// whole range of doubles: below the normal range the root is rounded directly to the subnormal's
// fewer bits (never twice), and a root below half the smallest subnormal gives a zero of its
// sign; 0.0 for p = 0 or sign 0. Keeps its working numbers from call to call in each thread
// (thread_local), so that it may be called from several threads at once.
double nearest_signed_root(int sign, const mpz_class& p, const mpz_class& q);

// n! for n >= 0 (0! for a negative n). The values are kept in one table that all threads share
// and that grows under a lock, up to 4095! (every factorial a symbol in range needs; about
// 11 MB at the top); a larger one is formed afresh in the caller's thread. The reference stays
// valid for the life of the process, or of the next 64 larger ones asked in that thread.
const mpz_class& factorial_exactly(long long n);

// A fraction numerator / denominator, the denominator positive; not necessarily in lowest terms.
struct Fraction {
  mpz_class numerator, denominator;
};

// t0 × (1 + r0 (1 + r1 (1 + ... r_{n-2}))) as the fraction P / Q, without t0: a hypergeometric
// sum of `terms` terms, each the one before times r_i, summed by nesting with integers only.
// ratio(i, up, down) gives r_i as a numerator (with its sign) and a positive denominator, each
// within 64 bits.
template <typename Ratio>
Fraction hypergeometric_sum(long long terms, Ratio ratio) {
  mpz_class p = 1, q = 1;
  for (long long i = terms - 2; i >= 0; --i) {
    long long up = 0, down = 1;
    ratio(i, up, down);
    // 1 + (up / down) (p / q) = (down q + up p) / (down q)
    q *= static_cast<unsigned long>(down);
    p *= static_cast<long>(up);
    p += q;
  }
  return {std::move(p), std::move(q)};
}

// The squared triangle coefficient Δ²(a b c) = (a+b-c)! (a-b+c)! (-a+b+c)! / (a+b+c+1)! of an
// admissible triad of doubled spins.
Fraction triangle_coefficient(long long two_a, long long two_b, long long two_c);

}  // namespace angmom::kernel

#endif  // KERNEL_EXACT_ARITHMETIC_H
