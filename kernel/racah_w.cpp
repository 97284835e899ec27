// Racah's W coefficient as its 6j symbol with a sign: W(a b c d; e f) = (-1)^(a+b+c+d)
// {a b e; d c f}. The negation is exact, so the 6j symbol's correctly rounded value gives W's.
#include <cmath>

#include "derived_symbols.h"
#include "selection_rules.h"
#include "symbol_tables.h"
#include "symbols.h"

namespace angmom::kernel {

namespace {

// (-1)^(a+b+c+d) is odd; a + b + c + d is whole wherever the triads (a b e) and (d c e) hold.
bool racah_phase_is_odd(long long two_a, long long two_b, long long two_c, long long two_d) {
  return (((two_a + two_b + two_c + two_d) >> 1) & 1) != 0;
}

}  // namespace

double racah_w_rounded(int two_a, int two_b, int two_c, int two_d, int two_e, int two_f) {
  // Straight to the table of small symbols with the phase folded in, as the 6j symbol's pipeline
  // begins, so that W costs what its 6j symbol does; symbols with a doubled spin of 32 or more (a
  // bit test), which the table lacks, go straight on. Both are tail calls.
  static_assert(tabulated_largest_two_j_6j < 32);
  if ((two_a | two_b | two_c | two_d | two_e | two_f) < 32) {
    return racah_w_small_rounded(two_a, two_b, two_c, two_d, two_e, two_f);
  }
  return racah_w_beyond_table(two_a, two_b, two_c, two_d, two_e, two_f);
}

double racah_w_beyond_table(int two_a, int two_b, int two_c, int two_d, int two_e, int two_f) {
  // The rest of the 6j symbol's pipeline; a nonzero value takes the sign.
  const double value = six_j_rounded(two_a, two_b, two_e, two_d, two_c, two_f);
  const bool odd = racah_phase_is_odd(two_a, two_b, two_c, two_d);
  // The sign by a product with ±1 (exact), not by a choice, which the compiler makes a branch
  // that random symbols mispredict half the time.
  constexpr double signs[2] = {1.0, -1.0};
  if (value != 0) return signs[odd ? 1 : 0] * value;
  // A zero is +0.0 where a rule makes the symbol vanish or it vanishes otherwise, and stays so;
  // but a symbol below half the smallest subnormal rounds to a zero of its sign, which the phase
  // turns: the exact sign tells the two apart (rare: zeros only).
  if (!odd || !six_j_admissible(two_a, two_b, two_e, two_d, two_c, two_f)) return value;
  ExactSquare& square = working_square();
  six_j_square(two_a, two_b, two_e, two_d, two_c, two_f, square);
  return square.sign == 0 ? 0.0 : -value;
}

void racah_w_square(int two_a, int two_b, int two_c, int two_d, int two_e, int two_f,
                    ExactSquare& square) {
  six_j_square(two_a, two_b, two_e, two_d, two_c, two_f, square);
  if (square.sign != 0 && racah_phase_is_odd(two_a, two_b, two_c, two_d)) {
    square.sign = -square.sign;
  }
}

}  // namespace angmom::kernel
