// Binomial coefficients C(n, k) for n up to 41, exact in 64 bits (C(41, 20) < 2^39), formed by
// the compiler from Pascal's rule: the integer sums of the certified 3j and 6j paths read them.
// A constant table of 14 kB; safe from any thread.
#ifndef KERNEL_BINOMIALS_H
#define KERNEL_BINOMIALS_H

#include <array>
#include <cstddef>
#include <cstdint>

namespace angmom::kernel {

constexpr int largest_binomial_top = 41;

// The integer sums of binomials are formed in 128 bits.
__extension__ typedef __int128 Int128;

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

inline constexpr BinomialTable binomials = binomial_table();

// C(n, k) for 0 <= k <= n <= largest_binomial_top; the caller keeps to that range.
inline std::uint64_t binomial(long long n, long long k) {
  return binomials[static_cast<std::size_t>(n)][static_cast<std::size_t>(k)];
}

}  // namespace angmom::kernel

#endif  // KERNEL_BINOMIALS_H
