// The exact-form search: which small fraction n/d is the square of a coefficient.
#include <cmath>

#include "kernel.h"

#ifndef EXACT_FORM_BOUND
#error "EXACT_FORM_BOUND must be defined by the build (100, or 1000 for the pair coupling)"
#endif

const int exact_form_bound = EXACT_FORM_BOUND;

namespace {

// The resolution of the search: squares are compared in millionths.
constexpr double scale = 1000000.0;

// Rounds to the nearest integer, halfway cases to the even neighbour (the default IEEE rounding
// mode, which nothing in these programs changes), then converts as to_int32 does.
int rounded(double value) { return to_int32(std::nearbyint(value)); }

}  // namespace

SquareFraction exact_form(double c) {
  // -0.0 >= 0 holds, so negative zero gets '+'; a NaN fails the test and gets '-'.
  const char sign = c >= 0 ? '+' : '-';
  // A square too large for 32 bits, an infinity or a NaN gives INT32_MIN, which nothing matches.
  const int target = rounded((c * c) * scale);
  if (target == 0) return {0, 0, sign};

  for (int n = 1; n <= exact_form_bound; ++n) {
    for (int d = n; d <= exact_form_bound; ++d) {
      if (rounded(((n * 1.0) / d) * 1.0 * scale) == target) return {n, d, sign};
    }
  }
  return {-1, exact_form_bound, sign};
}
