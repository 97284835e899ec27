// The 3j symbol at small spins in 128-bit integers and double-double arithmetic, with the
// rounding of each result proved before it is given.
#include "fast_three_j.h"

#include <gmpxx.h>

#include <array>
#include <cmath>
#include <cstdint>

namespace {

__extension__ typedef __int128 Int128;

// ---- Double-double arithmetic -------------------------------------------------------------------
//
// A value hi + lo with |lo| <= ulp(hi) / 2. Each operation below is within a few u^2 of its exact
// result relative (u = 2^-53), far inside the 2^-100 budget of an operation that the
// certification assumes.

struct Double2 {
  double hi, lo;
};

// a + b exactly, for |a| >= |b| or a = 0.
Double2 quick_two_sum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

Double2 two_sum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

// a × b exactly, the error of the product taken by a fused multiply-add.
Double2 two_product(double a, double b) {
  const double p = a * b;
  return {p, std::fma(a, b, -p)};
}

Double2 add(const Double2& x, const Double2& y) {
  const Double2 s = two_sum(x.hi, y.hi);
  const Double2 t = two_sum(x.lo, y.lo);
  const Double2 u = quick_two_sum(s.hi, s.lo + t.hi);
  return quick_two_sum(u.hi, u.lo + t.lo);
}

Double2 negated(const Double2& x) { return {-x.hi, -x.lo}; }

Double2 magnitude(const Double2& x) { return x.hi < 0 ? negated(x) : x; }

Double2 multiply(const Double2& x, const Double2& y) {
  const Double2 p = two_product(x.hi, y.hi);
  const double cross = std::fma(x.hi, y.lo, x.lo * y.hi);
  return quick_two_sum(p.hi, p.lo + cross);
}

Double2 multiply(const Double2& x, double y) {
  const Double2 p = two_product(x.hi, y);
  return quick_two_sum(p.hi, std::fma(x.lo, y, p.lo));
}

// Three partial quotients, each taken from the remainder of the ones before.
Double2 divide(const Double2& x, const Double2& y) {
  const double q1 = x.hi / y.hi;
  Double2 r = add(x, negated(multiply(y, q1)));
  const double q2 = r.hi / y.hi;
  r = add(r, negated(multiply(y, q2)));
  const double q3 = r.hi / y.hi;
  const Double2 q = quick_two_sum(q1, q2);
  return add(q, {q3, 0.0});
}

// One Newton step from the root of hi: x + (a - x^2) / (2x).
Double2 square_root(const Double2& a) {
  const double x = std::sqrt(a.hi);
  const Double2 residual = add(a, negated(two_product(x, x)));
  return quick_two_sum(x, residual.hi / (2 * x));
}

// An integer below 2^127 as a double-double: within 2^-106 of it relative.
Double2 from_integer(Int128 value) {
  const auto hi = static_cast<double>(value);
  const auto rest = value - static_cast<Int128>(hi);
  return quick_two_sum(hi, static_cast<double>(rest));
}

// ---- Tables ------------------------------------------------------------------------------------

// (J + 1)! with J = j1 + j2 + j3 reaches 61! at 2j = 40, and the 6j sum's (t + 1)! with
// t <= j1 + j2 + j4 + j5 reaches 81!.
constexpr int largest_factorial = 2 * fast_largest_two_j + 1;

// n! as a double-double: hi the truncation of n! to a double, lo that of the rest, so within
// 2^-104 of n! relative. Built once, from GMP's exact factorials; the initialization of a
// function-local static is safe from several threads.
const std::array<Double2, largest_factorial + 1>& factorials() {
  static const std::array<Double2, largest_factorial + 1> table = [] {
    std::array<Double2, largest_factorial + 1> values{};
    mpz_class product = 1, rest;
    for (int n = 0; n <= largest_factorial; ++n) {
      if (n > 1) product *= n;
      const double hi = mpz_get_d(product.get_mpz_t());
      rest = product - mpz_class(hi);
      values[static_cast<std::size_t>(n)] = quick_two_sum(hi, mpz_get_d(rest.get_mpz_t()));
    }
    return values;
  }();
  return table;
}

// C(n, k) for n up to 2j = 40 (the tops a, b, c of the binomials): at most C(40, 20) < 2^38.
constexpr int largest_binomial_top = fast_largest_two_j;
using BinomialTable =
    std::array<std::array<std::uint64_t, largest_binomial_top + 1>, largest_binomial_top + 1>;
constexpr BinomialTable binomial_table() {
  BinomialTable c{};
  for (int n = 0; n <= largest_binomial_top; ++n) {
    c[static_cast<std::size_t>(n)][0] = 1;
    for (int k = 1; k <= n; ++k) {
      c[static_cast<std::size_t>(n)][static_cast<std::size_t>(k)] =
          c[static_cast<std::size_t>(n - 1)][static_cast<std::size_t>(k - 1)] +
          (k < n ? c[static_cast<std::size_t>(n - 1)][static_cast<std::size_t>(k)] : 0);
    }
  }
  return c;
}
constexpr BinomialTable binomials = binomial_table();

// C(n, k), 0 outside 0 <= k <= n.
std::uint64_t binomial(long long n, long long k) {
  if (k < 0 || k > n) return 0;
  return binomials[static_cast<std::size_t>(n)][static_cast<std::size_t>(k)];
}

// The relative error the certification allows the double-double result: its about 25
// operations stay within 2^-97; the margin covers the rounding of the test itself.
constexpr double allowed_error = 0x1p-90;

// Whether every real number within `slack` of hi + lo (hi > 0) has hi as its nearest double:
// the interval stays strictly inside the half gaps to hi's neighbours.
bool rounds_to_hi(double hi, double lo, double slack) {
  const double gap_above = std::nextafter(hi, INFINITY) - hi;
  const double gap_below = hi - std::nextafter(hi, 0.0);
  return lo + slack < gap_above / 2 && -lo + slack < gap_below / 2;
}

}  // namespace

