// Wigner's d and D: the three-term recurrence in double-double with its two bounds, and
// Wigner's sum in MPFR where they do not settle a value (see wigner_d.h).
#include "wigner_d.h"

#include <gmp.h>
#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "double_double.h"

namespace angmom::kernel {

namespace {

// The relative error of a handful of double-double operations on inputs correct to 2^-105, with
// a margin of 16 or more: each operation is within 2^-104 or so of its exact result.
constexpr double dd_delta = 0x1p-98;
// A bound formed in a handful of rounded double operations, widened so that it stays a bound.
constexpr double bound_slack = 1 + 0x1p-50;
// What underflow in the scaled recurrence or the residual may lose, far below every bound that
// certifies a value (values there are near 1 in their own scale).
constexpr double underflow_term = 0x1p-1000;
// A value is kept where its error is at most this part of it: then the double nearest to the
// double-double is within one ulp of the exact value, and within 1.5 ulps after one more
// product rounded once (D).
constexpr double certified_part = 0x1p-54;
// Below this |sin(β/2)| the recurrence's coefficients (about 2j / sin β) would overflow.
constexpr double tiny_half_sine = 0x1p-600;

// ---- MPFR --------------------------------------------------------------------------------------

class Real {
 public:
  explicit Real(mpfr_prec_t precision) { mpfr_init2(value_, precision); }
  ~Real() { mpfr_clear(value_); }
  Real(const Real&) = delete;
  Real& operator=(const Real&) = delete;
  mpfr_ptr get() { return value_; }

