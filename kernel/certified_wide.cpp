// The certified fast paths of certified_wide.h: the 3j symbols and the Clebsch-Gordan
// coefficients up to 2j = 300, the 6j symbols up to 2j = 200, the 9j symbol up to 2j = 100, in
// double-double with proved bounds (and the 3j and 6j sums that cancel deeply once more in
// triple-double); and the middle paths of the 6j symbol to 2j = 100 and the 9j symbol to 2j =
// 50, with loose products and sums whose bounds are proved where they are defined.
//
// Notation: u = 2^-53, the unit roundoff. The error bounds used, each for operands whose low
// parts are at most u times their high parts (every double-double formed here is so, being the
// result of a quick_two_sum or read from the table below):
// - a table entry is within 2^-105 of its value, relative;
// - multiply(x, y) of double_double.h: x.hi y.hi is exact (two_product); the roundings of
//   x.lo y.hi (at most u^2), of the fused cross product (2u^2), of p.lo + cross (3u^2) and the
//   omitted x.lo y.lo (u^2) give at most 7u^2 < 2^-103 relative to x y; a product by an exact
//   double integer, at most 2u^2;
// - add(x, y) of double_double.h (the accurate double-double sum): within 3u^2 < 2^-104 of
//   x + y, relative to |x + y|;
// - square_root(a) of double_double.h: the root of the high part, one Newton step formed with
//   an exact residual (two_product), whose omitted low part and final quotient add u^2 each, and
//   the step's own quadratic error u^2 / 2: within 3u^2 < 2^-103, plus half the relative error
//   of a.
// First-order sums of these bounds are widened at each certification by factors of two or more,
// which covers every second-order term, the roundings of the bounds themselves and the error of
// the sums of magnitudes, formed in plain doubles.
#include "certified_wide.h"

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "bounded.h"
#include "constant_roots.h"
#include "double_double.h"
#include "symbol_sums.h"

