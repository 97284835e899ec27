// Doubled spins and the triangle rule, on which the calculators build.
#include <cmath>
#include <cstdio>

#include "kernel.h"
#include "selection_rules.h"

namespace angmom::kernel {

int doubled(double value) {
  // 0.01 absorbs typing such as 0.49 or 0.99 (0.49 + 0.01 is exactly 0.5 in doubles); the
  // truncation then takes the largest multiple of one half below. NaN fails value >= 0.
  if (value >= 0) return to_int32((value + 0.01) * 2.0);
  return to_int32((std::fabs(value) + 0.01) * (-2.0));
}

int triangle_broken(int two_x, int two_y, int two_z) {
  // A negative spin can never meet |x - z| <= y <= x + z together with the others, so the
  // triangle rule with an even sum is exactly the selection rule of a triad.
  if (triad_holds(two_x, two_y, two_z)) return 0;
  std::printf("\n!! (%i,%i,%i) breaks triangle rule:", two_x, two_y, two_z);
  return 1;
}

}  // namespace angmom::kernel
