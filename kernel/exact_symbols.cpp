// Exact evaluation of the 3j, 6j and 9j symbols with GMP, for the spins where double arithmetic
// loses its digits to cancellation or overflow.
//
// The squares of the 3j and 6j symbols are rational: each is a prefactor that is the square root
// of a ratio of factorials, times a single alternating sum of ratios of factorials. The sum is
// hypergeometric: each term is the one before times a ratio of small integers, so it is summed
// exactly as one fraction P/Q by nesting, t0 (1 + r0 (1 + r1 (1 + ...))), with integers only.
// The 9j symbol is a sum over x of three 6j symbols; the triangle coefficients that depend on x
// appear squared, so it is the square root of its six row and column triangle coefficients
// times a rational sum.
//
// All arguments are doubled spins (2j), admissible: whole or half-whole, triangle rule and
// projection rules met.
#include <gmpxx.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

#include "exact_square.h"
#include "kernel_internal.h"

namespace {

// n! for n >= 0, kept once computed: the exact path meets the same factorials again and again.
// The table is shared by all threads. Entries below `ready` are complete and never change, so they
// are read without a lock; growing the table takes the lock, and the release store of the new
// count publishes the new entries to every thread that reads the count with acquire. Every
// factorial the symbols in range need (up to 4001! for a 6j symbol of 2j = 2000) fits in the
// fixed capacity; a larger one, which no caller in range asks for, is formed afresh in the
// caller's thread.
class FactorialTable {
 public:
  const mpz_class& of(std::size_t n) {
    if (n >= capacity) return beyond(n);
    if (n >= ready_.load(std::memory_order_acquire)) grow(n);
    return values_[n];
  }

 private:
  static constexpr std::size_t capacity = 4096;

  void grow(std::size_t n) {
    const std::lock_guard<std::mutex> lock(growth_);
    std::size_t count = ready_.load(std::memory_order_relaxed);
    for (; count <= n; ++count) {
      mpz_mul_ui(values_[count].get_mpz_t(), values_[count - 1].get_mpz_t(),
                 static_cast<unsigned long>(count));
    }
    ready_.store(count, std::memory_order_release);
  }

  // A deque keeps every reference handed out valid as it grows.
  static const mpz_class& beyond(std::size_t n) {
    thread_local std::deque<mpz_class> kept;
    mpz_class value;
    mpz_fac_ui(value.get_mpz_t(), static_cast<unsigned long>(n));
    kept.push_back(std::move(value));
    if (kept.size() > 64) kept.pop_front();
    return kept.back();
  }

  std::unique_ptr<mpz_class[]> values_{new mpz_class[capacity]{1}};
  std::atomic<std::size_t> ready_{1};
  std::mutex growth_;
};

const mpz_class& factorial_exactly(long long n) {
  // Never destroyed: threads still running at exit may read it.
  static auto& table = *new FactorialTable;
  return table.of(static_cast<std::size_t>(n < 0 ? 0 : n));
}

}  // namespace

