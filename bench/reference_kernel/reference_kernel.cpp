// The three entry points of the 76a4d38 kernel's exact symbols (see reference_kernel.h). The
// selection rules are checked here, as the first library over that kernel checked them, so that
// the old exact routines, which assume admissible spins, only see admissible ones.
#include "reference_kernel.h"

#include <cstdlib>

// That commit's kernel_internal.h, extracted into the build tree beside its sources.
#include "kernel_internal.h"

#define REFERENCE_EXPORT __attribute__((visibility("default")))

namespace {

// A projection m of the spin j: |m| <= j and j + m whole.
bool projection_holds(long long two_j, long long two_m) {
  return std::llabs(two_m) <= two_j && ((two_j + two_m) & 1) == 0;
}

}  // namespace

extern "C" REFERENCE_EXPORT double reference_3j(int two_j1, int two_j2, int two_j3, int two_m1,
                                                int two_m2, int two_m3) {
  // In 64 bits, so that no sum of projections overflows.
  const long long m1 = two_m1, m2 = two_m2, m3 = two_m3;
  if (!triad_holds(two_j1, two_j2, two_j3) || !projection_holds(two_j1, m1) ||
      !projection_holds(two_j2, m2) || !projection_holds(two_j3, m3) || m1 + m2 + m3 != 0)
    return 0.0;
  return exact_three_j(two_j1, two_j2, two_j3, m1, m2, m3);
}

// {j1 j2 j3; j4 j5 j6} row by row is the old kernel's {A B E; D C F} in Racah's argument order,
// (a b c d e f) = (j1 j2 j5 j4 j3 j6).
extern "C" REFERENCE_EXPORT double reference_6j(int two_j1, int two_j2, int two_j3, int two_j4,
                                                int two_j5, int two_j6) {
  if (!triad_holds(two_j1, two_j2, two_j3) || !triad_holds(two_j1, two_j5, two_j6) ||
      !triad_holds(two_j4, two_j2, two_j6) || !triad_holds(two_j4, two_j5, two_j3))
    return 0.0;
  return exact_six_j(two_j1, two_j2, two_j5, two_j4, two_j3, two_j6);
}

extern "C" REFERENCE_EXPORT double reference_9j(int two_j11, int two_j12, int two_j13, int two_j21,
                                                int two_j22, int two_j23, int two_j31, int two_j32,
                                                int two_j33) {
  // Every row and every column a triad.
  if (!triad_holds(two_j11, two_j12, two_j13) || !triad_holds(two_j21, two_j22, two_j23) ||
      !triad_holds(two_j31, two_j32, two_j33) || !triad_holds(two_j11, two_j21, two_j31) ||
      !triad_holds(two_j12, two_j22, two_j32) || !triad_holds(two_j13, two_j23, two_j33))
    return 0.0;
  return exact_nine_j(two_j11, two_j12, two_j13, two_j21, two_j22, two_j23, two_j31, two_j32,
                      two_j33);
}