 private:
  mpfr_t value_;
};

// The double-double nearest to x: hi its nearest double, lo the nearest to the rest.
Double2 to_double2(mpfr_ptr x) {
  const double hi = mpfr_get_d(x, MPFR_RNDN);
  if (!std::isfinite(hi) || hi == 0) return {hi, 0.0};
  Real rest(mpfr_get_prec(x));
  mpfr_sub_d(rest.get(), x, hi, MPFR_RNDN);
  return {hi, mpfr_get_d(rest.get(), MPFR_RNDN)};
}

// cos(β/2), sin(β/2), cos β, sin β, cot β and 1 / sin β of the double β, each correctly rounded
// to 128 bits and then to a double-double (within 2^-105 relative).
struct Trigonometry {
  Double2 c, s, cos_beta, sin_beta, cot_beta, csc_beta;
};

Trigonometry trigonometry(double beta) {
  constexpr mpfr_prec_t precision = 128;
  Real half(precision), sine(precision), cosine(precision), quotient(precision);
  mpfr_set_d(half.get(), beta, MPFR_RNDN);  // exact: 53 bits in 128
  mpfr_div_2ui(half.get(), half.get(), 1, MPFR_RNDN);
  Trigonometry t{};
  mpfr_sin_cos(sine.get(), cosine.get(), half.get(), MPFR_RNDN);
  t.c = to_double2(cosine.get());
  t.s = to_double2(sine.get());
  mpfr_set_d(half.get(), beta, MPFR_RNDN);
  mpfr_sin_cos(sine.get(), cosine.get(), half.get(), MPFR_RNDN);
  t.cos_beta = to_double2(cosine.get());
  t.sin_beta = to_double2(sine.get());
  if (mpfr_zero_p(sine.get()) == 0) {
    mpfr_div(quotient.get(), cosine.get(), sine.get(), MPFR_RNDN);
    t.cot_beta = to_double2(quotient.get());
    mpfr_ui_div(quotient.get(), 1, sine.get(), MPFR_RNDN);
    t.csc_beta = to_double2(quotient.get());
  }
  return t;
}

// ---- Wigner's sum in MPFR
// ------------------------------------------------------------------------

// d^j_{m'm}(β) by Wigner's sum at a precision raised until a rigorous bound on its error is below
// 2^-100 of it; β != 0. With u = 2^-p, each term's relative error is at most
// (2j + 8 + 10k) u (the powers of the rounded cos(β/2) and sin(β/2), then per step three
// roundings and the ratio x = (s/c)^2 good to 7u), and each of the K additions adds at most u
// times the sum T of the terms' magnitudes: at most 1.02 T (12 (2j) + 10) u in all, the 2% for
// second-order terms and the rounding of T. Once the ratio of successive terms, which falls with
// k, is at most 1/2, the terms left add up to at most the last one: the sum stops where that is
// below u T, and its bound takes it in.
Double2 small_d_by_sum(int two_j, int two_m1, int two_m2, double beta) {
  double sign = 1;
  if (two_m1 < two_m2) {
    // d^j_{m'm} = (-1)^(m - m') d^j_{mm'}: the sum with m' >= m.
    if (((two_m2 - two_m1) / 2) % 2 != 0) sign = -1;
    std::swap(two_m1, two_m2);
  }
  const long delta = (two_m1 - two_m2) / 2;  // m' - m >= 0
  const long a = (two_j + two_m2) / 2;       // j + m
  const long b = (two_j - two_m1) / 2;       // j - m'
  const long last = std::min(a, b);

  // The exact integers of the first term: (j+m')!/(j+m)! (j-m)!/(j-m')! and (m' - m)!.
  mpz_t product, factorial;
  mpz_init_set_ui(product, 1);
  mpz_init(factorial);
  for (long l = 1; l <= delta; ++l) {
    mpz_mul_ui(product, product, static_cast<unsigned long>((a + l) * (b + l)));
  }
  mpz_fac_ui(factorial, static_cast<unsigned long>(delta));

  mpfr_prec_t precision = 192;
  Double2 result{0, 0};
  for (;;) {
    Real half(precision), c(precision), s(precision), x(precision), term(precision), sum(precision),
        magnitudes(precision), scratch(precision);
    mpfr_set_d(half.get(), beta, MPFR_RNDN);
    mpfr_div_2ui(half.get(), half.get(), 1, MPFR_RNDN);
    mpfr_sin_cos(s.get(), c.get(), half.get(), MPFR_RNDN);
    mpfr_div(x.get(), s.get(), c.get(), MPFR_RNDN);
    mpfr_sqr(x.get(), x.get(), MPFR_RNDN);
    const double ratio_scale = mpfr_get_d(x.get(), MPFR_RNDU) * 1.01;

    // t_0 = (-1)^(m'-m) c^(2j-m'+m) s^(m'-m) √(product) / (m'-m)!.
    mpfr_pow_ui(term.get(), c.get(), static_cast<unsigned long>(two_j - delta), MPFR_RNDN);
    mpfr_pow_ui(scratch.get(), s.get(), static_cast<unsigned long>(delta), MPFR_RNDN);
    mpfr_mul(term.get(), term.get(), scratch.get(), MPFR_RNDN);
    mpfr_set_z(scratch.get(), product, MPFR_RNDN);
    mpfr_sqrt(scratch.get(), scratch.get(), MPFR_RNDN);
    mpfr_mul(term.get(), term.get(), scratch.get(), MPFR_RNDN);
    mpfr_set_z(scratch.get(), factorial, MPFR_RNDN);
    mpfr_div(term.get(), term.get(), scratch.get(), MPFR_RNDN);
    if (delta % 2 != 0) mpfr_neg(term.get(), term.get(), MPFR_RNDN);
    mpfr_set(sum.get(), term.get(), MPFR_RNDN);
    mpfr_abs(magnitudes.get(), term.get(), MPFR_RNDN);

    bool stopped = false;  // early, with the terms left at most u T
    long terms = 1;
    for (long k = 0; k < last; ++k) {
      // t_{k+1} = -t_k (j+m-k)(j-m'-k) / ((k+1)(m'-m+k+1)) (s/c)^2.
      mpfr_mul_ui(term.get(), term.get(), static_cast<unsigned long>((a - k) * (b - k)), MPFR_RNDN);
      mpfr_div_ui(term.get(), term.get(), static_cast<unsigned long>((k + 1) * (delta + k + 1)),
                  MPFR_RNDN);
      mpfr_mul(term.get(), term.get(), x.get(), MPFR_RNDN);
      mpfr_neg(term.get(), term.get(), MPFR_RNDN);
      mpfr_add(sum.get(), sum.get(), term.get(), MPFR_RNDN);
      mpfr_abs(scratch.get(), term.get(), MPFR_RNDN);
      mpfr_add(magnitudes.get(), magnitudes.get(), scratch.get(), MPFR_RNDN);
      ++terms;
      const double next_ratio = static_cast<double>((a - k - 1) * (b - k - 1)) /
                                static_cast<double>((k + 2) * (delta + k + 2)) * ratio_scale;
      if (k + 1 < last && next_ratio <= 0.5) {
        // Everything after this term adds up to at most this term: stop once that is below
        // u T (compared with T a little smaller, for the rounding of T).
        mpfr_mul_2si(scratch.get(), scratch.get(), static_cast<long>(precision) + 1, MPFR_RNDU);
        if (mpfr_lessequal_p(scratch.get(), magnitudes.get()) != 0) {
          stopped = true;
          break;
        }
      }
    }
    // The bound 1.02 T (12 (2j) + 10 + 11 K) u, plus u T for the terms left out, against 2^-100
    // of the sum, in MPFR (T may lie outside the doubles' range).
    Real limit(64), part(64);
    const double factor = 1.02 * 1.01 * (12.0 * two_j + 10.0 + 11.0 * static_cast<double>(terms)) +
                          (stopped ? 1.1 : 0.0);
    mpfr_set_d(limit.get(), factor, MPFR_RNDU);
    mpfr_mul(limit.get(), limit.get(), magnitudes.get(), MPFR_RNDU);
    mpfr_mul_2si(limit.get(), limit.get(), -static_cast<long>(precision), MPFR_RNDU);
    mpfr_abs(part.get(), sum.get(), MPFR_RNDD);
    mpfr_mul_2si(part.get(), part.get(), -100, MPFR_RNDD);
    const bool good = mpfr_zero_p(sum.get()) == 0 && mpfr_lessequal_p(limit.get(), part.get()) != 0;
    if (!good) {
      // Raise the precision by the bits that the cancellation took, and some.
      const long lost =
          mpfr_zero_p(sum.get()) != 0
              ? static_cast<long>(precision)
              : static_cast<long>(mpfr_get_exp(limit.get()) - mpfr_get_exp(part.get()));
      precision += std::max<long>(64, lost + 16);
    }
    if (good || precision > (1L << 22)) {
      result = to_double2(sum.get());
      break;
    }
  }
  mpz_clear(product);
  mpz_clear(factorial);
  return {sign * result.hi, sign * result.lo};
}

// ---- The recurrence ---------------------------------------------------------------------------

// A double-double times a power of two: m × 2^e, with |m.hi| in [1/2, 1) or m zero.
struct Scaled {
  Double2 m;
  long e;
};

Scaled normalized(Double2 m, long e) {
  if (m.hi == 0 || !std::isfinite(m.hi)) return {m, e};
  int k = 0;
  std::frexp(m.hi, &k);
  return {{std::ldexp(m.hi, -k), std::ldexp(m.lo, -k)}, e + k};
}

Scaled times(const Scaled& a, const Double2& b) { return normalized(multiply(a.m, b), a.e); }

Scaled power(Double2 base, long n) {
  Scaled result{{1.0, 0.0}, 0};
  Scaled factor = normalized(base, 0);
  while (n > 0) {
    if (n & 1) result = normalized(multiply(result.m, factor.m), result.e + factor.e);
    n >>= 1;
    if (n > 0) factor = normalized(multiply(factor.m, factor.m), 2 * factor.e);
  }
  return result;
}

// 2^k for -1022 <= k <= 1023, from its bits.
double power_of_two(long k) {
  const auto bits = static_cast<std::uint64_t>(k + 1023) << 52;
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// m × 2^e as a double-double, zero below the subnormals: one product (rounded once, also into the
// subnormals) where 2^e is a normal double, which it is for every value of the matrix's size.
Double2 unscaled(const Double2& m, long e) {
  if (e == 0) return m;
  if (e >= -1022 && e <= 1023) {
    const double scale = power_of_two(e);
    return {m.hi * scale, m.lo * scale};
  }
  const int k = static_cast<int>(std::clamp<long>(e, -4000, 4000));
  return {std::ldexp(m.hi, k), std::ldexp(m.lo, k)};
}

// What the recurrence needs of the rows m' = -j + i, i = 0 .. 2j, for one β.
struct Rows {
  int two_j;
  std::vector<Double2> a;           // (2m') cot β
  std::vector<Double2> q, inverse;  // √((j - m')(j + m' + 1)) and its inverse; q[2j] = 0
  std::vector<Double2> diagonal;    // m' cos β
  std::vector<Double2> off;         // sin β / 2 × q
};

Rows rows(int two_j, const Trigonometry& t) {
  const auto n = static_cast<std::size_t>(two_j + 1);
  Rows r{two_j,
         std::vector<Double2>(n),
         std::vector<Double2>(n),
         std::vector<Double2>(n),
         std::vector<Double2>(n),
         std::vector<Double2>(n)};
  const Double2 half_sine{t.sin_beta.hi / 2, t.sin_beta.lo / 2};
  for (int i = 0; i <= two_j; ++i) {
    const auto two_m = static_cast<double>(2 * i - two_j);
    r.a[i] = multiply(t.cot_beta, two_m);
    r.diagonal[i] = multiply(t.cos_beta, two_m / 2);
    if (i < two_j) {
      const auto product = static_cast<double>(static_cast<long>(two_j - i) * (i + 1));
      r.q[i] = square_root({product, 0.0});
      r.inverse[i] = divide({1.0, 0.0}, r.q[i]);
      r.off[i] = multiply(half_sine, r.q[i]);
    } else {
      r.q[i] = r.inverse[i] = r.off[i] = {0.0, 0.0};
    }
  }
  return r;
}

// The edges d^j_{j,m} and d^j_{-j,m} of a column, with their relative errors.
struct Edges {
  Scaled top, bottom;
  double relative;
};

// The edges of the columns from m = j down to the column `last` (index c = m + j), into
// edges[c]: d^j_{j,j} = cos(β/2)^2j and d^j_{-j,j} = sin(β/2)^2j, then from column c to c - 1
// the factors -s/c and c/s times √(c / (2j - c + 1)).
void column_edges(int two_j, int last, const Trigonometry& t, std::vector<Edges>& edges) {
  edges.resize(static_cast<std::size_t>(two_j + 1));
  const Double2 down = negated(divide(t.s, t.c)), up = divide(t.c, t.s);
  Edges current{power(t.c, two_j), power(t.s, two_j), (two_j + 64) * dd_delta};
  edges[two_j] = current;
  for (int c = two_j; c > last; --c) {
    const Double2 weight = square_root(divide({static_cast<double>(c), 0.0}, two_j - c + 1.0));
    current.top = times(times(current.top, down), weight);
    current.bottom = times(times(current.bottom, up), weight);
    current.relative += 4 * dd_delta;
    edges[c - 1] = current;
  }
}

// One column's values and whether each is settled.
struct Column {
  std::vector<Double2> m;
  std::vector<long> e;
  std::vector<double> error;  // relative
  std::vector<char> settled;
};

// Column m = -j + c of d^j(β) by the recurrence from both ends, each value with its running
// bound, and where that bound leaves values open, the residual's bound for the whole column.
// Compiled twice, for processors with a fused multiply-add and for those without, and chosen
// when the library is loaded: the double-double products inline their fused multiply-adds where
// the processor has them, instead of calling fma.
__attribute__((target_clones("fma", "default"))) void recur_column(const Rows& r, int two_m,
                                                                   const Edges& edges,
                                                                   double cos_beta,
                                                                   const Double2& csc_beta,
                                                                   Column& out) {
  const int two_j = r.two_j;
  const auto n = static_cast<std::size_t>(two_j + 1);
  out.m.resize(n);
  out.e.resize(n);
  out.error.resize(n);
  out.settled.assign(n, 0);
  const Double2 shift = multiply(csc_beta, static_cast<double>(two_m));  // 2m / sin β
  const double shift_size = std::fabs(shift.hi);
  const long centre = std::clamp<long>(std::lround((two_m * cos_beta + two_j) / 2), 0, two_j);

  // One step: next = -(α f + q_side f_side) / q_to, in the running scale. The computed pair
  // (f, side) is λ times the exact pair with side off by a factor 1 + τ: the recurrence is linear,
  // so λ carries over and only τ and the step's own rounding L (within δ of the terms' sizes)
  // move the new value: next = λ exact_next (1 + τ') with
  // |τ'| <= (q_side |side| τ + |L|) / (q_to |next|) to first order; the new pair's τ is τ', and
  // the relative error ρ = |λ - 1| grows to ρ + τ' + ρτ'. Where the solution grows, τ' stays
  // near δ, so ρ grows by a few δ a step; near a zero of the solution τ' is large, and from
  // there on the running bound is given up (ρ infinite) and the residual's bound is left.
  struct State {
    Double2 f, side;
    double relative, ratio;  // ρ and τ
    long e;
  };
  constexpr double infinity = std::numeric_limits<double>::infinity();
  auto step = [&](State& s, int i, const Double2& q_side, const Double2& inverse_to) {
    const Double2 alpha = add(r.a[i], negated(shift));
    const Double2 side_term = multiply(q_side, s.side);
    const Double2 next = negated(multiply(add(multiply(alpha, s.f), side_term), inverse_to));
    if (s.relative != infinity) {
      const double size =
          (std::fabs(r.a[i].hi) + shift_size) * std::fabs(s.f.hi) + std::fabs(side_term.hi);
      // (q_side |side| τ + δ size) / q_to / |next|, widened for the second-order terms.
      const double moved = (std::fabs(side_term.hi) * s.ratio + dd_delta * size) * inverse_to.hi /
                           std::fabs(next.hi) * (1 + 0x1p-36);
      if (moved <= 0x1p-40 && s.relative <= 0x1p-40) {
        s.relative = (s.relative + moved + s.relative * moved) * bound_slack;
        s.ratio = moved;
      } else {
        s.relative = infinity;
      }
    }
    s.side = s.f;
    s.f = next;
    // Keep the pair near 1 in its own scale.
    const double big = std::max(std::fabs(s.f.hi), std::fabs(s.side.hi));
    if (big > 0x1p256 || (big < 0x1p-256 && big > 0)) {
      int k = 0;
      std::frexp(big, &k);
      s.f = {std::ldexp(s.f.hi, -k), std::ldexp(s.f.lo, -k)};
      s.side = {std::ldexp(s.side.hi, -k), std::ldexp(s.side.lo, -k)};
      s.e += k;
    }
  };
  auto store = [&](const State& s, long i) {
    out.m[i] = s.f;
    out.e[i] = s.e;
    out.error[i] = s.relative;
  };

  // From the top, m' = j, down to the centre.
  State top{edges.top.m, {0.0, 0.0}, edges.relative, 0.0, edges.top.e};
  store(top, two_j);
  for (int i = two_j; i > centre; --i) {
    step(top, i, r.q[i], r.inverse[i - 1]);
    store(top, i - 1);
  }
  // From the bottom, m' = -j, up to just below it.
  if (centre > 0) {
    State bottom{edges.bottom.m, {0.0, 0.0}, edges.relative, 0.0, edges.bottom.e};
    store(bottom, 0);
    for (int i = 0; i + 1 < centre; ++i) {
      step(bottom, i, i > 0 ? r.q[i - 1] : Double2{0.0, 0.0}, r.inverse[i]);
      store(bottom, i + 1);
    }
  }

  bool open = false;
  for (std::size_t i = 0; i < n; ++i) {
    out.settled[i] = out.error[i] <= certified_part && out.m[i].hi != 0;
    if (out.settled[i] == 0 && out.error[i] < 1) {
      // Below every subnormal, with its error: a zero.
      int k = 0;
      std::frexp(2 * std::fabs(out.m[i].hi), &k);
      if (k + out.e[i] < -1077) out.settled[i] = 1;
    }
    open = open || out.settled[i] == 0;
  }
  if (!open) return;

  // The residual r = (cos β J_z + sin β J_x - m) w of the column w as it stands, with the bound
  // of its own rounding, and w's squared norm.
  std::vector<Double2> w(n);
  for (std::size_t i = 0; i < n; ++i) w[i] = unscaled(out.m[i], out.e[i]);
  const double half_m = two_m / 2.0;
  double squares = 0;
  Double2 norm{0.0, 0.0};
  for (std::size_t i = 0; i < n; ++i) {
    const Double2 diagonal = add(r.diagonal[i], {-half_m, 0.0});
    Double2 residual = multiply(diagonal, w[i]);
    double size = (std::fabs(r.diagonal[i].hi) + std::fabs(half_m)) * std::fabs(w[i].hi);
    if (i + 1 < n) {
      residual = add(residual, multiply(r.off[i], w[i + 1]));
      size += std::fabs(r.off[i].hi) * std::fabs(w[i + 1].hi);
    }
    if (i > 0) {
      residual = add(residual, multiply(r.off[i - 1], w[i - 1]));
      size += std::fabs(r.off[i - 1].hi) * std::fabs(w[i - 1].hi);
    }
    const double bound = std::fabs(residual.hi) + std::fabs(residual.lo) +
                         dd_delta * size * bound_slack + underflow_term;
    squares += bound * bound;
    norm = add(norm, multiply(w[i], w[i]));
  }
  const double slack = 1 + 0x1p-30;  // the sums of a few thousand rounded terms
  const double residual_norm = std::sqrt(squares) * slack;
  const double norm_error = (static_cast<double>(n) + 1) * dd_delta * std::fabs(norm.hi);
  const double deviation = std::fabs((norm.hi - 1) + norm.lo) * slack + norm_error;
  const double distance =
      (residual_norm + deviation + residual_norm * residual_norm) * slack + underflow_term;
  if (!(residual_norm < 0.25 && deviation < 0.25)) return;
  // The bound holds for w against v or against -v; a value that its running bound settles and
  // that stands clear of the distance tells which.
  bool aligned = false;
  for (std::size_t i = 0; i < n && !aligned; ++i) {
    aligned = out.error[i] <= 0.25 && std::fabs(w[i].hi) > 4 * distance;
  }
  if (!aligned) return;
  for (std::size_t i = 0; i < n; ++i) {
    if (out.settled[i] == 0 && distance <= certified_part * std::fabs(w[i].hi)) {
      out.m[i] = w[i];
      out.e[i] = 0;
      out.error[i] = distance / std::fabs(w[i].hi);
      out.settled[i] = 1;
    }
  }
}

// The sign of the zero given for an element two or more off the diagonal at a tiny β: that of
// the sum's first term, (-sin(β/2))^(m'-m) for m' >= m and sin(β/2)^(m-m') otherwise.
double tiny_off_diagonal(int two_m1, int two_m2, double s) {
  const int delta = (two_m1 - two_m2) / 2;
  const bool odd = delta % 2 != 0;
  const bool negative = delta >= 0 ? odd && s > 0 : odd && s < 0;
  return negative ? -0.0 : 0.0;
}

bool admissible(int two_j, int two_m) {
  return std::abs(two_m) <= two_j && (two_j + two_m) % 2 == 0;
}

// d^j_{m'm}(β) as a double-double within 2^-54 of it relative (or within 2^-1076 absolute).
Double2 small_d_value(int two_j, int two_m1, int two_m2, double beta) {
  if (!admissible(two_j, two_m1) || !admissible(two_j, two_m2)) return {0.0, 0.0};
  if (beta == 0) return {two_m1 == two_m2 ? 1.0 : 0.0, 0.0};
  const Trigonometry t = trigonometry(beta);
  if (std::fabs(t.s.hi) < tiny_half_sine) {
    if (std::abs(two_m1 - two_m2) >= 4) return {tiny_off_diagonal(two_m1, two_m2, t.s.hi), 0.0};
    return small_d_by_sum(two_j, two_m1, two_m2, beta);
  }
  if (std::fabs(t.sin_beta.hi) < tiny_half_sine) {
    return small_d_by_sum(two_j, two_m1, two_m2, beta);
  }
  const int c = (two_m2 + two_j) / 2;
  std::vector<Edges> edges;
  column_edges(two_j, c, t, edges);
  const Rows r = rows(two_j, t);
  Column column;
  recur_column(r, two_m2, edges[c], t.cos_beta.hi, t.csc_beta, column);
  const int i = (two_m1 + two_j) / 2;
  if (column.settled[i] != 0) return unscaled(column.m[i], column.e[i]);
  return small_d_by_sum(two_j, two_m1, two_m2, beta);
}

}  // namespace

double wigner_small_d(int two_j, int two_m1, int two_m2, double beta) {
  return small_d_value(two_j, two_m1, two_m2, beta).hi;
}

void wigner_small_d_matrix(int two_j, double beta, double* matrix) {
  const int n = two_j + 1;
  auto at = [&](int row, int column) -> double& {
    return matrix[static_cast<std::size_t>(row) * static_cast<std::size_t>(n) +
                  static_cast<std::size_t>(column)];
  };
  if (beta == 0) {
    for (int row = 0; row < n; ++row) {
      for (int column = 0; column < n; ++column) at(row, column) = row == column ? 1.0 : 0.0;
    }
    return;
  }
  const Trigonometry t = trigonometry(beta);
  const bool tiny = std::fabs(t.s.hi) < tiny_half_sine;
  const bool recurrence = !tiny && std::fabs(t.sin_beta.hi) >= tiny_half_sine;
  // The columns m >= 0 (index c >= (2j + 1) / 2); the others by symmetry.
  const int first = (two_j + 1) / 2;
  std::vector<Edges> edges;
  Rows r{};
  if (recurrence) {
    column_edges(two_j, first, t, edges);
    r = rows(two_j, t);
  }
  Column column;
  for (int c = first; c < n; ++c) {
    const int two_m = 2 * c - two_j;
    if (recurrence) recur_column(r, two_m, edges[c], t.cos_beta.hi, t.csc_beta, column);
    for (int i = 0; i < n; ++i) {
      const int two_m1 = 2 * i - two_j;
      double value = 0;
      if (recurrence && column.settled[i] != 0) {
        value = unscaled(column.m[i], column.e[i]).hi;
      } else if (tiny && std::abs(two_m1 - two_m) >= 4) {
        value = tiny_off_diagonal(two_m1, two_m, t.s.hi);
      } else {
        value = small_d_by_sum(two_j, two_m1, two_m, beta).hi;
      }
      at(i, c) = value;
      // d_{m m'} = (-1)^(m - m') d_{m'm} and d_{-m,-m'} = d_{m'm}.
      const bool odd = ((two_m - two_m1) / 2) % 2 != 0;
      at(c, i) = odd ? -value : value;
      at(n - 1 - c, n - 1 - i) = value;
      at(n - 1 - i, n - 1 - c) = odd ? -value : value;
    }
  }
}

void wigner_big_d(int two_j, int two_m1, int two_m2, double alpha, double beta, double gamma,
                  double& real, double& imaginary) {
  const Double2 d = small_d_value(two_j, two_m1, two_m2, beta);
  // The phase φ = m'α + mγ exactly (each product fits in 64 bits, their sum in 2200 whatever the
  // exponents), then cos φ and sin φ correctly rounded to 128 bits.
  Real first(64), second(64), phase(2200), cosine(128), sine(128);
  mpfr_set_d(first.get(), alpha, MPFR_RNDN);
  mpfr_mul_si(first.get(), first.get(), two_m1, MPFR_RNDN);
  mpfr_set_d(second.get(), gamma, MPFR_RNDN);
  mpfr_mul_si(second.get(), second.get(), two_m2, MPFR_RNDN);
  mpfr_add(phase.get(), first.get(), second.get(), MPFR_RNDN);
  mpfr_div_2ui(phase.get(), phase.get(), 1, MPFR_RNDN);
  mpfr_sin_cos(sine.get(), cosine.get(), phase.get(), MPFR_RNDN);
  // D = exp(-iφ) d = d cos φ - i d sin φ.
  real = multiply(d, to_double2(cosine.get())).hi;
  imaginary = -multiply(d, to_double2(sine.get())).hi;
}

}  // namespace angmom::kernel
