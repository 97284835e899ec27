// The certified path of the 3j symbols and Clebsch-Gordan coefficients at middle spins, every
// doubled j up to 64: beyond the binomial path of three_j.cpp (2j <= 40) and before the wide
// path of certified_wide.h, which stays the fallback.
//
// The sum of the binomial form is exact in 128-bit integers, its terms independent of each
// other (each a product of three binomials from a table), and the prefactor is a product of
// square roots of factorials and their reciprocals, read from tables in double-double: no
// division and no square root at run time. The only error is the prefactor's, within 2^-99.3
// of the value relative (three_j_middle.cpp proves it line by line), so the rounding is proved
// for all but about one symbol in 2^44, and a zero is exact (the integer sum is 0).
//
// Range: every doubled j from 0 to middle_largest_two_j, any doubled m; the path checks the
// selection rules itself (a symbol that one makes zero is +0.0). Accuracy: the correctly rounded
// double, or false where the rounding is not proved (the symbol is then admissible, and the
// caller goes on to the next path). The tables are constants built by the compiler (20 kB: the
// binomials C(n, k) for n
// <= 64, the roots of 0! to 97! and of their reciprocals, the roots of 1 to 65); nothing is kept
// between calls, so every function may be called from several threads at once. The processor's
// fused multiply-add instructions are used where it has them (chosen once, at the first call),
// the C library's fma otherwise: the same bits either way. Kernel-internal; also used by the
// tests.
#ifndef KERNEL_THREE_J_MIDDLE_H
#define KERNEL_THREE_J_MIDDLE_H

namespace angmom::kernel {

// The largest doubled spin of the path: every pair of binomials of a term is then below 2^64
// (C(64, 32) < 2^61) and the sum below 2^99.
constexpr int middle_largest_two_j = 64;

// The 3j symbol (j1 j2 j3; m1 m2 m3) times sign × √weight, every doubled j at most
// middle_largest_two_j: `weight` is 1 for the 3j symbol and 2J + 1 = two_j3 + 1 for the
// Clebsch-Gordan coefficient <j1 m1, j2 m2 | j3 -m3>, `sign` +1 or -1 (the coefficient's phase).
// Sets `value` to the correctly rounded double and gives true, or gives false where it cannot
// prove the rounding.
bool three_j_certified_middle(int two_j1, int two_j2, int two_j3, int two_m1, int two_m2,
                              int two_m3, int weight, int sign, double& value);

// The same without the processor's fused multiply-add instructions (the C library's fma), for
// the tests, which check that both variants give the same bits.
bool three_j_certified_middle_plain(int two_j1, int two_j2, int two_j3, int two_m1, int two_m2,
                                    int two_m3, int weight, int sign, double& value);

}  // namespace angmom::kernel

#endif  // KERNEL_THREE_J_MIDDLE_H
