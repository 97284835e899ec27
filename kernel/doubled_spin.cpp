// Doubled spins and the triangle rule, on which the calculators build.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "kernel.h"

int doubled(double value) {
  // 0.01 absorbs typing such as 0.49 or 0.99 (0.49 + 0.01 is exactly 0.5 in doubles); the
  // truncation then takes the largest multiple of one half below. NaN fails value >= 0.
  if (value >= 0) return to_int32((value + 0.01) * 2.0);
  return to_int32((std::fabs(value) + 0.01) * (-2.0));
}

int triangle_broken(int two_x, int two_y, int two_z) {
  // In 64 bits no sum of three 32-bit spins overflows.
  const long long wide_x = two_x, wide_y = two_y, wide_z = two_z;
  const long long sum = wide_x + wide_y + wide_z;
  // Halving truncates toward zero, so this catches odd sums of either sign.
  const bool broken =
      (sum / 2) * 2 != sum || wide_y < std::llabs(wide_x - wide_z) || wide_y > wide_x + wide_z;
  if (!broken) return 0;
  std::printf("\n!! (%i,%i,%i) breaks triangle rule:", two_x, two_y, two_z);
  return 1;
}
