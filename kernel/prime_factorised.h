// The exact squares of the 3j, 6j and 9j symbols with the factorials kept as their primes.
//
// Every factorial a symbol needs is held as its vector of prime exponents (Legendre's formula:
// the exponent of p in n! is Σ_k floor(n / p^k)), so that products and quotients of factorials
// are sums and differences of small integers and no large factorial is ever formed. A single sum
// (Racah's sum of the 3j or the 6j symbol) is written as G × S: G is the largest factor common to
// all its terms, as exponents (the element-wise minimum over the terms), and S is a sum of
// integers, each term the one before times a ratio of small integers. The prefactor under the
// root is exponents too; the square of the symbol is sign × S² × Π p^e, e of either sign, which
// gives its numerator and denominator with the cancellation done in exponent space. The primes of
// the denominator are taken out of S where they divide it, so the square is in lowest terms.
// The 9j symbol's sum over x of three Racah sums takes its common factor across x the same way.
//
// Range: admissible arguments (the callers check the selection rules) whose factorials stay
// within prime_factorised_largest_factorial: every symbol with every 2j <= 4000 (the largest
// factorial is (J + 1)! <= 6001! for a 3j symbol, (t + 1)! <= 8001! for a 6j symbol, 8001! for
// the 6j symbols inside a 9j symbol), twice the range of symbols.h.
// Accuracy: exact; the same rational number as the product of the factorials gives.
// State and threads: a table of the primes up to the largest factorial, each with a reciprocal
// for division, and of the factorisations of the integers up to it (about 170 kB; no factorial's
// exponents are stored, each is summed afresh by Legendre's formula), built once at the first call
// (the initialization of a function-local static is safe from several threads); then no lock.
// Each thread keeps its working numbers and exponent vectors (thread_local), as large as the
// largest symbol it has met. Every function may be called from several threads at once.
#ifndef KERNEL_PRIME_FACTORISED_H
#define KERNEL_PRIME_FACTORISED_H

#include "exact_arithmetic.h"

namespace angmom::kernel {

// The largest n whose n! the routines below take apart: 4001! for a 6j symbol at 2j = 2000 and
// 3001! for a 3j symbol there are well inside.
constexpr long long prime_factorised_largest_factorial = 8192;

// weight × (j1 j2 j3; m1 m2 m3)² with its sign, `sign` (+1 or -1) multiplying the symbol: the
// 3j symbol for weight 1 and sign 1; the Clebsch-Gordan coefficient <j1 m1, j2 m2 | J M> for
// (j1 j2 J; m1 m2 -M), weight 2J + 1 and sign (-1)^(j1 - j2 + M). Admissible arguments only;
// 1 <= weight <= prime_factorised_largest_factorial. In lowest terms.
void three_j_square_factorised(long long two_j1, long long two_j2, long long two_j3,
                               long long two_m1, long long two_m2, long long two_m3,
                               long long weight, int sign, ExactSquare& result);

// {j1 j2 j3; j4 j5 j6}² with its sign, for an admissible symbol. In lowest terms.
void six_j_square_factorised(long long two_j1, long long two_j2, long long two_j3, long long two_j4,
                             long long two_j5, long long two_j6, ExactSquare& result);

// {ja jb jab; jc jd jcd; jac jbd J}² with its sign, row by row, for an admissible symbol. In
// lowest terms.
void nine_j_square_factorised(long long two_ja, long long two_jb, long long two_jab,
                              long long two_jc, long long two_jd, long long two_jcd,
                              long long two_jac, long long two_jbd, long long two_j,
                              ExactSquare& result);

}  // namespace angmom::kernel

#endif  // KERNEL_PRIME_FACTORISED_H
