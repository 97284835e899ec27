// The certified path of the 3j symbols and Clebsch-Gordan coefficients at middle spins, every
// doubled j up to 64: beyond the binomial path of three_j.cpp (2j <= 40) and before the wide
// path of certified_wide.h, which stays the fallback.
//
// The sum of the binomial form is exact in 128-bit integers, its terms independent of each
// other (each a product of three binomials from a table; the first eight summed without a
// branch), and the prefactor is a product of square roots of factorials and their reciprocals,
// read from tables in double-double: no division, no square root and no long chain of dependent
// operations at run time. The only error is the prefactor's, within 2^-97.5 of the value
// relative (three_j_middle.cpp proves it line by line), so the rounding is proved for all but
// about one symbol in 2^42, and a zero is exact (the integer sum is 0). About 20-25 ns a symbol
// or coefficient at 2j = 60 (random symbols, 4.5 GHz), against 55-60 ns by the wide path.
//
// Range: every doubled j from 0 to middle_largest_two_j_3j, any doubled m; the path checks the
// selection rules itself (a symbol that one makes zero is +0.0). Accuracy: the correctly rounded
// double, or NaN where the rounding is not proved (the symbol is then admissible, and the caller
// goes on to the next path). The tables are constants built by the compiler (25 kB: the
// binomials C(n, k) for n <= 64 with their padding, the roots of 0! to 97! and of their
// reciprocals, the roots of 1 to 65); nothing is kept between calls, so every function may be
// called from several threads at once. The processor's fused multiply-add instructions are used
// where it has them (chosen once, at the first call), the C library's fma otherwise: the same
// bits either way. Kernel-internal; also used by the tests.
#ifndef KERNEL_THREE_J_MIDDLE_H
#define KERNEL_THREE_J_MIDDLE_H

namespace angmom::kernel {

// The largest doubled spin of the path: every pair of binomials of a term is then below 2^64
// (C(64, 32) < 2^61) and the sum below 2^99.
constexpr int middle_largest_two_j_3j = 64;

// The 3j symbol (j1 j2 j3; m1 m2 m3) and the Clebsch-Gordan coefficient <j1 m1, j2 m2 | J M>,
// every doubled j at most middle_largest_two_j_3j, any doubled m, correctly rounded: by this path,
// and where it declines by the paths after it, three_j_after_middle and
// clebsch_gordan_after_middle (below).
double three_j_middle_rounded(int two_j1, int two_j2, int two_j3, int two_m1, int two_m2,
                              int two_m3);
double clebsch_gordan_middle_rounded(int two_j1, int two_m1, int two_j2, int two_m2, int two_j,
                                     int two_m);

// The paths after this one (the wide path and the exact one, three_j.cpp), for symbols it
// declines (admissible) and for those beyond its range: every doubled j up to largest_two_j
// (symbols.h), any doubled m.
double three_j_after_middle(int two_j1, int two_j2, int two_j3, int two_m1, int two_m2, int two_m3);
double clebsch_gordan_after_middle(int two_j1, int two_m1, int two_j2, int two_m2, int two_j,
                                   int two_m);

// The path alone, for the tests: the correctly rounded double, or NaN (which no symbol is)
// where the rounding is not proved; with the processor's fused multiply-add instructions where
// it has them, and the same without them (the C library's fma), so that the tests check that
// both give the same bits.
double three_j_middle(int two_j1, int two_j2, int two_j3, int two_m1, int two_m2, int two_m3);
double clebsch_gordan_middle(int two_j1, int two_m1, int two_j2, int two_m2, int two_j, int two_m);
double three_j_middle_plain(int two_j1, int two_j2, int two_j3, int two_m1, int two_m2, int two_m3);
double clebsch_gordan_middle_plain(int two_j1, int two_m1, int two_j2, int two_m2, int two_j,
                                   int two_m);

}  // namespace angmom::kernel

#endif  // KERNEL_THREE_J_MIDDLE_H
