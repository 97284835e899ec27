// A double with a rigorous bound on its distance from the exact number it stands for, and the
// one rule by which such values multiply. The dialogue's double arithmetic and the coupling
// tables carry their errors in it. Pure; safe from any thread.
#ifndef KERNEL_BOUNDED_H
#define KERNEL_BOUNDED_H

#include <cmath>
#include <limits>

namespace angmom::kernel {

// |value - exact| <= error; an infinite error where nothing could be proved.
struct Bounded {
  double value;
  double error;
};

// Rounding error of double arithmetic: half a unit in the last place of 1, 2^-53.
constexpr double unit_roundoff = 1.1102230246251565e-16;

// What underflow can lose beyond the relative rounding: each operation whose result falls below
// the normal range loses at most half the smallest subnormal, and a handful of them together
// stay far below the smallest normal double, which a bound adds whole. Above about 1e-292 the
// addition changes no double at all, so it costs nothing where bounds are compared with 1e-10.
constexpr double underflow_loss = std::numeric_limits<double>::min();

// A bound formed in a handful of rounded double operations on non-negative numbers, widened by 16
// unit roundoffs, stays an upper bound of the real expression: each operation is off by at most
// one unit roundoff relative, and (1 + u)^k <= 1 + 16u for k <= 15.
constexpr double bound_slack = 1 + 16 * unit_roundoff;

// The product a × b as double arithmetic forms it, with its bound. With A, B the exact values,
// |a b - A B| <= |a - A| |b| + |A| |b - B| <= ea |b| + (|a| + ea) eb, plus the rounding of a b,
// at most u |a b| or the underflow loss; the bound's own five operations are covered by the
// slack and the underflow term. An infinite bound against a zero gives a NaN, which compares
// false with every limit and so is never trusted.
inline Bounded times(const Bounded& a, const Bounded& b) {
  const double product = a.value * b.value;
  return {product, (a.error * std::fabs(b.value) + (std::fabs(a.value) + a.error) * b.error +
                    unit_roundoff * std::fabs(product) + underflow_loss) *
                       bound_slack};
}

// A bound on the error of a sum of products of factorials, from the sum of the magnitudes of its
// terms: each factorial up to n! is off by at most n roundings (the ascending product), each
// term takes a fixed number more, and adding n terms at most n; twice that, for safety.
// Infinite where the bound itself overflows.
inline double sum_error_bound(double magnitudes, long long largest_argument, long long factorials,
                              long long terms) {
  const double roundings = static_cast<double>(factorials) * static_cast<double>(largest_argument) +
                           static_cast<double>(terms) + 20.0;
  const double bound = 2.0 * roundings * unit_roundoff * magnitudes;
  return std::isfinite(bound) ? bound : std::numeric_limits<double>::infinity();
}

}  // namespace angmom::kernel

#endif  // KERNEL_BOUNDED_H
