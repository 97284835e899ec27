// The pieces of the exact-form search, exposed for the tests and the benchmarks, which hold the
// full search over every fraction in order as the reference that exact_form must match.
#ifndef KERNEL_EXACT_FORM_SEARCH_H
#define KERNEL_EXACT_FORM_SEARCH_H

#include "kernel.h"

namespace angmom::kernel {

// Whether n/d scales and rounds to the target: round(((n × 1.0) / d) × 1.0 × 1000000) == target.
bool fraction_matches(int n, int d, int target);

// The first fraction n/d (n ascending, then d) with n <= d <= bound that matches the target, as
// the full search finds it; false when there is none. The target is at least 1. When `tests` is
// given, the number of fractions divided and rounded is added to it.
bool first_matching_fraction(int target, int bound, int& n, int& d, long long* tests = nullptr);

}  // namespace angmom::kernel

using angmom::kernel::first_matching_fraction;
using angmom::kernel::fraction_matches;

#endif  // KERNEL_EXACT_FORM_SEARCH_H
