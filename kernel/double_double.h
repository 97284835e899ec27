// Double-double arithmetic: a value hi + lo with |lo| <= ulp(hi) / 2, some 106 bits, for the
// certified fast paths of the symbols, and the test that proves where such a value rounds.
//
// Each operation below is within a few u^2 of its exact result relative (u = 2^-53), far inside
// the 2^-100 budget per operation that the certified paths assume. The error-free products need
// a correctly rounded fused multiply-add, std::fma. Pure; safe from any thread.
#ifndef KERNEL_DOUBLE_DOUBLE_H
#define KERNEL_DOUBLE_DOUBLE_H

#include <cmath>
#include <cstdint>
#include <cstring>

#include "binomials.h"

namespace angmom::kernel {

struct Double2 {
  double hi, lo;
};

// a + b exactly, for |a| >= |b| or a = 0.
inline Double2 quick_two_sum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

// a + b exactly, for any a and b.
inline Double2 two_sum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

// a × b exactly, the error of the product taken by a fused multiply-add.
inline Double2 two_product(double a, double b) {
  const double p = a * b;
  return {p, std::fma(a, b, -p)};
}

inline Double2 add(const Double2& x, const Double2& y) {
  const Double2 s = two_sum(x.hi, y.hi);
  const Double2 t = two_sum(x.lo, y.lo);
  const Double2 u = quick_two_sum(s.hi, s.lo + t.hi);
  return quick_two_sum(u.hi, u.lo + t.lo);
}

inline Double2 negated(const Double2& x) { return {-x.hi, -x.lo}; }

inline Double2 magnitude(const Double2& x) { return x.hi < 0 ? negated(x) : x; }

inline Double2 multiply(const Double2& x, const Double2& y) {
  const Double2 p = two_product(x.hi, y.hi);
  const double cross = std::fma(x.hi, y.lo, x.lo * y.hi);
  return quick_two_sum(p.hi, p.lo + cross);
}

inline Double2 multiply(const Double2& x, double y) {
  const Double2 p = two_product(x.hi, y);
  return quick_two_sum(p.hi, std::fma(x.lo, y, p.lo));
}

// Three partial quotients, each taken from the remainder of the ones before.
inline Double2 divide(const Double2& x, const Double2& y) {
  const double q1 = x.hi / y.hi;
  Double2 r = add(x, negated(multiply(y, q1)));
  const double q2 = r.hi / y.hi;
  r = add(r, negated(multiply(y, q2)));
  const double q3 = r.hi / y.hi;
  const Double2 q = quick_two_sum(q1, q2);
  return add(q, {q3, 0.0});
}

// x / y for a double y != 0: the first quotient q1, its remainder x - q1 y formed exactly up to
// the roundings of two terms of size u |x| (x.hi - p.hi is exact by Sterbenz's lemma, p being
// q1 y to within half an ulp of x.hi), and one correction q2: within 3 u^2 of x / y relative,
// where the general quotient above takes three steps.
inline Double2 divide(const Double2& x, double y) {
  const double q1 = x.hi / y;
  const Double2 p = two_product(q1, y);
  const double remainder = ((x.hi - p.hi) - p.lo) + x.lo;
  return quick_two_sum(q1, remainder / y);
}

// One Newton step from the root of hi: x + (a - x^2) / (2x).
inline Double2 square_root(const Double2& a) {
  const double x = std::sqrt(a.hi);
  const Double2 residual = add(a, negated(two_product(x, x)));
  return quick_two_sum(x, residual.hi / (2 * x));
}

// An integer below 2^127 as a double-double: within 2^-106 of it relative.
inline Double2 from_integer(Int128 value) {
  const auto hi = static_cast<double>(value);
  const auto rest = value - static_cast<Int128>(hi);
  return quick_two_sum(hi, static_cast<double>(rest));
}

// Whether every real number within `slack` of hi + lo (hi > 0) has hi as its nearest double:
// the interval stays strictly inside the half gaps to hi's neighbours, so no halfway point and
// no other double is nearer to any of them.
inline bool rounds_to_hi(double hi, double lo, double slack) {
  // The neighbours of a positive finite double are the doubles of the next and previous bit
  // patterns (the one above the largest is infinity): no call to nextafter.
  std::uint64_t bits = 0;
  std::memcpy(&bits, &hi, sizeof bits);
  double above = 0, below = 0;
  const std::uint64_t bits_above = bits + 1, bits_below = bits - 1;
  std::memcpy(&above, &bits_above, sizeof above);
  std::memcpy(&below, &bits_below, sizeof below);
  const double gap_above = above - hi, gap_below = hi - below;
  return lo + slack < gap_above / 2 && -lo + slack < gap_below / 2;
}

// The double nearest to `result` (of either sign), set in `value`, where that is proved: every
// real number within relative × |result| + absolute of result has the same nearest double.
// Gives false where it is not, and for a zero result, whose size and sign say nothing.
inline bool certified_nearest(const Double2& result, double relative, double absolute,
                              double& value) {
  const double hi = std::fabs(result.hi), lo = result.hi < 0 ? -result.lo : result.lo;
  if (hi == 0) return false;
  if (!rounds_to_hi(hi, lo, relative * (hi + std::fabs(lo)) + absolute)) return false;
  value = result.hi < 0 ? -hi : hi;
  return true;
}

// Whether every real number within relative × |hi| of hi + lo rounds to hi, for a normalized x =
// hi + lo (|lo| at most half an ulp of hi) with |hi| >= 2^-900, and `relative` a power of two
// from 2^-120 to 2^-60 (so relative × |hi| is exact). By symmetry, for hi > 0: With 2^E <= hi <
// 2^(E+1), the doubles beside hi are hi ± 2h, h = 2^(E-53) half an ulp, except that below a power
// of two hi = 2^E the gap is h: every real number strictly between hi - h' and hi + h', h' = h/2
// for a power of two and h otherwise, rounds to hi, and none of them is a halfway point. So |lo| +
// relative × hi < h' proves it. The test is of the rounded sum, which is enough: rounding is
// monotone and h' is a double, so |lo| + relative × hi >= h' would round to h' or above. h' comes
// from the bits of hi, its exponent field less 53 (54 for a power of two) with no fraction, normal
// for hi >= 2^-900: a few integer operations, no branch.
inline bool rounds_to_high(const Double2& x, double relative) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &x.hi, sizeof bits);
  // The exponent field, without the sign bit.
  constexpr std::uint64_t exponent_field = std::uint64_t{0x7ff} << 52;
  constexpr std::uint64_t fraction = (std::uint64_t{1} << 52) - 1;
  const std::uint64_t less = ((bits & fraction) == 0 ? std::uint64_t{54} : std::uint64_t{53}) << 52;
  const std::uint64_t half_gap_bits = (bits & exponent_field) - less;
  double half_gap = 0;
  std::memcpy(&half_gap, &half_gap_bits, sizeof half_gap);
  return std::fabs(x.lo) + relative * std::fabs(x.hi) < half_gap;
}

// n! as a double-double for 0 <= n <= largest_double2_factorial: hi the truncation of n! to a
// double, lo that of the rest, so within 2^-104 of n! relative. Built once from GMP's exact
// factorials at the first call (1.3 kB), safely from any thread.
constexpr int largest_double2_factorial = 81;
const Double2& factorial_double2(long long n);

}  // namespace angmom::kernel

#endif  // KERNEL_DOUBLE_DOUBLE_H
