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

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "double_double.h"

namespace angmom::kernel {

namespace {

// The relative error, against the sizes of its terms, of one step of the recurrence (or one row
// of the residual, or one factor of the edges): its coefficients, each within about 2^-101 of
// the exact one (cot β and 1 / sin β within 2^-140, then to double-double, times an integer and
// an inverse root), and six double-double operations, each within 2^-104 or so:
// about 2^-99.4 in all, so 2^-98 leaves a margin of more than two.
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

// MPFR keeps caches per thread (the constants of its argument reductions, its sines' and cosines'
// tables), which a thread that ends leaves behind unless it frees them: the first use of MPFR in
// a thread sets up their release at that thread's end.
struct MpfrCaches {
  MpfrCaches() = default;
  MpfrCaches(const MpfrCaches&) = delete;
  MpfrCaches& operator=(const MpfrCaches&) = delete;
  ~MpfrCaches() { mpfr_free_cache2(MPFR_FREE_LOCAL_CACHE); }
};

void release_mpfr_caches_at_thread_end() {
  thread_local MpfrCaches caches;
  static_cast<void>(caches);
}

// The double-double nearest to x: hi its nearest double, lo the nearest to the rest.
Double2 to_double2(mpfr_ptr x) {
  const double hi = mpfr_get_d(x, MPFR_RNDN);
  if (!std::isfinite(hi) || hi == 0) return {hi, 0.0};
  Real rest(mpfr_get_prec(x));
  mpfr_sub_d(rest.get(), x, hi, MPFR_RNDN);
  return {hi, mpfr_get_d(rest.get(), MPFR_RNDN)};
}

// The double-double nearest to x as to_double2 gives it, with `rest` (of x's precision) as the
// working number.
Double2 to_double2(mpfr_ptr x, mpfr_ptr rest) {
  const double hi = mpfr_get_d(x, MPFR_RNDN);
  if (!std::isfinite(hi) || hi == 0) return {hi, 0.0};
  mpfr_sub_d(rest, x, hi, MPFR_RNDN);
  return {hi, mpfr_get_d(rest, MPFR_RNDN)};
}

// cos(β/2), sin(β/2), cos β, sin β, cot β and 1 / sin β of the double β, each within 2^-140 of
// it relative and then rounded to a double-double (within 2^-105 relative).
struct Trigonometry {
  Double2 c, s, cos_beta, sin_beta, cot_beta, csc_beta;
};

// One sine and cosine, of β/2, correctly rounded to 192 bits (each within u = 2^-192 relative),
// give the rest: sin β = 2 s c within 3u relative; cos β = (c - s)(c + s) within 4u absolute
// (the rounded c and s are off by at most u, both sums are below √2) plus 3u relative, so
// within 2^-147 relative where |cos β| >= 2^-40; nearer a zero of the cosine, where the
// difference cancels, cos β is taken by its own cosine, correctly rounded. Then cot β and
// 1 / sin β within 2^-146.
Trigonometry trigonometry(double beta) {
  release_mpfr_caches_at_thread_end();
  constexpr mpfr_prec_t precision = 192;
  Real half(precision), s(precision), c(precision), sine(precision), cosine(precision),
      scratch(precision);
  mpfr_set_d(half.get(), beta, MPFR_RNDN);  // exact: 53 bits in 192
  mpfr_div_2ui(half.get(), half.get(), 1, MPFR_RNDN);
  Trigonometry t{};
  mpfr_sin_cos(s.get(), c.get(), half.get(), MPFR_RNDN);
  t.c = to_double2(c.get(), scratch.get());
  t.s = to_double2(s.get(), scratch.get());
  mpfr_mul(sine.get(), s.get(), c.get(), MPFR_RNDN);
  mpfr_mul_2ui(sine.get(), sine.get(), 1, MPFR_RNDN);
  mpfr_sub(cosine.get(), c.get(), s.get(), MPFR_RNDN);
  mpfr_add(scratch.get(), c.get(), s.get(), MPFR_RNDN);
  mpfr_mul(cosine.get(), cosine.get(), scratch.get(), MPFR_RNDN);
  if (mpfr_zero_p(cosine.get()) != 0 || mpfr_get_exp(cosine.get()) < -39) {
    mpfr_set_d(half.get(), beta, MPFR_RNDN);
    mpfr_cos(cosine.get(), half.get(), MPFR_RNDN);
  }
  t.cos_beta = to_double2(cosine.get(), scratch.get());
  t.sin_beta = to_double2(sine.get(), scratch.get());
  if (mpfr_zero_p(sine.get()) == 0) {
    mpfr_div(half.get(), cosine.get(), sine.get(), MPFR_RNDN);
    t.cot_beta = to_double2(half.get(), scratch.get());
    mpfr_ui_div(half.get(), 1, sine.get(), MPFR_RNDN);
    t.csc_beta = to_double2(half.get(), scratch.get());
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
  release_mpfr_caches_at_thread_end();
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

// 2^k for -1022 <= k <= 1023, from its bits.
double power_of_two(long k) {
  const auto bits = static_cast<std::uint64_t>(k + 1023) << 52;
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// frexp and ldexp by the bits where m.hi is a normal double inside the range: the scaling by a
// power of two is exact, or rounded once into the subnormals (m.lo) as ldexp rounds it.
Scaled normalized(Double2 m, long e) {
  if (m.hi == 0 || !std::isfinite(m.hi)) return {m, e};
  std::uint64_t bits = 0;
  std::memcpy(&bits, &m.hi, sizeof bits);
  const auto biased = static_cast<long>((bits >> 52) & 0x7ff);
  if (biased != 0 && biased <= 2044) {
    const long k = biased - 1022;  // m.hi = f 2^k with 1/2 <= |f| < 1
    const double scale = power_of_two(-k);
    return {{m.hi * scale, m.lo * scale}, e + k};
  }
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

// a + b to within 2^-104 or so of |a| + |b| (not of |a + b|): the double-double sum with one
// error-free addition instead of two, enough where every bound is taken relative to the terms'
// sizes, as the recurrence's and the residual's are.
__attribute__((always_inline)) inline Double2 sum_of(const Double2& a, const Double2& b) {
  const Double2 s = two_sum(a.hi, b.hi);
  return quick_two_sum(s.hi, s.lo + (a.lo + b.lo));
}

// What the recurrence needs of the rows m' = -j + i, i = 0 .. 2j, for one β: the relation of row
// i, (2m' cot β - 2m csc β) d_i + q_i d_(i+1) + q_(i-1) d_(i-1) = 0, divided by the coefficient
// of the value it gives, for each direction.
struct Row {
  Double2 q;  // √((j - m')(j + m' + 1)), 0 for m' = j
  // Downwards, d_(i-1) = -((a - 2m csc) d_i + ratio d_(i+1)), all over q_(i-1); upwards,
  // d_(i+1) = -((a - 2m csc) d_i + ratio d_(i-1)), all over q_i.
  Double2 down_a, down_ratio, down_csc;
  Double2 up_a, up_ratio, up_csc;
};

struct Rows {
  int two_j = 0;
  std::vector<Row> row;
  Double2 cos_beta{0, 0}, half_sine{0, 0};
};

__attribute__((always_inline)) inline void fill_rows_body(int two_j, const Trigonometry& t,
                                                          Rows& r) {
  r.two_j = two_j;
  const auto n = static_cast<std::size_t>(two_j + 1);
  r.row.resize(n);
  r.cos_beta = t.cos_beta;
  r.half_sine = {t.sin_beta.hi / 2, t.sin_beta.lo / 2};
  std::vector<Double2> inverse(n);
  for (int i = 0; i <= two_j; ++i) {
    Row& row = r.row[static_cast<std::size_t>(i)];
    if (i < two_j) {
      const auto product = static_cast<double>(static_cast<long>(two_j - i) * (i + 1));
      row.q = square_root({product, 0.0});
      inverse[static_cast<std::size_t>(i)] = divide(row.q, product);  // √p / p
    } else {
      row.q = inverse[static_cast<std::size_t>(i)] = {0.0, 0.0};
    }
  }
  const Double2 zero{0.0, 0.0};
  for (int i = 0; i <= two_j; ++i) {
    Row& row = r.row[static_cast<std::size_t>(i)];
    const Double2 a = multiply(t.cot_beta, static_cast<double>(2 * i - two_j));
    const Double2 q_below = i > 0 ? r.row[static_cast<std::size_t>(i - 1)].q : zero;
    const Double2 down = i > 0 ? inverse[static_cast<std::size_t>(i - 1)] : zero;
    const Double2 up = inverse[static_cast<std::size_t>(i)];
    row.down_a = multiply(a, down);
    row.down_ratio = multiply(row.q, down);
    row.down_csc = multiply(t.csc_beta, down);
    row.up_a = multiply(a, up);
    row.up_ratio = multiply(q_below, up);
    row.up_csc = multiply(t.csc_beta, up);
  }
}

// The edges d^j_{j,m} and d^j_{-j,m} of a column, with their relative errors.
struct Edges {
  Scaled top, bottom;
  double relative;
};

// The edges of the columns from m = j down to the column `last` (index c = m + j), into
// edges[c]: d^j_{j,j} = cos(β/2)^2j and d^j_{-j,j} = sin(β/2)^2j, then from column c to c - 1
// the factors -s/c and c/s times √(c / (2j - c + 1)).
__attribute__((always_inline)) inline void column_edges_body(int two_j, int last,
                                                             const Trigonometry& t,
                                                             std::vector<Edges>& edges) {
  edges.resize(static_cast<std::size_t>(two_j + 1));
  const Double2 down = negated(divide(t.s, t.c)), up = divide(t.c, t.s);
  Edges current{power(t.c, two_j), power(t.s, two_j), (two_j + 64) * dd_delta};
  edges[static_cast<std::size_t>(two_j)] = current;
  for (int c = two_j; c > last; --c) {
    const Double2 weight = square_root(divide({static_cast<double>(c), 0.0}, two_j - c + 1.0));
    current.top = times(times(current.top, down), weight);
    current.bottom = times(times(current.bottom, up), weight);
    current.relative += 4 * dd_delta;
    edges[static_cast<std::size_t>(c - 1)] = current;
  }
}

// The row where the two halves of column m meet: the classical centre m' = m cos β, nearest.
long column_centre(int two_j, int two_m, double cos_beta) {
  return std::clamp<long>(std::lround((two_m * cos_beta + two_j) / 2), 0, two_j);
}

// The rows and the edges with the double-double products' fused multiply-adds inlined where the
// processor has them (the same bits either way, as for the recurrence below).
__attribute__((target("fma"))) void fill_rows_fma(int two_j, const Trigonometry& t, Rows& r) {
  fill_rows_body(two_j, t, r);
}
void fill_rows_plain(int two_j, const Trigonometry& t, Rows& r) { fill_rows_body(two_j, t, r); }
void fill_rows(int two_j, const Trigonometry& t, Rows& r) {
  static const auto chosen = __builtin_cpu_supports("fma") ? fill_rows_fma : fill_rows_plain;
  chosen(two_j, t, r);
}

__attribute__((target("fma"))) void column_edges_fma(int two_j, int last, const Trigonometry& t,
                                                     std::vector<Edges>& edges) {
  column_edges_body(two_j, last, t, edges);
}
void column_edges_plain(int two_j, int last, const Trigonometry& t, std::vector<Edges>& edges) {
  column_edges_body(two_j, last, t, edges);
}
void column_edges(int two_j, int last, const Trigonometry& t, std::vector<Edges>& edges) {
  static const auto chosen = __builtin_cpu_supports("fma") ? column_edges_fma : column_edges_plain;
  chosen(two_j, last, t, edges);
}

// One column's values in their running scales, the relative bound of each and whether each is
// settled. Row i of the column is element i × stride of each array: a lone column has stride 1,
// the columns of a group that the recurrence runs side by side share interleaved arrays, so that
// one step of all of them stores one vector of each.
struct Column {
  double* hi = nullptr;
  double* lo = nullptr;
  double* error = nullptr;  // relative
  long* e = nullptr;
  std::size_t stride = 1;
  std::vector<char> settled;
  int two_m = 0;
  long centre = 0;  // the row where the two halves meet
  // The norms of the steps' residuals, unscaled, in the recurrence's units: of the top half and
  // of the bottom half, each gathered in its own order, so that the sum is the same however the
  // halves of the columns are interleaved.
  double half_norm[2] = {0, 0};

  Double2 value(std::size_t i) const { return {hi[i * stride], lo[i * stride]}; }
  long exponent(std::size_t i) const { return e[i * stride]; }
  double relative(std::size_t i) const { return error[i * stride]; }
  void set(std::size_t i, const Double2& m, long exponent, double relative) {
    hi[i * stride] = m.hi;
    lo[i * stride] = m.lo;
    e[i * stride] = exponent;
    error[i * stride] = relative;
  }
};

// The arrays of up to `lanes` columns of n rows, interleaved: column k's row i at i × lanes + k.
struct ColumnStorage {
  std::vector<double> hi, lo, error;
  std::vector<long> e;

  void bind(std::size_t n, std::size_t lanes, std::size_t count, Column* columns) {
    hi.resize(n * lanes);
    lo.resize(n * lanes);
    error.resize(n * lanes);
    e.resize(n * lanes);
    for (std::size_t k = 0; k < count; ++k) {
      Column& c = columns[k];
      c.hi = hi.data() + k;
      c.lo = lo.data() + k;
      c.error = error.data() + k;
      c.e = e.data() + k;
      c.stride = lanes;
      c.settled.resize(n);
    }
  }
};

// One half of a column under way: the recurrence from one edge towards the centre.
//
// One step: next = -(α f + q_side f_side) / q_to, in the running scale. The computed pair
// (f, side) is λ times the exact pair with side off by a factor 1 + τ: the recurrence is
// linear, so λ carries over and only τ and the step's own rounding L (within δ of the terms'
// sizes) move the new value: next = λ exact_next (1 + τ') with
// |τ'| <= (q_side |side| τ + |L|) / (q_to |next|) to first order; the new pair's τ is τ', and
// the relative error ρ = |λ - 1| grows to ρ + τ' + ρτ'. Where the solution grows, τ' stays
// near δ, so ρ grows by a few δ a step; near a zero of the solution τ' is large, and from
// there on the running bound is given up (ρ infinite) and the residual's bound is left.
//
// The division by |next| would put its latency into every step; the chain carries
// σ = τ |side| instead (in the running scale), which the next step needs as q_side σ, and the
// quotient τ' = σ' / |next| only feeds ρ, off the chain.
struct Half {
  Double2 f, side;
  double relative, spread;  // ρ and σ = τ |side|
  double squares;           // of the steps' residuals since the scale last changed
  long e;
  long i, stop;  // the row of f, and the row at which the half ends
  bool downwards;
  double two_m;
  Column* out;
  double* norm;  // the column's norm of this half's residuals
};

constexpr double infinity = std::numeric_limits<double>::infinity();

__attribute__((always_inline)) inline void store(const Half& h) {
  h.out->set(static_cast<std::size_t>(h.i), h.f, h.e, h.relative);
}

// The norm `squares` gathered in the scale 2^e, unscaled and widened for its rounding, added to
// `norm`: the norm of the whole is at most the sum of its pieces' norms.
__attribute__((always_inline)) inline void add_piece(double& norm, double squares, long e) {
  const double piece = std::sqrt(squares) * bound_slack;
  norm += e >= -1022 && e <= 1023
              ? piece * power_of_two(e)
              : std::ldexp(piece, static_cast<int>(std::clamp<long>(e, -4000, 4000)));
}

__attribute__((always_inline)) inline void flush(Half& h) {
  add_piece(*h.norm, h.squares, h.e);
  h.squares = 0;
}

// Whether a pair in the running scale is to be brought back near 1: its value beyond 2^256, or
// both below 2^-256 (and not zero, which stays zero).
__attribute__((always_inline)) inline bool needs_rescaling(double f, double side) {
  const double size = std::fabs(f);
  return size > 0x1p256 || (size < 0x1p-256 && std::fabs(side) < 0x1p-256 && size > 0);
}

// Brings the pair (f, side) of a half near 1 in its own scale, the spread and the exponent with
// it, after the norm gathered in the old scale is added to the column's.
__attribute__((always_inline)) inline void rescale(Double2& f, Double2& side, double& spread,
                                                   double& squares, long& e, double& norm) {
  int k = 0;
  std::frexp(std::max(std::fabs(f.hi), std::fabs(side.hi)), &k);
  add_piece(norm, squares, e);
  squares = 0;
  f = {std::ldexp(f.hi, -k), std::ldexp(f.lo, -k)};
  side = {std::ldexp(side.hi, -k), std::ldexp(side.lo, -k)};
  spread = std::ldexp(spread, -k);
  e += k;
}

// One step of a half, its value stored.
__attribute__((always_inline)) inline void advance(Half& h, const Rows& r) {
  const Row& row = r.row[static_cast<std::size_t>(h.i)];
  const Double2& a = h.downwards ? row.down_a : row.up_a;
  const Double2& ratio = h.downwards ? row.down_ratio : row.up_ratio;
  const Double2& csc = h.downwards ? row.down_csc : row.up_csc;
  // The coefficient of the value given, for the residual in the relation's own units.
  const double q_to = h.downwards ? r.row[static_cast<std::size_t>(h.i - 1)].q.hi : row.q.hi;
  const Double2 shift = multiply(csc, h.two_m);
  const Double2 alpha = sum_of(a, negated(shift));
  const Double2 side_term = multiply(ratio, h.side);
  const Double2 next = negated(sum_of(multiply(alpha, h.f), side_term));
  const double rounding =
      dd_delta *
      ((std::fabs(a.hi) + std::fabs(shift.hi)) * std::fabs(h.f.hi) + std::fabs(side_term.hi)) *
      bound_slack;
  const double residual = rounding * q_to;
  h.squares += residual * residual;
  if (h.relative != infinity) {
    // σ' = |ratio| σ + δ size, widened for the second-order terms; τ' = σ' / |next|.
    const double spread = (std::fabs(ratio.hi) * h.spread + rounding) * (1 + 0x1p-36);
    const double moved = spread / std::fabs(next.hi);
    if (moved <= 0x1p-40 && h.relative <= 0x1p-40) {
      h.relative = (h.relative + moved + h.relative * moved) * bound_slack;
      h.spread = spread;
    } else {
      h.relative = infinity;
    }
  }
  h.side = h.f;
  h.f = next;
  // Keep the pair near 1 in its own scale.
  if (needs_rescaling(h.f.hi, h.side.hi)) rescale(h.f, h.side, h.spread, h.squares, h.e, *h.norm);
  h.i += h.downwards ? -1 : 1;
  store(h);
}

// Sets up column m = two_m / 2 and its two halves (the top one from m' = j down to the centre,
// the bottom one from m' = -j up to just below it), storing their edges; gives the number of
// halves that have steps to take, placed at `halves`. The column's arrays are bound already.
int begin_column(const Rows& r, int two_m, const Edges& edges, double cos_beta, Column& out,
                 Half* halves) {
  const int two_j = r.two_j;
  out.two_m = two_m;
  out.half_norm[0] = out.half_norm[1] = 0;
  out.centre = column_centre(two_j, two_m, cos_beta);
  const auto m = static_cast<double>(two_m);
  int count = 0;
  Half top{};
  top.f = edges.top.m;
  top.relative = edges.relative;
  top.e = edges.top.e;
  top.i = two_j;
  top.stop = out.centre;
  top.downwards = true;
  top.two_m = m;
  top.out = &out;
  top.norm = &out.half_norm[0];
  store(top);
  if (top.i != top.stop) halves[count++] = top;
  if (out.centre > 0) {
    Half bottom = top;
    bottom.f = edges.bottom.m;
    bottom.e = edges.bottom.e;
    bottom.i = 0;
    bottom.stop = out.centre - 1;
    bottom.downwards = false;
    bottom.norm = &out.half_norm[1];
    store(bottom);
    if (bottom.i != bottom.stop) halves[count++] = bottom;
  }
  return count;
}

// Columns of d^j(β) by the recurrence from both ends, each value with its running bound, and
// where that bound leaves values open, the residual's bound for the whole column (finish).
// The halves of up to two columns advance in turn, one step each: four chains of dependent
// double-double operations that the processor overlaps, where one alone would wait on each
// operation's latency.
//
// Compiled twice (below), for processors with fused multiply-add instructions, where the
// double-double products inline them, and for those without, where std::fma is the C library's;
// fma is correctly rounded either way, so both give the same bits.
__attribute__((always_inline)) inline void recur_columns_body(const Rows& r, int count,
                                                              const int* two_m,
                                                              const Edges* const* edges,
                                                              double cos_beta, Column* out) {
  Half halves[4];
  int active = 0;
  for (int k = 0; k < count; ++k) {
    active += begin_column(r, two_m[k], *edges[k], cos_beta, out[k], halves + active);
  }
  while (active > 0) {
    // As many rounds as the shortest half has steps left, then that half leaves.
    long rounds = std::labs(halves[0].stop - halves[0].i);
    for (int k = 1; k < active; ++k)
      rounds = std::min(rounds, std::labs(halves[k].stop - halves[k].i));
    for (long round = 0; round < rounds; ++round) {
      for (int k = 0; k < active; ++k) advance(halves[k], r);
    }
    // A half that has reached its end leaves the round.
    for (int k = 0; k < active;) {
      if (halves[k].i == halves[k].stop) {
        flush(halves[k]);
        halves[k] = halves[--active];
      } else {
        ++k;
      }
    }
  }
}

#if defined(__x86_64__)
#define WIGNER_D_VECTOR_LANES 1

// ---- Columns side by side in vector lanes ------------------------------------------------------
//
// Eight columns in the lanes of 512-bit vectors (AVX-512F) or four in those of 256-bit vectors
// (AVX2 with FMA): the operations the group needs, for each, and then the group's recurrence
// from wigner_d_lanes.inc.

namespace avx512 {

#define WIGNER_D_LANES_TARGET __attribute__((target("avx512f"), always_inline)) inline

using Vec = __m512d;
using Mask = __mmask8;
constexpr int lanes = 8;

WIGNER_D_LANES_TARGET Vec add(Vec a, Vec b) { return _mm512_add_pd(a, b); }
WIGNER_D_LANES_TARGET Vec sub(Vec a, Vec b) { return _mm512_sub_pd(a, b); }
WIGNER_D_LANES_TARGET Vec mul(Vec a, Vec b) { return _mm512_mul_pd(a, b); }
WIGNER_D_LANES_TARGET Vec div(Vec a, Vec b) { return _mm512_div_pd(a, b); }
WIGNER_D_LANES_TARGET Vec fmadd(Vec a, Vec b, Vec c) { return _mm512_fmadd_pd(a, b, c); }
WIGNER_D_LANES_TARGET Vec fmsub(Vec a, Vec b, Vec c) { return _mm512_fmsub_pd(a, b, c); }
WIGNER_D_LANES_TARGET Vec magnitude(Vec x) { return _mm512_abs_pd(x); }
WIGNER_D_LANES_TARGET Vec negated(Vec x) {
  return _mm512_castsi512_pd(
      _mm512_xor_epi64(_mm512_castpd_si512(x), _mm512_set1_epi64(INT64_MIN)));
}
WIGNER_D_LANES_TARGET Vec set1(double x) { return _mm512_set1_pd(x); }
WIGNER_D_LANES_TARGET Vec zero() { return _mm512_setzero_pd(); }
WIGNER_D_LANES_TARGET Vec load(const double* p) { return _mm512_loadu_pd(p); }
WIGNER_D_LANES_TARGET void store(double* p, Vec x) { _mm512_storeu_pd(p, x); }
WIGNER_D_LANES_TARGET Mask less_or_equal(Vec a, Vec b) {
  return _mm512_cmp_pd_mask(a, b, _CMP_LE_OQ);
}
WIGNER_D_LANES_TARGET Mask less(Vec a, Vec b) { return _mm512_cmp_pd_mask(a, b, _CMP_LT_OQ); }
WIGNER_D_LANES_TARGET Mask greater(Vec a, Vec b) { return _mm512_cmp_pd_mask(a, b, _CMP_GT_OQ); }
WIGNER_D_LANES_TARGET Mask not_equal(Vec a, Vec b) { return _mm512_cmp_pd_mask(a, b, _CMP_NEQ_UQ); }
WIGNER_D_LANES_TARGET Mask mask_and(Mask a, Mask b) { return static_cast<Mask>(a & b); }
WIGNER_D_LANES_TARGET Mask mask_or(Mask a, Mask b) { return static_cast<Mask>(a | b); }
WIGNER_D_LANES_TARGET unsigned bits(Mask m) { return m; }
WIGNER_D_LANES_TARGET Mask from_bits(unsigned b) { return static_cast<Mask>(b); }
// The lanes of `if_set` where m is set, those of `if_clear` elsewhere.
WIGNER_D_LANES_TARGET Vec select(Mask m, Vec if_clear, Vec if_set) {
  return _mm512_mask_mov_pd(if_clear, m, if_set);
}
WIGNER_D_LANES_TARGET void store_where(double* p, Mask m, Vec x) { _mm512_mask_storeu_pd(p, m, x); }
WIGNER_D_LANES_TARGET void store_where(long* p, Mask m, const long* from) {
  _mm512_mask_storeu_epi64(p, m, _mm512_loadu_si512(from));
}
// 2^e lane by lane from the bits, for -1022 <= e <= 1023 (others give no meaningful value).
WIGNER_D_LANES_TARGET Vec power_of_two_lanes(const long* e) {
  const __m512i biased = _mm512_add_epi64(_mm512_loadu_si512(e), _mm512_set1_epi64(1023));
  return _mm512_castsi512_pd(_mm512_maskz_slli_epi64(0xFF, biased, 52));
}
// The lanes whose e lies outside -1022 .. 1023, as bits.
WIGNER_D_LANES_TARGET unsigned outside_normal_powers(const long* e) {
  const __m512i exponents = _mm512_loadu_si512(e);
  return static_cast<unsigned>(_mm512_cmplt_epi64_mask(exponents, _mm512_set1_epi64(-1022)) |
                               _mm512_cmpgt_epi64_mask(exponents, _mm512_set1_epi64(1023)));
}

#include "wigner_d_lanes.inc"

__attribute__((target("avx512f"))) void recur_group(const Rows& r, int count, const int* two_m,
                                                    const Edges* const* edges, double cos_beta,
                                                    ColumnStorage& storage, Column* out) {
  recur_group_body(r, count, two_m, edges, cos_beta, storage, out);
}
__attribute__((target("avx512f"))) unsigned settle_group(std::size_t n, int count,
                                                         const ColumnStorage& storage,
                                                         double* values) {
  return settle_group_body(n, count, storage, values);
}
__attribute__((target("avx512f"))) void copy_rows(double* matrix, int n, int start, int count,
                                                  const double* values) {
  copy_rows_body(matrix, n, start, count, values);
}

#undef WIGNER_D_LANES_TARGET

}  // namespace avx512

namespace avx2 {

#define WIGNER_D_LANES_TARGET __attribute__((target("avx2,fma"), always_inline)) inline

using Vec = __m256d;
using Mask = __m256d;  // all ones in a lane that is set
constexpr int lanes = 4;

WIGNER_D_LANES_TARGET Vec add(Vec a, Vec b) { return _mm256_add_pd(a, b); }
WIGNER_D_LANES_TARGET Vec sub(Vec a, Vec b) { return _mm256_sub_pd(a, b); }
WIGNER_D_LANES_TARGET Vec mul(Vec a, Vec b) { return _mm256_mul_pd(a, b); }
WIGNER_D_LANES_TARGET Vec div(Vec a, Vec b) { return _mm256_div_pd(a, b); }
WIGNER_D_LANES_TARGET Vec fmadd(Vec a, Vec b, Vec c) { return _mm256_fmadd_pd(a, b, c); }
WIGNER_D_LANES_TARGET Vec fmsub(Vec a, Vec b, Vec c) { return _mm256_fmsub_pd(a, b, c); }
WIGNER_D_LANES_TARGET Vec magnitude(Vec x) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), x); }
WIGNER_D_LANES_TARGET Vec negated(Vec x) { return _mm256_xor_pd(x, _mm256_set1_pd(-0.0)); }
WIGNER_D_LANES_TARGET Vec set1(double x) { return _mm256_set1_pd(x); }
WIGNER_D_LANES_TARGET Vec zero() { return _mm256_setzero_pd(); }
WIGNER_D_LANES_TARGET Vec load(const double* p) { return _mm256_loadu_pd(p); }
WIGNER_D_LANES_TARGET void store(double* p, Vec x) { _mm256_storeu_pd(p, x); }
WIGNER_D_LANES_TARGET Mask less_or_equal(Vec a, Vec b) { return _mm256_cmp_pd(a, b, _CMP_LE_OQ); }
WIGNER_D_LANES_TARGET Mask less(Vec a, Vec b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
WIGNER_D_LANES_TARGET Mask greater(Vec a, Vec b) { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); }
WIGNER_D_LANES_TARGET Mask not_equal(Vec a, Vec b) { return _mm256_cmp_pd(a, b, _CMP_NEQ_UQ); }
WIGNER_D_LANES_TARGET Mask mask_and(Mask a, Mask b) { return _mm256_and_pd(a, b); }
WIGNER_D_LANES_TARGET Mask mask_or(Mask a, Mask b) { return _mm256_or_pd(a, b); }
WIGNER_D_LANES_TARGET unsigned bits(Mask m) { return static_cast<unsigned>(_mm256_movemask_pd(m)); }
WIGNER_D_LANES_TARGET Mask from_bits(unsigned b) {
  auto lane = [b](int k) { return -static_cast<long long>(b >> k & 1U); };
  return _mm256_castsi256_pd(_mm256_set_epi64x(lane(3), lane(2), lane(1), lane(0)));
}
// The lanes of `if_set` where m is set, those of `if_clear` elsewhere.
WIGNER_D_LANES_TARGET Vec select(Mask m, Vec if_clear, Vec if_set) {
  return _mm256_blendv_pd(if_clear, if_set, m);
}
WIGNER_D_LANES_TARGET void store_where(double* p, Mask m, Vec x) {
  _mm256_maskstore_pd(p, _mm256_castpd_si256(m), x);
}
WIGNER_D_LANES_TARGET void store_where(long* p, Mask m, const long* from) {
  const __m256i values = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
  _mm256_maskstore_epi64(reinterpret_cast<long long*>(p), _mm256_castpd_si256(m), values);
}
// 2^e lane by lane from the bits, for -1022 <= e <= 1023 (others give no meaningful value).
WIGNER_D_LANES_TARGET Vec power_of_two_lanes(const long* e) {
  const __m256i biased = _mm256_add_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(e)),
                                          _mm256_set1_epi64x(1023));
  return _mm256_castsi256_pd(_mm256_slli_epi64(biased, 52));
}
// The lanes whose e lies outside -1022 .. 1023, as bits.
WIGNER_D_LANES_TARGET unsigned outside_normal_powers(const long* e) {
  const __m256i exponents = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(e));
  const __m256i outside = _mm256_or_si256(_mm256_cmpgt_epi64(_mm256_set1_epi64x(-1022), exponents),
                                          _mm256_cmpgt_epi64(exponents, _mm256_set1_epi64x(1023)));
  return static_cast<unsigned>(_mm256_movemask_pd(_mm256_castsi256_pd(outside)));
}

#include "wigner_d_lanes.inc"

__attribute__((target("avx2,fma"))) void recur_group(const Rows& r, int count, const int* two_m,
                                                     const Edges* const* edges, double cos_beta,
                                                     ColumnStorage& storage, Column* out) {
  recur_group_body(r, count, two_m, edges, cos_beta, storage, out);
}
__attribute__((target("avx2,fma"))) unsigned settle_group(std::size_t n, int count,
                                                          const ColumnStorage& storage,
                                                          double* values) {
  return settle_group_body(n, count, storage, values);
}
__attribute__((target("avx2,fma"))) void copy_rows(double* matrix, int n, int start, int count,
                                                   const double* values) {
  copy_rows_body(matrix, n, start, count, values);
}

#undef WIGNER_D_LANES_TARGET

}  // namespace avx2

