// Certified fast paths of the 3j, 6j and 9j symbols and of the Clebsch-Gordan coefficients at
// spins beyond the small-spin paths of three_j.cpp, six_j.cpp and nine_j.cpp, with no GMP call.
//
// Each sums its single sum (the 9j symbol: its sum over x of three 6j sums) in double-double,
// every term from the one before by an exact ratio of integers, with a running bound on the sum
// of the terms' magnitudes; where that sum cancels too deeply, the 3j and 6j paths sum it once
// more in triple-double. The prefactor is a product of factorials and reciprocal factorials
// read from a table of 0! to 511! in double-double scaled by a separate power of two (so beyond
// 170!, which overflows a double), with one square root. Each gives the correctly rounded double
// only where a proved bound on its error (certified_wide.cpp proves it line by line) shows that
// every real number that near rounds to the same double. A zero is proved where the sum, an
// integer in the binomial form, is bounded below 1/2, or by a symmetry that makes the symbol its
// own negative. Otherwise (other zeros, a result below the normal range, a 9j sum that cancels
// too deeply) it gives false and the caller takes the exact path: of random symbols, fewer than
// 1 in 2000 3j and 6j symbols up to 2j = 200, about 1 in 1000 3j symbols at 2j = 300 (sums
// cancelling by more than 2^-88), and a few 9j symbols in 1000 (nontrivial zeros) at 2j <= 20.
//
// The middle paths (the 6j symbol to 2j = 100, the 9j symbol to 2j = 50) trade some of that
// precision for speed: their factorials, at most 151!, are plain double-doubles without the power
// of two (the 6j path reads its triangle coefficients' roots from a table of √(n!) and 1/√(n!),
// with no square root at run time), their products skip the renormalization and their series carry
// one sum, each with a looser proved bound (within about 2^-94 rather than 2^-97); they decline
// every zero (but those of the 6j selection rules, which the 6j middle path applies itself, and
// those of the 9j symbol's symmetries, two equal rows or columns with an odd sum of spins) and
// every sum that cancels by more than about 2^-40, which the wide paths then take. The 9j middle
// path carries each term's factor from the one before by exact ratios of small integers and, where
// the processor has AVX2 or AVX-512 (chosen at the first call), runs the inner series of all x
// four or eight at a time in vector registers, neighbours in x side by side; the same bits
// either way.
//
// The tables are constants built by the compiler (24 kB; for the middle paths 4.9 kB of
// factorials to 151! and 4.9 kB of their square roots and reciprocal roots, the 6j path's);
// nothing is kept between calls, so every function may be called from several threads at once.
// Kernel-internal; also used by the tests.
#ifndef KERNEL_CERTIFIED_WIDE_H
#define KERNEL_CERTIFIED_WIDE_H