namespace angmom::kernel {

namespace {

// ---- Factorials scaled by powers of two ---------------------------------------------------------
//
// n! = up[n].m × 2^up[n].e and 1/n! = down[n].m × 2^down[n].e for 0 <= n <= 511, each
// double-double in [1, 2] and within 2^-105 of its value, relative. The compiler forms them from
// a 256-bit mantissa multiplied or divided by n at each step (truncated, 2^-255 each, so within
// 2^-245 after 511 steps); the first 106 bits are split into two doubles, and a quick_two_sum
// makes the low part at most half an ulp of the high one. The sums reach 511! at most: a 3j
// symbol of 2j = 300 needs (J + 1)! <= 451!, a 6j symbol of 2j = 200 (t + 1)! <= 401!, a 9j
// symbol of 2j = 100 at most 251!.
constexpr int scaled_factorial_count = 512;

__extension__ typedef unsigned __int128 Unsigned128;

// The 256-bit mantissas m × 2^e, 2^255 <= m < 2^256, of constant_roots.h, with their exact
// steps: multiplied or divided by n and truncated to 256 bits.
using constant_roots::Mantissa;

// The leading 106 bits of m / 2^255 in [1, 2) as a normalized double-double.
constexpr Double2 leading_double2(const Mantissa& x) {
  const std::uint64_t top = x.limb[3] >> 11;
  const std::uint64_t next = ((x.limb[3] & 0x7ff) << 42) | (x.limb[2] >> 22);
  const double hi = static_cast<double>(top) * 0x1p-52, lo = static_cast<double>(next) * 0x1p-105;
  const double sum = hi + lo;
  return {sum, lo - (sum - hi)};
}

// A double-double times a power of two: m × 2^e.
struct Scaled {
  Double2 m;
  int e;
};

struct ScaledFactorials {
  Scaled up[scaled_factorial_count], down[scaled_factorial_count];
};

constexpr ScaledFactorials scaled_factorials() {
  ScaledFactorials table{};
  Mantissa up = constant_roots::one(), down = up;
  for (int n = 0; n < scaled_factorial_count; ++n) {
    if (n > 1) {
      constant_roots::multiply_by(up, static_cast<std::uint64_t>(n));
      constant_roots::divide_by(down, static_cast<std::uint64_t>(n));
    }
    // m × 2^e = (m / 2^255) × 2^(e + 255).
    table.up[n] = {leading_double2(up), up.exponent + 255};
    table.down[n] = {leading_double2(down), down.exponent + 255};
  }
  return table;
}

constexpr ScaledFactorials scaled_table = scaled_factorials();

// Half an even sum of doubled spins: an arithmetic shift (g++ shifts signed integers
// arithmetically), which is exact for every even number and needs no correction for the sign.
[[gnu::always_inline]] inline long long half(long long two_x) { return two_x >> 1; }

[[gnu::always_inline]] inline Scaled factorial(long long n) {
  const auto i = static_cast<std::size_t>(n);
  return scaled_table.up[i];
}

[[gnu::always_inline]] inline Scaled reciprocal_factorial(long long n) {
  const auto i = static_cast<std::size_t>(n);
  return scaled_table.down[i];
}

[[gnu::always_inline]] inline Scaled times(const Scaled& a, const Scaled& b) {
  return {multiply(a.m, b.m), a.e + b.e};
}

// The product of the factors, pairwise (the first two, then the next two, ..., then their
// products) so that the processor overlaps them, and by value, so that they stay in registers:
// n - 1 products of n factors, each within 2^-103. Each factor is at most 2 or a small integer,
// so the mantissa stays far inside the range of doubles.
[[gnu::always_inline]] inline Scaled product(const Scaled& a) { return a; }

template <typename... Rest>
[[gnu::always_inline]] inline Scaled product(const Scaled& a, const Scaled& b,
                                             const Rest&... rest) {
  return product(rest..., times(a, b));
}

// The binary exponent of a positive normal double, and the power of two 2^e for -1022 <= e <=
// 1023, both from the bits, without a library call.
[[gnu::always_inline]] inline int exponent_of(double x) {
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return static_cast<int>((bits >> 52) & 0x7ff) - 1023;
}

[[gnu::always_inline]] inline double power_of_two(int e) {
  const std::uint64_t bits = static_cast<std::uint64_t>(e + 1023) << 52;
  double x;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

// √(m × 2^e) as a scaled double-double: an odd e is made even by doubling m (exact).
[[gnu::always_inline]] inline Scaled scaled_root(Scaled a) {
  if ((a.e & 1) != 0) {
    a.m = {2 * a.m.hi, 2 * a.m.lo};
    a.e -= 1;
  }
  return {square_root(a.m), a.e / 2};
}

// x + y for x, y > 0 (normalized): the high parts' sum exact (two_sum), the low parts' sum
// within u^2 (x.hi + y.hi) and its addition to the error term within 2u^2 (x.hi + y.hi) more:
// within 3u^2 (1 + 3u) (x + y), as the accurate sum of double_double.h, in 8 operations
// rather than 14.
[[gnu::always_inline]] inline Double2 add_positive(const Double2& x, const Double2& y) {
  const Double2 s = two_sum(x.hi, y.hi);
  return quick_two_sum(s.hi, s.lo + (x.lo + y.lo));
}

// ---- The alternating sum of a hypergeometric series -----------------------------------------
//
// Σ_i (-1)^i R_i over i = 0 .. count - 1, with R_0 = 1 and R_(i+1) = R_i × up_i / down_i for
// integers 1 <= up_i, down_i < 2^52 that ratio(i, up, down) gives exactly as doubles; R_i is
// the ratio of the series' terms T_(i0+i) / T_i0.
//
// The ratio: inverse = fl(1 / down) and q = fl(up × inverse) are within 2u + u^2 of up / down.
// The remainder up - q down is a multiple of ulp(q) (up and q down are, ulp(q) <= 1 for q <
// 2^53) of size at most (2u + u^2) up, so at most 2 down + 1 < 2^53 ulps: exactly representable,
// so the fused multiply-add forms it exactly. q + remainder / down is up / down exactly; its
// second part, formed as fl(remainder × inverse), is off by at most (2u + u^2)^2 up / down. So
// the ratio, as quick_two_sum(q, ...) (exact), is within 4u^2 (1 + u) of up / down, relative.
// Each R_i is then a product of i ratios, i multiplications each within 7u^2: within 11 i u^2
// (first order) of its value. The even and the odd terms are summed apart, all of one sign, so
// each partial sum is at most the sum M of all magnitudes, and each addition (add_positive) is
// within 3u^2 M; the last addition (even minus odd, the accurate sum) too. So
//   |computed sum - Σ (-1)^i R_i| <= (11 (count - 1) + 3 count) u^2 M <= count × 2^-102 × M,
// since 14u^2 < 2^-102. M is summed in doubles from the high parts, within (count + 2) u of the
// exact one.
//
// The result is scaled by 2^-s, s the binary exponent of the computed M (exact, M >= 1), so that
// products of several such sums stay inside the range of doubles: R_i <= 2^990 in every use here,
// the sum of magnitudes below 2^1000.
struct SeriesSum {
  Double2 sum;        // Σ (-1)^i R_i × 2^-scale
  double magnitudes;  // M × 2^-scale, in [1, 2)
  int scale;
  long long count;
};

template <typename Ratio>
[[gnu::always_inline]] inline SeriesSum alternating_series(long long count, Ratio ratio) {
  Double2 term = {1, 0}, even = {1, 0}, odd = {0, 0};
  double magnitudes = 1;
  for (long long i = 1; i < count; ++i) {
    double up = 0, down = 1;
    ratio(i - 1, up, down);
    const double inverse = 1 / down;
    const double q = up * inverse;
    const double remainder = std::fma(-q, down, up);
    term = multiply(term, quick_two_sum(q, remainder * inverse));
    magnitudes += term.hi;
    if ((i & 1) != 0) {
      odd = add_positive(odd, term);
    } else {
      even = add_positive(even, term);
    }
  }
  const Double2 sum = add(even, negated(odd));
  const int scale = exponent_of(magnitudes);
  const double down = power_of_two(-scale);
  return {{sum.hi * down, sum.lo * down}, magnitudes * down, scale, count};
}

// ---- Certification ------------------------------------------------------------------------------

// Sets `value` to the double nearest (hi + lo) × 2^exponent and gives true where every real
// number within `slack` of hi + lo (hi > 0) rounds to hi × 2^exponent: the interval lies strictly
// inside the half gaps to hi's neighbours (so no halfway point lies in it), and the result is a
// normal double, whose gaps scale with it exactly. The comparisons are of rounded sums, but
// rounding is monotone: fl(lo + slack) < g implies lo + slack < g for a double g.
[[gnu::always_inline]] inline bool certified_scaled(const Double2& result, double relative,
                                                    double absolute, int exponent, double& value) {
  const double hi = std::fabs(result.hi), lo = result.hi < 0 ? -result.lo : result.lo;
  // Also false for a zero, an infinite or a NaN result.
  if (!(hi >= 0x1p-900 && hi <= 0x1p900)) return false;
  const int hi_exponent = exponent_of(hi);
  const int final_exponent = hi_exponent + exponent;
  if (final_exponent < -1022 || final_exponent > 1023) return false;
  std::uint64_t bits;
  std::memcpy(&bits, &hi, sizeof bits);
  constexpr std::uint64_t fraction_bits = (std::uint64_t{1} << 52) - 1;
  const double half_gap_above = power_of_two(hi_exponent - 53);
  const double half_gap_below = (bits & fraction_bits) == 0 ? half_gap_above / 2 : half_gap_above;
  const double slack = relative * hi + absolute;
  if (!(lo + slack < half_gap_above && slack - lo < half_gap_below)) return false;
  bits = (bits & fraction_bits) | (static_cast<std::uint64_t>(final_exponent + 1023) << 52);
  double magnitude;
  std::memcpy(&magnitude, &bits, sizeof magnitude);
  value = result.hi < 0 ? -magnitude : magnitude;
  return true;
}

// The symbol ± √P × G × S for a root's argument P and a factor G, products of table entries,
// and a series' sum S (× 2^scale) within sum_error (× 2^scale) of its value: the sign `negative`,
// P within p_error and G within g_error of their values (relative; first order).
//
// The root: within p_error / 2 + 2^-103; the product G × root, 2^-103 more; times the series'
// sum, 2^-103 more. So the computed result lies within
//   (p_error / 2 + g_error + 3 × 2^-103) |result| + |G √P| × sum_error
// of the exact value (first order); the caller's errors are at most 2^-97, so the relative
// part is below 2^-96, and the slack given the test is twice both parts.
[[gnu::always_inline]] inline bool finish_with(const Scaled& root_argument, const Scaled& factor,
                                               const Double2& sum, double sum_error, int scale,
                                               bool negative, double& value) {
  const Scaled root = scaled_root(root_argument);
  const Double2 prefactor = multiply(factor.m, root.m);
  Double2 result = multiply(prefactor, sum);
  if (negative) result = negated(result);
  const double absolute = 2 * std::fabs(prefactor.hi) * sum_error;
  return certified_scaled(result, 0x1p-95, absolute, factor.e + root.e + scale, value);
}

// The same for the double-double series, within count × 2^-102 × M.
[[gnu::always_inline]] inline bool finish(const Scaled& root_argument, const Scaled& factor,
                                          const SeriesSum& series, bool negative, double& value) {
  return finish_with(root_argument, factor, series.sum,
                     0x1p-102 * static_cast<double>(series.count) * series.magnitudes, series.scale,
                     negative, value);
}

// Where the rounding is not proved, the sum may still be proved zero: the symbol's sum is the
// integer first × Σ (-1)^i R_i (the first term times the series), and the exact series lies
// within count × 2^-102 × M of the computed one (2^-101 here, for the rounding of the bound and
// of first, within 2^-98); an integer below 1/2 in magnitude is 0. Rare, so not inlined; ldexp
// overflows to infinity, which fails the test.
[[gnu::noinline]] bool integer_sum_vanishes(const Scaled& first, const SeriesSum& series) {
  const double bound = std::fabs(series.sum.hi) + std::fabs(series.sum.lo) +
                       0x1p-101 * static_cast<double>(series.count) * series.magnitudes;
  return std::ldexp(first.m.hi * bound, first.e + series.scale) < 0.5;
}

// ---- The series in triple-double ----------------------------------------------------------------
//
// Where the double-double sum cancels too deeply for its rounding to be proved (at 2j = 200 about
// one 3j symbol in twenty, cancelling by 2^-40 to 2^-65), the same series once more with each
// term in three doubles x0 + x1 + x2, |x1| <= 2.1u |x0|, |x2| <= 2.1u |x1|:
// - the ratio up / down as q1 + q2 + q3: q1 = fl(up × inverse), the remainder r1 = up - q1 down
//   exact (as in alternating_series), q2 = fl(r1 × inverse), r2 = r1 - q2 down exact by the same
//   argument one level down (r1 and q2 down are multiples of ulp(q2), |r2| <= (2u + u^2)|r1|),
//   q3 = fl(r2 × inverse): q1 + q2 + r2 / down is up / down exactly, and q3 is within (2u + u^2)
//   |r2 / down| of its last part: within 8.1u^3 of up / down, relative;
// - the product of two such (P = |x0 y0|): x0 y0, x0 y1 and x1 y0 exact (two_product), their
//   parts of order u summed exactly (two_sum), the seven parts of order u^2 (at most 27u^2 P
//   together) summed in nine roundings of at most 27u^3 P each, the parts x1 y2, x2 y1, x2 y2
//   (below 19u^3 P) dropped, and the three results renormalized exactly (two_sum): within
//   194u^3 < 2^-151.3 of x y, relative, and normalized as above;
// so R_i is within 203 i u^3 R_i of its value. The sum: the 3 count components of the terms,
// with the terms' signs, add up exactly to the sum of the computed terms; two passes of exact
// two_sum cascades (each leaves the sum unchanged and carries it into the last element) leave a
// tail of small elements, which is summed in plain doubles (within m u of the sum of its
// magnitudes, m the number of elements, a bound formed at run time) and added to the last one
// exactly. So the computed sum is within
//   203 count u^3 M + m u Σ |tail| + count × 2^-1065 < count × 2^-150 × M + m u Σ |tail| + ...
// of Σ (-1)^i R_i, the last part for the roundings below the normal range in the decreasing
// tail of the series (the terms are log-concave: each ratio is smaller than the one before, so a
// term never grows again after falling below one, and an absolute loss of 2^-1074 per rounding
// is never multiplied up). The same tail losses, below count × 2^-1070, are covered by the
// double-double bound's margin.
struct Double3 {
  double a0, a1, a2;
};

[[gnu::always_inline]] inline Double3 ratio_in_three(double up, double down) {
  const double inverse = 1 / down;
  const double q1 = up * inverse;
  const double r1 = std::fma(-q1, down, up);
  const double q2 = r1 * inverse;
  const double r2 = std::fma(-q2, down, r1);
  return {q1, q2, r2 * inverse};
}

[[gnu::always_inline]] inline Double3 multiply_three(const Double3& x, const Double3& y) {
  const Double2 p00 = two_product(x.a0, y.a0);
  const Double2 p01 = two_product(x.a0, y.a1), p10 = two_product(x.a1, y.a0);
  const Double2 s = two_sum(p01.hi, p10.hi);
  const Double2 t = two_sum(s.hi, p00.lo);
  const double z =
      ((s.lo + t.lo) + (p01.lo + p10.lo)) + ((x.a0 * y.a2 + x.a2 * y.a0) + x.a1 * y.a1);
  const Double2 first = two_sum(p00.hi, t.hi);
  const Double2 second = two_sum(first.lo, z);
  return {first.hi, second.hi, second.lo};
}

// The series' sum (× 2^-scale) in double-double and a bound on its error (× 2^-scale).
struct TripleSeriesSum {
  Double2 sum;
  double error;
};

template <typename Ratio>
[[gnu::always_inline]] inline TripleSeriesSum triple_series(long long count, int scale,
                                                            Ratio ratio) {
  // The components of at most 151 terms (count <= 2j / 2 + 1 for 2j <= 300).
  constexpr int largest_count = wide_largest_two_j_3j / 2 + 1;
  double parts[3 * largest_count];
  if (count > largest_count) return {{0, 0}, INFINITY};
  Double3 term = {1, 0, 0};
  double magnitudes = 1;
  int m = 0;
  parts[m++] = 1;
  for (long long i = 1; i < count; ++i) {
    double up = 0, down = 1;
    ratio(i - 1, up, down);
    term = multiply_three(term, ratio_in_three(up, down));
    magnitudes += term.a0;
    const double sign = (i & 1) != 0 ? -1 : 1;
    parts[m++] = sign * term.a0;
    parts[m++] = sign * term.a1;
    parts[m++] = sign * term.a2;
  }
  for (int pass = 0; pass < 2; ++pass) {
    for (int k = 1; k < m; ++k) {
      const Double2 s = two_sum(parts[k], parts[k - 1]);
      parts[k] = s.hi;
      parts[k - 1] = s.lo;
    }
  }
  double tail = 0, tail_magnitudes = 0;
  for (int k = 0; k + 1 < m; ++k) {
    tail += parts[k];
    tail_magnitudes += std::fabs(parts[k]);
  }
  const Double2 sum = two_sum(parts[m - 1], tail);
  const double down = power_of_two(-scale);
  const double error = (0x1p-150 * static_cast<double>(count) * magnitudes +
                        static_cast<double>(m) * unit_roundoff * tail_magnitudes +
                        static_cast<double>(count) * 0x1p-1065) *
                       down;
  return {{sum.hi * down, sum.lo * down}, error};
}

// ---- The 3j symbol -----------------------------------------------------------------------------
//
// (j1 j2 j3; m1 m2 m3) = (-1)^(j1-j2-m3) √(Π(j ± m)! / ((J + 1)! a! b! c!)) B, with J = j1 + j2
// + j3, the triad's a = j1 + j2 - j3, b = j1 - j2 + j3, c = -j1 + j2 + j3, and the integer
//   B = Σ_k (-1)^k T_k,  T_k = C(a, k) C(b, n1 - k) C(c, n2 - k),  n1 = j1 - m1, n2 = j2 + m2,
// over the k of its nonzero terms. T_(k+1) / T_k = (a - k)(n1 - k)(n2 - k) / ((k + 1)(b - n1 + k
// + 1)(c - n2 + k + 1)), each product below 301^3 < 2^25 (every 2j <= 300). With the first term k0,
//   T_k0 = a! b! c! / (k0! (a - k0)! (n1 - k0)! (b - n1 + k0)! (n2 - k0)! (c - n2 + k0)!),
// the symbol is (-1)^(j1-j2-m3+k0) √P × G × S with S the series of ratios above and
//   P = weight Π(j ± m)! a! b! c! / (J + 1)!   (ten table entries, ten products),
//   G = 1 / (k0! (a - k0)! (n1 - k0)! (b - n1 + k0)! (n2 - k0)! (c - n2 + k0)!)   (six, five).
// P is within 10 × 2^-105 + 10 × 2^-103 < 2^-99.4, G within 6 × 2^-105 + 5 × 2^-103 < 2^-100.
// Every argument is at most J + 1 <= 451. Terms: T_k <= C(300, 150)^3 < 2^890.
[[gnu::always_inline]] inline bool three_j_wide_body(int two_j1, int two_j2, int two_j3, int two_m1,
                                                     int two_m2, int two_m3, int weight, int sign,
                                                     double& value) {
  const long long a = half(two_j1 + two_j2 - two_j3), b = half(two_j1 - two_j2 + two_j3);
  const long long c = half(-two_j1 + two_j2 + two_j3);
  const long long n1 = half(two_j1 - two_m1), n2 = half(two_j2 + two_m2);
  const long long lower = std::max({0LL, n1 - b, n2 - c});
  const long long upper = std::min({a, n1, n2});
  if (lower > upper) {
    value = 0.0;
    return true;
  }
  auto ratio = [&](long long i, double& up, double& down) {
    const long long k = lower + i;
    up = static_cast<double>((a - k) * (n1 - k) * (n2 - k));
    down = static_cast<double>((k + 1) * (b - n1 + k + 1) * (c - n2 + k + 1));
  };
  const SeriesSum series = alternating_series(upper - lower + 1, ratio);

  const Scaled under =
      product(factorial(half(two_j1 + two_m1)), factorial(n1), factorial(n2),
              factorial(half(two_j2 - two_m2)), factorial(half(two_j3 + two_m3)),
              factorial(half(two_j3 - two_m3)), factorial(a), factorial(b), factorial(c),
              reciprocal_factorial(half(two_j1 + two_j2 + two_j3) + 1),
              Scaled{{static_cast<double>(weight), 0}, 0});
  const Scaled outside =
      product(reciprocal_factorial(lower), reciprocal_factorial(a - lower),
              reciprocal_factorial(n1 - lower), reciprocal_factorial(b - n1 + lower),
              reciprocal_factorial(n2 - lower), reciprocal_factorial(c - n2 + lower));
  const bool odd_phase = (((two_j1 - two_j2 - two_m3) / 2 + lower) & 1) != 0;
  const bool negative = odd_phase != (sign < 0);
  if (finish(under, outside, series, negative, value)) return true;
  // The first term T_k0 = a! b! c! × G, an integer.
  if (integer_sum_vanishes(product(outside, factorial(a), factorial(b), factorial(c)), series)) {
    value = 0.0;
    return true;
  }
  // With J odd, a symbol that an odd permutation of its columns or the negation of its
  // projections leaves unchanged is its own negative: zero, also where the sum is too large
  // for the test above.
  const bool odd_sum = (((two_j1 + two_j2 + two_j3) / 2) & 1) != 0;
  if (odd_sum &&
      ((two_m1 == 0 && two_m2 == 0) || (two_j1 == two_j2 && two_m1 == two_m2) ||
       (two_j1 == two_j3 && two_m1 == two_m3) || (two_j2 == two_j3 && two_m2 == two_m3))) {
    value = 0.0;
    return true;
  }
  // The sum once more in triple-double.
  const TripleSeriesSum triple = triple_series(series.count, series.scale, ratio);
  return finish_with(under, outside, triple.sum, triple.error, series.scale, negative, value);
}

// The same sum and factors as three_j_wide_body, left unrounded: the result of finish_with and
// the bound that finish_with gives its test (twice the proved first-order bound, both parts).
[[gnu::always_inline]] inline bool three_j_estimate_body(int two_j1, int two_j2, int two_j3,
                                                         int two_m1, int two_m2, int two_m3,
                                                         WideEstimate& estimate) {
  const long long a = half(two_j1 + two_j2 - two_j3), b = half(two_j1 - two_j2 + two_j3);
  const long long c = half(-two_j1 + two_j2 + two_j3);
  const long long n1 = half(two_j1 - two_m1), n2 = half(two_j2 + two_m2);
  const long long lower = std::max({0LL, n1 - b, n2 - c});
  const long long upper = std::min({a, n1, n2});
  if (lower > upper) return false;
  auto ratio = [&](long long i, double& up, double& down) {
    const long long k = lower + i;
    up = static_cast<double>((a - k) * (n1 - k) * (n2 - k));
    down = static_cast<double>((k + 1) * (b - n1 + k + 1) * (c - n2 + k + 1));
  };
  const SeriesSum series = alternating_series(upper - lower + 1, ratio);
  const Scaled under =
      product(factorial(half(two_j1 + two_m1)), factorial(n1), factorial(n2),
              factorial(half(two_j2 - two_m2)), factorial(half(two_j3 + two_m3)),
              factorial(half(two_j3 - two_m3)), factorial(a), factorial(b), factorial(c),
              reciprocal_factorial(half(two_j1 + two_j2 + two_j3) + 1));
  const Scaled outside =
      product(reciprocal_factorial(lower), reciprocal_factorial(a - lower),
              reciprocal_factorial(n1 - lower), reciprocal_factorial(b - n1 + lower),
              reciprocal_factorial(n2 - lower), reciprocal_factorial(c - n2 + lower));
  const bool negative = ((((two_j1 - two_j2 - two_m3) / 2 + lower) & 1) != 0);
  const Scaled root = scaled_root(under);
  const Double2 prefactor = multiply(outside.m, root.m);
  Double2 result = multiply(prefactor, series.sum);
  if (negative) result = negated(result);
  const double hi = std::fabs(result.hi);
  if (!(hi >= 0x1p-900 && hi <= 0x1p900)) return false;
  const double sum_error = 0x1p-102 * static_cast<double>(series.count) * series.magnitudes;
  estimate = {result.hi, result.lo, outside.e + root.e + series.scale, 0x1p-95,
              2 * std::fabs(prefactor.hi) * sum_error};
  return true;
}

__attribute__((target("fma"))) bool three_j_estimate_fma(int two_j1, int two_j2, int two_j3,
                                                         int two_m1, int two_m2, int two_m3,
                                                         WideEstimate& estimate) {
  return three_j_estimate_body(two_j1, two_j2, two_j3, two_m1, two_m2, two_m3, estimate);
}
bool three_j_estimate_plain(int two_j1, int two_j2, int two_j3, int two_m1, int two_m2, int two_m3,
                            WideEstimate& estimate) {
  return three_j_estimate_body(two_j1, two_j2, two_j3, two_m1, two_m2, two_m3, estimate);
}

// The triangle coefficient Δ²(a b c) of doubled spins: three factorials up, one down (4 entries,
// 3 products).
[[gnu::always_inline]] inline Scaled triangle(long long two_a, long long two_b, long long two_c) {
  return product(factorial(half(two_a + two_b - two_c)), factorial(half(two_a - two_b + two_c)),
                 factorial(half(-two_a + two_b + two_c)),
                 reciprocal_factorial(half(two_a + two_b + two_c) + 1));
}

// The first term of Racah's sum without its sign, (t0 + 1)! / (Π (t0 - α)! Π (β - t0)!) (8
// entries, 7 products).
[[gnu::always_inline]] inline Scaled first_term(const SixJSum& racah) {
  const long long t = racah.t.lower;
  const long long* alpha = racah.alpha;
  const long long* beta = racah.beta;
  return product(factorial(t + 1), reciprocal_factorial(t - alpha[0]),
                 reciprocal_factorial(t - alpha[1]), reciprocal_factorial(t - alpha[2]),
                 reciprocal_factorial(t - alpha[3]), reciprocal_factorial(beta[0] - t),
                 reciprocal_factorial(beta[1] - t), reciprocal_factorial(beta[2] - t));
}

// six_j_sum of symbol_sums.h, its halves by half().
[[gnu::always_inline]] inline SixJSum racah_sum(long long two_j1, long long two_j2,
                                                long long two_j3, long long two_j4,
                                                long long two_j5, long long two_j6) {
  SixJSum sum = {{half(two_j1 + two_j2 + two_j3), half(two_j1 + two_j5 + two_j6),
                  half(two_j4 + two_j2 + two_j6), half(two_j4 + two_j5 + two_j3)},
                 {half(two_j1 + two_j2 + two_j4 + two_j5), half(two_j2 + two_j3 + two_j5 + two_j6),
                  half(two_j3 + two_j1 + two_j6 + two_j4)},
                 {0, 0}};
  sum.t = {std::max(std::max(sum.alpha[0], sum.alpha[1]), std::max(sum.alpha[2], sum.alpha[3])),
           std::min(std::min(sum.beta[0], sum.beta[1]), sum.beta[2])};
  return sum;
}

// ---- The 6j symbol -----------------------------------------------------------------------------
//
// {j1 j2 j3; j4 j5 j6} = √(Π Δ²) Σ_t (-1)^t (t + 1)! / (Π_i (t - α_i)! Π_k (β_k - t)!)
// (symbol_sums.h), each term the one before times (t + 2) Π (β_k - t) / Π (t + 1 - α_i): with
// every 2j <= 200, t + 2 <= 402 and each β - t, t + 1 - α at most a triad's j + j' - j'' <= 200,
// so both products stay below 402 × 200^3 < 2^32. The terms are those of the binomial form
// (six_j.cpp) up to a constant factor, so T_t / T_t0 <= C(401, 200) C(200, 100)^3 < 2^990.
// The symbol is (-1)^t0 √P × G × S with
//   P = Π over the four triads of (a+b-c)! (a-b+c)! (-a+b+c)! / (a+b+c+1)!  (16 entries, 16
//       products), within 16 × 2^-105 + 16 × 2^-103 < 2^-98.6;
//   G = (t0 + 1)! / (Π (t0 - α)! Π (β - t0)!)  (8 entries, 7 products), within 2^-100.
[[gnu::always_inline]] inline bool six_j_wide_body(int two_j1, int two_j2, int two_j3, int two_j4,
                                                   int two_j5, int two_j6, double& value) {
  const SixJSum racah = racah_sum(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6);
  const long long lower = racah.t.lower, upper = racah.t.upper;
  if (lower > upper) {
    value = 0.0;
    return true;
  }
  const long long* alpha = racah.alpha;
  const long long* beta = racah.beta;
  auto ratio = [&](long long i, double& up, double& down) {
    const long long t = lower + i;
    up = static_cast<double>((t + 2) * (beta[0] - t) * (beta[1] - t) * (beta[2] - t));
    down = static_cast<double>((t + 1 - alpha[0]) * (t + 1 - alpha[1]) * (t + 1 - alpha[2]) *
                               (t + 1 - alpha[3]));
  };
  const SeriesSum series = alternating_series(upper - lower + 1, ratio);

  const Scaled under = product(triangle(two_j1, two_j2, two_j3), triangle(two_j1, two_j5, two_j6),
                               triangle(two_j4, two_j2, two_j6), triangle(two_j4, two_j5, two_j3));
  const Scaled first = first_term(racah);
  if (finish(under, first, series, (lower & 1) != 0, value)) return true;
  // The first term of the binomial form (six_j.cpp), an integer: G Π (β_k - α_(k+1))! / (α1 +
  // 1)!.
  if (integer_sum_vanishes(
          product(first, factorial(beta[0] - alpha[1]), factorial(beta[1] - alpha[2]),
                  factorial(beta[2] - alpha[3]), reciprocal_factorial(alpha[0] + 1)),
          series)) {
    value = 0.0;
    return true;
  }
  // The sum once more in triple-double.
  const TripleSeriesSum triple = triple_series(series.count, series.scale, ratio);
  return finish_with(under, first, triple.sum, triple.error, series.scale, (lower & 1) != 0, value);
}

// ---- The 6j symbol at middle spins --------------------------------------------------------------
//
// Every 2j <= 100: each factorial the prefactor needs is at most 151! < 2^873, and its
// reciprocal at least 2^-873, so the table below holds them as plain double-doubles, without the
// separate power of two, and the products need no exponents beside them. The arguments: a
// triad's (a+b+c)/2 + 1 <= 151; t0 + 1 = max α + 1 <= 151, t0 - α <= 150 and β - t0 <= β - α
// <= 100 (a triad's j + j' - j'').
//
// The products are loose: x y as p = fl(x.hi y.hi), its error e exactly (two_product), and lo
// = fl(x.hi y.lo + fl(x.lo y.hi + e)), two fused multiply-adds, without the renormalization;
// x.lo y.lo is dropped. With H = |x.hi y.hi|, |x.lo| <= a u |x.hi| and |y.lo| <= b u |y.hi|
// (|e| <= u H):
//   fl(x.lo y.hi + e)          within (1 + a) u^2 H,
//   the outer fused sum        within (1 + a + b) u^2 H,
//   x.lo y.lo, dropped         at most a b u^2 H,
// so the product is within (2a + b + ab + 2) u^2 H of x y, relative to H (and H <= (1 + u)
// |x y| (1 + (a + b) u)), and its lo at most (1 + a + b) u |hi|, first order: the factor grows
// by one at each product. The sums below count each product as (3a + 2b + ab + 1) u^2, which
// is larger wherever a + b >= 1, as in every product here. A table entry is normalized (a = 1)
// and within 2^-105 of its value. The (1 + u) factors of second order are covered by the
// doubling of the bound at the test.
constexpr int plain_factorial_count = 152;

// Each entry's high and low parts side by side, 16 bytes, in a table aligned to a cache line:
// a read of one factorial touches one line, not two (a symbol reads about twenty, each pass
// of many symbols among other work finds most of them evicted).
struct PlainFactorials {
  Double2 up[plain_factorial_count], down[plain_factorial_count];
};

// 2^e exactly, by doubling or halving (compile time only).
constexpr double constant_power_of_two(int e) {
  double x = 1;
  for (; e > 0; --e) x *= 2;
  for (; e < 0; ++e) x /= 2;
  return x;
}

// The scaled table's entries times their powers of two: exact, every part a normal double (the
// low part of 1/151! is about 2^-926).
constexpr PlainFactorials plain_factorials() {
  PlainFactorials table{};
  for (int n = 0; n < plain_factorial_count; ++n) {
    const double up = constant_power_of_two(scaled_table.up[n].e);
    const double down = constant_power_of_two(scaled_table.down[n].e);
    table.up[n] = {scaled_table.up[n].m.hi * up, scaled_table.up[n].m.lo * up};
    table.down[n] = {scaled_table.down[n].m.hi * down, scaled_table.down[n].m.lo * down};
  }
  return table;
}

alignas(64) constexpr PlainFactorials plain_table = plain_factorials();

[[gnu::always_inline]] inline Double2 plain_factorial(long long n) {
  const auto i = static_cast<std::size_t>(n);
  return plain_table.up[i];
}

[[gnu::always_inline]] inline Double2 plain_reciprocal_factorial(long long n) {
  const auto i = static_cast<std::size_t>(n);
  return plain_table.down[i];
}

// √(n!) and 1/√(n!) for 0 <= n <= 151, for the 6j symbol's triangle coefficients: formed by the
// compiler from a running 256-bit mantissa, multiplied or divided by n at each step (151 steps
// of 2^-255 each, less than 2^-247) and its integer root (constant_roots.h): each entry within
// 2^-104.9 < 2.15 u^2 of its value relative and normalized (a = 1). √(151!) < 2^437 and its
// reciprocal above 2^-437, both far inside the normal range.
struct RootFactorials {
  Double2 up[plain_factorial_count], down[plain_factorial_count];
};

constexpr RootFactorials root_factorials() {
  RootFactorials table{};
  constant_roots::Mantissa up = constant_roots::one(), down = up;
  for (int n = 0; n < plain_factorial_count; ++n) {
    if (n > 1) {
      constant_roots::multiply_by(up, static_cast<std::uint64_t>(n));
      constant_roots::divide_by(down, static_cast<std::uint64_t>(n));
    }
    table.up[n] = constant_roots::root_of(up);
    table.down[n] = constant_roots::root_of(down);
  }
  return table;
}

alignas(64) constexpr RootFactorials root_table = root_factorials();

[[gnu::always_inline]] inline Double2 loose_multiply(const Double2& x, const Double2& y) {
  const double p = x.hi * y.hi;
  const double e = std::fma(x.hi, y.hi, -p);
  return {p, std::fma(x.hi, y.lo, std::fma(x.lo, y.hi, e))};
}

// The same product with y's lo taken first, lo = fl(x.lo y.hi + fl(x.hi y.lo + e)): by the rule
// above with a and b exchanged, within (a + 2b + ab + 2) u^2 H, its lo at most (1 + a + b) u
// |hi|. Where x is a running product, its lo then passes through one fused multiply-add a step,
// not two: the chain a series carries from term to term is four cycles shorter.
[[gnu::always_inline]] inline Double2 loose_multiply_running(const Double2& x, const Double2& y) {
  const double p = x.hi * y.hi;
  const double e = std::fma(x.hi, y.hi, -p);
  return {p, std::fma(x.lo, y.hi, std::fma(x.hi, y.lo, e))};
}

// Δ²(a b c) = p! q! r! / (s + 1)! with s = (a + b + c) / 2 and p = s - c, q = s - b, r = s - a,
// as (p! / (s + 1)!) × (q! r!): the first factor in [1 / 151!, 1], the second at most (q + r)!
// <= 150!, so nothing leaves the range of normal doubles. Three loose products of four entries
// (two of lo factors 1, one of 3): within 7 + 7 + 25 = 39 u^2 plus 4 × 2^-105, its lo factor 7.
[[gnu::always_inline]] inline Double2 plain_triangle(long long two_a, long long two_b,
                                                     long long two_c) {
  const long long s = half(two_a + two_b + two_c);
  return loose_multiply(
      loose_multiply(plain_factorial(s - two_c), plain_reciprocal_factorial(s + 1)),
      loose_multiply(plain_factorial(s - two_b), plain_factorial(s - two_a)));
}

// √Δ²(a b c) = √(p! / (s + 1)!) × √(q! r!), as plain_triangle from the table of roots: the
// first factor in [2^-437, 1], the second at most √((q + r)!) < 2^437. The same three loose
// products: within 39 u^2 plus 4 × 2.15 u^2 < 48 u^2, its lo factor 7.
[[gnu::always_inline]] inline Double2 root_triangle(long long two_a, long long two_b,
                                                    long long two_c) {
  const long long s = half(two_a + two_b + two_c);
  const auto i = [](long long n) { return static_cast<std::size_t>(n); };
  return loose_multiply(loose_multiply(root_table.up[i(s - two_c)], root_table.down[i(s + 1)]),
                        loose_multiply(root_table.up[i(s - two_b)], root_table.up[i(s - two_a)]));
}

// √x for x.hi > 0 and |x.lo| <= a u x.hi, loosely: r = fl(√x.hi) = √x.hi (1 + η), |η| <= u;
// the residual x.hi - r² exact by the fused multiply-add (the residual of a correctly rounded
// root is a double), plus x.lo in one rounding; times fl(0.5 / r). With ρ = (x - r²) / r², at
// most (a + 2.01) u, the root is r √(1 + ρ) = r (1 + ρ/2 - ρ²/8 + ...) and the computed r + r ρ/2
// (1 + θ), |θ| <= 3.01 u (the sum, the quotient, the product): within (1.51 (a + 2.01) + (a +
// 2.01)² / 8) u^2 of √x relative, its lo factor (a + 2.01) / 2 + 0.01. The high part's root
// starts as soon as x.hi is known, before x.lo.
[[gnu::always_inline]] inline Double2 loose_root(const Double2& x) {
  const double r = std::sqrt(x.hi);
  const double inverse = 0.5 / r;
  const double residual = std::fma(-r, r, x.hi) + x.lo;
  return {r, residual * inverse};
}

// The alternating series of alternating_series (the same ratios, count terms), its latency cut:
// each term the one before times -up/down by a loose product (the high part's chain one
// multiplication long), the terms signed and summed as one sum whose high part is carried by
// two_sum (exact) and whose low parts are summed in doubles. The bound, first order:
// - the ratio q + r, q = fl(up × fl(1 / down)), r = fl(fl(up - q down) × fl(1 / down)), is
//   within 4.01 u^2 of up / down and |r| <= 2.01 u |q| (alternating_series), so by the loose
//   product's rule each term's lo factor a_i <= 3.01 i and step i adds (3 a_i + 2 × 2.01 + 2.01
//   a_i + 1) u^2 + 4.01 u^2 <= (15.1 i + 9.03) u^2: the term R_i is within (7.55 i² + 1.5 i) u^2
//   <= 9.1 i² u^2 of its value, relative (with `running`, the product taken by
//   loose_multiply_running: step i adds (a_i + 2 × 2.01 + 2.01 a_i + 2) u^2 + 4.01 u^2 <= (9.07
//   i + 10.03) u^2, again at most (15.1 i + 9.03) u^2 for every i >= 1, so the same bound);
// - the sum: the high part plus the exact low parts of the two_sums and the terms' lo parts is
//   the sum of the computed terms; each low part is at most u M + 3.01 n u |R_i| (n = count, M
//   the sum of magnitudes, every partial sum at most M), so their running sum stays below
//   4.01 n u M, and its n roundings, with those of the n pairs added to it, cost at most
//   4.01 (n + n²) u^2 M;
// so the normalized sum (two_sum, exact) lies within (9.1 (n - 1)² + 4.01 n (n + 1)) u^2 M <=
// 13.2 n² u^2 M of the series' sum. M is summed from the high parts in doubles, within 4.02 n u
// of M (the lo parts and the roundings), which the callers' doubling covers.
struct LooseSeriesSum {
  Double2 sum;        // Σ (-1)^i R_i, normalized
  double magnitudes;  // M
  long long count;
};

// `ratio(minus_up, down)` is called once per step, in order, and gives that step's -up and
// down; the quotient of -up is the negated quotient of up bit for bit (each rounding is
// symmetric), so the terms are those of up / down negated.
template <bool running = false, typename Ratio>
[[gnu::always_inline]] inline LooseSeriesSum loose_series(long long count, Ratio ratio) {
  Double2 term = {1, 0};
  double sum_hi = 1, sum_lo = 0, magnitudes = 1;
  for (long long i = 1; i < count; ++i) {
    double minus_up = 0, down = 1;
    ratio(minus_up, down);
    const double inverse = 1 / down;
    const double q = minus_up * inverse;
    const double remainder = std::fma(-q, down, minus_up);
    const Double2 ratio_value = {q, remainder * inverse};
    term = running ? loose_multiply_running(term, ratio_value) : loose_multiply(term, ratio_value);
    const Double2 s = two_sum(sum_hi, term.hi);
    sum_hi = s.hi;
    sum_lo += s.lo + term.lo;
    magnitudes += std::fabs(term.hi);
  }
  return {two_sum(sum_hi, sum_lo), magnitudes, count};
}

// Sets `value` to the double nearest (hi + lo) × 2^exponent, |lo| below half an ulp of hi, and
// gives true where every real number within `slack` of hi + lo rounds to hi: where fl(hi +
// fl(lo + slack')) and fl(hi + fl(lo - slack')) are both hi, for slack' = slack + 2^-100 |hi|.
// fl(hi + w) = hi means |w| at most the half gap g to hi's neighbour on w's side (equal only
// at a tie), and fl(lo + slack') >= (lo + slack')(1 - u); so lo + slack <= g (1 + u) - 2^-100
// |hi| < g, as u g <= 2^-106 |hi|: the interval lies strictly inside both half gaps, and the
// same for lo - slack. For a normal result 2^exponent scales the gaps exactly; the caller keeps
// |hi| between 2^-766 and 2^1000 × 2^-exponent... (it is checked here: false otherwise, also
// for infinities and NaN).
[[gnu::always_inline]] inline bool rounds_to_high(const Double2& result, double slack, int exponent,
                                                  double& value) {
  const double hi = result.hi, lo = result.lo;
  const double size = std::fabs(hi);
  if (!(size >= 0x1p-766 && size <= 0x1p1000)) return false;
  const double wide = slack + 0x1p-100 * size;
  if (hi + (lo + wide) != hi || hi + (lo - wide) != hi) return false;
  value = hi * power_of_two(exponent);
  return true;
}

// {j1 j2 j3; j4 j5 j6} for every 2j <= 100, the series of six_j_wide_body with
//   √P' = 2^256 × (√Δ²1 √Δ²2) × (√Δ²3 √Δ²4), from the roots of factorials (root_triangle):
//       each Δ² in [2^-245, 1] (p! q! r! / (s + 1)! is at least 1 / ((s + 1) 3^s), s <= 150),
//       so each √Δ² in [2^-123, 1], each pair in [2^-245, 1] and √P' in [2^-234, 2^256]; the
//       scaling by 2^256 is exact. Four triangles (4 × 48), two products of lo factors 7 (85
//       each) and one of 15 (301): within 663 u^2, lo factor 31;
//   G = (t0 + 1)! / (Π (t0 - α)! Π (β - t0)!) as (((t0+1)! / (t0-α1)!) × (1 / ((t0-α2)!
//       (t0-α3)!))) × (...): the seven denominators' arguments add up to t0, so every partial
//       product of them is at least 1 / t0! >= 2^-865, the first pair at least 1 and G itself
//       in [1, 2^429] (t0 + 1 times a multinomial coefficient of t0, at most 151 × 7^150). Four
//       products of entries (7 each), two of lo factors 3 (25 each) and one of 7 (85): within
//       163 u^2 + 8 × 2^-105 = 179 u^2, lo factor 15;
//   G × √P': (3 × 15 + 2 × 31 + 15 × 31 + 1) u^2 = 573 u^2, lo factor 47;
//   × S (normalized, lo factor 1): (3 × 47 + 2 + 47 + 1) u^2 = 191 u^2, lo factor 49,
//       renormalized by quick_two_sum (exact, 49 u < 1).
// So the result lies within 1606 u^2 < 2^-95.3 of the value relative, plus |G × √P'| times
// the series' bound 13.2 n² u^2 M; the slack given the test is twice each (2^-94 and n² ×
// 2^-101 M), and the result is × 2^-256. The terms of the series are at most 2^569 (the term at
// t <= 200 is (t + 1) times a multinomial coefficient of t, the first at least 1), so M and
// the prefactor (at most 2^256 × 2^429) keep the products finite wherever the value is proved;
// an overflow to infinity fails the test.

// The series and the first term's integers of the path below, ahead of its prefactor.
struct SixJMiddleSeries {
  LooseSeriesSum series;
  long long lower;
  long long alpha[4], beta[3];
};

// The selection rules and the series of six_j_middle_body: false with `value` 0 where the
// symbol is zero by them, true with `out` filled otherwise.
[[gnu::always_inline]] inline bool six_j_middle_series(int two_j1, int two_j2, int two_j3,
                                                       int two_j4, int two_j5, int two_j6,
                                                       double& value, SixJMiddleSeries& out) {
  // The selection rules, folded into the sum's range: with every spin at least 0 (the caller's
  // part) and each triad's sum even, the twelve differences β_k - α_i are the twelve triangle
  // inequalities' j + j' - j'' (each triad's three), so the symbol is admissible exactly where
  // min β >= max α, that is where the sum is not empty.
  if ((((two_j1 + two_j2 + two_j3) | (two_j1 + two_j5 + two_j6) | (two_j4 + two_j2 + two_j6) |
        (two_j4 + two_j5 + two_j3)) &
       1) != 0) {
    value = 0.0;
    return false;
  }
  const SixJSum racah = racah_sum(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6);
  const long long lower = racah.t.lower, upper = racah.t.upper;
  if (lower > upper) {
    value = 0.0;
    return false;
  }
  const long long* alpha = racah.alpha;
  const long long* beta = racah.beta;
  // The ratio's integers -up = (t + 2)(t - β1)(t - β2)(t - β3) and down = Π (t + 1 - α), those
  // of the 6j wide path (each below 2^32, so exact as doubles), formed in integer registers:
  // their six multiplications and two conversions a step then leave the floating-point
  // multipliers, where every other operation of the step and of the products waits, free.
  long long step = lower;
  auto ratio = [&](double& minus_up, double& down) {
    const long long t = step, next = step + 1;
    minus_up = static_cast<double>((t + 2) * (t - beta[0]) * ((t - beta[1]) * (t - beta[2])));
    down = static_cast<double>(((next - alpha[0]) * (next - alpha[1])) *
                               ((next - alpha[2]) * (next - alpha[3])));
    step = next;
  };
  out.series = loose_series<true>(upper - lower + 1, ratio);
  out.lower = lower;
  for (int k = 0; k < 4; ++k) out.alpha[k] = alpha[k];
  for (int k = 0; k < 3; ++k) out.beta[k] = beta[k];
  return true;
}

// The prefactor G × √P' of six_j_middle_body below, by its 23 loose products in the order its
// bound counts them.
[[gnu::always_inline]] inline Double2 six_j_middle_prefactor(int two_j1, int two_j2, int two_j3,
                                                             int two_j4, int two_j5, int two_j6,
                                                             const SixJMiddleSeries& s) {
  const long long* alpha = s.alpha;
  const long long* beta = s.beta;
  // The root of the four triangle coefficients as a product of the roots of factorials: no
  // square root on the way from the table to the result.
  const Double2 pair1 =
      loose_multiply(root_triangle(two_j1, two_j2, two_j3), root_triangle(two_j1, two_j5, two_j6));
  const Double2 pair2 =
      loose_multiply(root_triangle(two_j4, two_j2, two_j6), root_triangle(two_j4, two_j5, two_j3));
  const Double2 root = loose_multiply({pair1.hi * 0x1p256, pair1.lo * 0x1p256}, pair2);
  const long long t = s.lower;
  const Double2 first = loose_multiply(
      loose_multiply(
          loose_multiply(plain_factorial(t + 1), plain_reciprocal_factorial(t - alpha[0])),
          loose_multiply(plain_reciprocal_factorial(t - alpha[1]),
                         plain_reciprocal_factorial(t - alpha[2]))),
      loose_multiply(loose_multiply(plain_reciprocal_factorial(t - alpha[3]),
                                    plain_reciprocal_factorial(beta[0] - t)),
                     loose_multiply(plain_reciprocal_factorial(beta[1] - t),
                                    plain_reciprocal_factorial(beta[2] - t))));
  return loose_multiply(first, root);
}

// The result from the prefactor and the series, and the test of its rounding.
[[gnu::always_inline]] inline bool six_j_middle_finish(const Double2& prefactor,
                                                       const SixJMiddleSeries& s, double& value) {
  const LooseSeriesSum& series = s.series;
  const long long lower = s.lower;
  const Double2 product = loose_multiply(prefactor, series.sum);
  Double2 result = quick_two_sum(product.hi, product.lo);
  if ((lower & 1) != 0) result = negated(result);
  const double n = static_cast<double>(series.count);
  const double slack = 0x1p-94 * std::fabs(result.hi) +
                       0x1p-101 * n * n * std::fabs(prefactor.hi) * series.magnitudes;
  // Zeros and sums that cancel deeply are left to the wide path, with its tests and its
  // triple-double sum.
  return rounds_to_high(result, slack, -256, value);
}

// The path whose bound is proved above: the selection rules, the series, the prefactor, the test.
// Double-doubles four at a time: the high parts in one register, the low parts in another.
struct Double2x4 {
  __m256d hi, lo;
};

// The entries a, b, c, d (each hi and lo side by side) as lanes 0 to 3.
__attribute__((target("avx2,fma"))) [[gnu::always_inline]] inline Double2x4 lanes_of(
    const Double2& a, const Double2& b, const Double2& c, const Double2& d) {
  const __m256d ac =
      _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(&a.hi)), _mm_loadu_pd(&c.hi), 1);
  const __m256d bd =
      _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(&b.hi)), _mm_loadu_pd(&d.hi), 1);
  return {_mm256_unpacklo_pd(ac, bd), _mm256_unpackhi_pd(ac, bd)};
}