#endif  // __x86_64__

// The residual's bound where the running bounds leave values open: see recur_columns.
//
// The residual needs no pass of its own: in the rows whose relation computed a value, the
// relation's residual for the stored values is the rounding of that step, at most δ times the
// sizes of its terms (sin β / 2 times that in the units of cos β J_z + sin β J_x), which the
// running bound forms anyway. Only the two rows where the halves meet, whose relations were not
// used, are evaluated.
__attribute__((always_inline)) inline void finish_column_body(const Rows& r, Column& out) {
  const int two_j = r.two_j;
  const auto n = static_cast<std::size_t>(two_j + 1);
  const int two_m = out.two_m;
  const long centre = out.centre;
  const double step_norm = out.half_norm[0] + out.half_norm[1];
  bool open = false;
  for (std::size_t i = 0; i < n; ++i) {
    out.settled[i] = out.relative(i) <= certified_part && out.value(i).hi != 0;
    if (out.settled[i] == 0 && out.relative(i) < 1) {
      // Below every subnormal, with its error: a zero.
      int k = 0;
      std::frexp(2 * std::fabs(out.value(i).hi), &k);
      if (k + out.exponent(i) < -1077) out.settled[i] = 1;
    }
    open = open || out.settled[i] == 0;
  }
  if (!open) return;

  // The column w as it stands, unscaled, and its squared norm.
  Double2 norm{0.0, 0.0};
  for (std::size_t i = 0; i < n; ++i) {
    const Double2 w = unscaled(out.value(i), out.exponent(i));
    norm = sum_of(norm, multiply(w, w));
  }
  // The residual r = (cos β J_z + sin β J_x - m) w in the two rows where the halves meet, with
  // the bound of its own rounding; w's underflow to the subnormals perturbs it by far less than
  // the underflow term allows.
  const double half_m = two_m / 2.0;
  auto w_at = [&](long i) {
    if (i < 0 || i > two_j) return Double2{0.0, 0.0};
    return unscaled(out.value(static_cast<std::size_t>(i)),
                    out.exponent(static_cast<std::size_t>(i)));
  };
  double seam_squares = 0;
  for (long i = std::max<long>(centre - 1, 0); i <= centre; ++i) {
    const Double2 w = w_at(i), above = w_at(i + 1), below = w_at(i - 1);
    const Double2 diagonal =
        sum_of(multiply(r.cos_beta, static_cast<double>(2 * i - two_j) / 2), {-half_m, 0.0});
    const Double2 q_above = r.row[static_cast<std::size_t>(i)].q;
    const Double2 q_below = i > 0 ? r.row[static_cast<std::size_t>(i - 1)].q : Double2{0.0, 0.0};
    const Double2 off_above = multiply(r.half_sine, q_above),
                  off_below = multiply(r.half_sine, q_below);
    const Double2 residual = sum_of(sum_of(multiply(diagonal, w), multiply(off_above, above)),
                                    multiply(off_below, below));
    const double size = (std::fabs(diagonal.hi) + std::fabs(half_m)) * std::fabs(w.hi) +
                        std::fabs(off_above.hi) * std::fabs(above.hi) +
                        std::fabs(off_below.hi) * std::fabs(below.hi);
    const double bound =
        std::fabs(residual.hi) + std::fabs(residual.lo) + dd_delta * size * bound_slack;
    seam_squares += bound * bound;
  }
  const double slack = 1 + 0x1p-30;  // the sums of a few thousand rounded terms
  // The steps' residuals are in the units of the recurrence, 2 / sin β times those of
  // cos β J_z + sin β J_x; |r| <= |steps| + |seam|; underflow adds at most the underflow term a
  // row.
  const double residual_norm =
      (step_norm * std::fabs(r.half_sine.hi) * (1 + 0x1p-50) + std::sqrt(seam_squares)) * slack +
      static_cast<double>(n + 2) * underflow_term;
  const double norm_error = (static_cast<double>(n) + 1) * dd_delta * std::fabs(norm.hi);
  const double deviation = std::fabs((norm.hi - 1) + norm.lo) * slack + norm_error;
  const double distance =
      (residual_norm + deviation + residual_norm * residual_norm) * slack + underflow_term;
  if (!(residual_norm < 0.25 && deviation < 0.25)) return;
  // The bound holds for w against v or against -v; a value that its running bound settles and
  // that stands clear of the distance tells which.
  bool aligned = false;
  for (std::size_t i = 0; i < n && !aligned; ++i) {
    aligned = out.relative(i) <= 0.25 &&
              std::fabs(unscaled(out.value(i), out.exponent(i)).hi) > 4 * distance;
  }
  if (!aligned) return;
  for (std::size_t i = 0; i < n; ++i) {
    if (out.settled[i] != 0) continue;
    const Double2 w = unscaled(out.value(i), out.exponent(i));
    if (distance <= certified_part * std::fabs(w.hi)) {
      out.set(i, w, 0, distance / std::fabs(w.hi));
      out.settled[i] = 1;
    }
  }
}

