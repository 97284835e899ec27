// The Wigner 6j symbol by Racah's single sum, and the triangle coefficients it is built from.
#include <algorithm>
#include <cmath>
#include <limits>

#include "kernel.h"
#include "kernel_internal.h"

namespace {

// The squared triangle coefficient on 64-bit combinations of doubled spins.
double triangle_delta_wide(long long two_a, long long two_b, long long two_c) {
  const double p1 = factorial_of((two_a + two_b - two_c) / 2);
  const double p2 = factorial_of((two_a + two_c - two_b) / 2);
  const double p3 = factorial_of((two_b + two_c - two_a) / 2);
  const double q = factorial_of((two_a + two_b + two_c) / 2 + 1);
  return ((p1 * p2) * p3) / q;
}

}  // namespace

double triangle_delta(int two_a, int two_b, int two_c) {
  return triangle_delta_wide(two_a, two_b, two_c);
}

double six_j(int two_a, int two_b, int two_c, int two_d, int two_e, int two_f) {
  const bool admissible =
      triad_holds(two_a, two_b, two_e) && triad_holds(two_a, two_c, two_f) &&
      triad_holds(two_b, two_d, two_f) && triad_holds(two_c, two_d, two_e) &&
      std::max({two_a, two_b, two_c, two_d, two_e, two_f}) <= largest_exact_doubled_spin;
  return corrected(six_j_plain(two_a, two_b, two_c, two_d, two_e, two_f), admissible,
                   [&] { return exact_six_j(two_a, two_b, two_c, two_d, two_e, two_f); });
}

Evaluated six_j_plain(long long two_a, long long two_b, long long two_c, long long two_d,
                      long long two_e, long long two_f) {
  // Prefactor: the square root of the four squared triangle coefficients.
  const double t1 = triangle_delta_wide(two_a, two_b, two_e);
  const double t2 = triangle_delta_wide(two_a, two_c, two_f);
  const double t3 = triangle_delta_wide(two_b, two_d, two_f);
  const double t4 = triangle_delta_wide(two_c, two_d, two_e);
  const double prefactor = std::sqrt(t4 * ((t1 * t2) * t3));
  // Factorials that overflow, or a prefactor that underflows, leave no digits to trust.
  bool out_of_double_range = !(t4 * ((t1 * t2) * t3) >= std::numeric_limits<double>::min()) ||
                             !std::isfinite(prefactor) ||
                             factorial_of((two_a + two_b + two_c + two_d) / 2 + 1) > 1e300;

  // The doubled summation index k runs where all seven denominator factorials are defined.
  const long long s = two_a + two_b + two_c + two_d;
  const auto [lower, upper] = six_j_sum_range(two_a, two_b, two_c, two_d, two_e, two_f);

  double sign = phase_of((s + lower) / 2);
  double sum = 0.0;
  double magnitudes = 0.0;  // Σ |m (s N / Q)|, for the error bound
  long long terms = 0;
  for (long long k = lower; k <= upper; k += 2) {
    const double numerator = factorial_of((s - k) / 2 + 1);
    const double denominator = factorial_of(k / 2) *
                               factorial_of((two_e + two_f + k - two_a - two_d) / 2) *
                               factorial_of((two_e + two_f + k - two_b - two_c) / 2) *
                               factorial_of((two_a + two_b - two_e - k) / 2) *
                               factorial_of((two_c + two_d - two_e - k) / 2) *
                               factorial_of((two_a + two_c - two_f - k) / 2) *
                               factorial_of((two_b + two_d - two_f - k) / 2);
    const double product = prefactor * ((sign * numerator) / denominator);
    out_of_double_range |= !std::isfinite(denominator);
    sum = sum + product;
    magnitudes += std::fabs(product);
    ++terms;
    sign = -sign;
    // Once not a number (factorials past 170), the sum stays so: no need to run on.
    if (std::isnan(sum)) break;
  }
  if (out_of_double_range || !std::isfinite(sum) || !std::isfinite(magnitudes)) {
    return {sum, std::numeric_limits<double>::infinity()};
  }
  // Eight factorials in each term, and sixteen under the root of the prefactor, reach at most
  // (two_a + two_b + two_c + two_d) / 2 + 1.
  return {sum, sum_error_bound(magnitudes, s / 2 + 1, 16, terms)};
}
