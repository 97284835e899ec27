// Racah's W coefficient as its 6j symbol with a sign: W(a b c d; e f) = (-1)^(a+b+c+d)
// {a b e; d c f}. The negation is exact, so the 6j symbol's correctly rounded value gives W's.
#include "derived_symbols.h"
#include "selection_rules.h"
#include "symbols.h"

namespace angmom::kernel {

namespace {

// (-1)^(a+b+c+d) is odd; a + b + c + d is whole wherever the triads (a b e) and (d c e) hold.
bool racah_phase_is_odd(long long two_a, long long two_b, long long two_c, long long two_d) {
  return ((two_a + two_b + two_c + two_d) / 2) % 2 != 0;
}

}  // namespace

double racah_w_rounded(int two_a, int two_b, int two_c, int two_d, int two_e, int two_f) {
  // Selection rules: the 6j symbol's triads; a zero stays +0.0.
  if (!six_j_admissible(two_a, two_b, two_e, two_d, two_c, two_f)) return 0.0;
  const double value = six_j_rounded(two_a, two_b, two_e, two_d, two_c, two_f);
  if (!racah_phase_is_odd(two_a, two_b, two_c, two_d)) return value;
  // A zero is +0.0 where the symbol vanishes, and stays so; but a symbol below half the
  // smallest subnormal rounds to a zero of its sign, which the negation turns: the exact sign
  // tells the two apart.
  if (value == 0) {
    ExactSquare& square = working_square();
    six_j_square(two_a, two_b, two_e, two_d, two_c, two_f, square);
    return square.sign == 0 ? 0.0 : -value;
  }
  return -value;
}

void racah_w_square(int two_a, int two_b, int two_c, int two_d, int two_e, int two_f,
                    ExactSquare& square) {
  six_j_square(two_a, two_b, two_e, two_d, two_c, two_f, square);
  if (square.sign != 0 && racah_phase_is_odd(two_a, two_b, two_c, two_d)) {
    square.sign = -square.sign;
  }
}

}  // namespace angmom::kernel