bool fast_three_j(int two_j1, int two_j2, int two_j3, int two_m1, int two_m2, int two_m3,
                  int weight, int sign, double& value) {
  // The triad's tops and the projections' factorial arguments, all whole for admissible spins.
  const long long a = (two_j1 + two_j2 - two_j3) / 2, b = (two_j1 - two_j2 + two_j3) / 2;
  const long long c = (-two_j1 + two_j2 + two_j3) / 2;
  const long long j1_minus_m1 = (two_j1 - two_m1) / 2, j2_plus_m2 = (two_j2 + two_m2) / 2;

  // B = Σ_k (-1)^k C(a, k) C(b, j1 - m1 - k) C(c, j2 + m2 - k): each term below 2^114, and at
  // most 41 of them.
  Int128 sum = 0;
  for (long long k = 0; k <= a; ++k) {
    const std::uint64_t first = binomial(a, k), second = binomial(b, j1_minus_m1 - k);
    const std::uint64_t third = binomial(c, j2_plus_m2 - k);
    const Int128 term = static_cast<Int128>(first) * second * third;
    sum += k % 2 == 0 ? term : -term;
  }
  if (sum == 0) {
    value = 0.0;
    return true;
  }

  // √(weight Π(j ± m)! / ((J + 1)! a! b! c!)).
  const auto& f = factorials();
  auto fact = [&f](long long n) { return f[static_cast<std::size_t>(n)]; };
  Double2 up = multiply(fact((two_j1 + two_m1) / 2), fact(j1_minus_m1));
  up = multiply(up, fact(j2_plus_m2));
  up = multiply(up, fact((two_j2 - two_m2) / 2));
  up = multiply(up, fact((two_j3 + two_m3) / 2));
  up = multiply(up, fact((two_j3 - two_m3) / 2));
  up = multiply(up, static_cast<double>(weight));
  Double2 down = multiply(fact((two_j1 + two_j2 + two_j3) / 2 + 1), fact(a));
  down = multiply(down, fact(b));
  down = multiply(down, fact(c));
  const Double2 root = square_root(divide(up, down));

  // The sign (-1)^(j1 - j2 - m3), the caller's sign and that of B.
  const bool odd_phase = ((two_j1 - two_j2 - two_m3) / 2) % 2 != 0;
  const bool negative = ((sum < 0) != odd_phase) != (sign < 0);
  const Double2 result = multiply(root, from_integer(sum < 0 ? -sum : sum));

  // The exact value lies within allowed_error of result relative.
  const double hi = result.hi, lo = result.lo;  // hi > 0
  if (!rounds_to_hi(hi, lo, allowed_error * (hi + std::fabs(lo)))) return false;
  value = negative ? -hi : hi;
  return true;
}