// The two variants of the recurrence and of the residual's bound; the processor chooses once, at
// the first call (the initialization of a function-local static is safe from several threads).
__attribute__((target("fma"))) void recur_columns_fma(const Rows& r, int count, const int* two_m,
                                                      const Edges* const* edges, double cos_beta,
                                                      Column* out) {
  recur_columns_body(r, count, two_m, edges, cos_beta, out);
}
void recur_columns_plain(const Rows& r, int count, const int* two_m, const Edges* const* edges,
                         double cos_beta, Column* out) {
  recur_columns_body(r, count, two_m, edges, cos_beta, out);
}
__attribute__((target("fma"))) void finish_column_fma(const Rows& r, Column& out) {
  finish_column_body(r, out);
}
void finish_column_plain(const Rows& r, Column& out) { finish_column_body(r, out); }

void recur_columns(const Rows& r, int count, const int* two_m, const Edges* const* edges,
                   double cos_beta, Column* out) {
  static const auto chosen =
      __builtin_cpu_supports("fma") ? recur_columns_fma : recur_columns_plain;
  chosen(r, count, two_m, edges, cos_beta, out);
}

void finish_column(const Rows& r, Column& out) {
  static const auto chosen =
      __builtin_cpu_supports("fma") ? finish_column_fma : finish_column_plain;
  chosen(r, out);
}

