// Square roots in double-double formed by the compiler, for the constant tables of the certified
// paths: √(n!), 1/√(n!) and √n, each within 2^-104.9 of its value relative and normalized (its
// low part at most half an ulp of its high part), for n! up to about 2^1000 (n <= 150). Only
// constexpr functions: a table built from them is a constant in the program's read-only data,
// with no cost at run time and nothing to guard between threads.
//
// The method: n! and 1/n! as 256-bit mantissas m × 2^e, 2^255 <= m < 2^256, multiplied or
// divided by k at each step k and truncated to 256 bits (2^-255 relative each, so within 2^-247
// after 150 steps); an odd e is made even by halving m (2^-255 more). The root of the mantissa is
// the integer r = ⌊√m⌋, 2^127 <= r < 2^128, by the digit-by-digit method (exact); its leading 53
// bits and the next 53 become the two doubles, each exact, and the bits dropped below them, with
// the floor, lose less than 2^22 + 1 of r >= 2^127. So each root is within 2^-104.99 + 2^-247 <
// 2^-104.9 of its value relative; a quick_two_sum (exact) normalizes it.
#ifndef KERNEL_CONSTANT_ROOTS_H
#define KERNEL_CONSTANT_ROOTS_H

#include <cstdint>

#include "double_double.h"

namespace angmom::kernel::constant_roots {

__extension__ typedef unsigned __int128 Unsigned128;

// m × 2^exponent, the limbs lowest first.
struct Mantissa {
  std::uint64_t limb[4];
  int exponent;
};

constexpr int bit_length(std::uint64_t v) {
  int length = 0;
  while (v != 0) {
    v >>= 1;
    ++length;
  }
  return length;
}

// Keeps the leading 256 bits of the five limbs `wide`, whose top limb holds `shift` bits.
constexpr void keep_leading(const std::uint64_t (&wide)[5], int shift, Mantissa& x) {
  for (int i = 0; i < 4; ++i) {
    if (shift == 0) {
      x.limb[i] = wide[i];
    } else if (shift == 64) {
      x.limb[i] = wide[i + 1];
    } else {
      x.limb[i] = (wide[i] >> shift) | (wide[i + 1] << (64 - shift));
    }
  }
  x.exponent += shift;
}

constexpr Mantissa one() { return {{0, 0, 0, std::uint64_t{1} << 63}, -255}; }

constexpr void multiply_by(Mantissa& x, std::uint64_t n) {
  std::uint64_t wide[5] = {0, 0, 0, 0, 0};
  Unsigned128 carry = 0;
  for (int i = 0; i < 4; ++i) {
    const Unsigned128 product = static_cast<Unsigned128>(x.limb[i]) * n + carry;
    wide[i] = static_cast<std::uint64_t>(product);
    carry = product >> 64;
  }
  wide[4] = static_cast<std::uint64_t>(carry);
  keep_leading(wide, bit_length(wide[4]), x);
}

// x / n, from the 320-bit quotient of m × 2^64 by n, whose leading bit is at 310 or above.
constexpr void divide_by(Mantissa& x, std::uint64_t n) {
  std::uint64_t wide[5] = {0, 0, 0, 0, 0};
  Unsigned128 remainder = 0;
  for (int i = 4; i >= 0; --i) {
    const Unsigned128 current = (remainder << 64) | (i > 0 ? x.limb[i - 1] : 0);
    wide[i] = static_cast<std::uint64_t>(current / n);
    remainder = current % n;
  }
  x.exponent -= 64;
  keep_leading(wide, bit_length(wide[4]), x);
}

// 2^k as a double, for k within the normal range: exact products of powers of two.
constexpr double power_of_two(int k) {
  double x = 1;
  for (; k > 0; --k) x *= 2;
  for (; k < 0; ++k) x /= 2;
  return x;
}

// ⌊√m⌋ for the 256-bit m (limbs lowest first), two bits of m a step: before each step `root` is
// the root of the bits taken so far and `rest` their excess over root², below 2 root + 1; the
// next root is 2 root + 1 where the new excess 4 rest + bits reaches 4 root + 1. Both fit in 130
// bits, held as two 128-bit halves.
constexpr Unsigned128 integer_root(const std::uint64_t (&m)[4]) {
  Unsigned128 root = 0, rest_high = 0, rest_low = 0;
  for (int i = 127; i >= 0; --i) {
    const std::uint64_t bits = (m[(2 * i) / 64] >> ((2 * i) % 64)) & 3;
    rest_high = (rest_high << 2) | (rest_low >> 126);
    rest_low = (rest_low << 2) | bits;
    const Unsigned128 trial_high = root >> 126, trial_low = (root << 2) | 1;
    root <<= 1;
    if (rest_high > trial_high || (rest_high == trial_high && rest_low >= trial_low)) {
      rest_high = rest_high - trial_high - (rest_low < trial_low ? 1 : 0);
      rest_low -= trial_low;
      root |= 1;
    }
  }
  return root;
}

// √x as a double-double, x a mantissa, as above.
constexpr Double2 root_of(Mantissa x) {
  if ((x.exponent & 1) != 0) {
    for (int i = 0; i < 4; ++i) x.limb[i] = (x.limb[i] >> 1) | (i < 3 ? x.limb[i + 1] << 63 : 0);
    x.exponent += 1;
  }
  const Unsigned128 r = integer_root(x.limb);
  const int scale = x.exponent / 2;
  const auto top = static_cast<std::uint64_t>(r >> 75);
  const auto next = static_cast<std::uint64_t>(r >> 22) & ((std::uint64_t{1} << 53) - 1);
  const double hi = static_cast<double>(top) * power_of_two(75 + scale);
  const double lo = static_cast<double>(next) * power_of_two(22 + scale);
  const double sum = hi + lo;
  return {sum, lo - (sum - hi)};
}

// √(n!), 1/√(n!) and √n, for 0 <= n <= 150 (√n: n >= 1).
constexpr Double2 root_of_factorial(int n) {
  Mantissa x = one();
  for (int k = 2; k <= n; ++k) multiply_by(x, static_cast<std::uint64_t>(k));
  return root_of(x);
}

constexpr Double2 root_of_reciprocal_factorial(int n) {
  Mantissa x = one();
  for (int k = 2; k <= n; ++k) divide_by(x, static_cast<std::uint64_t>(k));
  return root_of(x);
}

constexpr Double2 root_of_integer(int n) {
  Mantissa x = one();
  multiply_by(x, static_cast<std::uint64_t>(n));
  return root_of(x);
}

}  // namespace angmom::kernel::constant_roots

#endif  // KERNEL_CONSTANT_ROOTS_H