double nearest_signed_root(int sign, const mpz_class& p, const mpz_class& q) {
  if (sign == 0 || p == 0) return 0.0;
  constexpr long long smallest_exponent = -1074;  // of the last bit of a subnormal
  const auto p_bits = static_cast<long long>(mpz_sizeinbase(p.get_mpz_t(), 2));
  const auto q_bits = static_cast<long long>(mpz_sizeinbase(q.get_mpz_t(), 2));
  // p / q < 2^(p_bits - q_bits + 1): a root below 2^-1076 is less than half of 2^-1074.
  if (p_bits - q_bits + 1 < 2 * (smallest_exponent - 2)) return sign < 0 ? -0.0 : 0.0;

  // Working numbers kept from call to call in each thread, so that their memory is reused.
  thread_local mpz_class scaled_p, scaled_q, quotient, remainder, root, root_remainder, kept,
      dropped;
  // Scaled by 4^e, the integer square root has 64 to 66 bits: at least 11 beyond the 53 kept,
  // the rest of the root and the remainders acting as the sticky bit.
  const long long e = (130 - (p_bits - q_bits)) / 2 + 1;
  if (e >= 0) {
    mpz_mul_2exp(scaled_p.get_mpz_t(), p.get_mpz_t(), static_cast<mp_bitcnt_t>(2 * e));
    mpz_set(scaled_q.get_mpz_t(), q.get_mpz_t());
  } else {
    mpz_set(scaled_p.get_mpz_t(), p.get_mpz_t());
    mpz_mul_2exp(scaled_q.get_mpz_t(), q.get_mpz_t(), static_cast<mp_bitcnt_t>(-2 * e));
  }
  mpz_tdiv_qr(quotient.get_mpz_t(), remainder.get_mpz_t(), scaled_p.get_mpz_t(),
              scaled_q.get_mpz_t());
  mpz_sqrtrem(root.get_mpz_t(), root_remainder.get_mpz_t(), quotient.get_mpz_t());
  const bool inexact = remainder != 0 || root_remainder != 0;

  // The root lies in [2^(root_bits - 1 - e), 2^(root_bits - e)); its last kept bit has the
  // exponent of a 53-bit significand's, but never below that of the smallest subnormal.
  const auto root_bits = static_cast<long long>(mpz_sizeinbase(root.get_mpz_t(), 2));
  long long last_bit = root_bits - 53 - e;
  if (last_bit < smallest_exponent) last_bit = smallest_exponent;
  const auto drop = static_cast<mp_bitcnt_t>(last_bit + e);  // at least 11
  mpz_tdiv_q_2exp(kept.get_mpz_t(), root.get_mpz_t(), drop);
  mpz_tdiv_r_2exp(dropped.get_mpz_t(), root.get_mpz_t(), drop);
  // Rounded up beyond one half of the last kept bit, and at one half exactly to even.
  const bool half = mpz_tstbit(dropped.get_mpz_t(), drop - 1) != 0;
  const bool beyond_half = half && (inexact || mpz_scan1(dropped.get_mpz_t(), 0) < drop - 1);
  if (beyond_half || (half && mpz_odd_p(kept.get_mpz_t()))) ++kept;
  // At most 2^53, times a power of two at or above 2^-1074: exact.
  const double magnitude =
      std::ldexp(static_cast<double>(kept.get_ui()), static_cast<int>(last_bit));
  return sign < 0 ? -magnitude : magnitude;
}

namespace {

// t0 × (1 + r0 (1 + r1 (1 + ... r_{n-2}))) as the fraction (t0 numerator × P) / (t0 denominator
// × Q), where ratio(i) gives r_i as a numerator (with its sign) and a positive denominator.
struct Fraction {
  mpz_class numerator, denominator;
};

template <typename Ratio>
Fraction hypergeometric_sum(long long terms, Ratio ratio) {
  mpz_class p = 1, q = 1;
  for (long long i = terms - 2; i >= 0; --i) {
    long long up = 0, down = 1;
    ratio(i, up, down);
    // 1 + (up / down) (p / q) = (down q + up p) / (down q)
    q *= static_cast<unsigned long>(down);
    p *= static_cast<long>(up);
    p += q;
  }
  return {std::move(p), std::move(q)};
}

// Δ² of a triad in spins: (A+B-C)! (A-B+C)! (-A+B+C)! / (A+B+C+1)!.
Fraction triangle_coefficient(long long two_a, long long two_b, long long two_c) {
  return {factorial_exactly((two_a + two_b - two_c) / 2) *
              factorial_exactly((two_a - two_b + two_c) / 2) *
              factorial_exactly((-two_a + two_b + two_c) / 2),
          factorial_exactly((two_a + two_b + two_c) / 2 + 1)};
}

// The 6j symbol {A B E; D C F} (doubled a..f in Racah's order) without its prefactor, as a
// fraction whose sign is that of the symbol: the Racah sum.
Fraction racah_sum(long long two_a, long long two_b, long long two_c, long long two_d,
                   long long two_e, long long two_f) {
  const long long s = two_a + two_b + two_c + two_d;
  const SumRange range = six_j_sum_range(two_a, two_b, two_c, two_d, two_e, two_f);
  const long long lower = range.lower / 2, upper = range.upper / 2;
  if (lower > upper) return {0, 1};
  // In spins, with k from lower to upper: (S' - k)! over k! (r1 + k)! (r2 + k)! (f1 - k)!
  // (f2 - k)! (f3 - k)! (f4 - k)!, where S' = A+B+C+D+1.
  const long long s1 = s / 2 + 1, r1 = (two_e + two_f - two_a - two_d) / 2,
                  r2 = (two_e + two_f - two_b - two_c) / 2;
  const long long f1 = (two_a + two_b - two_e) / 2, f2 = (two_c + two_d - two_e) / 2,
                  f3 = (two_a + two_c - two_f) / 2, f4 = (two_b + two_d - two_f) / 2;
  Fraction sum =
      hypergeometric_sum(upper - lower + 1, [&](long long i, long long& up, long long& down) {
        const long long k = lower + i;
        up = -(f1 - k) * (f2 - k) * (f3 - k) * (f4 - k);
        down = (s1 - k) * (k + 1) * (r1 + k + 1) * (r2 + k + 1);
      });
  sum.numerator *= factorial_exactly(s1 - lower);
  sum.denominator *= factorial_exactly(lower) * factorial_exactly(r1 + lower) *
                     factorial_exactly(r2 + lower) * factorial_exactly(f1 - lower) *
                     factorial_exactly(f2 - lower) * factorial_exactly(f3 - lower) *
                     factorial_exactly(f4 - lower);
  if (phase_of((s + 2 * lower) / 2) < 0) sum.numerator = -sum.numerator;
  return sum;
}

}  // namespace