namespace {

// The relative error of a 6j symbol's double-double sum, against the sum of its terms'
// magnitudes: each term within about 2^-97 of its value (its ratio to the one before is exact
// in doubles), each addition within 2^-104 of its operands, at most 41 terms.
constexpr double sum_error = 0x1p-94;

// Δ(x y z) = (x+y-z)! (x-y+z)! (-x+y+z)! / (x+y+z+1)! in spins, from doubled spins.
Double2 triangle(const std::array<Double2, largest_factorial + 1>& f, int two_x, int two_y,
                 int two_z) {
  auto fact = [&f](int n) { return f[static_cast<std::size_t>(n)]; };
  Double2 up = multiply(fact((two_x + two_y - two_z) / 2), fact((two_x - two_y + two_z) / 2));
  up = multiply(up, fact((-two_x + two_y + two_z) / 2));
  return divide(up, fact((two_x + two_y + two_z) / 2 + 1));
}

}  // namespace

bool fast_six_j(int two_j1, int two_j2, int two_j3, int two_j4, int two_j5, int two_j6,
                double& value) {
  const auto& f = factorials();
  auto fact = [&f](long long n) { return f[static_cast<std::size_t>(n)]; };
  // Racah's sum over t from max(α) to min(β), in spins.
  const long long alpha[] = {(two_j1 + two_j2 + two_j3) / 2, (two_j1 + two_j5 + two_j6) / 2,
                             (two_j4 + two_j2 + two_j6) / 2, (two_j4 + two_j5 + two_j3) / 2};
  const long long beta[] = {(two_j1 + two_j2 + two_j4 + two_j5) / 2,
                            (two_j2 + two_j3 + two_j5 + two_j6) / 2,
                            (two_j3 + two_j1 + two_j6 + two_j4) / 2};
  long long lower = alpha[0], upper = beta[0];
  for (long long a : alpha) lower = a > lower ? a : lower;
  for (long long b : beta) upper = b < upper ? b : upper;
  if (lower > upper) {
    value = 0.0;
    return true;
  }

  // The first term (-1)^t (t+1)! / (Π (t - α)! Π (β - t)!), then each from the one before by
  // the ratio -(t+2) Π (β - t) / Π (t + 1 - α), whose factors are below 82: exact in doubles.
  Double2 term = fact(lower + 1);
  for (long long a : alpha) term = divide(term, fact(lower - a));
  for (long long b : beta) term = divide(term, fact(b - lower));
  if (lower % 2 != 0) term = negated(term);
  Double2 sum = term, magnitudes = magnitude(term);
  for (long long t = lower; t < upper; ++t) {
    double up = -static_cast<double>(t + 2), down = 1;
    for (long long b : beta) up *= static_cast<double>(b - t);
    for (long long a : alpha) down *= static_cast<double>(t + 1 - a);
    term = divide(multiply(term, up), {down, 0.0});
    sum = add(sum, term);
    magnitudes = add(magnitudes, magnitude(term));
  }

  // √(Δ(j1 j2 j3) Δ(j1 j5 j6) Δ(j4 j2 j6) Δ(j4 j5 j3)) × sum.
  Double2 product =
      multiply(triangle(f, two_j1, two_j2, two_j3), triangle(f, two_j1, two_j5, two_j6));
  product = multiply(product, triangle(f, two_j4, two_j2, two_j6));
  product = multiply(product, triangle(f, two_j4, two_j5, two_j3));
  const Double2 root = square_root(product);
  const Double2 result = multiply(root, sum);

  // The exact value lies within sum_error of root × magnitudes plus allowed_error of result.
  const double hi = std::fabs(result.hi), lo = result.hi < 0 ? -result.lo : result.lo;
  if (hi == 0) return false;  // a sum that cancels entirely: left to the exact evaluation
  const double slack =
      allowed_error * (hi + std::fabs(lo)) + sum_error * 2 * root.hi * magnitudes.hi;
  if (!rounds_to_hi(hi, lo, slack)) return false;
  value = result.hi < 0 ? -hi : hi;
  return true;
}