// loose_multiply lane by lane: the same three roundings (x.hi y.hi - p in one fused
// multiply-subtract, exactly as the fused multiply-add of -p), so the same bits in every lane.
__attribute__((target("avx2,fma"))) [[gnu::always_inline]] inline Double2x4 loose_multiply(
    const Double2x4& x, const Double2x4& y) {
  const __m256d p = _mm256_mul_pd(x.hi, y.hi);
  const __m256d e = _mm256_fmsub_pd(x.hi, y.hi, p);
  return {p, _mm256_fmadd_pd(x.hi, y.lo, _mm256_fmadd_pd(x.lo, y.hi, e))};
}

__attribute__((target("avx2,fma"))) [[gnu::always_inline]] inline Double2 lane(const Double2x4& x,
                                                                               int i) {
  alignas(32) double hi[4], lo[4];
  _mm256_store_pd(hi, x.hi);
  _mm256_store_pd(lo, x.lo);
  return {hi[i], lo[i]};
}

// six_j_middle_prefactor with its independent products four lanes at a time: the same 23
// products on the same operands in the same order, so the same bits (and the bound above). The
// four triangles in the lanes (1 2 3), (4 2 6), (1 5 6), (4 5 3), the four leaf pairs of G
// beside them as g0, g2, g1, g3, so that one exchange of halves pairs the lanes for the next
// level: 4 vector products and 1 more for the two pairs of triangles and G's two halves, then 3
// scalar ones, for 23 scalar ones.
__attribute__((target("avx2,fma"))) [[gnu::always_inline]] inline Double2
six_j_middle_prefactor_avx2(int two_j1, int two_j2, int two_j3, int two_j4, int two_j5, int two_j6,
                            const SixJMiddleSeries& s) {
  const auto index = [](long long n) { return static_cast<std::size_t>(n); };
  const auto sum = [](long long two_a, long long two_b, long long two_c) {
    return half(two_a + two_b + two_c);
  };
  const long long s0 = sum(two_j1, two_j2, two_j3), s1 = sum(two_j1, two_j5, two_j6),
                  s2 = sum(two_j4, two_j2, two_j6), s3 = sum(two_j4, two_j5, two_j3);
  const auto* up = root_table.up;
  const auto* down = root_table.down;
  // Lanes (0, 2, 1, 3) of the triangles: √(p! / (s + 1)!) and √(q! r!).
  const Double2x4 first_factors = loose_multiply(
      lanes_of(up[index(s0 - two_j3)], up[index(s2 - two_j6)], up[index(s1 - two_j6)],
               up[index(s3 - two_j3)]),
      lanes_of(down[index(s0 + 1)], down[index(s2 + 1)], down[index(s1 + 1)], down[index(s3 + 1)]));
  const Double2x4 second_factors =
      loose_multiply(lanes_of(up[index(s0 - two_j2)], up[index(s2 - two_j2)],
                              up[index(s1 - two_j5)], up[index(s3 - two_j5)]),
                     lanes_of(up[index(s0 - two_j1)], up[index(s2 - two_j4)],
                              up[index(s1 - two_j1)], up[index(s3 - two_j4)]));
  const Double2x4 triangles = loose_multiply(first_factors, second_factors);
  const long long t = s.lower;
  const long long* alpha = s.alpha;
  const long long* beta = s.beta;
  const Double2x4 leaves = loose_multiply(
      lanes_of(plain_factorial(t + 1), plain_reciprocal_factorial(t - alpha[3]),
               plain_reciprocal_factorial(t - alpha[1]), plain_reciprocal_factorial(beta[1] - t)),
      lanes_of(plain_reciprocal_factorial(t - alpha[0]), plain_reciprocal_factorial(beta[0] - t),
               plain_reciprocal_factorial(t - alpha[2]), plain_reciprocal_factorial(beta[2] - t)));
  // (T0 T2 g0 g2) × (T1 T3 g1 g3): the pairs of triangles and G's halves.
  const Double2x4 pairs = loose_multiply({_mm256_permute2f128_pd(triangles.hi, leaves.hi, 0x20),
                                          _mm256_permute2f128_pd(triangles.lo, leaves.lo, 0x20)},
                                         {_mm256_permute2f128_pd(triangles.hi, leaves.hi, 0x31),
                                          _mm256_permute2f128_pd(triangles.lo, leaves.lo, 0x31)});
  const Double2 pair1 = lane(pairs, 0), pair2 = lane(pairs, 1);
  const Double2 root = loose_multiply({pair1.hi * 0x1p256, pair1.lo * 0x1p256}, pair2);
  const Double2 first = loose_multiply(lane(pairs, 2), lane(pairs, 3));
  return loose_multiply(first, root);
}