void exact_three_j_square(long long two_j1, long long two_j2, long long two_j3, long long two_m1,
                          long long two_m2, long long two_m3, ExactSquare& result) {
  const long long lower_list[] = {0, 0, two_j2 - two_j1 - two_m3};
  const long long upper_list[] = {0, two_j3 - two_j1 + two_j2, two_j3 - two_m3};
  const long long lower = max_of(lower_list, 2) / 2, upper = min_of(upper_list, 2) / 2;
  mpz_class& up = result.numerator;
  mpz_class& down = result.denominator;
  if (lower > upper) {
    result.sign = 0;
    up = 0;
    down = 1;
    return;
  }

  // The terms in spins, k from lower to upper: A! B! / (k! C! D! E!) with A and C, D falling and
  // B, E rising; each term is the one before times -B(k+1) C(k) D(k) / (A(k) (k+1) E(k+1)).
  const long long a0 = (two_j2 + two_j3 + two_m1) / 2, b0 = (two_j1 - two_m1) / 2,
                  c0 = (two_j3 - two_j1 + two_j2) / 2;
  const long long d0 = (two_j3 - two_m3) / 2, e0 = (two_j1 - two_j2 + two_m3) / 2;
  Fraction sum = hypergeometric_sum(upper - lower + 1,
                                    [&](long long i, long long& up_ratio, long long& down_ratio) {
                                      const long long k = lower + i;
                                      up_ratio = -(b0 + k + 1) * (c0 - k) * (d0 - k);
                                      down_ratio = (a0 - k) * (k + 1) * (e0 + k + 1);
                                    });
  // The square of the symbol: N (A! B!)^2 P^2 / (D (k! C! D! E!)^2 Q^2), with the prefactor's
  // square N / D and the first term's factorials, formed in the caller's numbers so that their
  // memory is reused.
  mpz_mul(up.get_mpz_t(), factorial_exactly(a0 - lower).get_mpz_t(),
          factorial_exactly(b0 + lower).get_mpz_t());
  up *= sum.numerator;
  result.sign = static_cast<int>(phase_of((two_j1 - two_j2 - two_m3) / 2) *
                                 phase_of((2 * lower + two_j2 + two_m2) / 2)) *
                sgn(up);
  mpz_mul(up.get_mpz_t(), up.get_mpz_t(), up.get_mpz_t());
  for (long long argument :
       {(two_j1 - two_j2 + two_j3) / 2, (-two_j1 + two_j2 + two_j3) / 2,
        (two_j1 + two_j2 - two_j3) / 2, (two_j3 - two_m3) / 2, (two_j3 + two_m3) / 2}) {
    up *= factorial_exactly(argument);
  }
  mpz_mul(down.get_mpz_t(), factorial_exactly(lower).get_mpz_t(),
          factorial_exactly(c0 - lower).get_mpz_t());
  down *= factorial_exactly(d0 - lower);
  down *= factorial_exactly(e0 + lower);
  down *= sum.denominator;
  mpz_mul(down.get_mpz_t(), down.get_mpz_t(), down.get_mpz_t());
  for (long long argument : {(two_j1 + two_j2 + two_j3) / 2 + 1, (two_j1 - two_m1) / 2,
                             (two_j1 + two_m1) / 2, (two_j2 - two_m2) / 2, (two_j2 + two_m2) / 2}) {
    down *= factorial_exactly(argument);
  }
}

