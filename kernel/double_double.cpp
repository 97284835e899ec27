// The table of factorials in double-double that the certified fast paths read.
#include "double_double.h"

#include <gmpxx.h>

#include <array>
#include <cstddef>

namespace angmom::kernel {

const Double2& factorial_double2(long long n) {
  // The initialization of a function-local static is safe from several threads.
  static const std::array<Double2, largest_double2_factorial + 1> table = [] {
    std::array<Double2, largest_double2_factorial + 1> values{};
    mpz_class product = 1, rest;
    for (int k = 0; k <= largest_double2_factorial; ++k) {
      if (k > 1) product *= k;
      const double hi = mpz_get_d(product.get_mpz_t());
      rest = product - mpz_class(hi);
      values[static_cast<std::size_t>(k)] = quick_two_sum(hi, mpz_get_d(rest.get_mpz_t()));
    }
    return values;
  }();
  return table[static_cast<std::size_t>(n)];
}

}  // namespace angmom::kernel
