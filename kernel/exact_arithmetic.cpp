// Exact arithmetic on rational squares: lowest terms and the one rounding of sign × √(p/q) to
// the nearest double.
#include "exact_arithmetic.h"

#include <gmp.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace angmom::kernel {

ExactSquare& working_square() {
  thread_local ExactSquare square;
  return square;
}

void set_zero(ExactSquare& square) {
  square.sign = 0;
  square.numerator = 0;
  square.denominator = 1;
}

namespace {

__extension__ typedef unsigned __int128 Unsigned128;

// The sign of p / q - (m 2^e)², for 0 < p, q < 2^64, 0 < m < 2^55 and -2e <= 180: of
// p 2^(-2e) - q m², both below 2^256, in four words each.
int compare_with_square(std::uint64_t p, std::uint64_t q, std::uint64_t m, int e) {
  const Unsigned128 m2 = static_cast<Unsigned128>(m) * m;  // below 2^110
  mp_limb_t right[4] = {static_cast<mp_limb_t>(m2), static_cast<mp_limb_t>(m2 >> 64), 0, 0};
  right[2] = mpn_mul_1(right, right, 2, q);
  mp_limb_t left[4] = {0, 0, 0, 0};
  const int shift = -2 * e;
  const int word = shift / 64, bit = shift % 64;
  left[word] = static_cast<mp_limb_t>(p) << bit;
  if (bit != 0 && word + 1 < 4) left[word + 1] = static_cast<mp_limb_t>(p >> (64 - bit));
  return mpn_cmp(left, right, 4);
}

// The same for 0 < p, q < 2^128 (two words each, low word first),
// 0 < m < 2^55 and -2e <= 240: of p 2^(-2e) - q m², both below 2^384, in six words each.
int compare_with_square(const mp_limb_t p[2], const mp_limb_t q[2], std::uint64_t m, int e) {
  const Unsigned128 m2 = static_cast<Unsigned128>(m) * m;  // below 2^110
  const mp_limb_t square[2] = {static_cast<mp_limb_t>(m2), static_cast<mp_limb_t>(m2 >> 64)};
  mp_limb_t right[6] = {0, 0, 0, 0, 0, 0};
  mpn_mul_n(right, q, square, 2);
  mp_limb_t left[6] = {0, 0, 0, 0, 0, 0};
  const int shift = -2 * e;
  const int word = shift / 64, bit = shift % 64;
  left[word] = p[0];
  left[word + 1] = p[1];
  if (bit != 0) mpn_lshift(left + word, left + word, 3, static_cast<unsigned>(bit));
  return mpn_cmp(left, right, 6);
}

// The widest p and q that nearest_signed_root rounds by the double's estimate and exact
// comparisons in arrays of words, and the least root it takes so (2^-900, far inside the normal
// doubles, so that the shifts stay within the arrays).
constexpr int widest_compared = 16;
constexpr int least_compared_exponent = -900;

// The same for p, q of at most widest_compared words, 0 < m < 2^55 and 0 <= -2e <= 2 × 955
// (a root above 2^-900 moved a few steps): of p 2^(-2e) - q m², both within 64 words.
int compare_with_square(mpz_srcptr p, mpz_srcptr q, std::uint64_t m, int e) {
  const Unsigned128 m2 = static_cast<Unsigned128>(m) * m;
  const mp_limb_t square[2] = {static_cast<mp_limb_t>(m2), static_cast<mp_limb_t>(m2 >> 64)};
  const int square_size = square[1] != 0 ? 2 : 1;
  const int p_size = static_cast<int>(mpz_size(p)), q_size = static_cast<int>(mpz_size(q));
  const int shift = -2 * e;
  const int words = shift / 64, bits = shift % 64;
  const int size = std::max(p_size + words + 1, q_size + square_size);
  mp_limb_t left[64], right[64];
  std::fill(left, left + size, mp_limb_t{0});
  std::fill(right + q_size + square_size, right + size, mp_limb_t{0});
  const mp_limb_t* p_limbs = mpz_limbs_read(p);
  const mp_limb_t* q_limbs = mpz_limbs_read(q);
  if (bits == 0) {
    std::copy(p_limbs, p_limbs + p_size, left + words);
  } else {
    left[words + p_size] = mpn_lshift(left + words, p_limbs, p_size, static_cast<unsigned>(bits));
  }
  if (q_size >= square_size) {
    mpn_mul(right, q_limbs, q_size, square, square_size);
  } else {
    mpn_mul(right, square, square_size, q_limbs, q_size);
  }
  return mpn_cmp(left, right, size);
}

// √(p / q) correctly rounded for 0 < p <= q < 2^128 (so the root lies in [2^-64, 1], normal),
// p and q as one word each or as two:
// the double's estimate (within a few units in the last place) moved to the double whose
// neighbouring midpoints enclose the root, each comparison exact in integers, halfway cases to
// even. Gives NaN where it cannot decide within a few steps (never, as the estimate is that
// close), for the general path to take over.
template <typename Word>
double small_root(Word p, Word q, double estimate) {
  double x = estimate;
  if (x > 1) x = 1;
  for (int step = 0; step < 8; ++step) {
    // x = X 2^f with 2^52 <= X < 2^53.
    int exponent = 0;
    const double fraction = std::frexp(x, &exponent);
    const auto X = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    const int f = exponent - 53;
    // Above: (2X + 1) 2^(f - 1). Below: (2X - 1) 2^(f - 1), or (4X - 1) 2^(f - 2) where x is a
    // power of two and the next double down is closer.
    const int above = compare_with_square(p, q, 2 * X + 1, f - 1);
    const bool power_of_two = X == (std::uint64_t{1} << 52);
    const int below = power_of_two ? compare_with_square(p, q, 4 * X - 1, f - 2)
                                   : compare_with_square(p, q, 2 * X - 1, f - 1);
    if (above > 0) {
      x = std::nextafter(x, 2.0);
    } else if (below < 0) {
      x = std::nextafter(x, 0.0);
    } else if (above == 0) {
      const double next = std::nextafter(x, 2.0);
      return (X & 1) == 0 ? x : next;  // halfway: to the even significand
    } else if (below == 0) {
      const double previous = std::nextafter(x, 0.0);
      return (X & 1) == 0 ? x : previous;
    } else {
      return x;
    }
  }
  return std::nan("");
}

}  // namespace