// The sign of the zero given for an element two or more off the diagonal at a tiny β: that of
// the sum's first term, (-sin(β/2))^(m'-m) for m' >= m and sin(β/2)^(m-m') otherwise.
double tiny_off_diagonal(int two_m1, int two_m2, double s) {
  const int delta = (two_m1 - two_m2) / 2;
  const bool odd = delta % 2 != 0;
  const bool negative = delta >= 0 ? odd && s > 0 : odd && s < 0;
  return negative ? -0.0 : 0.0;
}

// Whether m names a state of spin j: |m| <= j and j - m whole (no overflow for any int m).
bool admissible(int two_j, int two_m) {
  return two_m >= -two_j && two_m <= two_j && (two_j - two_m) % 2 == 0;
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
  Rows r;
  fill_rows(two_j, t, r);
  Column column;
  ColumnStorage storage;
  storage.bind(static_cast<std::size_t>(two_j + 1), 1, 1, &column);
  const Edges* edge = &edges[static_cast<std::size_t>(c)];
  recur_columns(r, 1, &two_m2, &edge, t.cos_beta.hi, &column);
  finish_column(r, column);
  const auto i = static_cast<std::size_t>((two_m1 + two_j) / 2);
  if (column.settled[i] != 0) return unscaled(column.value(i), column.exponent(i));
  return small_d_by_sum(two_j, two_m1, two_m2, beta);
}

}  // namespace