// The path whose bound is proved above: the selection rules, the series, the prefactor, the test.
[[gnu::always_inline]] inline bool six_j_middle_body(int two_j1, int two_j2, int two_j3, int two_j4,
                                                     int two_j5, int two_j6, double& value) {
  SixJMiddleSeries s;
  if (!six_j_middle_series(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6, value, s)) return true;
  return six_j_middle_finish(
      six_j_middle_prefactor(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6, s), s, value);
}

// ---- The 9j symbol -----------------------------------------------------------------------------
//
// With the rows {ja jb jab; jc jd jcd; jac jbd J} (nine_j.cpp), the symbol is
//   √(Π_rows,columns Δ²) × Σ_x (-1)^x (x + 1) Δ²(ja J x) Δ²(jc jbd x) Δ²(jb jcd x) R1 R2 R3,
// x doubled, R_i the Racah sums of the three 6j symbols. Each R_i = (-1)^t0 G_i S_i as in the
// 6j path (with every 2j <= 100, x <= 200, so t + 1 <= 251, both products of a ratio below
// 2^32, and T_t / T_t0 <= C(251, 125) C(150, 75)^3 < 2^690).
//
// One term: C = (x + 1) Π Δ² Π G_i, 36 table entries and 36 products, within 36 × 2^-105 + 36
// × 2^-103 < 2^-97.5 of its value; C S1 S2 S3, three products more: within 2^-97.3 of C̃ S̃1 S̃2
// S̃3 with the computed S̃. Each S_i is within e_i = count_i × 2^-102 × M_i of S̃_i (the series
// bound), so
//   |C S1 S2 S3 - C̃ S̃1 S̃2 S̃3| <= |C| (e1 (|S̃2| + e2)(|S̃3| + e3) + |S̃1| e2 (|S̃3| + e3)
//                                 + |S̃1| |S̃2| e3) + 2^-97.3 |term|,
// written as a sum of non-negative parts, so that its rounding is relative: E_x, with |C| <=
// |C̃.hi| (1 + 2^-96).
//
// The terms are brought to the scale of the largest exponent among them (powers of two: exact,
// except that a part falling below the normal range loses at most 2^-1075; a term more than
// 2^-1000 below the others is dropped and its size, below 2^-950, added to the bound). The
// outer sum of n terms is within n × 2^-104 × Σ |term| of the sum of the computed terms, plus
// Σ E_x. Its product with the root of the rows and columns (24 entries, 24 products, a root:
// within (24 × 2^-105 + 24 × 2^-103) / 2 + 2^-103 < 2^-99; the product, 2^-103): the result
// lies within 2^-98 |result| + |root| (Σ E_x + n 2^-104 Σ |term| + n 2^-1073); the slack given
// the test is twice each.
struct NineJTerm {
  Double2 value;  // × 2^exponent
  double bound;   // E_x, × 2^exponent
  int exponent;
};

// The three Racah series of one x side by side, one in each of four lanes (the fourth repeats
// the first), each operation a loop over the lanes that the compiler makes one vector
// instruction where it may: lane by lane the same operations as alternating_series, so the same
// bound holds for each. A lane whose series has ended meets the ratio 0 at t = min β (its factor
// β - t), after which its term stays 0 and adds nothing; past that point its factors stay below
// 2j + 2 in size, so the products of four stay exact in doubles, and the divisor (a product of
// t + 1 - α >= 1) nonzero.
constexpr int lanes = 4;

