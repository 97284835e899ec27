// The single sums of the 3j and 6j symbols and the sum over x of the 9j symbol: where each runs,
// in one place for the dialogue's double arithmetic, the certified fast paths and the exact
// path, and the exact Racah sum that the 6j and 9j symbols share. Kernel-internal; also used by
// the tests. Pure; safe from any thread.
#ifndef KERNEL_SYMBOL_SUMS_H
#define KERNEL_SYMBOL_SUMS_H

#include <algorithm>
#include <cstdlib>

#include "binomials.h"
#include "exact_arithmetic.h"

namespace angmom::kernel {

// A summation index running from lower to upper in steps of `step`; none when lower > upper.
struct SumRange {
  long long lower, upper;
};

// The 3j symbol's doubled index K = 2k of Racah's single sum, in steps of 2: where the four
// factorials k!, (j3 - j1 + j2 - k)!, (j3 - m3 - k)! and (k + j1 - j2 + m3)! of a term's
// denominator have arguments >= 0.
inline SumRange three_j_sum_range(long long two_j1, long long two_j2, long long two_j3,
                                  long long two_m3) {
  return {std::max(0LL, two_j2 - two_j1 - two_m3),
          std::min(two_j3 - two_j1 + two_j2, two_j3 - two_m3)};
}

// Racah's sum of the 6j symbol {j1 j2 j3; j4 j5 j6} in spins,
//   Σ_t (-1)^t (t + 1)! / (Π_i (t - α_i)! Π_k (β_k - t)!),
// over the triad sums α = (j1+j2+j3, j1+j5+j6, j4+j2+j6, j4+j5+j3) and the sums of two
// opposite pairs β = (j1+j2+j4+j5, j2+j3+j5+j6, j3+j1+j6+j4), with t from max α to min β.
struct SixJSum {
  long long alpha[4], beta[3];
  SumRange t;
};

inline SixJSum six_j_sum(long long two_j1, long long two_j2, long long two_j3, long long two_j4,
                         long long two_j5, long long two_j6) {
  SixJSum sum = {{(two_j1 + two_j2 + two_j3) / 2, (two_j1 + two_j5 + two_j6) / 2,
                  (two_j4 + two_j2 + two_j6) / 2, (two_j4 + two_j5 + two_j3) / 2},
                 {(two_j1 + two_j2 + two_j4 + two_j5) / 2, (two_j2 + two_j3 + two_j5 + two_j6) / 2,
                  (two_j3 + two_j1 + two_j6 + two_j4) / 2},
                 {0, 0}};
  sum.t = {std::max({sum.alpha[0], sum.alpha[1], sum.alpha[2], sum.alpha[3]}),
           std::min({sum.beta[0], sum.beta[1], sum.beta[2]})};
  return sum;
}

// The 9j symbol {ja jb jab; jc jd jcd; jac jbd J} as a sum over the doubled x, in steps of 2,
// of (-1)^(2x) (2x + 1) {ja jc jac; jbd J x} {jb jd jbd; jc x jcd} {jab jcd J; x ja jb}: x
// couples with (ja, J), (jbd, jc) and (jb, jcd) alike, and all three ranges have its parity.
inline SumRange nine_j_sum_range(long long two_ja, long long two_jb, long long two_jc,
                                 long long two_jcd, long long two_jbd, long long two_j) {
  return {std::max({std::llabs(two_ja - two_j), std::llabs(two_jbd - two_jc),
                    std::llabs(two_jb - two_jcd)}),
          std::min({two_ja + two_j, two_jbd + two_jc, two_jb + two_jcd})};
}

// Racah's sum in binomial form (six_j.cpp states the identity): Racah's sum of an admissible 6j
// symbol with every 2j <= 20 is (α1 + 1)! / Π_k (top_k)! times the integer `sum`, with
// top = (β1 - α2, β2 - α3, β3 - α4), each at most 20; |sum| < 2^96, exact.
struct SixJBinomialSum {
  Int128 sum;
  long long tops[3];
};
SixJBinomialSum six_j_binomial_sum(const SixJSum& racah);

// The certified fast paths, exposed for the tests: each sets `value` to the correctly rounded
// symbol and gives true, or gives false where it cannot prove the rounding. The arguments are
// admissible with every doubled j at most fast_largest_two_j; `weight` is 1 for the 3j symbol
// and 2J + 1 for a Clebsch-Gordan coefficient, `sign` +1 or -1 multiplies the result.
constexpr int fast_largest_two_j = 40;
bool three_j_certified(int two_j1, int two_j2, int two_j3, int two_m1, int two_m2, int two_m3,
                       int weight, int sign, double& value);
bool six_j_certified(int two_j1, int two_j2, int two_j3, int two_j4, int two_j5, int two_j6,
                     double& value);
// The 9j symbol row by row, every doubled j at most 10.
bool nine_j_certified(int two_ja, int two_jb, int two_jab, int two_jc, int two_jd, int two_jcd,
                      int two_jac, int two_jbd, int two_j, double& value);

}  // namespace angmom::kernel

#endif  // KERNEL_SYMBOL_SUMS_H