double wigner_small_d(int two_j, int two_m1, int two_m2, double beta) {
  return small_d_value(two_j, two_m1, two_m2, beta).hi;
}

namespace {

// Whether the processor has the instructions for groups of `lanes` columns in vector lanes: 8
// (AVX-512F) or 4 (AVX2 and FMA).
bool has_lanes(int lanes) {
#if defined(WIGNER_D_VECTOR_LANES)
  static const bool avx512 = __builtin_cpu_supports("avx512f") != 0;
  static const bool avx2 =
      __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("fma") != 0;
  return (lanes == 8 && avx512) || (lanes == 4 && avx2);
#else
  static_cast<void>(lanes);
  return false;
#endif
}

// The whole matrix with the columns in groups of `group` in vector lanes (8 or 4, which the
// processor has), or two interleaved in scalar code (group 2).
void small_d_matrix(int two_j, double beta, double* matrix, int group) {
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
  Rows r;
  if (recurrence) {
    column_edges(two_j, first, t, edges);
    fill_rows(two_j, t, r);
  }
  const int vector_lanes = group == 2 ? 0 : group;
  const bool vectors = vector_lanes != 0;
  const auto rows = static_cast<std::size_t>(n);
  const auto lanes = static_cast<std::size_t>(group);
  Column columns[8];
  ColumnStorage storage;
  storage.bind(rows, lanes, lanes, columns);
  // The group's values, row i of its column k at i × group + k.
  std::vector<double> values(rows * lanes);
  for (int start = first; start < n; start += group) {
    const int count = std::min(group, n - start);
    // The columns whose values are not all settled by their running bounds (all of them where
    // the group is not run in vectors).
    unsigned open = (1U << count) - 1;
    if (recurrence) {
      int two_ms[8] = {};
      const Edges* group_edges[8] = {};
      for (int k = 0; k < count; ++k) {
        two_ms[k] = 2 * (start + k) - two_j;
        group_edges[k] = &edges[static_cast<std::size_t>(start + k)];
      }
#if defined(WIGNER_D_VECTOR_LANES)
      if (vector_lanes == 8) {
        avx512::recur_group(r, count, two_ms, group_edges, t.cos_beta.hi, storage, columns);
        open = avx512::settle_group(rows, count, storage, values.data());
      } else if (vector_lanes == 4) {
        avx2::recur_group(r, count, two_ms, group_edges, t.cos_beta.hi, storage, columns);
        open = avx2::settle_group(rows, count, storage, values.data());
      } else {
        recur_columns(r, count, two_ms, group_edges, t.cos_beta.hi, columns);
      }
#else
      recur_columns(r, count, two_ms, group_edges, t.cos_beta.hi, columns);
#endif
    }
    // The other columns' values one by one: settled by the recurrence's bounds, or MPFR's sums,
    // or the zeros of a tiny β.
    for (int k = 0; k < count; ++k) {
      if ((open >> k & 1U) == 0) continue;
      const Column& column = columns[k];
      if (recurrence) finish_column(r, columns[k]);
      const int two_m = 2 * (start + k) - two_j;
      for (int i = 0; i < n; ++i) {
        const int two_m1 = 2 * i - two_j;
        const auto row = static_cast<std::size_t>(i);
        double& value = values[row * lanes + static_cast<std::size_t>(k)];
        if (recurrence && column.settled[row] != 0) {
          value = unscaled(column.value(row), column.exponent(row)).hi;
        } else if (tiny && std::abs(two_m1 - two_m) >= 4) {
          value = tiny_off_diagonal(two_m1, two_m, t.s.hi);
        } else {
          value = small_d_by_sum(two_j, two_m1, two_m, beta).hi;
        }
      }
    }
    // The group's columns c into the matrix, and the elements of the columns not computed
    // (m < 0) by their images under d_{m m'} = (-1)^(m - m') d_{m'm} (for rows m' < 0) and
    // d_{-m,-m'} = d_{m'm} (where m' > 0 and the image's row -m is negative too): each element is
    // written once, and each image is a row written in order.
#if defined(WIGNER_D_VECTOR_LANES)
    if (vector_lanes == 8) avx512::copy_rows(matrix, n, start, count, values.data());
    if (vector_lanes == 4) avx2::copy_rows(matrix, n, start, count, values.data());
#endif
    for (int i = 0; i < n && !vectors; ++i) {
      const double* line = values.data() + static_cast<std::size_t>(i) * lanes;
      for (int k = 0; k < count; ++k) at(i, start + k) = line[k];
    }
    for (int k = 0; k < count; ++k) {
      const int c = start + k;
      const double* column = values.data() + k;
      for (int i = 0; i < first; ++i) {
        const double value = column[static_cast<std::size_t>(i) * lanes];
        at(c, i) = (c - i) % 2 != 0 ? -value : value;
      }
      if (n - 1 - c < first) {
        for (int i = n - first; i < n; ++i) {
          at(n - 1 - c, n - 1 - i) = column[static_cast<std::size_t>(i) * lanes];
        }
      }
    }
  }
}

}  // namespace

void wigner_small_d_matrix(int two_j, double beta, double* matrix) {
  static const int group = has_lanes(8) ? 8 : has_lanes(4) ? 4 : 2;
  small_d_matrix(two_j, beta, matrix, group);
}

int wigner_small_d_matrix_in_groups(int two_j, double beta, double* matrix, int group) {
  if (group != 2 && !has_lanes(group)) group = 2;
  small_d_matrix(two_j, beta, matrix, group);
  return group;
}

void wigner_big_d(int two_j, int two_m1, int two_m2, double alpha, double beta, double gamma,
                  double& real, double& imaginary) {
  const Double2 d = small_d_value(two_j, two_m1, two_m2, beta);
  if (d.hi == 0) {
    // A zero (no state, or below the subnormals) times a phase: zeros, as exp(-iφ) d gives them.
    real = d.hi;
    imaginary = -0.0 * d.hi;
    return;
  }
  release_mpfr_caches_at_thread_end();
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
