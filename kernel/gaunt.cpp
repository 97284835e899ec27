// The complex and real Gaunt coefficients (derived_symbols.h): the selection rules, then the two
// 3j symbols from the table in double-double, then the exact squares and one rounding of
// √(p / (q π)).
//
// Both coefficients are sign × √(w) × |(l1 l2 l3; 0 0 0)| × |(l1 l2 l3; m1 m2 m3)| / √π with a
// dyadic weight w: (2l1 + 1)(2l2 + 1)(2l3 + 1) / 4 for the complex one, times n² / 2^k for the
// real one (below).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "certified_wide.h"
#include "constant_roots.h"
#include "derived_symbols.h"
#include "double_double.h"
#include "selection_rules.h"
#include "symbol_tables.h"
#include "symbols.h"

namespace angmom::kernel {

namespace {

// ---- The coefficient's form ---------------------------------------------------------------------

// sign × √(weight_numerator / weight_denominator) × the 3j symbols of (l; 0 0 0) and (l; m), m
// the doubled orders below; zero when a rule makes the coefficient vanish.
struct GauntForm {
  bool zero;
  int sign;
  long long weight_numerator, weight_denominator;  // the denominator a power of two
  int two_m[3];
  // The real coefficient's factor n / 2^(k/2) as |n| and k; 1 and 0 for the complex one.
  long long magnitude_n;
  int halvings;
};

long long degree_weight(int two_l1, int two_l2, int two_l3) {
  return static_cast<long long>(two_l1 + 1) * (two_l2 + 1) * (two_l3 + 1);
}

// The rules of both coefficients on the degrees and the orders m that the 3j symbol takes: an
// even l1 + l2 + l3 (else (l; 0 0 0) vanishes), the triad, each |m| <= l, the orders adding up.
bool gaunt_admissible(int two_l1, int two_l2, int two_l3, const int two_m[3]) {
  return ((two_l1 + two_l2 + two_l3) / 2) % 2 == 0 &&
         three_j_admissible(two_l1, two_l2, two_l3, two_m[0], two_m[1], two_m[2]);
}

GauntForm complex_form(int two_l1, int two_l2, int two_l3, int two_m1, int two_m2, int two_m3) {
  GauntForm form = {false, 1, degree_weight(two_l1, two_l2, two_l3), 4, {two_m1, two_m2, two_m3},
                    1,     0};
  form.zero = !gaunt_admissible(two_l1, two_l2, two_l3, form.two_m);
  return form;
}

// The real harmonic Z_l^μ = Σ_m U^μ_m Y_l^m has U^0_0 = 1 and, for μ != 0, U^μ_m = u / √2 at
// m = ±|μ| with a Gaussian integer u: for μ > 0, u = 1 at m = μ and (-1)^μ at m = -μ; for μ < 0,
// u = i (-1)^μ at m = μ and -i at m = -μ.
struct Gaussian {
  long long re, im;
};

Gaussian unitary_entry(int two_mu, int two_m) {
  if (two_mu == 0) return {1, 0};
  const long long parity = ((two_mu < 0 ? -two_mu : two_mu) / 2) % 2 == 0 ? 1 : -1;
  if (two_mu > 0) return {two_m == two_mu ? 1 : parity, 0};
  return {0, two_m == two_mu ? parity : -1};
}

// The real coefficient is Re Σ U^μ1_m1 U^μ2_m2 U^μ3_m3 G(l; m) over m_i = ±|μ_i| with m1 + m2 +
// m3 = 0. At most two choices of signs add up to zero, each the other's negation (with every μ
// nonzero, only the largest |μ| = the sum of the other two works, with its sign against theirs;
// with one μ = 0 the other two are opposite), and G(l; -m) = (-1)^(l1+l2+l3) G(l; m) = G(l; m)
// for an even l1 + l2 + l3. So the coefficient is (n / 2^(k/2)) G(l; m) for one such m, with
// k the number of nonzero μ and n the integer real part of the sum of the products of the u.
GauntForm real_form(int two_l1, int two_l2, int two_l3, int two_mu1, int two_mu2, int two_mu3) {
  const int two_mu[3] = {two_mu1, two_mu2, two_mu3};
  GauntForm form = {true, 1, degree_weight(two_l1, two_l2, two_l3), 4, {0, 0, 0}, 1, 0};
  // An order beyond its degree leaves no harmonic; beyond this, every |μ| fits in an int.
  if (!projection_within(two_l1, two_mu1) || !projection_within(two_l2, two_mu2) ||
      !projection_within(two_l3, two_mu3)) {
    return form;
  }
  int magnitude[3], nonzero = 0;
  for (int i = 0; i < 3; ++i) {
    magnitude[i] = two_mu[i] < 0 ? -two_mu[i] : two_mu[i];
    if (magnitude[i] != 0) ++nonzero;
  }
  long long n = 0;
  bool found = false;
  for (int signs = 0; signs < 8; ++signs) {
    int two_m[3];
    bool repeated = false;
    for (int i = 0; i < 3; ++i) {
      const bool negative = ((signs >> i) & 1) != 0;
      // A zero order has one sign only.
      if (negative && magnitude[i] == 0) repeated = true;
      two_m[i] = negative ? -magnitude[i] : magnitude[i];
    }
    if (repeated || static_cast<long long>(two_m[0]) + two_m[1] + two_m[2] != 0) continue;
    Gaussian product = {1, 0};
    for (int i = 0; i < 3; ++i) {
      const Gaussian u = unitary_entry(two_mu[i], two_m[i]);
      product = {product.re * u.re - product.im * u.im, product.re * u.im + product.im * u.re};
    }
    n += product.re;
    if (!found) std::memcpy(form.two_m, two_m, sizeof two_m);
    found = true;
  }
  if (!found || n == 0 || !gaunt_admissible(two_l1, two_l2, two_l3, form.two_m)) return form;
  form.zero = false;
  form.sign = n < 0 ? -1 : 1;
  form.weight_numerator *= n * n;
  form.weight_denominator <<= nonzero;
  form.magnitude_n = n < 0 ? -n : n;
  form.halvings = nonzero;
  return form;
}

// ---- The table path -----------------------------------------------------------------------------

// 1/√π in double-double: hi the correctly rounded double, lo that of the rest, so within 2^-107
// of 1/√π relative.
constexpr Double2 reciprocal_root_pi = {0x1.20dd750429b6dp-1, 0x1.1ae3a914fed80p-57};

// The degrees' factor D(l1 l2 l3) = √((2l1 + 1)(2l2 + 1)(2l3 + 1) / (4π)) (l1 l2 l3; 0 0 0),
// symmetric in the three degrees (an odd permutation changes the 3j symbol by (-1)^(l1+l2+l3) =
// 1), for every l1 >= l2 >= l3 with l1 + l2 + l3 <= 60 (so l1 <= 30): 5,456 double-doubles
// (87 kB), built at the first call from the table of 3j symbols (the initialization of a
// function-local static is safe from several threads); NaN where the table lacks the symbol or
// the degrees are not admissible. Each within 2^-76.99 (the 3j symbol) + 2^-103 (the root of an
// exact double) + 2^-107 (1/√π) + 2 × 2^-103 (two products) < 2^-76.98 of its value, relative.
constexpr int factor_largest_l = three_j_largest_sum / 2;

std::size_t factor_index(int a, int b, int c) {
  return static_cast<std::size_t>(a * (a + 1) * (a + 2) / 6 + b * (b + 1) / 2 + c);
}

const Double2* degree_factors() {
  static const std::vector<Double2> factors = [] {
    const int top = factor_largest_l;
    std::vector<Double2> table(factor_index(top + 1, 0, 0),
                               Double2{std::numeric_limits<double>::quiet_NaN(), 0.0});
    for (int a = 0; a <= top; ++a) {
      for (int b = 0; b <= a; ++b) {
        for (int c = 0; c <= b; ++c) {
          if ((a + b + c) % 2 != 0 || a > b + c || a + b + c > three_j_largest_sum) continue;
          double high = 0, low = 0;
          if (!three_j_tabulated_precise(2 * a, 2 * b, 2 * c, 0, 0, 0, high, low)) continue;
          const double weight = static_cast<double>((2 * a + 1) * (2 * b + 1) * (2 * c + 1)) / 4;
          const Double2 root = multiply(square_root(Double2{weight, 0.0}), reciprocal_root_pi);
          table[factor_index(a, b, c)] = multiply(root, Double2{high, low});
        }
      }
    }
    return table;
  }();
  return factors.data();
}

// 1/√2 in double-double, within 2^-107 relative.
constexpr Double2 reciprocal_root_two = {0x1.6a09e667f3bcdp-1, -0x1.bdd3413b26456p-55};

// The bound. The degrees' factor within 2^-76.98 (above); the real coefficient's n / 2^(k/2) is
// exact where k is even (|n| <= 2, a power of two) and within 2^-107 + 2^-103 where k is odd (a
// product by 1/√2); the 3j symbol of the orders within 2^-76.99 (three_j_tabulated_precise) and
// its product within 7u^2 < 2^-103 (certified_wide.cpp's list). To first order the result is
// within 2^-76.98 + 2^-76.99 + 2 × 2^-103 + 2^-107 < 2^-75.97 of the coefficient relative, the
// second-order terms below 2^-150: the test is given 2^-75, which also covers the rounding of
// the test's own slack. Every factor is a normal double here (l1 + l2 + l3 <= 60 keeps the
// symbols above 1e-30), so no product falls below the normal range.
constexpr double table_allowed_error = 0x1p-75;

[[gnu::always_inline]] inline bool table_body(int two_l1, int two_l2, int two_l3,
                                              const GauntForm& form, double& value) {
  if ((two_l1 + two_l2 + two_l3) / 2 > three_j_largest_sum) return false;
  // The degrees sorted, for the factor's place.
  int a = two_l1 / 2, b = two_l2 / 2, c = two_l3 / 2;
  if (a < b) std::swap(a, b);
  if (b < c) std::swap(b, c);
  if (a < b) std::swap(a, b);
  const Double2 factor = degree_factors()[factor_index(a, b, c)];
  double high = 0, low = 0;
  if (std::isnan(factor.hi) ||
      !three_j_tabulated_precise(two_l1, two_l2, two_l3, form.two_m[0], form.two_m[1],
                                 form.two_m[2], high, low)) {
    return false;
  }
  // A symbol that vanishes (the table holds its zero exactly) makes the coefficient zero.
  if (factor.hi == 0 || high == 0) {
    value = 0.0;
    return true;
  }
  // n / 2^(k/2): |n| (1 or 2) over 2^floor(k/2), exact, and 1/√2 for an odd k.
  const double exact_part = static_cast<double>(form.magnitude_n) / (1 << (form.halvings / 2));
  Double2 result = {factor.hi * exact_part, factor.lo * exact_part};
  if (form.halvings % 2 != 0) result = multiply(result, reciprocal_root_two);
  result = multiply(result, Double2{high, low});
  if (form.sign < 0) result = negated(result);
  return certified_nearest(result, table_allowed_error, 0.0, value);
}

// With and without fused multiply-add instructions, as the certified paths of the symbols.
__attribute__((target("fma"))) bool table_fma(int two_l1, int two_l2, int two_l3,
                                              const GauntForm& form, double& value) {
  return table_body(two_l1, two_l2, two_l3, form, value);
}
bool table_plain(int two_l1, int two_l2, int two_l3, const GauntForm& form, double& value) {
  return table_body(two_l1, two_l2, two_l3, form, value);
}

bool gaunt_from_table(int two_l1, int two_l2, int two_l3, const GauntForm& form, double& value) {
  static const auto chosen = __builtin_cpu_supports("fma") ? table_fma : table_plain;
  return chosen(two_l1, two_l2, two_l3, form, value);
}

// ---- (l1 l2 l3; 0 0 0) in closed form ----------------------------------------------------------
//
// For an even L = l1 + l2 + l3 = 2g whose triad holds, with a = g - l1, b = g - l2, c = g - l3,
//   (l1 l2 l3; 0 0 0) = (-1)^g √((2a)! (2b)! (2c)! / (2g + 1)!) g! / (a! b! c!)
//                     = (-1)^g R(2a) R(2b) R(2c) R'(2g + 1) R(g)^2 R'(a)^2 R'(b)^2 R'(c)^2
// with R(n) = √(n!) and R'(n) = 1/√(n!): no sum, thirteen factors read from constant tables
// for n <= 2g + 1 <= 149 (L <= closed_form_largest_sum), each within 2^-104.9 of its value
// relative (constant_roots.h). The twelve double-double products are each within 7u^2 < 2^-103
// relative, so the result lies within 13 × 2^-104.9 + 12 × 2^-103 < 2^-99 of the symbol relative
// (to first order; the second-order terms are below 2^-190): the bound 2^-98 given is wider.
// Sizes: each table entry lies between 10^-131 and 10^131, and the products in the order below
// are √C(2a, a) <= 2^74 (and b, c alike), g! / √((2g + 1)!) = 1 / √((2g + 1) C(2g, g)) >= 2^-80
// and their products, so no part leaves the normal range.
constexpr int closed_form_largest_sum = 148;
constexpr int closed_form_largest_factorial = closed_form_largest_sum + 1;

struct ZeroOrderRoots {
  Double2 up[closed_form_largest_factorial + 1];    // √(n!)
  Double2 down[closed_form_largest_factorial + 1];  // 1/√(n!)
};

constexpr ZeroOrderRoots zero_order_roots_table() {
  ZeroOrderRoots t{};
  for (int n = 0; n <= closed_form_largest_factorial; ++n) {
    t.up[n] = constant_roots::root_of_factorial(n);
    t.down[n] = constant_roots::root_of_reciprocal_factorial(n);
  }
  return t;
}

constexpr ZeroOrderRoots zero_order_roots = zero_order_roots_table();

[[gnu::always_inline]] inline WideEstimate zero_orders_closed_form(int two_l1, int two_l2,
                                                                   int two_l3) {
  const int g = (two_l1 + two_l2 + two_l3) / 4;
  const int a = g - two_l1 / 2, b = g - two_l2 / 2, c = g - two_l3 / 2;
  const Double2* up = zero_order_roots.up;
  const Double2* down = zero_order_roots.down;
  const Double2 first = multiply(multiply(up[2 * a], down[a]), down[a]);
  const Double2 second = multiply(multiply(up[2 * b], down[b]), down[b]);
  const Double2 third = multiply(multiply(up[2 * c], down[c]), down[c]);
  const Double2 rest = multiply(multiply(up[g], up[g]), down[2 * g + 1]);
  Double2 x = multiply(multiply(first, second), multiply(third, rest));
  if (g % 2 != 0) x = negated(x);
  return {x.hi, x.lo, 0, 0x1p-98, 0.0};
}

// ---- The wide path -----------------------------------------------------------------------------
//
// Every 2l <= 300: the two 3j symbols as estimates of the wide certified path (certified_wide.h),
// x0 × 2^E0 and x × 2^E with |t0 - x0| <= r0 |x0| + a0 and |t - x| <= r |x| + a (in units of their
// powers of two). Then
//   |t0 t - x0 x| <= |x0| (r |x| + a) + |x| (r0 |x0| + a0) + (r0 |x0| + a0)(r |x| + a) = B,
// the factor F = √w / √π within 2^-103 (the root of an exact double) + 2^-107 + 2^-103 (the
// product), and the two products x0 x and (x0 x) F within 7u^2 < 2^-103 each: the result lies
// within |F| B (1 + 2^-100) + 2^-100.5 |result| of the coefficient, both parts scaled by
// 2^(E0 + E) (exact, the result kept within the normal range). B's own roundings, a few u
// relative, are covered by the widening 1 + 2^-40; the test is given 2^-99 relative.
//
// Where l1 + l2 + l3 <= closed_form_largest_sum, (l1 l2 l3; 0 0 0) is not summed but taken in
// closed form, with relative bound 2^-98 and absolute 0 (zero_orders_closed_form below).
[[gnu::always_inline]] inline bool wide_body(int two_l1, int two_l2, int two_l3,
                                             const GauntForm& form, double& value) {
  WideEstimate zero_orders{}, orders{};
  const bool closed_form = (two_l1 + two_l2 + two_l3) / 2 <= closed_form_largest_sum;
  if (closed_form) {
    zero_orders = zero_orders_closed_form(two_l1, two_l2, two_l3);
  } else if (!three_j_wide_estimate(two_l1, two_l2, two_l3, 0, 0, 0, zero_orders)) {
    return false;
  }
  if (!three_j_wide_estimate(two_l1, two_l2, two_l3, form.two_m[0], form.two_m[1], form.two_m[2],
                             orders)) {
    return false;
  }
  const Double2 x0 = {zero_orders.hi, zero_orders.lo}, x = {orders.hi, orders.lo};
  const double weight =
      static_cast<double>(form.weight_numerator) / static_cast<double>(form.weight_denominator);
  const Double2 factor = multiply(square_root(Double2{weight, 0.0}), reciprocal_root_pi);
  Double2 result = multiply(multiply(x0, x), factor);
  if (form.sign < 0) result = negated(result);
  const double size0 = std::fabs(x0.hi) * (1 + 0x1p-52), size = std::fabs(x.hi) * (1 + 0x1p-52);
  const double error0 = zero_orders.relative * size0 + zero_orders.absolute;
  const double error = orders.relative * size + orders.absolute;
  const double bound =
      (size0 * error + size * error0 + error0 * error) * std::fabs(factor.hi) * (1 + 0x1p-40);
  // Scaled by 2^(E0 + E) in two exact steps, where the result stays normal.
  const int exponent = zero_orders.exponent + orders.exponent;
  const double magnitude = std::fabs(result.hi);
  if (!(magnitude > 0) || std::ilogb(magnitude) + exponent < -1000 ||
      std::ilogb(magnitude) + exponent > 1000) {
    return false;
  }
  const double scale = std::ldexp(1.0, exponent / 2),
               rest = std::ldexp(1.0, exponent - exponent / 2);
  const Double2 scaled = {result.hi * scale * rest, result.lo * scale * rest};
  return certified_nearest(scaled, 0x1p-99, bound * scale * rest, value);
}

__attribute__((target("fma"))) bool wide_fma(int two_l1, int two_l2, int two_l3,
                                             const GauntForm& form, double& value) {
  return wide_body(two_l1, two_l2, two_l3, form, value);
}
bool wide_plain(int two_l1, int two_l2, int two_l3, const GauntForm& form, double& value) {
  return wide_body(two_l1, two_l2, two_l3, form, value);
}

bool gaunt_from_wide(int two_l1, int two_l2, int two_l3, const GauntForm& form, double& value) {
  if (std::max({two_l1, two_l2, two_l3}) > wide_largest_two_j_3j) return false;
  static const auto chosen = __builtin_cpu_supports("fma") ? wide_fma : wide_plain;
  return chosen(two_l1, two_l2, two_l3, form, value);
}

// ---- The exact path -----------------------------------------------------------------------------

// The square of (l1 l2 l3; 0 0 0) for an even L = l1 + l2 + l3 = 2g and a triad that holds, in
// closed form (no sum): with a = g - l1, b = g - l2, c = g - l3 (a + b + c = g),
//   (l1 l2 l3; 0 0 0) = (-1)^g √((2a)! (2b)! (2c)! / (2g + 1)!) g! / (a! b! c!),
// so its square is M² / ((2g + 1) N) with the multinomial coefficients M = g! / (a! b! c!) =
// C(g, a) C(g - a, b) and N = (2g)! / ((2a)! (2b)! (2c)!) = C(2g, 2a) C(2g - 2a, 2b): four
// binomial coefficients of at most 2g <= 3000 (GMP's, from their primes), not in lowest terms.
// Returns the sign (-1)^g.
int zero_orders_square(int two_l1, int two_l2, int two_l3, mpz_class& numerator,
                       mpz_class& denominator) {
  const unsigned long g = static_cast<unsigned long>(two_l1 + two_l2 + two_l3) / 4;
  const unsigned long a = g - static_cast<unsigned long>(two_l1) / 2;
  const unsigned long b = g - static_cast<unsigned long>(two_l2) / 2;
  thread_local mpz_class binomial;
  mpz_bin_uiui(numerator.get_mpz_t(), g, a);
  mpz_bin_uiui(binomial.get_mpz_t(), g - a, b);
  numerator *= binomial;
  numerator *= numerator;
  mpz_bin_uiui(denominator.get_mpz_t(), 2 * g, 2 * a);
  mpz_bin_uiui(binomial.get_mpz_t(), 2 * g - 2 * a, 2 * b);
  denominator *= binomial;
  denominator *= 2 * g + 1;
  return g % 2 == 0 ? 1 : -1;
}

// The square of the coefficient times π, in lowest terms, from the exact square of the 3j symbol
// of the orders, the closed form of that of the zero orders and the weight.
void exact_square_of(int two_l1, int two_l2, int two_l3, const GauntForm& form,
                     ExactSquare& square) {
  if (form.zero) {
    set_zero(square);
    return;
  }
  thread_local ExactSquare orders;
  thread_local mpz_class zero_numerator, zero_denominator;
  three_j_square(two_l1, two_l2, two_l3, form.two_m[0], form.two_m[1], form.two_m[2], orders);
  if (orders.sign == 0) {
    set_zero(square);
    return;
  }
  // Admissible degrees with an even sum: (l1 l2 l3; 0 0 0) is not zero.
  const int zero_sign =
      zero_orders_square(two_l1, two_l2, two_l3, zero_numerator, zero_denominator);
  square.sign = form.sign * zero_sign * orders.sign;
  square.numerator = zero_numerator * orders.numerator;
  square.numerator *= static_cast<unsigned long>(form.weight_numerator);
  square.denominator = zero_denominator * orders.denominator;
  square.denominator *= static_cast<unsigned long>(form.weight_denominator);
  // The square of the orders is in lowest terms, but not the closed form nor the product.
  thread_local mpz_class common;
  mpz_gcd(common.get_mpz_t(), square.numerator.get_mpz_t(), square.denominator.get_mpz_t());
  if (common != 1) {
    mpz_divexact(square.numerator.get_mpz_t(), square.numerator.get_mpz_t(), common.get_mpz_t());
    mpz_divexact(square.denominator.get_mpz_t(), square.denominator.get_mpz_t(),
                 common.get_mpz_t());
  }
}

double rounded_of(int two_l1, int two_l2, int two_l3, const GauntForm& form) {
  // Selection rules.
  if (form.zero) return 0.0;
  // The table of small symbols.
  double value = 0;
  if (gaunt_from_table(two_l1, two_l2, two_l3, form, value)) return value;
  // The wide certified path's two estimates.
  if (gaunt_from_wide(two_l1, two_l2, two_l3, form, value)) return value;
  // The exact path and its one rounding.
  ExactSquare& square = working_square();
  exact_square_of(two_l1, two_l2, two_l3, form, square);
  return nearest_signed_root_over_pi(square.sign, square.numerator, square.denominator);
}

// ---- Bounds on π ------------------------------------------------------------------------------
//
// Machin's formula π = 16 atan(1/5) - 4 atan(1/239), each arctangent by its alternating series
// atan(1/x) = Σ_k (-1)^k / ((2k + 1) x^(2k+1)) scaled by 2^N in integers: p_0 = ⌊2^N / x⌋,
// p_(k+1) = ⌊p_k / x²⌋ = ⌊2^N / x^(2k+3)⌋ (nested floors of positive integer quotients are the
// floor of the whole quotient), and the term T_k = ⌊p_k / (2k + 1)⌋ = ⌊2^N / ((2k + 1)
// x^(2k+1))⌋, within 1 of its real value. The sum stops at the first p_K = 0: then 2^N /
// x^(2K+1) < 1, and the rest of the series, alternating with decreasing terms, is smaller than
// its first term, below 1. So |Σ_(k<K) (-1)^k T_k - 2^N atan(1/x)| < K + 1, and 2^N π lies
// strictly within 16 (K5 + 1) + 4 (K239 + 1) of 16 S5 - 4 S239.
struct PiBounds {
  long long bits = 0;
  mpz_class lower, upper;  // lower < 2^bits π < upper
};

mpz_class scaled_arctangent(long long bits, unsigned long x, long long& terms) {
  mpz_class sum = 0, power = 1, term;
  mpz_mul_2exp(power.get_mpz_t(), power.get_mpz_t(), static_cast<mp_bitcnt_t>(bits));
  mpz_fdiv_q_ui(power.get_mpz_t(), power.get_mpz_t(), x);
  terms = 0;
  for (unsigned long k = 0; power != 0; ++k) {
    mpz_fdiv_q_ui(term.get_mpz_t(), power.get_mpz_t(), 2 * k + 1);
    if (k % 2 == 0) {
      sum += term;
    } else {
      sum -= term;
    }
    mpz_fdiv_q_ui(power.get_mpz_t(), power.get_mpz_t(), x * x);
    ++terms;
  }
  return sum;
}

// Bounds at `bits` bits or more, kept per thread at the most bits asked so far.
const PiBounds& pi_bounds(long long bits) {
  thread_local PiBounds bounds;
  if (bounds.bits >= bits) return bounds;
  long long terms5 = 0, terms239 = 0;
  const mpz_class center =
      16 * scaled_arctangent(bits, 5, terms5) - 4 * scaled_arctangent(bits, 239, terms239);
  const long error = 16 * (terms5 + 1) + 4 * (terms239 + 1);
  bounds.lower = center - error;
  bounds.upper = center + error;
  bounds.bits = bits;
  return bounds;
}

}  // namespace

double nearest_signed_root_over_pi(int sign, const mpz_class& p, const mpz_class& q) {
  if (sign == 0 || p == 0) return 0.0;
  // With lower < 2^N π < upper, p 2^N / (q upper) < p / (q π) < p 2^N / (q lower). The root and
  // the rounding to nearest are both monotone, so where the correctly rounded roots of the two
  // bounds are the same double, so is that of p / (q π). The bounds close in on an irrational
  // number (p / (q π) is not rational), which is never a halfway point, so the loop ends; at
  // 128 bits it nearly always ends at once.
  thread_local mpz_class scaled_p, low_q, high_q;
  for (long long bits = 128;; bits *= 2) {
    const PiBounds& bounds = pi_bounds(bits);
    mpz_mul_2exp(scaled_p.get_mpz_t(), p.get_mpz_t(), static_cast<mp_bitcnt_t>(bounds.bits));
    low_q = q * bounds.lower;
    high_q = q * bounds.upper;
    const double small = nearest_signed_root(sign, scaled_p, high_q);
    const double large = nearest_signed_root(sign, scaled_p, low_q);
    if (std::memcmp(&small, &large, sizeof small) == 0) return small;
  }
}

double gaunt_rounded(int two_l1, int two_l2, int two_l3, int two_m1, int two_m2, int two_m3) {
  return rounded_of(two_l1, two_l2, two_l3,
                    complex_form(two_l1, two_l2, two_l3, two_m1, two_m2, two_m3));
}

void gaunt_square(int two_l1, int two_l2, int two_l3, int two_m1, int two_m2, int two_m3,
                  ExactSquare& square) {
  exact_square_of(two_l1, two_l2, two_l3,
                  complex_form(two_l1, two_l2, two_l3, two_m1, two_m2, two_m3), square);
}

double real_gaunt_rounded(int two_l1, int two_l2, int two_l3, int two_m1, int two_m2, int two_m3) {
  return rounded_of(two_l1, two_l2, two_l3,
                    real_form(two_l1, two_l2, two_l3, two_m1, two_m2, two_m3));
}

void real_gaunt_square(int two_l1, int two_l2, int two_l3, int two_m1, int two_m2, int two_m3,
                       ExactSquare& square) {
  exact_square_of(two_l1, two_l2, two_l3, real_form(two_l1, two_l2, two_l3, two_m1, two_m2, two_m3),
                  square);
}

}  // namespace angmom::kernel
