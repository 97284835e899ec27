// Kernel-internal forms, also used by the tests. They take combinations of doubled spins in 64
// bits, so that no sum or difference of 32-bit spins can overflow; wherever 32 bits would not
// overflow they give the same doubles as the public routines.
#ifndef KERNEL_KERNEL_INTERNAL_H
#define KERNEL_KERNEL_INTERNAL_H

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <limits>

#include "kernel.h"

// n! for any n: 1 below 2, infinite above 170.
double factorial_of(long long n);

// (-1)^n for any n, exactly as phase(-1.0, n) gives it.
double phase_of(long long n);

// The 3j symbol with every factorial argument and phase exponent formed in doubles and then
// truncated: the form three_j takes for values that are not whole or half-whole. For those that
// are, three_j gives the same double through integer work.
double three_j_in_doubles(double j1, double j2, double j3, double m1, double m2, double m3);

// A coefficient by plain double arithmetic, with a bound on its distance from the exact
// value taken from the magnitudes of the summed terms: infinite when a factorial overflowed.
struct Evaluated {
  double value;
  double error;
};

// Rounding error of double arithmetic: half a unit in the last place of 1.
constexpr double unit_roundoff = 1.1102230246251565e-16;

// Below the normal range a multiplication can lose up to half the smallest subnormal on top of its
// relative rounding; a bound that adds the whole of it covers that.
constexpr double subnormal_loss = std::numeric_limits<double>::denorm_min();

// A bound formed in a handful of rounded double operations on non-negative numbers, widened by 16
// unit roundoffs, stays an upper bound of the real expression.
constexpr double bound_slack = 1 + 16 * unit_roundoff;

// A bound on the error of a sum of products of factorials, from the sum of the magnitudes of its
// terms: each factorial up to n! is off by at most n roundings, each term takes a fixed number
// more, and adding n terms at most n; twice that, for safety.
inline double sum_error_bound(double magnitudes, long long largest_argument, long long factorials,
                              long long terms) {
  const double roundings = static_cast<double>(factorials) * static_cast<double>(largest_argument) +
                           static_cast<double>(terms) + 20.0;
  const double bound = 2.0 * roundings * unit_roundoff * magnitudes;
  return std::isfinite(bound) ? bound : std::numeric_limits<double>::infinity();
}

// Each symbol on doubled spins by plain double arithmetic, before any correction, and exactly
// (for admissible spins), rounded to the nearest double.
Evaluated three_j_plain(long long two_j1, long long two_j2, long long two_j3, long long two_m1,
                        long long two_m2, long long two_m3);
double exact_three_j(long long two_j1, long long two_j2, long long two_j3, long long two_m1,
                     long long two_m2, long long two_m3);
Evaluated six_j_plain(long long two_a, long long two_b, long long two_c, long long two_d,
                      long long two_e, long long two_f);
double exact_six_j(long long two_a, long long two_b, long long two_c, long long two_d,
                   long long two_e, long long two_f);
Evaluated nine_j_plain(long long two_ja, long long two_jb, long long two_jab, long long two_jc,
                       long long two_jd, long long two_jcd, long long two_jac, long long two_jbd,
                       long long two_j);
double exact_nine_j(long long two_ja, long long two_jb, long long two_jab, long long two_jc,
                    long long two_jd, long long two_jcd, long long two_jac, long long two_jbd,
                    long long two_j);

// The doubled summation index of a symbol's sum: from lower to upper in steps of 2, none when
// lower > upper.
struct SumRange {
  long long lower, upper;
};

// Racah's sum for the 6j symbol of doubled spins a..f (Racah's order) runs where all seven
// factorials of a term's denominator have arguments >= 0.
inline SumRange six_j_sum_range(long long two_a, long long two_b, long long two_c, long long two_d,
                                long long two_e, long long two_f) {
  const long long lower_list[] = {0, 0, two_a + two_d - two_e - two_f,
                                  two_b + two_c - two_e - two_f};
  const long long upper_list[] = {0,
                                  two_a + two_b + two_c + two_d + 2,
                                  two_a + two_b - two_e,
                                  two_c + two_d - two_e,
                                  two_a + two_c - two_f,
                                  two_b + two_d - two_f};
  return {max_of(lower_list, 3), min_of(upper_list, 5)};
}

// The 9j symbol's sum over x: x couples with (ja, J), (jbd, jc) and (jb, jcd) alike, and all
// three ranges have its parity.
inline SumRange nine_j_sum_range(long long two_ja, long long two_jb, long long two_jc,
                                 long long two_jcd, long long two_jbd, long long two_j) {
  const long long lower_list[] = {0, std::llabs(two_ja - two_j), std::llabs(two_jbd - two_jc),
                                  std::llabs(two_jb - two_jcd)};
  const long long upper_list[] = {0, two_ja + two_j, two_jbd + two_jc, two_jb + two_jcd};
  return {max_of(lower_list, 3), min_of(upper_list, 3)};
}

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

// Whether doubled spins x, y, z satisfy the triangle rule with an even sum.
inline bool triad_holds(long long two_x, long long two_y, long long two_z) {
  return ((two_x + two_y + two_z) & 1) == 0 && two_x >= 0 && two_y >= 0 && two_z >= 0 &&
         two_x <= two_y + two_z && two_y <= two_x + two_z && two_z <= two_x + two_y;
}

// The plain value where its bound shows it within 1e-10 of the exact one, or where the
// arguments are not admissible and in range; otherwise the exact value, unless the plain one
// lies within 1e-10 of it after all.
template <typename Exact>
double corrected(const Evaluated& plain, bool admissible_in_range, Exact exact) {
  constexpr double trusted = 1e-10;
  if (plain.error <= trusted || !admissible_in_range) return plain.value;
  const double exact_value = exact();
  if (std::fabs(exact_value - plain.value) <= trusted) return plain.value;
  return exact_value;
}

#endif  // KERNEL_KERNEL_INTERNAL_H
