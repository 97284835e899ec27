// Kernel-internal forms, also used by the tests. The wide forms take combinations of doubled
// spins in 64 bits, so that no sum or difference of 32-bit spins can overflow; wherever 32 bits
// would not overflow they give the same doubles as the public routines.
#ifndef KERNEL_KERNEL_INTERNAL_H
#define KERNEL_KERNEL_INTERNAL_H

// n! for any n: 1 below 2, infinite above 170.
double factorial_of(long long n);

// (-1)^n for any n, exactly as phase(-1.0, n) gives it.
double phase_of(long long n);

double triangle_delta_wide(long long a, long long b, long long c);
double six_j_wide(long long a, long long b, long long c, long long d, long long e, long long f);

// The 3j symbol with every factorial argument and phase exponent formed in doubles and then
// truncated: the form three_j takes for values that are not whole or half-whole. For those that
// are, three_j gives the same double through integer work.
double three_j_in_doubles(double j1, double j2, double j3, double m1, double m2, double m3);

#endif  // KERNEL_KERNEL_INTERNAL_H
