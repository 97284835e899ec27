// The dialogue arithmetic's internal forms, also used by the tests. They take combinations of
// doubled spins in 64 bits, so that no sum or difference of 32-bit spins can overflow; wherever
// 32 bits would not overflow they give the same doubles as the routines of kernel.h.
#ifndef KERNEL_KERNEL_INTERNAL_H
#define KERNEL_KERNEL_INTERNAL_H

#include <array>
#include <cmath>
#include <cstddef>

#include "bounded.h"
#include "kernel.h"

namespace angmom::kernel {

// n! for any n: 1 below 2, infinite above 170.
double factorial_of(long long n);

// (-1)^n for any n, exactly as phase(-1.0, n) gives it.
double phase_of(long long n);

// Each symbol on doubled spins by the dialogue's plain double arithmetic, before any
// correction, with a bound on its distance from the exact value taken from the magnitudes of
// the summed terms: infinite when a factorial overflowed. The 6j symbol in row order
// {j1 j2 j3; j4 j5 j6}, the 9j symbol row by row.
Bounded three_j_plain(long long two_j1, long long two_j2, long long two_j3, long long two_m1,
                      long long two_m2, long long two_m3);
Bounded six_j_plain(long long two_j1, long long two_j2, long long two_j3, long long two_j4,
                    long long two_j5, long long two_j6);
Bounded nine_j_plain(long long two_ja, long long two_jb, long long two_jab, long long two_jc,
                     long long two_jd, long long two_jcd, long long two_jac, long long two_jbd,
                     long long two_j);

// Whether doubled spins form an admissible 3j symbol within the range of exact answers.
bool three_j_in_exact_range(long long two_j1, long long two_j2, long long two_j3, long long two_m1,
                            long long two_m2, long long two_m3);

// A 3j symbol (2j1 2j2 2j3; 2m1 2m2 2m3) in doubled spins.
using ThreeJForm = std::array<long long, 6>;

// Permuting the columns of a 3j symbol and negating its projections change it at most by the sign
// (-1)^(j1+j2+j3) (for odd permutations and for the negation). Writes the smallest of the twelve
// forms to `smallest`, so that each exact value is computed once for all of them, and gives true
// when the symbol is minus that form.
inline bool smallest_three_j_form(long long two_j1, long long two_j2, long long two_j3,
                                  long long two_m1, long long two_m2, long long two_m3,
                                  ThreeJForm& smallest) {
  const long long j[3] = {two_j1, two_j2, two_j3}, m[3] = {two_m1, two_m2, two_m3};
  static const int permutations[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1},   // even
                                         {1, 0, 2}, {0, 2, 1}, {2, 1, 0}};  // odd
  bool odd = false;
  for (int p = 0; p < 6; ++p) {
    for (int negated = 0; negated < 2; ++negated) {
      const int* order = permutations[p];
      const long long flip = negated != 0 ? -1 : 1;
      const ThreeJForm form = {j[order[0]],        j[order[1]],        j[order[2]],
                               flip * m[order[0]], flip * m[order[1]], flip * m[order[2]]};
      if ((p == 0 && negated == 0) || form < smallest) {
        smallest = form;
        odd = ((p >= 3) != (negated != 0));
      }
    }
  }
  return odd && ((two_j1 + two_j2 + two_j3) / 2) % 2 != 0;
}

struct ThreeJFormHash {
  std::size_t operator()(const ThreeJForm& symbol) const {
    std::size_t hash = 0;
    for (long long value : symbol) hash = hash * 1000003u ^ static_cast<std::size_t>(value + 4096);
    return hash;
  }
};

// The plain value where its bound shows it within 1e-10 of the exact one, or where the
// arguments are not admissible and in range; otherwise the correctly rounded value, unless the
// plain one lies within 1e-10 of it after all.
template <typename Exact>
double corrected(const Bounded& plain, bool admissible_in_range, Exact exact) {
  constexpr double trusted = largest_printed_error;
  if (plain.error <= trusted || !admissible_in_range) return plain.value;
  const double exact_value = exact();
  if (std::fabs(exact_value - plain.value) <= trusted) return plain.value;
  return exact_value;
}

}  // namespace angmom::kernel

#endif  // KERNEL_KERNEL_INTERNAL_H
