// The Wigner 9j symbol {j11 j12 j13; j21 j22 j23; j31 j32 j33}, correctly rounded and exact:
// selection rules, then a certified double-double sum at small spins, then the exact sum over x
// of three 6j symbols in fixed-width integers at small spins or with GMP, then the one rounding.
//
// With the rows named {ja jb jab; jc jd jcd; jac jbd J}, the symbol is
//   Σ_x (-1)^(2x) (2x + 1) {ja jb jab; jcd J x} {jc jd jcd; jb x jbd} {jac jbd J; x ja jc}.
// The triangle coefficients that depend on x appear squared in the product of the three 6j
// symbols, so the symbol is the square root of its six row and column triangle coefficients
// times a rational sum.
#include <algorithm>
#include <cmath>

#include "certified_wide.h"
#include "double_double.h"
#include "nine_j_small_exact.h"
#include "prime_factorised.h"
#include "selection_rules.h"
#include "symbol_sums.h"
#include "symbol_tables.h"
#include "symbols.h"

namespace angmom::kernel {

namespace {

// ---- The certified path, every 2j <= 10 -------------------------------------------------------
//
// With each 6j symbol in binomial form (symbol_sums.h), W = √(Δ² Δ² Δ² Δ²) (α1 + 1)! / Π top! B,
// the three triangle coefficients that depend on x each appear in two of the three symbols, and
// the six others are the rows and columns of the 9j symbol. So the symbol is
//   √(Π_rows,columns Δ²) × Σ_x (-1)^x (x + 1) Δ²(ja J x) Δ²(jbd jc x) Δ²(jb jcd x)
//                          × Π_i (α1 + 1)!_i / Π top!_i × B1 B2 B3,
// x doubled. At 2j <= 10 every x is at most 20, so each inner symbol has every 2j <= 20 and its
// integer B is exact in 128 bits.
constexpr int certified_largest_two_j = 10;

// Each term of the sum over x: 24 factorials read from the table (each within 2^-104), 22
// products, one quotient and four products by exact or double-double integers (each within
// 3 u^2, u = 2^-53): within 2^-98 of its value. The at most 11 additions, each within 2^-104 of
// the sum of magnitudes: the sum is within 2^-97 of the sum of the terms' magnitudes. The root of
// the six row and column coefficients (24 factorials, 22 products, a quotient and the root) is
// within 2^-98 relative. Their product: the exact value lies within 2^-96 of the root times the
// sum of magnitudes, plus 2^-100 of the result; the slack below is more than twice that.
constexpr double sum_error = 0x1p-94;
constexpr double allowed_error = 0x1p-90;

// The triangle coefficient Δ² of doubled spins: its three factorials into `up`, the fourth into
// `down`.
[[gnu::always_inline]] inline void multiply_triangle(Double2& up, Double2& down, long long two_a,
                                                     long long two_b, long long two_c) {
  up = multiply(up, factorial_double2((two_a + two_b - two_c) / 2));
  up = multiply(up, factorial_double2((two_a - two_b + two_c) / 2));
  up = multiply(up, factorial_double2((-two_a + two_b + two_c) / 2));
  down = multiply(down, factorial_double2((two_a + two_b + two_c) / 2 + 1));
}

// The path's body, inlined into each of the two variants below and so compiled for each.
[[gnu::always_inline]] inline bool nine_j_certified_body(int two_ja, int two_jb, int two_jab,
                                                         int two_jc, int two_jd, int two_jcd,
                                                         int two_jac, int two_jbd, int two_j,
                                                         double& value) {
  const auto [lower, upper] = nine_j_sum_range(two_ja, two_jb, two_jc, two_jcd, two_jbd, two_j);
  Double2 sum = {0, 0}, magnitudes = {0, 0};
  for (long long x = lower; x <= upper; x += 2) {
    // The three 6j symbols, each in an order of its symmetries that keeps Racah's sum as above.
    const SixJSum inner[3] = {six_j_sum(two_ja, two_j, x, two_jbd, two_jc, two_jac),
                              six_j_sum(two_jb, two_jcd, x, two_jc, two_jbd, two_jd),
                              six_j_sum(two_ja, two_j, x, two_jcd, two_jb, two_jab)};
    SixJBinomialSum binomial_sums[3];
    bool vanishes = false;
    for (int i = 0; i < 3; ++i) {
      binomial_sums[i] = six_j_binomial_sum(inner[i]);
      vanishes = vanishes || binomial_sums[i].sum == 0;
    }
    if (vanishes) continue;
    Double2 up = {static_cast<double>(x + 1), 0}, down = {1, 0};
    multiply_triangle(up, down, two_ja, two_j, x);
    multiply_triangle(up, down, two_jbd, two_jc, x);
    multiply_triangle(up, down, two_jb, two_jcd, x);
    bool negative = x % 2 != 0;
    Double2 integers = {1, 0};
    for (int i = 0; i < 3; ++i) {
      up = multiply(up, factorial_double2(inner[i].alpha[0] + 1));
      for (int k = 0; k < 3; ++k)
        down = multiply(down, factorial_double2(binomial_sums[i].tops[k]));
      const Int128 b = binomial_sums[i].sum;
      negative = negative != (b < 0);
      integers = multiply(integers, from_integer(b < 0 ? -b : b));
    }
    Double2 term = multiply(divide(up, down), integers);
    magnitudes = add(magnitudes, term);
    if (negative) term = negated(term);
    sum = add(sum, term);
  }

  // √(Π Δ² of the rows and columns) × sum.
  Double2 up = {1, 0}, down = {1, 0};
  multiply_triangle(up, down, two_ja, two_jb, two_jab);
  multiply_triangle(up, down, two_jc, two_jd, two_jcd);
  multiply_triangle(up, down, two_jac, two_jbd, two_j);
  multiply_triangle(up, down, two_ja, two_jc, two_jac);
  multiply_triangle(up, down, two_jb, two_jd, two_jbd);
  multiply_triangle(up, down, two_jab, two_jcd, two_j);
  const Double2 root = square_root(divide(up, down));
  const Double2 result = multiply(root, sum);

  // A sum that cancels entirely is left to the exact evaluation.
  return certified_nearest(result, allowed_error, sum_error * 2 * root.hi * magnitudes.hi, value);
}

// Two variants, with and without fused multiply-add instructions, as for the 3j and 6j paths;
// the processor chooses at the first call.
__attribute__((target("fma"))) bool nine_j_certified_fma(int two_ja, int two_jb, int two_jab,
                                                         int two_jc, int two_jd, int two_jcd,
                                                         int two_jac, int two_jbd, int two_j,
                                                         double& value) {
  return nine_j_certified_body(two_ja, two_jb, two_jab, two_jc, two_jd, two_jcd, two_jac, two_jbd,
                               two_j, value);
}
bool nine_j_certified_plain(int two_ja, int two_jb, int two_jab, int two_jc, int two_jd,
                            int two_jcd, int two_jac, int two_jbd, int two_j, double& value) {
  return nine_j_certified_body(two_ja, two_jb, two_jab, two_jc, two_jd, two_jcd, two_jac, two_jbd,
                               two_j, value);
}

}  // namespace

bool nine_j_certified(int two_ja, int two_jb, int two_jab, int two_jc, int two_jd, int two_jcd,
                      int two_jac, int two_jbd, int two_j, double& value) {
  static const auto chosen =
      __builtin_cpu_supports("fma") ? nine_j_certified_fma : nine_j_certified_plain;
  return chosen(two_ja, two_jb, two_jab, two_jc, two_jd, two_jcd, two_jac, two_jbd, two_j, value);
}

// ---- The exact path ----------------------------------------------------------------------------

void nine_j_square(int two_ja, int two_jb, int two_jab, int two_jc, int two_jd, int two_jcd,
                   int two_jac, int two_jbd, int two_j, ExactSquare& result) {
  // Selection rules.
  if (!nine_j_admissible(two_ja, two_jb, two_jab, two_jc, two_jd, two_jcd, two_jac, two_jbd,
                         two_j)) {
    set_zero(result);
    return;
  }
  // Σ over x of (-1)^x (x + 1) Δ²(ja J x) Δ²(jc jbd x) Δ²(jb jcd x) R1 R2 R3, with the Racah
  // sums R of the three 6j symbols, and the six row and column coefficients under the root,
  // from their factorials' prime exponents (prime_factorised.h).
  nine_j_square_factorised(two_ja, two_jb, two_jab, two_jc, two_jd, two_jcd, two_jac, two_jbd,
                           two_j, result);
}

// ---- The pipeline ------------------------------------------------------------------------------

double nine_j_rounded(int two_j11, int two_j12, int two_j13, int two_j21, int two_j22, int two_j23,
                      int two_j31, int two_j32, int two_j33) {
  // Selection rules.
  if (!nine_j_admissible(two_j11, two_j12, two_j13, two_j21, two_j22, two_j23, two_j31, two_j32,
                         two_j33)) {
    return 0.0;
  }
  const int largest =
      std::max({two_j11, two_j12, two_j13, two_j21, two_j22, two_j23, two_j31, two_j32, two_j33});
  // The table of small spins.
  if (largest <= tabulated_largest_two_j_9j) {
    const double value = nine_j_tabulated(two_j11, two_j12, two_j13, two_j21, two_j22, two_j23,
                                          two_j31, two_j32, two_j33);
    if (!std::isnan(value)) return value;
  }
  // The certified double-double path.
  double value = 0;
  if (largest <= certified_largest_two_j &&
      nine_j_certified(two_j11, two_j12, two_j13, two_j21, two_j22, two_j23, two_j31, two_j32,
                       two_j33, value)) {
    return value;
  }
  // The certified middle path, beyond the small spins to 2j = 50, and the wide path beyond it
  // to 2j = 100. Where the middle path declines (a zero without symmetry, or a sum that cancels
  // by more than about 2^-40) the wide path is not tried: it proves no such zero, and of 120,000
  // random symbols at 2j = 11 to 50 it answered none of the 142 the middle path declined, while
  // a pass over many symbols that meets one such decline would bring its code in for nothing.
  if (largest > certified_largest_two_j && largest <= middle_largest_two_j_9j) {
    if (nine_j_certified_middle(two_j11, two_j12, two_j13, two_j21, two_j22, two_j23, two_j31,
                                two_j32, two_j33, value)) {
      return value;
    }
  } else if (largest > middle_largest_two_j_9j && largest <= wide_largest_two_j_9j &&
             nine_j_certified_wide(two_j11, two_j12, two_j13, two_j21, two_j22, two_j23, two_j31,
                                   two_j32, two_j33, value)) {
    return value;
  }
  // The exact sum in fixed-width integers, for the small spins' zeros and near-zeros that the
  // certified paths decline: the GMP path's double without its numbers' cost.
  if (largest <= small_exact_largest_two_j_9j &&
      nine_j_small_exact(two_j11, two_j12, two_j13, two_j21, two_j22, two_j23, two_j31, two_j32,
                         two_j33, value)) {
    return value;
  }
  // The exact path and its one rounding.
  ExactSquare& square = working_square();
  nine_j_square(two_j11, two_j12, two_j13, two_j21, two_j22, two_j23, two_j31, two_j32, two_j33,
                square);
  return nearest_signed_root(square.sign, square.numerator, square.denominator);
}

}  // namespace angmom::kernel