[[gnu::always_inline]] inline void racah_series_lanes(const SixJSum (&racah)[3],
                                                      SeriesSum (&result)[3]) {
  alignas(32) double t[lanes], a0[lanes], a1[lanes], a2[lanes], a3[lanes], b0[lanes], b1[lanes],
      b2[lanes];
  long long steps = 0;
  for (int l = 0; l < lanes; ++l) {
    const SixJSum& r = racah[l < 3 ? l : 0];
    t[l] = static_cast<double>(r.t.lower);
    a0[l] = static_cast<double>(r.alpha[0]);
    a1[l] = static_cast<double>(r.alpha[1]);
    a2[l] = static_cast<double>(r.alpha[2]);
    a3[l] = static_cast<double>(r.alpha[3]);
    b0[l] = static_cast<double>(r.beta[0]);
    b1[l] = static_cast<double>(r.beta[1]);
    b2[l] = static_cast<double>(r.beta[2]);
    steps = std::max(steps, r.t.upper - r.t.lower);
  }
  alignas(32) double term_hi[lanes], term_lo[lanes], even_hi[lanes], even_lo[lanes], odd_hi[lanes],
      odd_lo[lanes], magnitudes[lanes];
  for (int l = 0; l < lanes; ++l) {
    term_hi[l] = even_hi[l] = magnitudes[l] = 1;
    term_lo[l] = even_lo[l] = odd_hi[l] = odd_lo[l] = 0;
  }
  for (long long i = 1; i <= steps; ++i) {
    double* sum_hi = (i & 1) != 0 ? odd_hi : even_hi;
    double* sum_lo = (i & 1) != 0 ? odd_lo : even_lo;
    for (int l = 0; l < lanes; ++l) {
      // The ratio, as in alternating_series.
      const double up = (t[l] + 2) * (b0[l] - t[l]) * (b1[l] - t[l]) * (b2[l] - t[l]);
      const double next = t[l] + 1;
      const double down = (next - a0[l]) * (next - a1[l]) * (next - a2[l]) * (next - a3[l]);
      const double inverse = 1 / down;
      const double q = up * inverse;
      const double remainder = std::fma(-q, down, up);
      const double r_lo_unnormalized = remainder * inverse;
      const double r_hi = q + r_lo_unnormalized;
      const double r_lo = r_lo_unnormalized - (r_hi - q);
      // multiply(term, r).
      const double p = term_hi[l] * r_hi;
      const double error = std::fma(term_hi[l], r_hi, -p);
      const double cross = std::fma(term_hi[l], r_lo, term_lo[l] * r_hi);
      const double low = error + cross;
      const double hi = p + low;
      const double lo = low - (hi - p);
      term_hi[l] = hi;
      term_lo[l] = lo;
      magnitudes[l] += hi;
      // add_positive(sum, term).
      const double s = sum_hi[l] + hi;
      const double bb = s - sum_hi[l];
      const double s_lo = (sum_hi[l] - (s - bb)) + (hi - bb);
      const double w = s_lo + (sum_lo[l] + lo);
      const double total = s + w;
      sum_lo[l] = w - (total - s);
      sum_hi[l] = total;
      t[l] = next;
    }
  }
  for (int l = 0; l < 3; ++l) {
    const Double2 sum = add({even_hi[l], even_lo[l]}, negated({odd_hi[l], odd_lo[l]}));
    const int scale = exponent_of(magnitudes[l]);
    const double down = power_of_two(-scale);
    result[l] = {{sum.hi * down, sum.lo * down},
                 magnitudes[l] * down,
                 scale,
                 racah[l].t.upper - racah[l].t.lower + 1};
  }
}

// Exchanging two rows or two columns multiplies the symbol by (-1)^S, S the sum of its nine
// spins: with S odd, a symbol with two equal rows or columns is zero.
[[gnu::always_inline]] inline bool nine_j_symmetric_zero(int two_ja, int two_jb, int two_jab,
                                                         int two_jc, int two_jd, int two_jcd,
                                                         int two_jac, int two_jbd, int two_j) {
  const int spins[9] = {two_ja, two_jb, two_jab, two_jc, two_jd, two_jcd, two_jac, two_jbd, two_j};
  int spin_sum = 0;
  for (int spin : spins) spin_sum += spin;
  if (((spin_sum / 2) & 1) == 0) return false;
  for (int i = 0; i < 3; ++i) {
    for (int k = i + 1; k < 3; ++k) {
      const bool rows = spins[3 * i] == spins[3 * k] && spins[3 * i + 1] == spins[3 * k + 1] &&
                        spins[3 * i + 2] == spins[3 * k + 2];
      const bool columns =
          spins[i] == spins[k] && spins[3 + i] == spins[3 + k] && spins[6 + i] == spins[6 + k];
      if (rows || columns) return true;
    }
  }
  return false;
}

[[gnu::always_inline]] inline bool nine_j_wide_body(int two_ja, int two_jb, int two_jab, int two_jc,
                                                    int two_jd, int two_jcd, int two_jac,
                                                    int two_jbd, int two_j, double& value) {
  if (nine_j_symmetric_zero(two_ja, two_jb, two_jab, two_jc, two_jd, two_jcd, two_jac, two_jbd,
                            two_j)) {
    value = 0.0;
    return true;
  }
  const auto [lower, upper] = nine_j_sum_range(two_ja, two_jb, two_jc, two_jcd, two_jbd, two_j);
  // x runs over at most wide_largest_two_j_9j + 1 values.
  NineJTerm terms[wide_largest_two_j_9j + 1];
  int count = 0, largest_exponent = -100000;
  for (long long x = lower; x <= upper; x += 2) {
    const SixJSum inner[3] = {racah_sum(two_ja, two_j, x, two_jbd, two_jc, two_jac),
                              racah_sum(two_jb, two_jcd, x, two_jc, two_jbd, two_jd),
                              racah_sum(two_ja, two_j, x, two_jcd, two_jb, two_jab)};
    const Scaled c =
        product(triangle(two_ja, two_j, x), triangle(two_jc, two_jbd, x),
                triangle(two_jb, two_jcd, x), first_term(inner[0]), first_term(inner[1]),
                first_term(inner[2]), Scaled{{static_cast<double>(x + 1), 0}, 0});

    SeriesSum s[3];
    racah_series_lanes(inner, s);
    double e[3], size[3];
    for (int i = 0; i < 3; ++i) {
      e[i] = 0x1p-102 * static_cast<double>(s[i].count) * s[i].magnitudes;
      size[i] = std::fabs(s[i].sum.hi);
    }
    const Double2 term = multiply(multiply(multiply(c.m, s[0].sum), s[1].sum), s[2].sum);
    const double bound = std::fabs(c.m.hi) * (1 + 0x1p-96) *
                             (e[0] * (size[1] + e[1]) * (size[2] + e[2]) +
                              size[0] * e[1] * (size[2] + e[2]) + size[0] * size[1] * e[2]) +
                         0x1p-96 * std::fabs(term.hi);
    const bool negative = ((x + inner[0].t.lower + inner[1].t.lower + inner[2].t.lower) & 1) != 0;
    const int exponent = c.e + s[0].scale + s[1].scale + s[2].scale;
    terms[count++] = {negative ? negated(term) : term, bound, exponent};
    largest_exponent = std::max(largest_exponent, exponent);
  }

  Double2 sum = {0, 0};
  double magnitudes = 0, bounds = 0;
  for (int i = 0; i < count; ++i) {
    const int shift = terms[i].exponent - largest_exponent;
    if (shift < -1000) {
      bounds += 0x1p-950;
      continue;
    }
    // 2^shift in two steps, each a power of two within the normal range.
    const double half = power_of_two(shift / 2), rest = power_of_two(shift - shift / 2);
    const Double2 scaled = {terms[i].value.hi * half * rest, terms[i].value.lo * half * rest};
    sum = add(sum, scaled);
    magnitudes += std::fabs(scaled.hi);
    bounds += terms[i].bound * half * rest;
  }

  const Scaled root =
      scaled_root(product(triangle(two_ja, two_jb, two_jab), triangle(two_jc, two_jd, two_jcd),
                          triangle(two_jac, two_jbd, two_j), triangle(two_ja, two_jc, two_jac),
                          triangle(two_jb, two_jd, two_jbd), triangle(two_jab, two_jcd, two_j)));
  const Double2 result = multiply(root.m, sum);
  const double n = static_cast<double>(count);
  const double absolute =
      2 * std::fabs(root.m.hi) * (bounds + n * 0x1p-104 * magnitudes + n * 0x1p-1073);
  return certified_scaled(result, 0x1p-97, absolute, root.e + largest_exponent, value);
}

// ---- The 9j symbol at middle spins --------------------------------------------------------------
//
// Every 2j <= 50: x <= 100, so each inner 6j symbol has every 2j <= 100 and its factorials lie
// in the plain table (the arguments of the 6j path above). Each triangle coefficient Δ² is at
// least 1 / (101 × 3^100) > 2^-166 (s <= 100), each first term G in [1, 101 × 7^100] ⊂ [1,
// 2^288] (t0 <= 100), and each term of a series at most 126 × 7^125 < 2^358 (t <= 125), so the
// products below stay inside the range of normal doubles wherever the value is proved.
//
// The factor C(x) = (x + 1) Δ²(ja J x) Δ²(jc jbd x) Δ²(jb jcd x) G1 G2 G3 of each term (the
// wide path's notation) is read from the table at the first x only. From x to x + 2 (doubled)
// each of its factorials moves by at most one: in the three triangles (a b x), (a + b - x) / 2
// falls by one and the three others rise by one, so Δ² is multiplied by (q + 1)(r + 1) / (p (s
// + 2)) (p, q, r, s its values at x); in each inner symbol (the same pattern for all three) α1,
// α4, β2 and β3 rise by one and α2, α3, β1 stay, so t0 = max α rises by δ = 0 or 1 and G is
// multiplied by (t0 - α1)(t0 - α4) / ((β2 + 1 - t0)(β3 + 1 - t0)) where δ = 0 and by (t0 + 2)
// (β1 - t0) / ((t0 + 1 - α2)(t0 + 1 - α3)) where δ = 1 (each factor at least 1, as the sums at x
// and x + 2 are not empty). The thirteen factors up are split into the triangles' six and x + 3
// (at most 50^6 × 101 < 2^41) and the inner symbols' six (each at most t + 2 <= 127, so below
// 2^42), the thirteen down likewise (p (s + 2) <= 50 × 102, so at most 5100^3 × 99 < 2^44, and
// below 2^42): two exact ratios of integers below 2^53.
//
// The bounds, in the loose products' notation (the 6j middle path):
// - C at the first x: three Δ² (47 u^2 each with their entries, lo factor 7), three G (179 u^2,
//   lo factor 15), (Δ² Δ²) Δ² (85 + 165 u^2, lo 23), (G G) G (301 + 589 u^2, lo 47), their
//   product (1245 u^2, lo 71), times x + 1 (214 u^2): 3277 u^2, renormalized (quick_two_sum);
// - each step: the two ratios (q, r), each within 4.01 u^2 with lo factor 2.01, and two loose
//   products (10.03 and 25.1 u^2): 43.2 u^2, renormalized; at most 50 steps: every C(x) within
//   5437 u^2 of its value;
// - the term C S1 S2 S3, the S normalized: 7 + 15 + 23 u^2 more, lo factor 7.02: within 5482
//   u^2 < 2^-93.5 (counted as 2^-93) of C̃ S̃1 S̃2 S̃3, and the series' own bounds e_i = 13.2 n_i² u^2
//   M_i carried as in the wide path: E_x;
// - the outer sum of n terms, loosely (as the series): within (n + 1)(n + 7.02) u^2 T, T the sum
//   of the terms' magnitudes, of the sum of the computed terms;
// - the root of P' = 2^512 (Δ² Δ² Δ²)_rows (Δ² Δ² Δ²)_columns, each triple at least 2^-498:
//   6 × 47 + 2 × 250 + 645 = 1427 u^2, renormalized, its root within 713.5 + 5.7 < 720 u^2, lo
//   factor 1.52; its product with the normalized sum, 9.1 u^2.
// So the result lies within 730 u^2 < 2^-96.4 of the value relative plus |root| (Σ E_x + (n +
// 1)(n + 7.02) u^2 T + n 2^-1060, the last for the roundings of a term below the normal range);
// the slack given the test is twice each, and the result × 2^-256.
constexpr int nine_j_middle_terms = 51;  // x runs over at most 2 × 50 / 2 + 1 values

// The factor (t0 + 1)! / (Π (t0 - α)! Π (β - t0)!) as in the 6j middle path: within 179 u^2,
// lo factor 15.
[[gnu::always_inline]] inline Double2 plain_first_term(const SixJSum& racah) {
  const long long t = racah.t.lower;
  const long long* alpha = racah.alpha;
  const long long* beta = racah.beta;
  return loose_multiply(loose_multiply(loose_multiply(plain_factorial(t + 1),
                                                      plain_reciprocal_factorial(t - alpha[0])),
                                       loose_multiply(plain_reciprocal_factorial(t - alpha[1]),
                                                      plain_reciprocal_factorial(t - alpha[2]))),
                        loose_multiply(loose_multiply(plain_reciprocal_factorial(t - alpha[3]),
                                                      plain_reciprocal_factorial(beta[0] - t)),
                                       loose_multiply(plain_reciprocal_factorial(beta[1] - t),
                                                      plain_reciprocal_factorial(beta[2] - t))));
}

// The ratio up / down of two integers below 2^53 as (q, r), within 4.01 u^2, |r| <= 2.01 u |q|.
[[gnu::always_inline]] inline Double2 exact_ratio(double up, double down) {
  const double inverse = 1 / down;
  const double q = up * inverse;
  return {q, std::fma(-q, down, up) * inverse};
}

// The three loose series of one x side by side, lane by lane the operations of loose_series,
// in four lanes (the fourth repeats the first) that the compiler makes vector instructions: a
// lane whose series has ended meets the ratio 0 at t = min β (its factor β - t), after which its
// term stays 0 (and the quotients finite: each t + 1 - α >= 1) and adds nothing.
[[gnu::always_inline]] inline void loose_series_lanes(const SixJSum (&racah)[3],
                                                      LooseSeriesSum (&result)[3]) {
  alignas(32) double t[lanes], a0[lanes], a1[lanes], a2[lanes], a3[lanes], b0[lanes], b1[lanes],
      b2[lanes];
  long long steps = 0;
  for (int l = 0; l < lanes; ++l) {
    const SixJSum& r = racah[l < 3 ? l : 0];
    t[l] = static_cast<double>(r.t.lower);
    a0[l] = static_cast<double>(r.alpha[0]);
    a1[l] = static_cast<double>(r.alpha[1]);
    a2[l] = static_cast<double>(r.alpha[2]);
    a3[l] = static_cast<double>(r.alpha[3]);
    b0[l] = static_cast<double>(r.beta[0]);
    b1[l] = static_cast<double>(r.beta[1]);
    b2[l] = static_cast<double>(r.beta[2]);
    steps = std::max(steps, r.t.upper - r.t.lower);
  }
  alignas(32) double term_hi[lanes], term_lo[lanes], sum_hi[lanes], sum_lo[lanes],
      magnitudes[lanes];
  for (int l = 0; l < lanes; ++l) {
    term_hi[l] = sum_hi[l] = magnitudes[l] = 1;
    term_lo[l] = sum_lo[l] = 0;
  }
  for (long long i = 1; i <= steps; ++i) {
    for (int l = 0; l < lanes; ++l) {
      const double up = (t[l] + 2) * (b0[l] - t[l]) * (b1[l] - t[l]) * (b2[l] - t[l]);
      const double next = t[l] + 1;
      const double down = (next - a0[l]) * (next - a1[l]) * (next - a2[l]) * (next - a3[l]);
      const double inverse = 1 / down;
      const double q = up * inverse;
      const double r = std::fma(-q, down, up) * inverse;
      // loose_multiply(term, (-q, -r)).
      const double p = term_hi[l] * -q;
      const double e = std::fma(term_hi[l], -q, -p);
      term_lo[l] = std::fma(term_hi[l], -r, std::fma(term_lo[l], -q, e));
      term_hi[l] = p;
      // two_sum(sum_hi, term_hi), the low parts summed.
      const double s = sum_hi[l] + p;
      const double bb = s - sum_hi[l];
      const double s_lo = (sum_hi[l] - (s - bb)) + (p - bb);
      sum_hi[l] = s;
      sum_lo[l] += s_lo + term_lo[l];
      magnitudes[l] += std::fabs(p);
      t[l] = next;
    }
  }
  for (int l = 0; l < 3; ++l) {
    result[l] = {two_sum(sum_hi[l], sum_lo[l]), magnitudes[l],
                 racah[l].t.upper - racah[l].t.lower + 1};
  }
}

