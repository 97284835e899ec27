// The exact-form search: which small fraction n/d is the square of a coefficient.
//
// The record is defined by a full search: n = 1, 2, ..., bound and, for each n, d = n, ...,
// bound, the first pair whose value ((n × 1.0) / d) × 1.0 × 1000000, rounded to an integer,
// equals the target round((c × c) × 1000000). That is half a million divisions for the bound 1000.
// The direct search gives the same record in a few dozen operations:
//
// - A pair can match only if the real number 1000000 n / d lies within 1/2 of the target: the
//   double value differs from it by less than 1e-9 (two correctly rounded operations on values
//   up to 10^6). So every match has d / n in [alpha, beta] with alpha = 10^6 / (target + 1/2 +
//   1e-6) and beta = 10^6 / (target - 1/2 - 1e-6); the 1e-6 is a safety margin, and every pair in
//   the interval is still tested exactly as the full search tests it.
// - The fraction with the smallest numerator and denominator in an interval (its simplest
//   fraction, found by continued fractions) is where the first candidate n lies: no smaller n has
//   any d with d / n in the interval. When even its numerator d exceeds the bound, nothing matches.
// - From that n on, each n has at most a couple of candidate d, computed exactly in integers.
#include <cmath>

#include "exact_form_search.h"
#include "kernel.h"

namespace angmom::kernel {

namespace {

__extension__ typedef __int128 Wide;

struct Fraction {
  long long numerator, denominator;
};

// The simplest fraction in the closed interval [a/b, c/d] of positive rationals: the one with the
// smallest numerator, which also has the smallest denominator (Stern-Brocot). Only a numerator up
// to `limit` is of use: beyond, the search stops early and gives some numerator above it.
Fraction simplest_between(long long a, long long b, long long c, long long d, long long limit) {
  const long long whole = a / b;
  if (whole > limit) return {limit + 1, 1};
  if (static_cast<Wide>(whole) * b == a) return {whole, 1};
  if (static_cast<Wide>(whole + 1) * d <= c) return {whole + 1, 1};
  // Both ends lie strictly between whole and whole + 1: x = whole + 1 / y, with y in
  // [d / (c - whole d), b / (a - whole b)]. x = (whole n' + d') / n' for y = n' / d', so its
  // numerator stays within the limit only if n' <= (limit - 1) / whole.
  const long long inner_limit = whole > 0 ? (limit - 1) / whole : limit;
  if (inner_limit < 1) return {limit + 1, 1};
  const Fraction inverse = simplest_between(d, c - whole * d, b, a - whole * b, inner_limit);
  if (inverse.numerator > inner_limit) return {limit + 1, 1};
  return {whole * inverse.numerator + inverse.denominator, inverse.numerator};
}

}  // namespace

bool fraction_matches(int n, int d, int target) {
  return exact_form_target_of_fraction(n, d) == target;
}

bool first_matching_fraction(int target, int bound, int& n, int& d, long long* tests) {
  // d / n lies in [alpha, beta] = [2e12 / upper, 2e12 / lower], in halves of millionths with
  // the margin of 2e-6 halves: upper = 2e6 (target + 1/2 + 1e-6), lower = 2e6 (target - 1/2 -
  // 1e-6).
  constexpr long long twice_scale_squared = 2000000000000LL;
  const long long upper = 2000000LL * target + 1000002LL;
  const long long lower = 2000000LL * target - 1000002LL;
  const Fraction first =
      simplest_between(twice_scale_squared, upper, twice_scale_squared, lower, bound);
  if (first.numerator > bound) return false;
  for (long long numerator = first.denominator; numerator <= bound; ++numerator) {
    // No fraction in the interval has a smaller numerator than the simplest one, so its own
    // numerator is where the first n starts.
    const long long lowest = numerator == first.denominator
                                 ? first.numerator
                                 : (numerator * twice_scale_squared + upper - 1) / upper;
    const long long highest = (numerator * twice_scale_squared) / lower;
    for (long long denominator = lowest < numerator ? numerator : lowest;
         denominator <= highest && denominator <= bound; ++denominator) {
      if (tests != nullptr) ++*tests;
      if (fraction_matches(static_cast<int>(numerator), static_cast<int>(denominator), target)) {
        n = static_cast<int>(numerator);
        d = static_cast<int>(denominator);
        return true;
      }
    }
  }
  return false;
}

SquareFraction exact_form_of_target(int target, char sign, int bound) {
  if (target == 0) return {0, 0, sign};
  // Only fractions up to 1 are tried, so squares above 1 (and INT32_MIN) match nothing.
  if (target < 0 || target > 1000000) return {-1, bound, sign};
  int n = 0, d = 0;
  if (first_matching_fraction(target, bound, n, d)) return {n, d, sign};
  return {-1, bound, sign};
}

SquareFraction exact_form(double c, int bound) {
  // -0.0 >= 0 holds, so negative zero gets '+'; a NaN fails the test and gets '-'.
  const char sign = c >= 0 ? '+' : '-';
  // A square too large for 32 bits, an infinity or a NaN gives INT32_MIN, which nothing matches.
  return exact_form_of_target(exact_form_target(c), sign, bound);
}

}  // namespace angmom::kernel
