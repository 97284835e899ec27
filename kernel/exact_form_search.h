// The two ways of searching an exact form, exposed for the tests and the benchmarks: the full
// search over every fraction in order, and the direct search that finds the same record without
// trying the fractions that cannot match. exact_form uses the direct search unless the build
// asks for the literal one (SUITE_LITERAL_SEARCH).
#ifndef KERNEL_EXACT_FORM_SEARCH_H
#define KERNEL_EXACT_FORM_SEARCH_H

#include "kernel.h"

// round((c × c) × 1000000) as a 32-bit integer, halfway cases to even; INT32_MIN for a square
// that does not fit, an infinity or a NaN.
int exact_form_target(double c);

// Whether n/d scales and rounds to the target: round(((n × 1.0) / d) × 1.0 × 1000000) == target.
bool fraction_matches(int n, int d, int target);

// Tries n = 1 .. bound and, for each, d = n .. bound, and takes the first fraction that matches.
SquareFraction exact_form_full_search(double c, int bound);

// The same record, found by going straight to the few fractions near the target.
SquareFraction exact_form_direct_search(double c, int bound);

// The first fraction n/d (n ascending, then d) with n <= d <= bound that matches the target, as
// the full search finds it; false when there is none. The target is at least 1. When `tests` is
// given, the number of fractions divided and rounded is added to it.
bool first_matching_fraction(int target, int bound, int& n, int& d, long long* tests = nullptr);

#endif  // KERNEL_EXACT_FORM_SEARCH_H
