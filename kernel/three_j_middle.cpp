// The certified 3j symbols and Clebsch-Gordan coefficients at middle spins (three_j_middle.h).
//
// (j1 j2 j3; m1 m2 m3) = (-1)^(j1-j2-m3) B √(Π(j ± m)! / ((J + 1)! a! b! c!)), with J = j1 + j2
// + j3, the triad's a = j1 + j2 - j3, b = j1 - j2 + j3, c = -j1 + j2 + j3, and the integer
//   B = Σ_k (-1)^k C(a, k) C(b, n1 - k) C(c, n2 - k),  n1 = j1 - m1, n2 = j2 + m2,
// over the k of its nonzero terms. The value is formed as B × Π √(j ± m)! × Π 1/√(...)!, eleven
// factors (twelve with the coefficient's √(2J + 1)), with B exact and every other factor read
// from a table in double-double.
//
// Notation: u = 2^-53, the unit roundoff.
#include "three_j_middle.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "double_double.h"

namespace angmom::kernel {

namespace {

__extension__ typedef unsigned __int128 Unsigned128;

// ---- The binomials ------------------------------------------------------------------------------
//
// C(n, k) for 0 <= k <= n <= 64 in a triangle, row n from n(n + 1) / 2 on (17 kB), each exact in
// 64 bits (C(64, 32) < 2^61), formed by the compiler from Pascal's rule.
constexpr int binomial_largest_top = middle_largest_two_j;
constexpr int binomial_count = (binomial_largest_top + 1) * (binomial_largest_top + 2) / 2;

struct BinomialTriangle {
  std::uint64_t c[binomial_count];
};

constexpr int row_start(int n) { return n * (n + 1) / 2; }

constexpr BinomialTriangle binomial_triangle() {
  BinomialTriangle t{};
  for (int n = 0; n <= binomial_largest_top; ++n) {
    t.c[row_start(n)] = 1;
    t.c[row_start(n) + n] = 1;
    for (int k = 1; k < n; ++k) {
      t.c[row_start(n) + k] = t.c[row_start(n - 1) + k - 1] + t.c[row_start(n - 1) + k];
    }
  }
  return t;
}

constexpr BinomialTriangle binomials = binomial_triangle();

// ---- Roots of factorials ------------------------------------------------------------------------
//
// The compiler forms n! and 1/n! as 256-bit mantissas m × 2^e, 2^255 <= m < 2^256, multiplied
// or divided by n at each step and truncated to 256 bits (2^-255 relative each, so within
// 2^-248 after 97 steps); an odd e is made even by halving m (2^-255 more). The root of the
// mantissa is the integer r = ⌊√m⌋, 2^127 <= r < 2^128, by the digit-by-digit method (exact);
// its leading 53 bits and the next 53 become the two doubles, each exact, and the bits dropped
// below them, with the floor, lose less than 2^22 + 1 of r >= 2^127. So each entry is within
// 2^-104.99 + 2^-248 < 2^-104.9 of its value relative, and its low part is below u times its
// high part (a quick_two_sum makes it so, exactly). The same for the roots of the small
// integers 1 to 65, the weights 2J + 1 of the coefficients.
//
// The arguments: (j ± m)! and a!, b!, c! up to 64!, (J + 1)! up to 97! (J <= 3 × 64 / 2).
constexpr int largest_factorial = 3 * middle_largest_two_j / 2 + 1;
constexpr int largest_weight = middle_largest_two_j + 1;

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

struct RootTables {
  Double2 factorial[largest_factorial + 1];   // √(n!)
  Double2 reciprocal[largest_factorial + 1];  // 1/√(n!)
  Double2 integer[largest_weight + 1];        // √n (the entry for 0 unused)
};

constexpr RootTables root_tables() {
  RootTables t{};
  Mantissa up = one(), down = one();
  for (int n = 0; n <= largest_factorial; ++n) {
    if (n > 1) {
      multiply_by(up, static_cast<std::uint64_t>(n));
      divide_by(down, static_cast<std::uint64_t>(n));
    }
    t.factorial[n] = root_of(up);
    t.reciprocal[n] = root_of(down);
  }
  for (int n = 1; n <= largest_weight; ++n) {
    Mantissa w = one();
    multiply_by(w, static_cast<std::uint64_t>(n));
    t.integer[n] = root_of(w);
  }
  return t;
}

constexpr RootTables roots = root_tables();

// ---- The path -----------------------------------------------------------------------------------
//
// The sum. Each term is C(a, k) C(b, n1 - k) × C(c, n2 - k): the first product is at most
// C(a + b, n1) = C(2j1, n1) <= C(64, 32) < 2^61 (Vandermonde's identity bounds a product of
// binomials by the binomial of the sums), exact in 64 bits; the whole term at most C(J, n1 + n2
// - k) <= C(96, 48) < 2^93, exact in 128 bits. There are at most min(a, n1, n2) + 1 <= 33 terms,
// so the even and odd terms summed apart stay below 2^98.1, and B = even - odd is exact.
//
// B as a double-double: its top bits B >> 46 (below 2^53) and its low 46 bits, each an exact
// double; their sum is normalized exactly by a quick_two_sum (the first is 0 or at least 2^46,
// the second below that). So B is exact.
//
// The product. Each of the other factors is a table entry within 2^-104.9 (the roots above),
// normalized. multiply(x, y) of double_double.h on normalized operands is within 7u^2 < 2^-103.19
// of x y relative (certified_wide.cpp counts its roundings) and gives a normalized result. The 3j
// symbol takes ten entries and ten products (nine among the entries, one by B), the coefficient
// eleven and eleven; to first order the result lies within 11 × (2^-104.9 + 2^-103.19) < 2^-99.35
// of the exact value relative, and the second-order terms (products of two of these, below
// 2^-190) do not reach 2^-99.3. certified_nearest's slack is 2^-98 × |result|: more than 2^-99.3 ×
// |exact value| (1 + 2^-99.3 of it) with room for the slack's own rounding.
//
// The sizes: every product of a subset of the factors lies between 2^-600 and 2^600 (the six
// roots above are at most √(192!) < 2^582 together, since Σ(j ± m) = 2J <= 192, the four below
// at least 1/√(97! 96!) > 2^-502, and |B| < 2^99), so no part leaves the normal range, and the
// result, nonzero, is at least 2^-502 in size: a normal double, whose rounding certified_nearest
// proves.
constexpr double allowed_error = 0x1p-98;

// The product of the factors, pairwise (the first two, then the next two, ..., then their
// products), so that the processor overlaps them.
[[gnu::always_inline]] inline Double2 product(const Double2& a) { return a; }

template <typename... Rest>
[[gnu::always_inline]] inline Double2 product(const Double2& a, const Double2& b,
                                              const Rest&... rest) {
  return product(rest..., multiply(a, b));
}

// Half an even sum of doubled spins: an arithmetic shift, exact for every even number.
[[gnu::always_inline]] inline int half(int two_x) { return two_x >> 1; }

template <bool weighted>
[[gnu::always_inline]] inline bool middle_body(int two_j1, int two_j2, int two_j3, int two_m1,
                                               int two_m2, int two_m3, int weight, int sign,
                                               double& value) {
  const int a = half(two_j1 + two_j2 - two_j3), b = half(two_j1 - two_j2 + two_j3);
  const int c = half(-two_j1 + two_j2 + two_j3);
  const int n1 = half(two_j1 - two_m1), n2 = half(two_j2 + two_m2);
  const int lower = std::max({0, n1 - b, n2 - c});
  const int upper = std::min({a, n1, n2});

  // The prefactor, independent of the sum, so that the processor forms both at once.
  const Double2* up = roots.factorial;
  const Double2* down = roots.reciprocal;
  Double2 prefactor = product(up[half(two_j1 + two_m1)], down[a], up[n1], down[b], up[n2], down[c],
                              up[half(two_j2 - two_m2)], down[half(two_j1 + two_j2 + two_j3) + 1],
                              up[half(two_j3 + two_m3)], up[half(two_j3 - two_m3)]);
  if (weighted) prefactor = multiply(prefactor, roots.integer[weight]);

  // The sum, the even and the odd terms apart.
  const std::uint64_t* row_a = binomials.c + row_start(a);
  const std::uint64_t* row_b = binomials.c + row_start(b) + n1;
  const std::uint64_t* row_c = binomials.c + row_start(c) + n2;
  Unsigned128 even = 0, odd = 0;
  for (int k = lower; k <= upper; ++k) {
    const std::uint64_t pair = row_a[k] * row_b[-k];
    const Unsigned128 term = static_cast<Unsigned128>(pair) * row_c[-k];
    if ((k & 1) == 0) {
      even += term;
    } else {
      odd += term;
    }
  }
  if (even == odd) {
    value = 0.0;
    return true;
  }
  const bool sum_negative = even < odd;
  const Unsigned128 magnitude = sum_negative ? odd - even : even - odd;
  const Double2 sum =
      quick_two_sum(static_cast<double>(static_cast<std::int64_t>(magnitude >> 46)) * 0x1p46,
                    static_cast<double>(static_cast<std::int64_t>(
                        static_cast<std::uint64_t>(magnitude) & ((std::uint64_t{1} << 46) - 1))));

  // The sign (-1)^(j1 - j2 - m3), the caller's sign and that of B.
  const bool odd_phase = (half(two_j1 - two_j2 - two_m3) & 1) != 0;
  const bool negative = (sum_negative != odd_phase) != (sign < 0);
  const Double2 result = multiply(prefactor, sum);
  return certified_nearest(negative ? negated(result) : result, allowed_error, 0.0, value);
}

[[gnu::always_inline]] inline bool middle_either(int two_j1, int two_j2, int two_j3, int two_m1,
                                                 int two_m2, int two_m3, int weight, int sign,
                                                 double& value) {
  if (weight == 1) {
    return middle_body<false>(two_j1, two_j2, two_j3, two_m1, two_m2, two_m3, weight, sign, value);
  }
  return middle_body<true>(two_j1, two_j2, two_j3, two_m1, two_m2, two_m3, weight, sign, value);
}

// Two variants, one compiled for processors with fused multiply-add instructions, where std::fma
// is one instruction, and one without, where it is the C library's; fma is correctly rounded
// either way, so both give the same bits.
__attribute__((target("fma"))) bool middle_fma(int two_j1, int two_j2, int two_j3, int two_m1,
                                               int two_m2, int two_m3, int weight, int sign,
                                               double& value) {
  return middle_either(two_j1, two_j2, two_j3, two_m1, two_m2, two_m3, weight, sign, value);
}

}  // namespace

bool three_j_certified_middle_plain(int two_j1, int two_j2, int two_j3, int two_m1, int two_m2,
                                    int two_m3, int weight, int sign, double& value) {
  return middle_either(two_j1, two_j2, two_j3, two_m1, two_m2, two_m3, weight, sign, value);
}

bool three_j_certified_middle(int two_j1, int two_j2, int two_j3, int two_m1, int two_m2,
                              int two_m3, int weight, int sign, double& value) {
  // The processor chooses once, at the first call (the initialization of a function-local static
  // is safe from several threads).
  static const auto chosen =
      __builtin_cpu_supports("fma") ? middle_fma : three_j_certified_middle_plain;
  return chosen(two_j1, two_j2, two_j3, two_m1, two_m2, two_m3, weight, sign, value);
}

}  // namespace angmom::kernel
