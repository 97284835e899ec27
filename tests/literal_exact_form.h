// The exact-form search as its definition reads, every fraction in order: the reference that the
// kernel's direct search must match, here for the tests and the benchmarks.
#ifndef TESTS_LITERAL_EXACT_FORM_H
#define TESTS_LITERAL_EXACT_FORM_H

#include "exact_form_search.h"
#include "kernel.h"

// Tries n = 1 .. bound and, for each, d = n .. bound, and takes the first fraction whose scaled
// and rounded value equals the coefficient's target.
inline SquareFraction literal_exact_form(double c, int bound) {
  // -0.0 >= 0 holds, so negative zero gets '+'; a NaN fails the test and gets '-'.
  const char sign = c >= 0 ? '+' : '-';
  const int target = exact_form_target(c);
  if (target == 0) return {0, 0, sign};
  for (int n = 1; n <= bound; ++n) {
    for (int d = n; d <= bound; ++d) {
      if (fraction_matches(n, d, target)) return {n, d, sign};
    }
  }
  return {-1, bound, sign};
}

#endif  // TESTS_LITERAL_EXACT_FORM_H
