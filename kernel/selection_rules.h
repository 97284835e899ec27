// The selection rules of the Wigner symbols, on doubled spins: which symbols a rule makes zero
// before anything is summed. One home for the kernel, the library and the calculators.
//
// Every combination is formed in 64 bits, so that no sum or difference of 32-bit doubled spins
// can overflow. Pure; safe from any thread.
#ifndef KERNEL_SELECTION_RULES_H
#define KERNEL_SELECTION_RULES_H

#include <cstdlib>

namespace angmom::kernel {

// The triangle rule of the doubled spins x, y, z: none negative, |x - z| <= y <= x + z, and an
// even sum, so that x + y + z is whole in spins.
inline bool triad_holds(long long two_x, long long two_y, long long two_z) {
  return ((two_x + two_y + two_z) & 1) == 0 && two_x >= 0 && two_y >= 0 && two_z >= 0 &&
         two_x <= two_y + two_z && two_y <= two_x + two_z && two_z <= two_x + two_y;
}

// The two halves of a projection's rule, which the 3j calculator reports apart: |m| <= j, and
// j + m whole (2j and 2m of one parity).
inline bool projection_within(long long two_j, long long two_m) {
  return std::llabs(two_m) <= two_j;
}
inline bool parity_matches(long long two_j, long long two_m) { return ((two_j + two_m) & 1) == 0; }

// A projection m of the spin j: |m| <= j and j + m whole.
inline bool projection_holds(long long two_j, long long two_m) {
  return projection_within(two_j, two_m) && parity_matches(two_j, two_m);
}

// The 3j symbol (j1 j2 j3; m1 m2 m3): its triad, each m belonging to its j, m1 + m2 + m3 = 0.
inline bool three_j_admissible(long long two_j1, long long two_j2, long long two_j3,
                               long long two_m1, long long two_m2, long long two_m3) {
  return triad_holds(two_j1, two_j2, two_j3) && projection_holds(two_j1, two_m1) &&
         projection_holds(two_j2, two_m2) && projection_holds(two_j3, two_m3) &&
         two_m1 + two_m2 + two_m3 == 0;
}

// The 6j symbol {j1 j2 j3; j4 j5 j6}: the triads (j1 j2 j3), (j1 j5 j6), (j4 j2 j6), (j4 j5 j3).
inline bool six_j_admissible(long long two_j1, long long two_j2, long long two_j3, long long two_j4,
                             long long two_j5, long long two_j6) {
  return triad_holds(two_j1, two_j2, two_j3) && triad_holds(two_j1, two_j5, two_j6) &&
         triad_holds(two_j4, two_j2, two_j6) && triad_holds(two_j4, two_j5, two_j3);
}

// The 9j symbol {j11 j12 j13; j21 j22 j23; j31 j32 j33}: every row and every column a triad.
inline bool nine_j_admissible(long long two_j11, long long two_j12, long long two_j13,
                              long long two_j21, long long two_j22, long long two_j23,
                              long long two_j31, long long two_j32, long long two_j33) {
  return triad_holds(two_j11, two_j12, two_j13) && triad_holds(two_j21, two_j22, two_j23) &&
         triad_holds(two_j31, two_j32, two_j33) && triad_holds(two_j11, two_j21, two_j31) &&
         triad_holds(two_j12, two_j22, two_j32) && triad_holds(two_j13, two_j23, two_j33);
}

}  // namespace angmom::kernel

#endif  // KERNEL_SELECTION_RULES_H