double exact_three_j(long long two_j1, long long two_j2, long long two_j3, long long two_m1,
                     long long two_m2, long long two_m3) {
  // Kept from call to call in each thread, so that the memory of its numbers is reused.
  thread_local ExactSquare symbol;
  exact_three_j_square(two_j1, two_j2, two_j3, two_m1, two_m2, two_m3, symbol);
  return nearest_signed_root(symbol.sign, symbol.numerator, symbol.denominator);
}

void exact_six_j_square(long long two_a, long long two_b, long long two_c, long long two_d,
                        long long two_e, long long two_f, ExactSquare& result) {
  const Fraction sum = racah_sum(two_a, two_b, two_c, two_d, two_e, two_f);
  const Fraction t1 = triangle_coefficient(two_a, two_b, two_e),
                 t2 = triangle_coefficient(two_a, two_c, two_f);
  const Fraction t3 = triangle_coefficient(two_b, two_d, two_f),
                 t4 = triangle_coefficient(two_c, two_d, two_e);
  result.sign = sgn(sum.numerator);
  result.numerator =
      t1.numerator * t2.numerator * t3.numerator * t4.numerator * sum.numerator * sum.numerator;
  result.denominator = t1.denominator * t2.denominator * t3.denominator * t4.denominator *
                       sum.denominator * sum.denominator;
}

double exact_six_j(long long two_a, long long two_b, long long two_c, long long two_d,
                   long long two_e, long long two_f) {
  ExactSquare symbol;
  exact_six_j_square(two_a, two_b, two_c, two_d, two_e, two_f, symbol);
  return nearest_signed_root(symbol.sign, symbol.numerator, symbol.denominator);
}

void exact_nine_j_square(long long two_ja, long long two_jb, long long two_jab, long long two_jc,
                         long long two_jd, long long two_jcd, long long two_jac, long long two_jbd,
                         long long two_j, ExactSquare& result) {
  const auto [lower, upper] = nine_j_sum_range(two_ja, two_jb, two_jc, two_jcd, two_jbd, two_j);

  // Σ over x of (-1)^x (x + 1) Δ²(ja J x) Δ²(jc jbd x) Δ²(jb jcd x) R1 R2 R3.
  mpq_class sum = 0;
  for (long long x = lower; x <= upper; x += 2) {
    const Fraction r1 = racah_sum(two_ja, two_j, two_jc, two_jbd, x, two_jac);
    const Fraction r2 = racah_sum(two_jb, two_jcd, two_jbd, two_jc, x, two_jd);
    const Fraction r3 = racah_sum(two_ja, two_j, two_jb, two_jcd, x, two_jab);
    const Fraction d1 = triangle_coefficient(two_ja, two_j, x),
                   d2 = triangle_coefficient(two_jc, two_jbd, x);
    const Fraction d3 = triangle_coefficient(two_jb, two_jcd, x);
    mpz_class up = r1.numerator * r2.numerator * r3.numerator * d1.numerator * d2.numerator *
                   d3.numerator * static_cast<unsigned long>(x + 1);
    if (x % 2 != 0) up = -up;
    mpq_class term(up, r1.denominator * r2.denominator * r3.denominator * d1.denominator *
                           d2.denominator * d3.denominator);
    term.canonicalize();
    sum += term;
  }
  // The six triangle coefficients of the rows and columns, under the root.
  const Fraction rows[] = {
      triangle_coefficient(two_ja, two_jb, two_jab), triangle_coefficient(two_jc, two_jd, two_jcd),
      triangle_coefficient(two_jac, two_jbd, two_j), triangle_coefficient(two_ja, two_jc, two_jac),
      triangle_coefficient(two_jb, two_jd, two_jbd), triangle_coefficient(two_jab, two_jcd, two_j)};
  mpz_class& p = result.numerator;
  mpz_class& q = result.denominator;
  p = sum.get_num() * sum.get_num();
  q = sum.get_den() * sum.get_den();
  for (const Fraction& row : rows) {
    p *= row.numerator;
    q *= row.denominator;
  }
  result.sign = sgn(sum);
}

double exact_nine_j(long long two_ja, long long two_jb, long long two_jab, long long two_jc,
                    long long two_jd, long long two_jcd, long long two_jac, long long two_jbd,
                    long long two_j) {
  ExactSquare symbol;
  exact_nine_j_square(two_ja, two_jb, two_jab, two_jc, two_jd, two_jcd, two_jac, two_jbd, two_j,
                      symbol);
  return nearest_signed_root(symbol.sign, symbol.numerator, symbol.denominator);
}
