// Kernel-internal forms that take combinations of doubled spins in 64 bits, so that no sum or
// difference of 32-bit spins can overflow. Wherever 32 bits would not overflow they give the
// same doubles as the public routines.
#ifndef KERNEL_WIDE_SPINS_H
#define KERNEL_WIDE_SPINS_H

// n! for any n: 1 below 2, infinite above 170.
double factorial_of(long long n);

// (-1)^n for any n, exactly as phase(-1.0, n) gives it.
double phase_of(long long n);

double triangle_delta_wide(long long a, long long b, long long c);
double six_j_wide(long long a, long long b, long long c, long long d, long long e, long long f);

#endif  // KERNEL_WIDE_SPINS_H
