// The Wigner 9j symbol as a sum over products of three 6j symbols.
#include <cmath>
#include <cstdlib>

#include "kernel.h"
#include "kernel_internal.h"

double nine_j(int two_ja, int two_jb, int two_jab, int two_jc, int two_jd, int two_jcd, int two_jac,
              int two_jbd, int two_j) {
  const long long ja = two_ja, jb = two_jb, jab = two_jab, jc = two_jc, jd = two_jd;
  const long long jcd = two_jcd, jac = two_jac, jbd = two_jbd, j = two_j;

  // x couples with (ja, J), (jbd, jc) and (jb, jcd) alike; all three ranges have its parity.
  const long long lower_list[] = {0, std::llabs(ja - j), std::llabs(jbd - jc),
                                  std::llabs(jb - jcd)};
  const long long upper_list[] = {0, ja + j, jbd + jc, jb + jcd};
  const long long lower = max_of(lower_list, 3);
  const long long upper = min_of(upper_list, 3);

  double sum = 0.0;
  for (long long x = lower; x <= upper; x += 2) {
    const double w1 = six_j_wide(ja, j, jc, jbd, x, jac);
    const double w2 = six_j_wide(jb, jcd, jbd, jc, x, jd);
    const double w3 = six_j_wide(ja, j, jb, jcd, x, jab);
    double term = static_cast<double>(x + 1) * ((w1 * w2) * w3);
    // (-1)^(2X): every x of one sum has the parity of 2ja + 2J.
    if (x % 2 != 0) term = -term;
    sum += term;
    if (std::isnan(sum)) break;
  }
  return sum;
}
