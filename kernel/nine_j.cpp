// The Wigner 9j symbol {j11 j12 j13; j21 j22 j23; j31 j32 j33}, correctly rounded and exact:
// selection rules, then the exact sum over x of three 6j symbols with GMP, then the one
// rounding. No fast path: the sum over x cancels too much for a cheap bound.
//
// With the rows named {ja jb jab; jc jd jcd; jac jbd J}, the symbol is
//   Σ_x (-1)^(2x) (2x + 1) {ja jb jab; jcd J x} {jc jd jcd; jb x jbd} {jac jbd J; x ja jc}.
// The triangle coefficients that depend on x appear squared in the product of the three 6j
// symbols, so the symbol is the square root of its six row and column triangle coefficients
// times a rational sum.
#include "selection_rules.h"
#include "symbol_sums.h"
#include "symbols.h"

namespace angmom::kernel {

void nine_j_square(int two_ja, int two_jb, int two_jab, int two_jc, int two_jd, int two_jcd,
                   int two_jac, int two_jbd, int two_j, ExactSquare& result) {
  // Selection rules.
  if (!nine_j_admissible(two_ja, two_jb, two_jab, two_jc, two_jd, two_jcd, two_jac, two_jbd,
                         two_j)) {
    set_zero(result);
    return;
  }
  const auto [lower, upper] = nine_j_sum_range(two_ja, two_jb, two_jc, two_jcd, two_jbd, two_j);

  // Σ over x of (-1)^x (x + 1) Δ²(ja J x) Δ²(jc jbd x) Δ²(jb jcd x) R1 R2 R3, with the Racah
  // sums R of the three 6j symbols, each taken in one of its 24 symmetric orders.
  mpq_class sum = 0;
  for (long long x = lower; x <= upper; x += 2) {
    const Fraction r1 = six_j_racah_sum(two_ja, two_j, x, two_jbd, two_jc, two_jac);
    const Fraction r2 = six_j_racah_sum(two_jb, two_jcd, x, two_jc, two_jbd, two_jd);
    const Fraction r3 = six_j_racah_sum(two_ja, two_j, x, two_jcd, two_jb, two_jab);
    const Fraction d1 = triangle_coefficient(two_ja, two_j, x),
                   d2 = triangle_coefficient(two_jc, two_jbd, x);
    const Fraction d3 = triangle_coefficient(two_jb, two_jcd, x);
    mpz_class up = r1.numerator * r2.numerator * r3.numerator * d1.numerator * d2.numerator *
                   d3.numerator * static_cast<unsigned long>(x + 1);
    if (x % 2 != 0) up = -up;
    mpq_class term(up, r1.denominator * r2.denominator * r3.denominator * d1.denominator *
                           d2.denominator * d3.denominator);
    term.canonicalize();
    sum += term;
  }
  // The six triangle coefficients of the rows and columns, under the root.
  const Fraction rows[] = {
      triangle_coefficient(two_ja, two_jb, two_jab), triangle_coefficient(two_jc, two_jd, two_jcd),
      triangle_coefficient(two_jac, two_jbd, two_j), triangle_coefficient(two_ja, two_jc, two_jac),
      triangle_coefficient(two_jb, two_jd, two_jbd), triangle_coefficient(two_jab, two_jcd, two_j)};
  mpz_class& p = result.numerator;
  mpz_class& q = result.denominator;
  p = sum.get_num() * sum.get_num();
  q = sum.get_den() * sum.get_den();
  for (const Fraction& row : rows) {
    p *= row.numerator;
    q *= row.denominator;
  }
  result.sign = sgn(sum);
}

double nine_j_rounded(int two_j11, int two_j12, int two_j13, int two_j21, int two_j22, int two_j23,
                      int two_j31, int two_j32, int two_j33) {
  ExactSquare& square = working_square();
  nine_j_square(two_j11, two_j12, two_j13, two_j21, two_j22, two_j23, two_j31, two_j32, two_j33,
                square);
  return nearest_signed_root(square.sign, square.numerator, square.denominator);
}

}  // namespace angmom::kernel
