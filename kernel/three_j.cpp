// The Wigner 3j symbol and the Clebsch-Gordan coefficient, correctly rounded and exact:
// selection rules, then the certified binomial path at small spins, then the exact sum with
// GMP, then the one rounding.
//
// <j1 m1, j2 m2 | J M> = (-1)^(j1 - j2 + M) (2J + 1)^(1/2) (j1 j2 J; m1 m2 -M): every path
// of the coefficient is the 3j symbol's, with the weight 2J + 1 under the root and the sign.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "binomials.h"
#include "certified_wide.h"
#include "double_double.h"
#include "prime_factorised.h"
#include "selection_rules.h"
#include "symbol_sums.h"
#include "symbol_tables.h"
#include "symbols.h"
#include "three_j_middle.h"

namespace angmom::kernel {

namespace {

// ---- The certified binomial path -------------------------------------------------------------
//
// (j1 j2 j3; m1 m2 m3) = (-1)^(j1-j2-m3) B √(Π(j ± m)! / ((J + 1)! a! b! c!)), with
// J = j1 + j2 + j3, the triad's a = j1 + j2 - j3, b = j1 - j2 + j3, c = -j1 + j2 + j3 and the
// integer B = Σ_k (-1)^k C(a, k) C(b, j1 - m1 - k) C(c, j2 + m2 - k), exact in 128 bits; the
// root in double-double, within 2^-97 of its value relative.

// The relative error the certification allows the double-double result: its about 25
// operations stay within 2^-97; the margin covers the rounding of the test itself.
constexpr double allowed_error = 0x1p-90;

// ---- The exact path ----------------------------------------------------------------------------

// The exact square of an admissible symbol, in lowest terms, from its factorials' prime
// exponents (prime_factorised.h).
void exact_square(long long two_j1, long long two_j2, long long two_j3, long long two_m1,
                  long long two_m2, long long two_m3, ExactSquare& result) {
  three_j_square_factorised(two_j1, two_j2, two_j3, two_m1, two_m2, two_m3, 1, 1, result);
}

// (-1)^(j1 - j2 + M), whole wherever the coefficient is admissible.
bool clebsch_gordan_phase_is_odd(long long two_j1, long long two_j2, long long two_m) {
  return ((two_j1 - two_j2 + two_m) / 2) % 2 != 0;
}

}  // namespace

namespace {

// The path's body, inlined into each of the two variants below and so compiled for each.
[[gnu::always_inline]] inline bool three_j_certified_body(int two_j1, int two_j2, int two_j3,
                                                          int two_m1, int two_m2, int two_m3,
                                                          int weight, int sign, double& value) {
  // The triad's tops and the projections' factorial arguments, all whole for admissible spins.
  const long long a = (two_j1 + two_j2 - two_j3) / 2, b = (two_j1 - two_j2 + two_j3) / 2;
  const long long c = (-two_j1 + two_j2 + two_j3) / 2;
  const long long j1_minus_m1 = (two_j1 - two_m1) / 2, j2_plus_m2 = (two_j2 + two_m2) / 2;

  // B = Σ_k (-1)^k C(a, k) C(b, j1 - m1 - k) C(c, j2 + m2 - k): each term below 2^114, and at
  // most 41 of them. Only k with 0 <= k <= a, 0 <= j1 - m1 - k <= b and 0 <= j2 + m2 - k <= c
  // give a nonzero term, so the sum runs over those alone.
  const long long k_lowest = std::max({0LL, j1_minus_m1 - b, j2_plus_m2 - c});
  const long long k_highest = std::min({a, j1_minus_m1, j2_plus_m2});
  Int128 sum = 0;
  for (long long k = k_lowest; k <= k_highest; ++k) {
    // The tops a, b, c are at most 2j = 40, within the table.
    const std::uint64_t first = binomial(a, k), second = binomial(b, j1_minus_m1 - k);
    const std::uint64_t third = binomial(c, j2_plus_m2 - k);
    const Int128 term = static_cast<Int128>(first) * second * third;
    sum += k % 2 == 0 ? term : -term;
  }
  if (sum == 0) {
    value = 0.0;
    return true;
  }

  // √(weight Π(j ± m)! / ((J + 1)! a! b! c!)).
  auto fact = [](long long n) { return factorial_double2(n); };
  Double2 up = multiply(fact((two_j1 + two_m1) / 2), fact(j1_minus_m1));
  up = multiply(up, fact(j2_plus_m2));
  up = multiply(up, fact((two_j2 - two_m2) / 2));
  up = multiply(up, fact((two_j3 + two_m3) / 2));
  up = multiply(up, fact((two_j3 - two_m3) / 2));
  up = multiply(up, static_cast<double>(weight));
  Double2 down = multiply(fact((two_j1 + two_j2 + two_j3) / 2 + 1), fact(a));
  down = multiply(down, fact(b));
  down = multiply(down, fact(c));
  const Double2 root = square_root(divide(up, down));

  // The sign (-1)^(j1 - j2 - m3), the caller's sign and that of B.
  const bool odd_phase = ((two_j1 - two_j2 - two_m3) / 2) % 2 != 0;
  const bool negative = ((sum < 0) != odd_phase) != (sign < 0);
  const Double2 result = multiply(root, from_integer(sum < 0 ? -sum : sum));

  // The exact value lies within allowed_error of result relative.
  return certified_nearest(negative ? negated(result) : result, allowed_error, 0.0, value);
}

// Two variants, one compiled for processors with fused multiply-add instructions, where std::fma
// is one instruction, and one without, where it is the C library's; fma is correctly rounded
// either way, so both give the same bits. The processor chooses once, at the first call (the
// initialization of a function-local static is safe from several threads); no ifunc is used,
// which the sanitizers' start-up would not survive.
__attribute__((target("fma"))) bool three_j_certified_fma(int two_j1, int two_j2, int two_j3,
                                                          int two_m1, int two_m2, int two_m3,
                                                          int weight, int sign, double& value) {
  return three_j_certified_body(two_j1, two_j2, two_j3, two_m1, two_m2, two_m3, weight, sign,
                                value);
}
bool three_j_certified_plain(int two_j1, int two_j2, int two_j3, int two_m1, int two_m2, int two_m3,
                             int weight, int sign, double& value) {
  return three_j_certified_body(two_j1, two_j2, two_j3, two_m1, two_m2, two_m3, weight, sign,
                                value);
}

}  // namespace

bool three_j_certified(int two_j1, int two_j2, int two_j3, int two_m1, int two_m2, int two_m3,
                       int weight, int sign, double& value) {
  static const auto chosen =
      __builtin_cpu_supports("fma") ? three_j_certified_fma : three_j_certified_plain;
  return chosen(two_j1, two_j2, two_j3, two_m1, two_m2, two_m3, weight, sign, value);
}

void three_j_square(int two_j1, int two_j2, int two_j3, int two_m1, int two_m2, int two_m3,
                    ExactSquare& square) {
  if (!three_j_admissible(two_j1, two_j2, two_j3, two_m1, two_m2, two_m3)) {
    set_zero(square);
    return;
  }
  exact_square(two_j1, two_j2, two_j3, two_m1, two_m2, two_m3, square);
}

void clebsch_gordan_square(int two_j1, int two_m1, int two_j2, int two_m2, int two_j, int two_m,
                           ExactSquare& square) {
  const long long m = two_m;
  if (!three_j_admissible(two_j1, two_j2, two_j, two_m1, two_m2, -m)) {
    set_zero(square);
    return;
  }
  // The 3j symbol's square times 2J + 1, with the phase (-1)^(j1 - j2 + M).
  three_j_square_factorised(two_j1, two_j2, two_j, two_m1, two_m2, -m, two_j + 1,
                            clebsch_gordan_phase_is_odd(two_j1, two_j2, m) ? -1 : 1, square);
}

// The 3j symbol beyond the table and the middle path (three_j_middle.h), out of line so that
// their paths stay short.
[[gnu::noinline]] double three_j_after_middle(int two_j1, int two_j2, int two_j3, int two_m1,
                                              int two_m2, int two_m3) {
  // Selection rules.
  if (!three_j_admissible(two_j1, two_j2, two_j3, two_m1, two_m2, two_m3)) return 0.0;
  const int largest = std::max({two_j1, two_j2, two_j3});
  double value = 0;
  // The certified binomial path.
  if (largest <= fast_largest_two_j &&
      three_j_certified(two_j1, two_j2, two_j3, two_m1, two_m2, two_m3, 1, 1, value)) {
    return value;
  }
  // The certified wide path, beyond the small spins.
  if (largest > fast_largest_two_j && largest <= wide_largest_two_j_3j &&
      three_j_certified_wide(two_j1, two_j2, two_j3, two_m1, two_m2, two_m3, 1, 1, value)) {
    return value;
  }
  // The exact path and its one rounding.
  ExactSquare& square = working_square();
  exact_square(two_j1, two_j2, two_j3, two_m1, two_m2, two_m3, square);
  return nearest_signed_root(square.sign, square.numerator, square.denominator);
}

double three_j_rounded(int two_j1, int two_j2, int two_j3, int two_m1, int two_m2, int two_m3) {
  // A spin beyond 2j = 40 goes straight on, to the middle path up to 2j = 64 (which checks the
  // selection rules itself, and declines only admissible symbols): the table also holds the
  // symbols with such a spin and J <= 60, but for random symbols two dependent reads in 3.3 MB,
  // from caches other work has emptied, cost more than that path's evaluation (and every symbol
  // with J > 60 has a spin beyond 40).
  const int largest = std::max({two_j1, two_j2, two_j3});
  if (largest > fast_largest_two_j) {
    if (largest <= middle_largest_two_j_3j) {
      return three_j_middle_rounded(two_j1, two_j2, two_j3, two_m1, two_m2, two_m3);
    }
    return three_j_after_middle(two_j1, two_j2, two_j3, two_m1, two_m2, two_m3);
  }
  // The table of small spins, which checks the selection rules and its own bound itself.
  const double value = three_j_tabulated(two_j1, two_j2, two_j3, two_m1, two_m2, two_m3);
  if (!std::isnan(value)) return value;
  return three_j_after_middle(two_j1, two_j2, two_j3, two_m1, two_m2, two_m3);
}

// The coefficient beyond the table and the middle path, out of line as for the 3j symbol.
[[gnu::noinline]] double clebsch_gordan_after_middle(int two_j1, int two_m1, int two_j2, int two_m2,
                                                     int two_j, int two_m) {
  // Selection rules.
  const long long m = two_m;
  if (!three_j_admissible(two_j1, two_j2, two_j, two_m1, two_m2, -m)) return 0.0;
  const int largest = std::max({two_j1, two_j2, two_j});
  // Once admissible, |M| <= J, so -M fits in an int.
  const int sign = clebsch_gordan_phase_is_odd(two_j1, two_j2, m) ? -1 : 1;
  double value = 0;
  if (largest <= fast_largest_two_j &&
      three_j_certified(two_j1, two_j2, two_j, two_m1, two_m2, -two_m, two_j + 1, sign, value)) {
    return value;
  }
  if (largest > fast_largest_two_j && largest <= wide_largest_two_j_3j &&
      three_j_certified_wide(two_j1, two_j2, two_j, two_m1, two_m2, -two_m, two_j + 1, sign,
                             value)) {
    return value;
  }
  ExactSquare& square = working_square();
  clebsch_gordan_square(two_j1, two_m1, two_j2, two_m2, two_j, two_m, square);
  return nearest_signed_root(square.sign, square.numerator, square.denominator);
}

double clebsch_gordan_rounded(int two_j1, int two_m1, int two_j2, int two_m2, int two_j,
                              int two_m) {
  // As for the 3j symbol.
  const int largest = std::max({two_j1, two_j2, two_j});
  if (largest > fast_largest_two_j) {
    if (largest <= middle_largest_two_j_3j) {
      return clebsch_gordan_middle_rounded(two_j1, two_m1, two_j2, two_m2, two_j, two_m);
    }
    return clebsch_gordan_after_middle(two_j1, two_m1, two_j2, two_m2, two_j, two_m);
  }
  // The table of small spins, which checks the selection rules and its own bound itself and
  // goes on to the paths after it where it declines.
  return clebsch_gordan_small_rounded(two_j1, two_m1, two_j2, two_m2, two_j, two_m);
}

}  // namespace angmom::kernel