// The running sums over x of the 9j middle path.
struct NineJMiddleSums {
  double sum_hi = 0, sum_lo = 0, magnitudes = 0, bounds = 0;
};

// Adds the term of one x: its factor c, its three normalized series sums with their bounds e_i
// (13.2 n_i² u^2 M_i) and the parity of x + Σ t0.
[[gnu::always_inline]] inline void nine_j_middle_add(NineJMiddleSums& sums, const Double2& c,
                                                     const Double2 (&series)[3],
                                                     const double (&e)[3], bool odd) {
  double size[3];
  for (int i = 0; i < 3; ++i) size[i] = std::fabs(series[i].hi);
  Double2 term = loose_multiply(loose_multiply(loose_multiply(c, series[0]), series[1]), series[2]);
  if (odd) term = negated(term);
  sums.bounds += std::fabs(c.hi) * (1 + 0x1p-40) *
                     (e[0] * (size[1] + e[1]) * (size[2] + e[2]) +
                      size[0] * e[1] * (size[2] + e[2]) + size[0] * size[1] * e[2]) +
                 0x1p-93 * std::fabs(term.hi);
  const Double2 sum = two_sum(sums.sum_hi, term.hi);
  sums.sum_hi = sum.hi;
  sums.sum_lo += sum.lo + term.lo;
  sums.magnitudes += std::fabs(term.hi);
}

// The series' bound 13.2 n² u^2 M (loose_series), in this order of operations wherever it is
// computed, so that the scalar and vector lanes decide alike.
[[gnu::always_inline]] inline double loose_series_bound(double count, double magnitudes) {
  return 13.2 * 0x1p-106 * count * count * magnitudes;
}

[[gnu::always_inline]] inline void nine_j_middle_add(NineJMiddleSums& sums, const Double2& c,
                                                     const LooseSeriesSum (&s)[3], bool odd) {
  const Double2 series[3] = {s[0].sum, s[1].sum, s[2].sum};
  double e[3];
  for (int i = 0; i < 3; ++i) {
    e[i] = loose_series_bound(static_cast<double>(s[i].count), s[i].magnitudes);
  }
  nine_j_middle_add(sums, c, series, e, odd);
}

// The factor C at the first x, from the table (the bounds above).
[[gnu::always_inline]] inline Double2 nine_j_middle_first_factor(int two_ja, int two_jb, int two_jc,
                                                                 int two_jcd, int two_jbd,
                                                                 int two_j, long long x,
                                                                 const SixJSum (&inner)[3]) {
  const Double2 triangles = loose_multiply(
      loose_multiply(plain_triangle(two_ja, two_j, x), plain_triangle(two_jc, two_jbd, x)),
      plain_triangle(two_jb, two_jcd, x));
  const Double2 firsts =
      loose_multiply(loose_multiply(plain_first_term(inner[0]), plain_first_term(inner[1])),
                     plain_first_term(inner[2]));
  const Double2 product =
      loose_multiply(loose_multiply(triangles, firsts), {static_cast<double>(x + 1), 0});
  return quick_two_sum(product.hi, product.lo);
}

// C from x - 2 to x by the two exact ratios up1 / down1 (the triangles) and up2 / down2 (the
// inner symbols' first terms).
[[gnu::always_inline]] inline Double2 nine_j_middle_next_factor(const Double2& c, double up1,
                                                                double down1, double up2,
                                                                double down2) {
  const Double2 product =
      loose_multiply(loose_multiply(c, exact_ratio(up1, down1)), exact_ratio(up2, down2));
  return quick_two_sum(product.hi, product.lo);
}

// The root of the rows' and columns' triangle coefficients times the sum, and the test of its
// rounding, with the bounds above.
[[gnu::always_inline]] inline bool nine_j_middle_finish(int two_ja, int two_jb, int two_jab,
                                                        int two_jc, int two_jd, int two_jcd,
                                                        int two_jac, int two_jbd, int two_j,
                                                        long long lower, long long upper,
                                                        const NineJMiddleSums& sums,
                                                        double& value) {
  const double sum_hi = sums.sum_hi, sum_lo = sums.sum_lo, magnitudes = sums.magnitudes,
               bounds = sums.bounds;
  const Double2 rows = loose_multiply(loose_multiply(plain_triangle(two_ja, two_jb, two_jab),
                                                     plain_triangle(two_jc, two_jd, two_jcd)),
                                      plain_triangle(two_jac, two_jbd, two_j));
  const Double2 columns = loose_multiply(loose_multiply(plain_triangle(two_ja, two_jc, two_jac),
                                                        plain_triangle(two_jb, two_jd, two_jbd)),
                                         plain_triangle(two_jab, two_jcd, two_j));
  const Double2 under = loose_multiply({rows.hi * 0x1p512, rows.lo * 0x1p512}, columns);
  const Double2 root = loose_root(quick_two_sum(under.hi, under.lo));
  const Double2 product = loose_multiply(root, two_sum(sum_hi, sum_lo));
  const Double2 result = quick_two_sum(product.hi, product.lo);
  const double n = static_cast<double>((upper - lower) / 2 + 1);
  const double slack = 0x1p-95 * std::fabs(result.hi) +
                       2 * std::fabs(root.hi) * (1 + 0x1p-40) *
                           (bounds + (n + 1) * (n + 7.02) * 0x1p-106 * magnitudes + n * 0x1p-1060);
  return rounds_to_high(result, slack, -256, value);
}

[[gnu::always_inline]] inline bool nine_j_middle_body(int two_ja, int two_jb, int two_jab,
                                                      int two_jc, int two_jd, int two_jcd,
                                                      int two_jac, int two_jbd, int two_j,
                                                      double& value) {
  const auto [lower, upper] = nine_j_sum_range(two_ja, two_jb, two_jc, two_jcd, two_jbd, two_j);
  Double2 c = {0, 0};
  SixJSum inner[3] = {racah_sum(two_ja, two_j, lower, two_jbd, two_jc, two_jac),
                      racah_sum(two_jb, two_jcd, lower, two_jc, two_jbd, two_jd),
                      racah_sum(two_ja, two_j, lower, two_jcd, two_jb, two_jab)};
  // The triangles (a b x) as p = (a + b - x) / 2, q, r and s = (a + b + x) / 2 at the current x.
  long long triangle[3][4];
  {
    const long long pairs[3][2] = {{two_ja, two_j}, {two_jc, two_jbd}, {two_jb, two_jcd}};
    for (int i = 0; i < 3; ++i) {
      const long long sum = half(pairs[i][0] + pairs[i][1] + lower);
      triangle[i][0] = sum - lower;
      triangle[i][1] = sum - pairs[i][1];
      triangle[i][2] = sum - pairs[i][0];
      triangle[i][3] = sum;
    }
  }
  // The largest of the two bounds α2, α3 that stay with x, for each inner sum.
  const long long steady[3] = {std::max(inner[0].alpha[1], inner[0].alpha[2]),
                               std::max(inner[1].alpha[1], inner[1].alpha[2]),
                               std::max(inner[2].alpha[1], inner[2].alpha[2])};
  NineJMiddleSums sums;
  for (long long x = lower; x <= upper; x += 2) {
    if (x == lower) {
      c = nine_j_middle_first_factor(two_ja, two_jb, two_jc, two_jcd, two_jbd, two_j, x, inner);
    } else {
      // The factors from x - 2 to x, the sums moved in place: each triangle's (q + 1)(r + 1) up
      // and p (s + 2) down, each inner symbol's first term's factors up and down as above, by
      // whether t0 = max α rises (α1 and α4 rise, α2 and α3 stay).
      long long up1 = x + 1, down1 = x - 1, up2 = 1, down2 = 1;
      for (long long(&d)[4] : triangle) {
        up1 *= (d[1] + 1) * (d[2] + 1);
        down1 *= d[0] * (d[3] + 2);
        --d[0];
        ++d[1];
        ++d[2];
        ++d[3];
      }
      for (int i = 0; i < 3; ++i) {
        SixJSum& r = inner[i];
        const long long t = r.t.lower;
        const long long lower_t = std::max(std::max(r.alpha[0], r.alpha[3]) + 1, steady[i]);
        // The two cases chosen operand by operand (conditional moves, not a branch that the
        // processor cannot predict: t0 rises or stays at random from one x to the next).
        const bool rises = lower_t != t;
        up2 *= (rises ? t + 2 : t - r.alpha[0]) * (rises ? r.beta[0] - t : t - r.alpha[3]);
        down2 *= (rises ? t + 1 - r.alpha[1] : r.beta[1] + 1 - t) *
                 (rises ? t + 1 - r.alpha[2] : r.beta[2] + 1 - t);
        ++r.alpha[0];
        ++r.alpha[3];
        ++r.beta[1];
        ++r.beta[2];
        r.t = {lower_t, std::min(r.beta[0], std::min(r.beta[1], r.beta[2]))};
      }
      c = nine_j_middle_next_factor(c, static_cast<double>(up1), static_cast<double>(down1),
                                    static_cast<double>(up2), static_cast<double>(down2));
    }

    LooseSeriesSum s[3];
    loose_series_lanes(inner, s);
    nine_j_middle_add(sums, c, s,
                      ((x + inner[0].t.lower + inner[1].t.lower + inner[2].t.lower) & 1) != 0);
  }
  return nine_j_middle_finish(two_ja, two_jb, two_jab, two_jc, two_jd, two_jcd, two_jac, two_jbd,
                              two_j, lower, upper, sums, value);
}

// The 9j middle path's series laid out for the vector lanes (nine_j_middle_vector): the bounds
// t0, α1..α4, β1..β3 and min β of each, and the normalized sums and their bounds. Room for 3 ×
// 51 series and the empty ones that a last group of eight lanes reaches past them.
constexpr int nine_j_series_room = 168;
static_assert(nine_j_series_room >= 3 * nine_j_middle_terms + 8 && nine_j_series_room % 8 == 0);
struct NineJSeriesBounds {
  alignas(64) double field[9][nine_j_series_room];
};
struct NineJSeriesSums {
  alignas(64) double hi[nine_j_series_room], lo[nine_j_series_room], bound[nine_j_series_room];
};

// The first `series` series, four at a time in AVX2 registers.
__attribute__((target("avx2,fma"))) void nine_j_series_avx2(const NineJSeriesBounds& in, int series,
                                                            NineJSeriesSums& out) {
  const __m256d one = _mm256_set1_pd(1), two = _mm256_set1_pd(2);
  const __m256d sign = _mm256_set1_pd(-0.0);
  for (int g = 0; g < series; g += lanes) {
    __m256d t = _mm256_load_pd(&in.field[0][g]);
    const __m256d a0 = _mm256_load_pd(&in.field[1][g]), a1 = _mm256_load_pd(&in.field[2][g]);
    const __m256d a2 = _mm256_load_pd(&in.field[3][g]), a3 = _mm256_load_pd(&in.field[4][g]);
    const __m256d b0 = _mm256_load_pd(&in.field[5][g]), b1 = _mm256_load_pd(&in.field[6][g]);
    const __m256d b2 = _mm256_load_pd(&in.field[7][g]);
    const __m256d lengths = _mm256_sub_pd(_mm256_load_pd(&in.field[8][g]), t);
    const __m128d halves =
        _mm_max_pd(_mm256_castpd256_pd128(lengths), _mm256_extractf128_pd(lengths, 1));
    const long long steps =
        static_cast<long long>(_mm_cvtsd_f64(_mm_max_sd(halves, _mm_unpackhi_pd(halves, halves))));
    // The factors in pairs, (t - a)(t - b) = t (t - (a + b)) + a b: integers below 2^53 at
    // every step, so each fused multiply-add is exact and the products are those of the scalar
    // lanes; -up as (t + 2)(t - β1) × (β2 - t)(β3 - t), so that q and r come out negated
    // (exactly).
    const __m256d up_sum1 = _mm256_sub_pd(b0, two), up_product1 = _mm256_mul_pd(two, b0);
    const __m256d up_sum2 = _mm256_add_pd(b1, b2), up_product2 = _mm256_mul_pd(b1, b2);
    const __m256d down_sum1 = _mm256_add_pd(a0, a1), down_product1 = _mm256_mul_pd(a0, a1);
    const __m256d down_sum2 = _mm256_add_pd(a2, a3), down_product2 = _mm256_mul_pd(a2, a3);
    __m256d term_hi = one, term_lo = _mm256_setzero_pd(), sum_hi = one,
            sum_lo = _mm256_setzero_pd(), magnitudes = one;
    for (long long i = 1; i <= steps; ++i) {
      const __m256d minus_up =
          _mm256_mul_pd(_mm256_fmsub_pd(t, _mm256_sub_pd(t, up_sum1), up_product1),
                        _mm256_fmadd_pd(t, _mm256_sub_pd(t, up_sum2), up_product2));
      const __m256d next = _mm256_add_pd(t, one);
      const __m256d down =
          _mm256_mul_pd(_mm256_fmadd_pd(next, _mm256_sub_pd(next, down_sum1), down_product1),
                        _mm256_fmadd_pd(next, _mm256_sub_pd(next, down_sum2), down_product2));
      const __m256d inverse = _mm256_div_pd(one, down);
      const __m256d q = _mm256_mul_pd(minus_up, inverse);
      const __m256d r = _mm256_mul_pd(_mm256_fnmadd_pd(q, down, minus_up), inverse);
      const __m256d p = _mm256_mul_pd(term_hi, q);
      const __m256d e = _mm256_fmsub_pd(term_hi, q, p);
      term_lo = _mm256_fmadd_pd(term_hi, r, _mm256_fmadd_pd(term_lo, q, e));
      term_hi = p;
      const __m256d s = _mm256_add_pd(sum_hi, p);
      const __m256d bb = _mm256_sub_pd(s, sum_hi);
      const __m256d s_lo =
          _mm256_add_pd(_mm256_sub_pd(sum_hi, _mm256_sub_pd(s, bb)), _mm256_sub_pd(p, bb));
      sum_hi = s;
      sum_lo = _mm256_add_pd(sum_lo, _mm256_add_pd(s_lo, term_lo));
      magnitudes = _mm256_add_pd(magnitudes, _mm256_andnot_pd(sign, p));
      t = next;
    }
    // The sums normalized (two_sum) and their bounds (loose_series_bound), lane by lane the
    // scalar operations.
    const __m256d normalized = _mm256_add_pd(sum_hi, sum_lo);
    const __m256d bb = _mm256_sub_pd(normalized, sum_hi);
    _mm256_store_pd(&out.hi[g], normalized);
    _mm256_store_pd(&out.lo[g], _mm256_add_pd(_mm256_sub_pd(sum_hi, _mm256_sub_pd(normalized, bb)),
                                              _mm256_sub_pd(sum_lo, bb)));
    const __m256d count = _mm256_add_pd(lengths, one);
    _mm256_store_pd(
        &out.bound[g],
        _mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(13.2 * 0x1p-106), count), count),
                      magnitudes));
  }
}

