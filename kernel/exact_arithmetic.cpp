// Exact arithmetic on rational squares: lowest terms and the one rounding of sign × √(p/q) to
// the nearest double.
#include "exact_arithmetic.h"

#include <cmath>
#include <cstddef>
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

}  // namespace angmom::kernel