double nearest_signed_root(int sign, const mpz_class& p, const mpz_class& q) {
  if (sign == 0 || p == 0) return 0.0;
  // Small squares of at most two words each, value at most 1: exactly by the double's estimate.
  mpz_srcptr p_number = p.get_mpz_t(), q_number = q.get_mpz_t();
  if (mpz_size(p_number) <= 2 && mpz_size(q_number) <= 2 && mpz_cmp(p_number, q_number) <= 0) {
    const mp_limb_t p_words[2] = {mpz_getlimbn(p_number, 0), mpz_getlimbn(p_number, 1)};
    const mp_limb_t q_words[2] = {mpz_getlimbn(q_number, 0), mpz_getlimbn(q_number, 1)};
    const double estimate = std::sqrt(mpz_get_d(p_number) / mpz_get_d(q_number));
    const double root =
        p_words[1] == 0 && q_words[1] == 0
            ? small_root(std::uint64_t{p_words[0]}, std::uint64_t{q_words[0]}, estimate)
            : small_root(p_words, q_words, estimate);
    if (!std::isnan(root)) return sign < 0 ? -root : root;
  }
  // Squares of a few words, value at most 1 and root well inside the normal doubles: the same
  // way, the estimate from the leading bits of p and q and their exponents.
  if (mpz_size(p_number) <= widest_compared && mpz_size(q_number) <= widest_compared &&
      mpz_cmp(p_number, q_number) <= 0) {
    long p_exponent = 0, q_exponent = 0;
    const double p_leading = mpz_get_d_2exp(&p_exponent, p_number);
    const double q_leading = mpz_get_d_2exp(&q_exponent, q_number);
    double ratio = p_leading / q_leading;  // within (1/2, 2)
    long exponent = p_exponent - q_exponent;
    if (exponent % 2 != 0) {
      ratio *= 2;
      exponent -= 1;
    }
    if (exponent / 2 > least_compared_exponent) {
      const double estimate = std::ldexp(std::sqrt(ratio), static_cast<int>(exponent / 2));
      const double root = small_root(p_number, q_number, estimate);
      if (!std::isnan(root)) return sign < 0 ? -root : root;
    }
  }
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

}  // namespace angmom::kernel
