// The Wigner 6j symbol {j1 j2 j3; j4 j5 j6}, correctly rounded and exact: selection rules, then
// Racah's sum in double-double at small spins with its rounding proved, then Racah's sum exactly
// with GMP, then the one rounding.
//
// {j1 j2 j3; j4 j5 j6} = √(Δ²(j1 j2 j3) Δ²(j1 j5 j6) Δ²(j4 j2 j6) Δ²(j4 j5 j3)) R, where
// Δ²(a b c) = (a+b-c)! (a-b+c)! (-a+b+c)! / (a+b+c+1)! and R is Racah's sum (symbol_sums.h).
#include <algorithm>
#include <cmath>

#include "binomials.h"
#include "certified_wide.h"
#include "double_double.h"
#include "prime_factorised.h"
#include "selection_rules.h"
#include "symbol_sums.h"
#include "symbol_tables.h"
#include "symbols.h"

namespace angmom::kernel {

namespace {

// ---- The certified double-double path -----------------------------------------------------------

// The relative error the certification allows the double-double prefactor and product: some 25
// operations, each within 2^-100, stay within 2^-97; the margin covers the test's own rounding.
constexpr double allowed_error = 0x1p-90;

// The relative error of the double-double sum, against the sum of its terms' magnitudes: each
// term within about 2^-97 of its value (its ratio to the one before is exact in doubles), each
// addition within 2^-104 of its operands, at most 41 terms.
constexpr double sum_error = 0x1p-94;

// Δ²(x y z) in double-double, from doubled spins.
Double2 triangle(long long two_x, long long two_y, long long two_z) {
  auto fact = [](long long n) { return factorial_double2(n); };
  Double2 up = multiply(fact((two_x + two_y - two_z) / 2), fact((two_x - two_y + two_z) / 2));
  up = multiply(up, fact((-two_x + two_y + two_z) / 2));
  return divide(up, fact((two_x + two_y + two_z) / 2 + 1));
}

}  // namespace

namespace {

// ---- The certified binomial path, every 2j <= 20 ---------------------------------------------
//
// Racah's term (t+1)! / (Π_i (t - α_i)! Π_k (β_k - t)!) is, with α1 taken apart and the other
// three α paired with the β (every difference β - α is a triad's j + j' - j'', so not negative),
//   (α1 + 1)! / ((β1 - α2)! (β2 - α3)! (β3 - α4)!) × C(t + 1, α1 + 1) C(β1 - α2, t - α2)
//   C(β2 - α3, t - α3) C(β3 - α4, t - α4),
// since (t+1)!/(t - α1)! = (α1 + 1)! C(t + 1, α1 + 1) and (t - α)! (β - t)! = (β - α)! / C(β - α,
// t - α). So the symbol is (α1 + 1)! / Π (β - α)! × √(Δ²1 Δ²2 Δ²3 Δ²4) × B with the integer
// B = Σ_t (-1)^t C(t + 1, α1 + 1) Π C(β - α, t - α). At 2j <= 20, t + 1 <= 41 and every β - α
// <= 20, so each term is below C(41, 20) C(20, 10)^3 < 2^91 and the at most 21 of them sum
// exactly in 128 bits; only the root of a ratio of factorials is rounded.
constexpr int binomial_largest_two_j = 20;

// The relative error allowed the double-double result: 25 factorials read from the table, each
// within 2^-104 of its value, then 13 products for the numerator under the root, 9 for the
// denominator, one quotient, the root and the product with B, each within 3 u^2 (u = 2^-53) of
// its exact result, stay within 2^-98 together; the margin covers the test's own rounding.
constexpr double binomial_allowed_error = 0x1p-90;

// Sets `value` and gives true where the rounding is proved; false otherwise.
[[gnu::always_inline]] inline bool six_j_binomial(const SixJSum& racah, int two_j1, int two_j2,
                                                  int two_j3, int two_j4, int two_j5, int two_j6,
                                                  double& value) {
  const long long* alpha = racah.alpha;
  const SixJBinomialSum binomial_sum = six_j_binomial_sum(racah);
  const Int128 sum = binomial_sum.sum;
  const long long* top = binomial_sum.tops;
  if (sum == 0) {
    value = 0.0;
    return true;
  }

  // √((α1 + 1)!² Π 12 triangle numerators / (Π (β - α)!² Π 4 (a + b + c + 1)!)).
  auto fact = [](long long n) { return factorial_double2(n); };
  const int triads[4][3] = {{two_j1, two_j2, two_j3},
                            {two_j1, two_j5, two_j6},
                            {two_j4, two_j2, two_j6},
                            {two_j4, two_j5, two_j3}};
  Double2 up = multiply(fact(alpha[0] + 1), fact(alpha[0] + 1));
  Double2 down = fact((triads[0][0] + triads[0][1] + triads[0][2]) / 2 + 1);
  for (const int* x : triads) {
    up = multiply(up, fact((x[0] + x[1] - x[2]) / 2));
    up = multiply(up, fact((x[0] - x[1] + x[2]) / 2));
    up = multiply(up, fact((-x[0] + x[1] + x[2]) / 2));
    if (x != triads[0]) down = multiply(down, fact((x[0] + x[1] + x[2]) / 2 + 1));
  }
  for (int i = 0; i < 3; ++i) down = multiply(multiply(down, fact(top[i])), fact(top[i]));
  const Double2 root = square_root(divide(up, down));
  const Double2 result = multiply(root, from_integer(sum < 0 ? -sum : sum));

  // The exact value lies within binomial_allowed_error of result relative.
  return certified_nearest(sum < 0 ? negated(result) : result, binomial_allowed_error, 0.0, value);
}

}  // namespace

SixJBinomialSum six_j_binomial_sum(const SixJSum& racah) {
  const long long* alpha = racah.alpha;
  const long long* beta = racah.beta;
  SixJBinomialSum result = {0, {beta[0] - alpha[1], beta[1] - alpha[2], beta[2] - alpha[3]}};
  const long long below[3] = {alpha[1], alpha[2], alpha[3]};
  for (long long t = racah.t.lower; t <= racah.t.upper; ++t) {
    Int128 term = binomial(t + 1, alpha[0] + 1);
    for (int i = 0; i < 3; ++i) term *= binomial(result.tops[i], t - below[i]);
    result.sum += t % 2 == 0 ? term : -term;
  }
  return result;
}

namespace {

// ---- The certified path's body --------------------------------------------------------------

// The path's body, inlined into each of the two variants below and so compiled for each: the
// binomial path where every 2j <= 20, else (or where it cannot prove its rounding) Racah's sum
// in double-double.
[[gnu::always_inline]] inline bool six_j_certified_body(int two_j1, int two_j2, int two_j3,
                                                        int two_j4, int two_j5, int two_j6,
                                                        double& value) {
  auto fact = [](long long n) { return factorial_double2(n); };
  const SixJSum racah = six_j_sum(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6);
  const long long lower = racah.t.lower, upper = racah.t.upper;
  if (lower > upper) {
    value = 0.0;
    return true;
  }
  if (std::max({two_j1, two_j2, two_j3, two_j4, two_j5, two_j6}) <= binomial_largest_two_j &&
      six_j_binomial(racah, two_j1, two_j2, two_j3, two_j4, two_j5, two_j6, value)) {
    return true;
  }

  // The first term (-1)^t (t+1)! / (Π (t - α)! Π (β - t)!), its seven denominators multiplied
  // first (six products, each within about 2u^2) and divided once (within about 3 u^2): within
  // 2^-100 of its value. Then each term from the one before by the ratio
  // -(t+2) Π (β - t) / Π (t + 1 - α), whose four factors up and four down are each below 82, so
  // that both products stay below 2^53 and are exact in doubles; a multiplication and a division
  // by a double each add at most 3 u^2, so after at most 40 steps every term is within 2^-97 of
  // its value.
  Double2 denominator = fact(lower - racah.alpha[0]);
  for (int i = 1; i < 4; ++i) denominator = multiply(denominator, fact(lower - racah.alpha[i]));
  for (long long b : racah.beta) denominator = multiply(denominator, fact(b - lower));
  Double2 term = divide(fact(lower + 1), denominator);
  if (lower % 2 != 0) term = negated(term);
  Double2 sum = term, magnitudes = magnitude(term);
  for (long long t = lower; t < upper; ++t) {
    double up = -static_cast<double>(t + 2), down = 1;
    for (long long b : racah.beta) up *= static_cast<double>(b - t);
    for (long long a : racah.alpha) down *= static_cast<double>(t + 1 - a);
    term = divide(multiply(term, up), down);
    sum = add(sum, term);
    magnitudes = add(magnitudes, magnitude(term));
  }

  // √(Δ²(j1 j2 j3) Δ²(j1 j5 j6) Δ²(j4 j2 j6) Δ²(j4 j5 j3)) × sum.
  Double2 product = multiply(triangle(two_j1, two_j2, two_j3), triangle(two_j1, two_j5, two_j6));
  product = multiply(product, triangle(two_j4, two_j2, two_j6));
  product = multiply(product, triangle(two_j4, two_j5, two_j3));
  const Double2 root = square_root(product);
  const Double2 result = multiply(root, sum);

  // The exact value lies within sum_error of root × magnitudes plus allowed_error of result; a
  // sum that cancels entirely is left to the exact evaluation.
  return certified_nearest(result, allowed_error, sum_error * 2 * root.hi * magnitudes.hi, value);
}

// Two variants, one compiled for processors with fused multiply-add instructions, where std::fma
// is one instruction, and one without, where it is the C library's; fma is correctly rounded
// either way, so both give the same bits. The processor chooses once, at the first call (the
// initialization of a function-local static is safe from several threads); no ifunc is used,
// which the sanitizers' start-up would not survive.
__attribute__((target("fma"))) bool six_j_certified_fma(int two_j1, int two_j2, int two_j3,
                                                        int two_j4, int two_j5, int two_j6,
                                                        double& value) {
  return six_j_certified_body(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6, value);
}
bool six_j_certified_plain(int two_j1, int two_j2, int two_j3, int two_j4, int two_j5, int two_j6,
                           double& value) {
  return six_j_certified_body(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6, value);
}

}  // namespace

bool six_j_certified(int two_j1, int two_j2, int two_j3, int two_j4, int two_j5, int two_j6,
                     double& value) {
  static const auto chosen =
      __builtin_cpu_supports("fma") ? six_j_certified_fma : six_j_certified_plain;
  return chosen(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6, value);
}

// ---- The exact path ----------------------------------------------------------------------------

void six_j_square(int two_j1, int two_j2, int two_j3, int two_j4, int two_j5, int two_j6,
                  ExactSquare& square) {
  if (!six_j_admissible(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6)) {
    set_zero(square);
    return;
  }
  six_j_square_factorised(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6, square);
}

// ---- The pipeline ------------------------------------------------------------------------------

// The 6j symbol beyond the table, out of line so that the table's path stays short.
[[gnu::noinline]] double six_j_beyond_table(int two_j1, int two_j2, int two_j3, int two_j4,
                                            int two_j5, int two_j6) {
  // The certified middle path to 2j = 100 first, which applies the selection rules itself
  // (cheaper, from the sums it needs anyway) to every spin not negative; where it declines, the
  // symbol is admissible and the paths after it take it.
  const int largest = std::max({two_j1, two_j2, two_j3, two_j4, two_j5, two_j6});
  if (largest > binomial_largest_two_j && largest <= middle_largest_two_j &&
      (two_j1 | two_j2 | two_j3 | two_j4 | two_j5 | two_j6) >= 0) {
    return six_j_middle_rounded(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6);
  }
  if (!six_j_admissible(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6)) return 0.0;
  return six_j_after_middle(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6);
}

[[gnu::noinline]] double six_j_after_middle(int two_j1, int two_j2, int two_j3, int two_j4,
                                            int two_j5, int two_j6) {
  double value = 0;
  const int largest = std::max({two_j1, two_j2, two_j3, two_j4, two_j5, two_j6});
  // The certified binomial path at every 2j <= 20; beyond, the wide path to 2j = 200 (about
  // four times faster than Racah's sum in double-double with a division per term, which remains
  // the binomial path's fallback), also where the middle one cannot prove its rounding (its
  // zeros, its sums that cancel deeply).
  if (largest <= binomial_largest_two_j &&
      six_j_certified(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6, value)) {
    return value;
  }
  if (largest > binomial_largest_two_j && largest <= wide_largest_two_j &&
      six_j_certified_wide(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6, value)) {
    return value;
  }
  // The exact path and its one rounding.
  ExactSquare& square = working_square();
  six_j_square(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6, square);
  return nearest_signed_root(square.sign, square.numerator, square.denominator);
}

static_assert(tabulated_largest_two_j_6j < 32, "the table's spins lie below the test's 32");

double six_j_rounded(int two_j1, int two_j2, int two_j3, int two_j4, int two_j5, int two_j6) {
  // A doubled spin of 32 or more (a bit at 32 or above in one of them) is beyond the table:
  // such symbols skip its canonical form. Both ways are tail calls, so that neither pays here
  // for the registers the other keeps across its calls.
  if ((two_j1 | two_j2 | two_j3 | two_j4 | two_j5 | two_j6) < 32) {
    return six_j_small_rounded(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6);
  }
  // Every spin is then at least 0 (one below would have made the bits negative).
  if (std::max({two_j1, two_j2, two_j3, two_j4, two_j5, two_j6}) <= middle_largest_two_j) {
    return six_j_middle_rounded(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6);
  }
  if (!six_j_admissible(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6)) return 0.0;
  return six_j_after_middle(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6);
}

}  // namespace angmom::kernel