// The same eight at a time in AVX-512 registers: each lane the same operations (the absolute
// value by clearing the sign bit, as the AVX2 lanes do), so the same bits; a group of eight
// costs about what one of four does, and holds eight neighbouring x of one inner symbol.
__attribute__((target("avx512f,avx2,fma"))) void nine_j_series_avx512(const NineJSeriesBounds& in,
                                                                      int series,
                                                                      NineJSeriesSums& out) {
  const __m512d one = _mm512_set1_pd(1), two = _mm512_set1_pd(2);
  for (int g = 0; g < series; g += 8) {
    __m512d t = _mm512_load_pd(&in.field[0][g]);
    const __m512d a0 = _mm512_load_pd(&in.field[1][g]), a1 = _mm512_load_pd(&in.field[2][g]);
    const __m512d a2 = _mm512_load_pd(&in.field[3][g]), a3 = _mm512_load_pd(&in.field[4][g]);
    const __m512d b0 = _mm512_load_pd(&in.field[5][g]), b1 = _mm512_load_pd(&in.field[6][g]);
    const __m512d b2 = _mm512_load_pd(&in.field[7][g]);
    const __m512d lengths = _mm512_sub_pd(_mm512_load_pd(&in.field[8][g]), t);
    alignas(64) double length[8];
    _mm512_store_pd(length, lengths);
    const long long steps = static_cast<long long>(std::max(
        {length[0], length[1], length[2], length[3], length[4], length[5], length[6], length[7]}));
    // The factors in pairs, (t - a)(t - b) = t (t - (a + b)) + a b: integers below 2^53 at
    // every step, so each fused multiply-add is exact and the products are those of the scalar
    // lanes; -up as (t + 2)(t - β1) × (β2 - t)(β3 - t), so that q and r come out negated
    // (exactly).
    const __m512d up_sum1 = _mm512_sub_pd(b0, two), up_product1 = _mm512_mul_pd(two, b0);
    const __m512d up_sum2 = _mm512_add_pd(b1, b2), up_product2 = _mm512_mul_pd(b1, b2);
    const __m512d down_sum1 = _mm512_add_pd(a0, a1), down_product1 = _mm512_mul_pd(a0, a1);
    const __m512d down_sum2 = _mm512_add_pd(a2, a3), down_product2 = _mm512_mul_pd(a2, a3);
    __m512d term_hi = one, term_lo = _mm512_setzero_pd(), sum_hi = one,
            sum_lo = _mm512_setzero_pd(), magnitudes = one;
    for (long long i = 1; i <= steps; ++i) {
      const __m512d minus_up =
          _mm512_mul_pd(_mm512_fmsub_pd(t, _mm512_sub_pd(t, up_sum1), up_product1),
                        _mm512_fmadd_pd(t, _mm512_sub_pd(t, up_sum2), up_product2));
      const __m512d next = _mm512_add_pd(t, one);
      const __m512d down =
          _mm512_mul_pd(_mm512_fmadd_pd(next, _mm512_sub_pd(next, down_sum1), down_product1),
                        _mm512_fmadd_pd(next, _mm512_sub_pd(next, down_sum2), down_product2));
      const __m512d inverse = _mm512_div_pd(one, down);
      const __m512d q = _mm512_mul_pd(minus_up, inverse);
      const __m512d r = _mm512_mul_pd(_mm512_fnmadd_pd(q, down, minus_up), inverse);
      const __m512d p = _mm512_mul_pd(term_hi, q);
      const __m512d e = _mm512_fmsub_pd(term_hi, q, p);
      term_lo = _mm512_fmadd_pd(term_hi, r, _mm512_fmadd_pd(term_lo, q, e));
      term_hi = p;
      const __m512d s = _mm512_add_pd(sum_hi, p);
      const __m512d bb = _mm512_sub_pd(s, sum_hi);
      const __m512d s_lo =
          _mm512_add_pd(_mm512_sub_pd(sum_hi, _mm512_sub_pd(s, bb)), _mm512_sub_pd(p, bb));
      sum_hi = s;
      sum_lo = _mm512_add_pd(sum_lo, _mm512_add_pd(s_lo, term_lo));
      magnitudes = _mm512_add_pd(magnitudes, _mm512_abs_pd(p));
      t = next;
    }
    // The sums normalized (two_sum) and their bounds (loose_series_bound), lane by lane the
    // scalar operations.
    const __m512d normalized = _mm512_add_pd(sum_hi, sum_lo);
    const __m512d bb = _mm512_sub_pd(normalized, sum_hi);
    _mm512_store_pd(&out.hi[g], normalized);
    _mm512_store_pd(&out.lo[g], _mm512_add_pd(_mm512_sub_pd(sum_hi, _mm512_sub_pd(normalized, bb)),
                                              _mm512_sub_pd(sum_lo, bb)));
    const __m512d count = _mm512_add_pd(lengths, one);
    _mm512_store_pd(
        &out.bound[g],
        _mm512_mul_pd(_mm512_mul_pd(_mm512_mul_pd(_mm512_set1_pd(13.2 * 0x1p-106), count), count),
                      magnitudes));
  }
}

// The 9j middle path for processors with AVX2: the operations of nine_j_middle_body on the same
// numbers in another order. Its series are short (at 2j = 50 about 3 steps each, 10 values
// of x), so one x's three series in a register leave most lanes idle; here the 3n series of all
// x, inner symbol by inner symbol and x by x, are laid out first and then run four at a time
// (eight with AVX-512), neighbours in x side by side, whose lengths differ by little (from x to x +
// 2 each bound of t moves by at most one). Each lane runs the operations of loose_series_lanes on
// its own numbers, each an IEEE operation of the same operands (the fused ones the same fused
// multiply-adds), so every series gets the same bits, and the terms are then added x by x as there:
// the same result, bit for bit.
//
// The bounds of inner symbol i at the k-th x: α1, α4, β2 and β3 those at the first x plus k, α2,
// α3 and β1 those at the first (the steps of nine_j_middle_body), t0 = max α and min β; all
// integers below 2^8, exact as doubles. Beyond the 3n series the lanes hold the empty series
// (all bounds 0: its first ratio has the factor β1 - t = 0 and every later term stays 0, the
// quotients finite as each t + 1 - α >= 1), which is never read.
template <bool wide>
__attribute__((target("avx2,fma"))) bool nine_j_middle_vector(int two_ja, int two_jb, int two_jab,
                                                              int two_jc, int two_jd, int two_jcd,
                                                              int two_jac, int two_jbd, int two_j,
                                                              double& value) {
  const auto [lower, upper] = nine_j_sum_range(two_ja, two_jb, two_jc, two_jcd, two_jbd, two_j);
  const int n = static_cast<int>((upper - lower) / 2 + 1);
  SixJSum inner[3] = {racah_sum(two_ja, two_j, lower, two_jbd, two_jc, two_jac),
                      racah_sum(two_jb, two_jcd, lower, two_jc, two_jbd, two_jd),
                      racah_sum(two_ja, two_j, lower, two_jcd, two_jb, two_jab)};

  // The bounds of the 3n series (t0, α1..α4, β1..β3, min β), series i n + k at index i n + k;
  // each store of four may run past its symbol's n into the next symbol's, which overwrites it.
  NineJSeriesBounds layout;
  double(&bounds_of)[9][nine_j_series_room] = layout.field;
  const __m256d offsets = _mm256_set_pd(3, 2, 1, 0);
  for (int i = 0; i < 3; ++i) {
    const SixJSum& r = inner[i];
    const __m256d a1 = _mm256_set1_pd(static_cast<double>(r.alpha[1]));
    const __m256d a2 = _mm256_set1_pd(static_cast<double>(r.alpha[2]));
    const __m256d b0 = _mm256_set1_pd(static_cast<double>(r.beta[0]));
    const __m256d a0_first = _mm256_set1_pd(static_cast<double>(r.alpha[0]));
    const __m256d a3_first = _mm256_set1_pd(static_cast<double>(r.alpha[3]));
    const __m256d b1_first = _mm256_set1_pd(static_cast<double>(r.beta[1]));
    const __m256d b2_first = _mm256_set1_pd(static_cast<double>(r.beta[2]));
    for (int k = 0; k < n; k += lanes) {
      const __m256d step = _mm256_add_pd(_mm256_set1_pd(k), offsets);
      const __m256d a0 = _mm256_add_pd(a0_first, step), a3 = _mm256_add_pd(a3_first, step);
      const __m256d b1 = _mm256_add_pd(b1_first, step), b2 = _mm256_add_pd(b2_first, step);
      const int at = i * n + k;
      _mm256_storeu_pd(&bounds_of[0][at],
                       _mm256_max_pd(_mm256_max_pd(a0, a1), _mm256_max_pd(a2, a3)));
      _mm256_storeu_pd(&bounds_of[1][at], a0);
      _mm256_storeu_pd(&bounds_of[2][at], a1);
      _mm256_storeu_pd(&bounds_of[3][at], a2);
      _mm256_storeu_pd(&bounds_of[4][at], a3);
      _mm256_storeu_pd(&bounds_of[5][at], b0);
      _mm256_storeu_pd(&bounds_of[6][at], b1);
      _mm256_storeu_pd(&bounds_of[7][at], b2);
      _mm256_storeu_pd(&bounds_of[8][at], _mm256_min_pd(b0, _mm256_min_pd(b1, b2)));
    }
  }
  const int series_count = 3 * n;
  for (double(&field)[nine_j_series_room] : bounds_of) {
    _mm256_storeu_pd(&field[series_count], _mm256_setzero_pd());
    _mm256_storeu_pd(&field[series_count + 4], _mm256_setzero_pd());
  }

  // The factors C(x) and the terms, x by x, as in nine_j_middle_body, their x-independent work
  // in four lanes: first the two exact ratios of each step from x - 2 to x (the k-th x's ratios
  // at index k - 1), then the chain of C through them in order (before the series, so that the
  // processor runs this chain of dependent products beside the series' divisions), then each term
  // and its bound, then the running sums in order. Every product of the ratios' factors is an
  // integer below 2^53 in whatever order it is formed (the bounds above hold for each factor, so
  // for each partial product), each quotient and residual the IEEE operation of
  // nine_j_middle_body's on the same operands, each term and bound its operations in its order: the
  // same bits. Lanes past n (quotients of the empty series' bounds, possibly by 0) are never read.
  constexpr int room = (nine_j_middle_terms + 2 * lanes - 1) / lanes * lanes;  // rows aligned
  alignas(32) double ratio_hi[2][room], ratio_lo[2][room], c_hi[room], c_lo[room];
  _mm256_storeu_pd(&c_hi[n], _mm256_setzero_pd());
  _mm256_storeu_pd(&c_lo[n], _mm256_setzero_pd());
  {
    // The triangles (a b x) at the first x as p, q, r, s (nine_j_middle_body); at the k-th x
    // the step's factors are up (q + k)(r + k), down (p + 1 - k)(s + 1 + k).
    const long long pairs[3][2] = {{two_ja, two_j}, {two_jc, two_jbd}, {two_jb, two_jcd}};
    __m256d p_first[3], q_first[3], r_first[3], s_first[3];
    for (int i = 0; i < 3; ++i) {
      const long long sum = half(pairs[i][0] + pairs[i][1] + lower);
      p_first[i] = _mm256_set1_pd(static_cast<double>(sum - lower + 1));
      q_first[i] = _mm256_set1_pd(static_cast<double>(sum - pairs[i][1]));
      r_first[i] = _mm256_set1_pd(static_cast<double>(sum - pairs[i][0]));
      s_first[i] = _mm256_set1_pd(static_cast<double>(sum + 1));
    }
    const __m256d one = _mm256_set1_pd(1), two = _mm256_set1_pd(2);
    const __m256d x_first = _mm256_set1_pd(static_cast<double>(lower));
    for (int k = 1; k < n; k += lanes) {
      const __m256d step = _mm256_add_pd(_mm256_set1_pd(k), offsets);
      const __m256d x = _mm256_fmadd_pd(two, step, x_first);  // exact: integers below 2^8
      __m256d up1 = _mm256_add_pd(x, one), down1 = _mm256_sub_pd(x, one);
      __m256d up2 = one, down2 = one;
      for (int i = 0; i < 3; ++i) {
        up1 = _mm256_mul_pd(
            up1, _mm256_mul_pd(_mm256_add_pd(q_first[i], step), _mm256_add_pd(r_first[i], step)));
        down1 = _mm256_mul_pd(
            down1, _mm256_mul_pd(_mm256_sub_pd(p_first[i], step), _mm256_add_pd(s_first[i], step)));
        // The inner symbol's bounds at x - 2, and whether t0 rises to x.
        const int before = i * n + k - 1;
        const __m256d t = _mm256_loadu_pd(&bounds_of[0][before]);
        const __m256d rises =
            _mm256_cmp_pd(_mm256_loadu_pd(&bounds_of[0][before + 1]), t, _CMP_NEQ_OQ);
        const __m256d alpha0 = _mm256_loadu_pd(&bounds_of[1][before]);
        const __m256d alpha1 = _mm256_loadu_pd(&bounds_of[2][before]);
        const __m256d alpha2 = _mm256_loadu_pd(&bounds_of[3][before]);
        const __m256d alpha3 = _mm256_loadu_pd(&bounds_of[4][before]);
        const __m256d beta0 = _mm256_loadu_pd(&bounds_of[5][before]);
        const __m256d beta1 = _mm256_loadu_pd(&bounds_of[6][before]);
        const __m256d beta2 = _mm256_loadu_pd(&bounds_of[7][before]);
        const __m256d next = _mm256_add_pd(t, one);
        up2 = _mm256_mul_pd(
            up2, _mm256_mul_pd(
                     _mm256_blendv_pd(_mm256_sub_pd(t, alpha0), _mm256_add_pd(t, two), rises),
                     _mm256_blendv_pd(_mm256_sub_pd(t, alpha3), _mm256_sub_pd(beta0, t), rises)));
        down2 = _mm256_mul_pd(
            down2, _mm256_mul_pd(_mm256_blendv_pd(_mm256_sub_pd(_mm256_add_pd(beta1, one), t),
                                                  _mm256_sub_pd(next, alpha1), rises),
                                 _mm256_blendv_pd(_mm256_sub_pd(_mm256_add_pd(beta2, one), t),
                                                  _mm256_sub_pd(next, alpha2), rises)));
      }
      // exact_ratio of each pair.
      const __m256d inverse1 = _mm256_div_pd(one, down1);
      const __m256d q1 = _mm256_mul_pd(up1, inverse1);
      _mm256_store_pd(&ratio_hi[0][k - 1], q1);
      _mm256_store_pd(&ratio_lo[0][k - 1],
                      _mm256_mul_pd(_mm256_fnmadd_pd(q1, down1, up1), inverse1));
      const __m256d inverse2 = _mm256_div_pd(one, down2);
      const __m256d q2 = _mm256_mul_pd(up2, inverse2);
      _mm256_store_pd(&ratio_hi[1][k - 1], q2);
      _mm256_store_pd(&ratio_lo[1][k - 1],
                      _mm256_mul_pd(_mm256_fnmadd_pd(q2, down2, up2), inverse2));
    }
  }
  // The chain of C (ratios of the k-th x at index k - 1).
  {
    Double2 c =
        nine_j_middle_first_factor(two_ja, two_jb, two_jc, two_jcd, two_jbd, two_j, lower, inner);
    c_hi[0] = c.hi;
    c_lo[0] = c.lo;
    for (int k = 1; k < n; ++k) {
      const Double2 product =
          loose_multiply(loose_multiply(c, {ratio_hi[0][k - 1], ratio_lo[0][k - 1]}),
                         {ratio_hi[1][k - 1], ratio_lo[1][k - 1]});
      c = quick_two_sum(product.hi, product.lo);
      c_hi[k] = c.hi;
      c_lo[k] = c.lo;
    }
  }
  // The series, four or eight at a time.
  NineJSeriesSums out;
  if constexpr (wide) {
    nine_j_series_avx512(layout, series_count, out);
  } else {
    nine_j_series_avx2(layout, series_count, out);
  }
  const double* sum_his = out.hi;
  const double* sum_los = out.lo;
  const double* bounds = out.bound;

  // Each term C S1 S2 S3 (unsigned) and its bound, as nine_j_middle_add forms them.
  alignas(32) double term_hi[room], term_lo[room], term_bound[room];
  {
    const __m256d sign = _mm256_set1_pd(-0.0);
    const __m256d widened = _mm256_set1_pd(1 + 0x1p-40), rounding = _mm256_set1_pd(0x1p-93);
    for (int k = 0; k < n; k += lanes) {
      __m256d hi = _mm256_load_pd(&c_hi[k]), lo = _mm256_load_pd(&c_lo[k]);
      const __m256d c_size = _mm256_andnot_pd(sign, hi);
      __m256d size[3], e[3];
      for (int i = 0; i < 3; ++i) {
        const int at = i * n + k;
        const __m256d s_hi = _mm256_loadu_pd(&sum_his[at]), s_lo = _mm256_loadu_pd(&sum_los[at]);
        size[i] = _mm256_andnot_pd(sign, s_hi);
        e[i] = _mm256_loadu_pd(&bounds[at]);
        // loose_multiply((hi, lo), (s_hi, s_lo)).
        const __m256d p = _mm256_mul_pd(hi, s_hi);
        const __m256d err = _mm256_fmsub_pd(hi, s_hi, p);
        lo = _mm256_fmadd_pd(hi, s_lo, _mm256_fmadd_pd(lo, s_hi, err));
        hi = p;
      }
      const __m256d tail2 = _mm256_add_pd(size[2], e[2]);
      const __m256d spread = _mm256_add_pd(
          _mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(e[0], _mm256_add_pd(size[1], e[1])), tail2),
                        _mm256_mul_pd(_mm256_mul_pd(size[0], e[1]), tail2)),
          _mm256_mul_pd(_mm256_mul_pd(size[0], size[1]), e[2]));
      _mm256_store_pd(&term_hi[k], hi);
      _mm256_store_pd(&term_lo[k], lo);
      _mm256_store_pd(&term_bound[k],
                      _mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(c_size, widened), spread),
                                    _mm256_mul_pd(rounding, _mm256_andnot_pd(sign, hi))));
    }
  }
  // The running sums, x by x, each term with its sign (-1)^(x + Σ t0).
  NineJMiddleSums sums;
  for (int k = 0; k < n; ++k) {
    const long long x = lower + 2 * k;
    const double starts = bounds_of[0][k] + bounds_of[0][n + k] + bounds_of[0][2 * n + k];
    const bool odd = ((x + static_cast<long long>(starts)) & 1) != 0;
    const double hi = odd ? -term_hi[k] : term_hi[k], lo = odd ? -term_lo[k] : term_lo[k];
    sums.bounds += term_bound[k];
    const Double2 sum = two_sum(sums.sum_hi, hi);
    sums.sum_hi = sum.hi;
    sums.sum_lo += sum.lo + lo;
    sums.magnitudes += std::fabs(hi);
  }
  return nine_j_middle_finish(two_ja, two_jb, two_jab, two_jc, two_jd, two_jcd, two_jac, two_jbd,
                              two_j, lower, upper, sums, value);
}

