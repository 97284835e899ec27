// The Wigner 6j symbol by Racah's single sum, and the triangle coefficients it is built from.
#include <algorithm>
#include <cmath>
#include <limits>

#include "kernel.h"
#include "kernel_internal.h"

namespace {

// The squared triangle coefficient on 64-bit combinations of doubled spins.
double triangle_delta_wide(long long a, long long b, long long c) {
  const double p1 = factorial_of((a + b - c) / 2);
  const double p2 = factorial_of((a + c - b) / 2);
  const double p3 = factorial_of((b + c - a) / 2);
  const double q = factorial_of((a + b + c) / 2 + 1);
  return ((p1 * p2) * p3) / q;
}

}  // namespace

double triangle_delta(int a, int b, int c) { return triangle_delta_wide(a, b, c); }

double six_j(int a, int b, int c, int d, int e, int f) {
  const bool admissible = triad_holds(a, b, e) && triad_holds(a, c, f) && triad_holds(b, d, f) &&
                          triad_holds(c, d, e) &&
                          std::max({a, b, c, d, e, f}) <= largest_exact_doubled_spin;
  return corrected(six_j_plain(a, b, c, d, e, f), admissible,
                   [&] { return exact_six_j(a, b, c, d, e, f); });
}

Evaluated six_j_plain(long long a, long long b, long long c, long long d, long long e,
                      long long f) {
  // Prefactor: the square root of the four squared triangle coefficients.
  const double t1 = triangle_delta_wide(a, b, e);
  const double t2 = triangle_delta_wide(a, c, f);
  const double t3 = triangle_delta_wide(b, d, f);
  const double t4 = triangle_delta_wide(c, d, e);
  const double prefactor = std::sqrt(t4 * ((t1 * t2) * t3));
  // Factorials that overflow, or a prefactor that underflows, leave no digits to trust.
  bool out_of_double_range = !(t4 * ((t1 * t2) * t3) >= std::numeric_limits<double>::min()) ||
                             !std::isfinite(prefactor) ||
                             factorial_of((a + b + c + d) / 2 + 1) > 1e300;

  // The doubled summation index k runs where all seven denominator factorials are defined.
  const long long s = a + b + c + d;
  const long long lower_list[] = {0, 0, a + d - e - f, b + c - e - f};
  const long long upper_list[] = {0, s + 2, a + b - e, c + d - e, a + c - f, b + d - f};
  const long long lower = max_of(lower_list, 3);
  const long long upper = min_of(upper_list, 5);

  double sign = phase_of((s + lower) / 2);
  double sum = 0.0;
  double magnitudes = 0.0;  // Σ |m (s N / Q)|, for the error bound
  long long terms = 0;
  for (long long k = lower; k <= upper; k += 2) {
    const double numerator = factorial_of((s - k) / 2 + 1);
    const double denominator =
        factorial_of(k / 2) * factorial_of((e + f + k - a - d) / 2) *
        factorial_of((e + f + k - b - c) / 2) * factorial_of((a + b - e - k) / 2) *
        factorial_of((c + d - e - k) / 2) * factorial_of((a + c - f - k) / 2) *
        factorial_of((b + d - f - k) / 2);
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
  // (a + b + c + d) / 2 + 1.
  return {sum, sum_error_bound(magnitudes, s / 2 + 1, 16, terms)};
}