namespace angmom::kernel {

// The largest doubled spins j of the paths' ranges.
constexpr int wide_largest_two_j_3j = 300;  // 3j and Clebsch-Gordan
constexpr int wide_largest_two_j = 200;     // 6j
constexpr int wide_largest_two_j_9j = 100;  // 9j

// The 3j symbol (j1 j2 j3; m1 m2 m3) times sign × √weight, admissible, every doubled j at most
// wide_largest_two_j_3j: `weight` is 1 for the 3j symbol and 2J + 1 for a Clebsch-Gordan
// coefficient, `sign` +1 or -1. Sets `value` to the correctly rounded double and gives true, or
// gives false where it cannot prove the rounding.
bool three_j_certified_wide(int two_j1, int two_j2, int two_j3, int two_m1, int two_m2, int two_m3,
                            int weight, int sign, double& value);

// The 3j symbol (j1 j2 j3; m1 m2 m3), admissible, every doubled j at most wide_largest_two_j_3j,
// unrounded, for products of symbols: value × 2^exponent, within (relative |value| + absolute) ×
// 2^exponent of the symbol, with value a double-double of modest size (its high part between
// 2^-900 and 2^900) and the bound the one the rounding above is proved with. Gives false where
// the double-double sum gives no such estimate (a zero result); the triple-double sum is not
// tried, so a sum that cancels deeply gives a wide absolute part. Safe from any thread.
struct WideEstimate {
  double hi, lo;
  int exponent;
  double relative, absolute;
};
bool three_j_wide_estimate(int two_j1, int two_j2, int two_j3, int two_m1, int two_m2, int two_m3,
                           WideEstimate& estimate);

// The 6j symbol {j1 j2 j3; j4 j5 j6}, admissible, every doubled j at most wide_largest_two_j.
bool six_j_certified_wide(int two_j1, int two_j2, int two_j3, int two_j4, int two_j5, int two_j6,
                          double& value);

// The same for every doubled j in 0 to middle_largest_two_j, admissible or not (it applies the
// selection rules itself: value 0 and true for a symbol they make zero), faster (its products
// without renormalization or exponents, its series' chain one multiplication long): it gives
// false for every other zero and where its sum cancels by more than about 2^-40, where the path
// above may still prove the rounding (at 2j = 21 to 40, some 7 symbols in 10000, the zeros of
// the sum). On processors with AVX2 its prefactor's independent products run four at a time in
// vector registers, with the same bits as the scalar ones.
constexpr int middle_largest_two_j = 100;
bool six_j_certified_middle(int two_j1, int two_j2, int two_j3, int two_j4, int two_j5, int two_j6,
                            double& value);
// The same path with its prefactor's products in scalar registers, as processors without AVX2
// run it (the same answers, bit for bit); for the tests, whose processors may have AVX2.
bool six_j_certified_middle_scalar(int two_j1, int two_j2, int two_j3, int two_j4, int two_j5,
                                   int two_j6, double& value);

// The 6j symbol with every doubled j from 0 to middle_largest_two_j, correctly rounded: by the
// path above, and where it declines by six_j_after_middle (six_j.cpp: the certified wide path,
// then the exact one), in one call. Safe from any thread, as the path above.
double six_j_middle_rounded(int two_j1, int two_j2, int two_j3, int two_j4, int two_j5, int two_j6);
// The paths after the middle one, for admissible symbols with every doubled j from 0 to
// largest_two_j (symbols.h).
double six_j_after_middle(int two_j1, int two_j2, int two_j3, int two_j4, int two_j5, int two_j6);

// The 9j symbol row by row, admissible, every doubled j at most wide_largest_two_j_9j.
bool nine_j_certified_wide(int two_ja, int two_jb, int two_jab, int two_jc, int two_jd, int two_jcd,
                           int two_jac, int two_jbd, int two_j, double& value);

// The same for every doubled j at most middle_largest_two_j_9j, faster (the 6j middle path's
// products and series, each term's factor from the one before by exact ratios): 0 and true for
// a zero of the symmetries, false for every other zero and where the sums cancel deeply, where
// the path above may still prove the rounding (about 1 random symbol in 1500 at 2j = 20).
constexpr int middle_largest_two_j_9j = 50;
bool nine_j_certified_middle(int two_ja, int two_jb, int two_jab, int two_jc, int two_jd,
                             int two_jcd, int two_jac, int two_jbd, int two_j, double& value);
// The same path with its series in scalar lanes, as processors without AVX2 run it (the same
// answers); for the tests, whose processors may have AVX2.
bool nine_j_certified_middle_scalar(int two_ja, int two_jb, int two_jab, int two_jc, int two_jd,
                                    int two_jcd, int two_jac, int two_jbd, int two_j,
                                    double& value);
// The same path with its series `lanes` at a time: 8 in AVX-512 registers, 4 in AVX2 ones, 1 in
// scalar lanes, or the widest below that the processor has (the same answers); for the tests.
bool nine_j_certified_middle_lanes(int lanes, int two_ja, int two_jb, int two_jab, int two_jc,
                                   int two_jd, int two_jcd, int two_jac, int two_jbd, int two_j,
                                   double& value);

}  // namespace angmom::kernel

#endif  // KERNEL_CERTIFIED_WIDE_H