// Two variants of each path, one compiled for processors with fused multiply-add instructions,
// where std::fma is one instruction, and one without, where it is the C library's; fma is
// correctly rounded either way, so both give the same bits. The processor chooses once, at the
// first call (the initialization of a function-local static is safe from several threads; the
// middle paths keep their choice in an atomic pointer instead, below).
__attribute__((target("fma"))) bool three_j_wide_fma(int two_j1, int two_j2, int two_j3, int two_m1,
                                                     int two_m2, int two_m3, int weight, int sign,
                                                     double& value) {
  return three_j_wide_body(two_j1, two_j2, two_j3, two_m1, two_m2, two_m3, weight, sign, value);
}
bool three_j_wide_plain(int two_j1, int two_j2, int two_j3, int two_m1, int two_m2, int two_m3,
                        int weight, int sign, double& value) {
  return three_j_wide_body(two_j1, two_j2, two_j3, two_m1, two_m2, two_m3, weight, sign, value);
}

__attribute__((target("fma"))) bool six_j_wide_fma(int two_j1, int two_j2, int two_j3, int two_j4,
                                                   int two_j5, int two_j6, double& value) {
  return six_j_wide_body(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6, value);
}
bool six_j_wide_plain(int two_j1, int two_j2, int two_j3, int two_j4, int two_j5, int two_j6,
                      double& value) {
  return six_j_wide_body(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6, value);
}

__attribute__((target("fma"))) bool six_j_middle_fma(int two_j1, int two_j2, int two_j3, int two_j4,
                                                     int two_j5, int two_j6, double& value) {
  return six_j_middle_body(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6, value);
}
// The 9j middle path has two more variants, for processors with AVX2 and with AVX-512,
// nine_j_middle_vector above (the same bits).
__attribute__((target("fma"))) bool nine_j_middle_fma(int two_ja, int two_jb, int two_jab,
                                                      int two_jc, int two_jd, int two_jcd,
                                                      int two_jac, int two_jbd, int two_j,
                                                      double& value) {
  return nine_j_middle_body(two_ja, two_jb, two_jab, two_jc, two_jd, two_jcd, two_jac, two_jbd,
                            two_j, value);
}
bool nine_j_middle_plain(int two_ja, int two_jb, int two_jab, int two_jc, int two_jd, int two_jcd,
                         int two_jac, int two_jbd, int two_j, double& value) {
  return nine_j_middle_body(two_ja, two_jb, two_jab, two_jc, two_jd, two_jcd, two_jac, two_jbd,
                            two_j, value);
}

bool six_j_middle_plain(int two_j1, int two_j2, int two_j3, int two_j4, int two_j5, int two_j6,
                        double& value) {
  return six_j_middle_body(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6, value);
}

// The 6j middle path with its prefactor's products in AVX2 lanes (the same bits).
__attribute__((target("avx2,fma"))) [[gnu::always_inline]] inline bool six_j_middle_avx2_body(
    int two_j1, int two_j2, int two_j3, int two_j4, int two_j5, int two_j6, double& value) {
  SixJMiddleSeries s;
  if (!six_j_middle_series(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6, value, s)) return true;
  return six_j_middle_finish(
      six_j_middle_prefactor_avx2(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6, s), s, value);
}
__attribute__((target("avx2,fma"))) bool six_j_middle_avx2(int two_j1, int two_j2, int two_j3,
                                                           int two_j4, int two_j5, int two_j6,
                                                           double& value) {
  return six_j_middle_avx2_body(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6, value);
}

// The middle path with its fallback in one call: the value, or where the path declines (an
// admissible symbol) a tail call to the paths after it, so that the common case returns
// straight to the caller and no value passes through memory.
__attribute__((target("fma"))) double six_j_middle_rounded_fma(int two_j1, int two_j2, int two_j3,
                                                               int two_j4, int two_j5, int two_j6) {
  double value = 0;
  if (six_j_middle_body(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6, value)) return value;
  return six_j_after_middle(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6);
}
__attribute__((target("avx2,fma"))) double six_j_middle_rounded_avx2(int two_j1, int two_j2,
                                                                     int two_j3, int two_j4,
                                                                     int two_j5, int two_j6) {
  double value = 0;
  if (six_j_middle_avx2_body(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6, value)) return value;
  return six_j_after_middle(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6);
}
double six_j_middle_rounded_plain(int two_j1, int two_j2, int two_j3, int two_j4, int two_j5,
                                  int two_j6) {
  double value = 0;
  if (six_j_middle_body(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6, value)) return value;
  return six_j_after_middle(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6);
}

__attribute__((target("fma"))) bool nine_j_wide_fma(int two_ja, int two_jb, int two_jab, int two_jc,
                                                    int two_jd, int two_jcd, int two_jac,
                                                    int two_jbd, int two_j, double& value) {
  return nine_j_wide_body(two_ja, two_jb, two_jab, two_jc, two_jd, two_jcd, two_jac, two_jbd, two_j,
                          value);
}
bool nine_j_wide_plain(int two_ja, int two_jb, int two_jab, int two_jc, int two_jd, int two_jcd,
                       int two_jac, int two_jbd, int two_j, double& value) {
  return nine_j_wide_body(two_ja, two_jb, two_jab, two_jc, two_jd, two_jcd, two_jac, two_jbd, two_j,
                          value);
}

}  // namespace

bool three_j_certified_wide(int two_j1, int two_j2, int two_j3, int two_m1, int two_m2, int two_m3,
                            int weight, int sign, double& value) {
  static const auto chosen = __builtin_cpu_supports("fma") ? three_j_wide_fma : three_j_wide_plain;
  return chosen(two_j1, two_j2, two_j3, two_m1, two_m2, two_m3, weight, sign, value);
}

bool three_j_wide_estimate(int two_j1, int two_j2, int two_j3, int two_m1, int two_m2, int two_m3,
                           WideEstimate& estimate) {
  static const auto chosen =
      __builtin_cpu_supports("fma") ? three_j_estimate_fma : three_j_estimate_plain;
  return chosen(two_j1, two_j2, two_j3, two_m1, two_m2, two_m3, estimate);
}

bool six_j_certified_wide(int two_j1, int two_j2, int two_j3, int two_j4, int two_j5, int two_j6,
                          double& value) {
  static const auto chosen = __builtin_cpu_supports("fma") ? six_j_wide_fma : six_j_wide_plain;
  return chosen(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6, value);
}

namespace {

// The middle paths' variants, chosen at the first call: a pointer that starts null (constant
// initialization, so no order of start-up matters) and is set by a cold function, every thread
// that finds it null storing the same choice; each call after is one load and a jump, without
// the guard of a function-local static, whose slow path costs the fast one its registers.
using SixJPath = bool (*)(int, int, int, int, int, int, double&);
using NineJPath = bool (*)(int, int, int, int, int, int, int, int, int, double&);
std::atomic<SixJPath> six_j_middle_path{nullptr};
using SixJRounded = double (*)(int, int, int, int, int, int);
std::atomic<SixJRounded> six_j_middle_rounded_path{nullptr};

[[gnu::noinline, gnu::cold]] SixJRounded choose_six_j_middle_rounded() {
  const bool fma = __builtin_cpu_supports("fma");
  const SixJRounded chosen = fma && __builtin_cpu_supports("avx2")
                                 ? six_j_middle_rounded_avx2
                                 : (fma ? six_j_middle_rounded_fma : six_j_middle_rounded_plain);
  six_j_middle_rounded_path.store(chosen, std::memory_order_relaxed);
  return chosen;
}
std::atomic<NineJPath> nine_j_middle_path{nullptr};

[[gnu::noinline, gnu::cold]] SixJPath choose_six_j_middle() {
  const bool fma = __builtin_cpu_supports("fma");
  const SixJPath chosen = fma && __builtin_cpu_supports("avx2")
                              ? six_j_middle_avx2
                              : (fma ? six_j_middle_fma : six_j_middle_plain);
  six_j_middle_path.store(chosen, std::memory_order_relaxed);
  return chosen;
}

[[gnu::noinline, gnu::cold]] NineJPath choose_nine_j_middle() {
  const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  const NineJPath chosen =
      avx2 && __builtin_cpu_supports("avx512f")
          ? nine_j_middle_vector<true>
          : (avx2 ? nine_j_middle_vector<false>
                  : (__builtin_cpu_supports("fma") ? nine_j_middle_fma : nine_j_middle_plain));
  nine_j_middle_path.store(chosen, std::memory_order_relaxed);
  return chosen;
}

}  // namespace

bool six_j_certified_middle(int two_j1, int two_j2, int two_j3, int two_j4, int two_j5, int two_j6,
                            double& value) {
  SixJPath path = six_j_middle_path.load(std::memory_order_relaxed);
  if (path == nullptr) [[unlikely]] {
    path = choose_six_j_middle();
  }
  return path(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6, value);
}

bool six_j_certified_middle_scalar(int two_j1, int two_j2, int two_j3, int two_j4, int two_j5,
                                   int two_j6, double& value) {
  return __builtin_cpu_supports("fma")
             ? six_j_middle_fma(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6, value)
             : six_j_middle_plain(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6, value);
}

double six_j_middle_rounded(int two_j1, int two_j2, int two_j3, int two_j4, int two_j5,
                            int two_j6) {
  SixJRounded path = six_j_middle_rounded_path.load(std::memory_order_relaxed);
  if (path == nullptr) [[unlikely]] {
    path = choose_six_j_middle_rounded();
  }
  return path(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6);
}

bool nine_j_certified_wide(int two_ja, int two_jb, int two_jab, int two_jc, int two_jd, int two_jcd,
                           int two_jac, int two_jbd, int two_j, double& value) {
  static const auto chosen = __builtin_cpu_supports("fma") ? nine_j_wide_fma : nine_j_wide_plain;
  return chosen(two_ja, two_jb, two_jab, two_jc, two_jd, two_jcd, two_jac, two_jbd, two_j, value);
}

bool nine_j_certified_middle(int two_ja, int two_jb, int two_jab, int two_jc, int two_jd,
                             int two_jcd, int two_jac, int two_jbd, int two_j, double& value) {
  // The zeros of the symmetries, which the sum would leave to the paths after this one.
  if (nine_j_symmetric_zero(two_ja, two_jb, two_jab, two_jc, two_jd, two_jcd, two_jac, two_jbd,
                            two_j)) {
    value = 0.0;
    return true;
  }
  NineJPath path = nine_j_middle_path.load(std::memory_order_relaxed);
  if (path == nullptr) [[unlikely]] {
    path = choose_nine_j_middle();
  }
  return path(two_ja, two_jb, two_jab, two_jc, two_jd, two_jcd, two_jac, two_jbd, two_j, value);
}

bool nine_j_certified_middle_lanes(int lanes, int two_ja, int two_jb, int two_jab, int two_jc,
                                   int two_jd, int two_jcd, int two_jac, int two_jbd, int two_j,
                                   double& value) {
  const bool fma = __builtin_cpu_supports("fma");
  const bool avx2 = fma && __builtin_cpu_supports("avx2");
  const NineJPath path = lanes >= 8 && avx2 && __builtin_cpu_supports("avx512f")
                             ? nine_j_middle_vector<true>
                         : lanes >= 4 && avx2 ? nine_j_middle_vector<false>
                         : fma                ? nine_j_middle_fma
                                              : nine_j_middle_plain;
  if (nine_j_symmetric_zero(two_ja, two_jb, two_jab, two_jc, two_jd, two_jcd, two_jac, two_jbd,
                            two_j)) {
    value = 0.0;
    return true;
  }
  return path(two_ja, two_jb, two_jab, two_jc, two_jd, two_jcd, two_jac, two_jbd, two_j, value);
}

bool nine_j_certified_middle_scalar(int two_ja, int two_jb, int two_jab, int two_jc, int two_jd,
                                    int two_jcd, int two_jac, int two_jbd, int two_j,
                                    double& value) {
  if (nine_j_symmetric_zero(two_ja, two_jb, two_jab, two_jc, two_jd, two_jcd, two_jac, two_jbd,
                            two_j)) {
    value = 0.0;
    return true;
  }
  static const auto chosen =
      __builtin_cpu_supports("fma") ? nine_j_middle_fma : nine_j_middle_plain;
  return chosen(two_ja, two_jb, two_jab, two_jc, two_jd, two_jcd, two_jac, two_jbd, two_j, value);
}

}  // namespace angmom::kernel
