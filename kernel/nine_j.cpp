// The Wigner 9j symbol as a sum over products of three 6j symbols.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "kernel.h"
#include "kernel_internal.h"

double nine_j(int two_ja, int two_jb, int two_jab, int two_jc, int two_jd, int two_jcd, int two_jac,
              int two_jbd, int two_j) {
  const long long ja = two_ja, jb = two_jb, jab = two_jab, jc = two_jc, jd = two_jd;
  const long long jcd = two_jcd, jac = two_jac, jbd = two_jbd, j = two_j;
  const bool admissible =
      triad_holds(ja, jb, jab) && triad_holds(jc, jd, jcd) && triad_holds(jac, jbd, j) &&
      triad_holds(ja, jc, jac) && triad_holds(jb, jd, jbd) && triad_holds(jab, jcd, j) &&
      std::max({ja, jb, jab, jc, jd, jcd, jac, jbd, j}) <= largest_exact_doubled_spin_9j;
  return corrected(nine_j_plain(ja, jb, jab, jc, jd, jcd, jac, jbd, j), admissible,
                   [&] { return exact_nine_j(ja, jb, jab, jc, jd, jcd, jac, jbd, j); });
}

Evaluated nine_j_plain(long long two_ja, long long two_jb, long long two_jab, long long two_jc,
                       long long two_jd, long long two_jcd, long long two_jac, long long two_jbd,
                       long long two_j) {
  const auto [lower, upper] = nine_j_sum_range(two_ja, two_jb, two_jc, two_jcd, two_jbd, two_j);

  double sum = 0.0;
  // The error of each term from those of its three 6j symbols and its three roundings, and the
  // error of adding the terms up.
  double error = 0.0, magnitudes = 0.0;
  long long terms = 0;
  for (long long x = lower; x <= upper; x += 2) {
    const Evaluated w1 = six_j_plain(two_ja, two_j, two_jc, two_jbd, x, two_jac);
    const Evaluated w2 = six_j_plain(two_jb, two_jcd, two_jbd, two_jc, x, two_jd);
    const Evaluated w3 = six_j_plain(two_ja, two_j, two_jb, two_jcd, x, two_jab);
    const double weight = static_cast<double>(x + 1);
    double term = weight * ((w1.value * w2.value) * w3.value);
    // (-1)^(2X): every x of one sum has the parity of 2ja + 2J.
    if (x % 2 != 0) term = -term;
    sum += term;
    const double size = std::fabs(term);
    error += weight * ((std::fabs(w1.value) + w1.error) * (std::fabs(w2.value) + w2.error) *
                           (std::fabs(w3.value) + w3.error) -
                       std::fabs((w1.value * w2.value) * w3.value)) +
             4 * unit_roundoff * size;
    magnitudes += size;
    ++terms;
    if (std::isnan(sum)) break;
  }
  const double bound = 2.0 * (error + static_cast<double>(terms) * unit_roundoff * magnitudes);
  if (!std::isfinite(sum) || !std::isfinite(bound)) {
    return {sum, std::numeric_limits<double>::infinity()};
  }
  return {sum, bound};
}
