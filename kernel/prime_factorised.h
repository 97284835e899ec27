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

#include <cstddef>
#include <limits>
#include <vector>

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

// ---- Whole coupled states, for the expansions ------------------------------------------------

// The Clebsch-Gordan coefficients of one coupled state |j1 j2; J M>: column[i] is the square of
// <j1 m1, j2 M - m1 | J M> with its sign at m1 = min(j1, M + j2) - i, for every m1 down to
// max(-j1, M - j2), or the first `most` of them, in lowest terms; gives their number. The
// column grows to hold them and never shrinks (the squares past them are left as they were),
// so that its numbers' memory serves the next state. For an admissible triad (j1 j2 J) and |M| <= J
// with J + M whole, every 2j
// <= 2000.
//
// Method: the coefficient is √((2J+1) Π / ((j1+j2+J+1)! a! b! c!)) × I(m1), with a = j1+j2-J,
// b = J+j1-j2, c = J-j1+j2, Π = (j1+m1)! (j1-m1)! (j2+m2)! (j2-m2)! (J+M)! (J-M)! and the integer
// I(m1) = Σ_k (-1)^k C(a, k) C(b, j1-m1-k) C(c, j2+m2-k) (Racah's sum, its denominators the
// binomials'). The eigenvalue equation of J² in the product basis, λ C(m1) = A(m1-1) C(m1-1)
// + A(m1) C(m1+1) with λ = J(J+1) - j1(j1+1) - j2(j2+1) - 2 m1 m2 and the ladder elements A,
// becomes for I an integer recurrence, since the roots of A and of Π's ratio cancel:
//   4λ I(m1) = 4 (j1-m1+1)(j2+m2+1) I(m1-1) + 4 (j1+m1+1)(j2-m2+1) I(m1+1),
// started at the top, where only k = 0 is left: I = C(b, j1-m1) C(c, j2+m2). So each coefficient
// costs two products by small integers and one exact division of numbers of a few words, and
// the factorials' exponents change by four small integers from one m1 to the next.
// State and threads: as the symbols above.
std::size_t clebsch_gordan_column_factorised(long long two_j1, long long two_j2, long long two_J,
                                             long long two_M, std::vector<ExactSquare>& column,
                                             std::size_t most = static_cast<std::size_t>(-1));

// For a caller that writes a square's digits only where its form is short: the squares whose
// p × q in lowest terms is certainly at least 2^least_bits (2^least_rational_bits where p and q
// are both perfect squares) may be left unformed, with their correctly rounded roots instead.
struct ColumnCut {
  long long least_bits = std::numeric_limits<long long>::max();
  long long least_rational_bits = std::numeric_limits<long long>::max();
};
// A square of a column as the cut left it: `cut` true where its numbers were not formed (the
// column's ExactSquare then has its sign alone, its numbers as they were), with whether it is
// the square of a fraction and the magnitude of its root, correctly rounded (a normal double).
struct CutSquare {
  bool cut = false;
  bool rational = false;
  double magnitude = 0;
};

// As clebsch_gordan_column_factorised, with a square left unformed where `cut` allows it and
// its size and root are certain without it; cuts[i] says which of column[i] were (it grows as
// the column does). Write the square S² 2^two U / D, S Racah's integer and U and D the products
// of the odd prime powers above and below 0 of the rest. The root comes from S's leading 64
// bits and U / D followed from term to term as a quotient of two 128-bit approximations, in x87
// extended precision: within a relative 2^-61 of the root, and kept only where no midpoint
// between doubles lies within twice that. The size p q (lowest terms) is bounded from below
// with no number of many words formed: first as p² / v² >= U² / v² (v the root), then from
// the primes of D that divide no S, a word's group of them at a time (one pass over S each, no
// division), which stay whole in q: p q >= U Q and p q = v² q² >= v² Q² for their part Q;
// where neither suffices, after the primes of D are taken out of S, from the exact exponents.
// A square near a midpoint, or whose root is below 2^-960, or of a state whose numbers pass
// the fixed words of the fast path (large spins), is formed exactly as by
// clebsch_gordan_column_factorised (about one square in a hundred at spins of 100). Range,
// state and threads: as clebsch_gordan_column_factorised.
std::size_t clebsch_gordan_column_cut(long long two_j1, long long two_j2, long long two_J,
                                      long long two_M, const ColumnCut& cut,
                                      std::vector<ExactSquare>& column,
                                      std::vector<CutSquare>& cuts,
                                      std::size_t most = static_cast<std::size_t>(-1));

// An exact square kept factorised: sign × residual² × Π p_i^exponents[i] over the first
// exponents.size() primes (2, 3, 5, ...), the residual positive and divisible by none of them.
// Such squares over the same primes multiply by adding exponents and multiplying residuals, and
// the product is in lowest terms at once: no prime of a denominator divides any residual.
struct FactorisedSquare {
  int sign = 0;
  std::vector<int> exponents;
  mpz_class residual = 1;
};

// The number of primes up to n, 0 <= n <= prime_factorised_largest_factorial: the size of the
// exponent vectors that can hold every square whose factorials stay within n!.
int primes_up_to(long long n);

// As clebsch_gordan_column_factorised, each coefficient kept factorised over the first
// `prime_count` primes, which must reach the primes of j1 + j2 + J + 1 and of 2J + 1.
void clebsch_gordan_column_factors(long long two_j1, long long two_j2, long long two_J,
                                   long long two_M, int prime_count,
                                   std::vector<FactorisedSquare>& column);

// The product of `count` factorised squares over the same primes, in lowest terms; whether it
// is the square of a rational number (every exponent even) in `rational_root`.
void multiply_factorised(const FactorisedSquare* const factors[], int count, ExactSquare& result,
                         bool& rational_root);

}  // namespace angmom::kernel

#endif  // KERNEL_PRIME_FACTORISED_H
