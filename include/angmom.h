/* angmom: Wigner 3j, 6j and 9j symbols and Clebsch-Gordan coefficients, correctly rounded.
 *
 * Spins are given doubled, as int: two_j = 2j and two_m = 2m, so that the half-whole spin 3/2 is
 * passed as 3. Each symbol takes its spins in its own order: (j1 j2 j3; m1 m2 m3) for the 3j
 * symbol, <j1 m1, j2 m2 | J M> for the Clebsch-Gordan coefficient, {j1 j2 j3; j4 j5 j6} row by
 * row for the 6j symbol and {j11 j12 j13; j21 j22 j23; j31 j32 j33} row by row for the 9j symbol.
 * The conventions are those of Condon and Shortley and of Edmonds, as SymPy's sympy.physics.wigner
 * and GSL's gsl_sf_coupling take them.
 *
 * Accuracy: every double function returns the exact value of its symbol correctly rounded to the
 * nearest double (halfway cases to even), for every argument in range, also below the normal
 * range: to a subnormal, or to a zero of the symbol's sign. Symbols in range reach far below it:
 * stretched 3j symbols such as (500 500 1000; 500 -500 0) are about 1e-302, still normal, but
 * 6j symbols go down to about 1e-604: {500 500 1000; 500 500 1000} (doubled 1000 1000 2000;
 * 1000 1000 2000) rounds to +0.0, and a negative one that small to -0.0. So a zero result is not
 * always a selection-rule zero; the exact functions tell the two apart (sign 0 only for a
 * symbol that is exactly zero).
 *
 * Range: each doubled spin j (not m) up to 2000 for the 3j symbol, the Clebsch-Gordan
 * coefficient and the 6j symbol, and up to 400 for the 9j symbol; any doubled projection m.
 *
 * Zeros: a symbol that a selection rule makes zero is exactly +0.0 (and the exact functions give
 * the sign 0 and "0/1"): a triad (j1, j2, j3) that breaks the triangle rule or whose sum j1 + j2
 * + j3 is not whole, a projection with |m| > j or with j + m not whole, and projections that do
 * not add up (m1 + m2 + m3 != 0 in a 3j symbol, m1 + m2 != M in a Clebsch-Gordan coefficient).
 * The triads are (j1 j2 j3) (j1 j5 j6) (j4 j2 j6) (j4 j5 j3) of a 6j symbol, and the three rows
 * and three columns of a 9j symbol. A symbol that meets every rule may still vanish, as
 * (25 13 13; -16 8 8) does; then it is +0.0 too.
 *
 * Errors (errno, as the C library's mathematical functions report them; errno is left unchanged
 * on success):
 *   EDOM    some doubled spin j is negative; the double functions return NaN.
 *   ERANGE  no j is negative but some j is above the range; the double functions return NaN.
 * EDOM is checked before ERANGE.
 *
 * Paths: each double function checks the domain and range, then the selection rules (a zero
 * costs a few nanoseconds), then tries a certified fast path where there is one, and takes the
 * exact path (GMP) where there is none or where the fast path cannot prove its rounding:
 *   3j, Clebsch-Gordan, every 2j <= 40: the binomial form of the single sum, exact in 128-bit
 *     integers, times a root in double-double, given where its error bound (2^-90 relative)
 *     proves the rounding: about 0.2 microseconds; about one symbol in many millions, near a
 *     halfway point, goes exact.
 *   6j, every 2j <= 20: Racah's sum in binomial form, one integer exact in 128 bits, times a
 *     root in double-double, given where its bound (2^-90 relative) proves the rounding: a few
 *     hundred nanoseconds. Every 2j <= 40 (and where the binomial form declines): Racah's sum in
 *     double-double, each term from the one before by an exact ratio, given where its bound
 *     (2^-90 of the result plus 2^-94 of the summed magnitudes) proves the rounding: under a
 *     microsecond for most; sums that cancel deeply go exact.
 *   9j, every 2j <= 10: the sum over x of products of three binomial-form 6j sums in
 *     double-double, with the same kind of bound: about a microsecond; others go exact, a few
 *     microseconds at 2j <= 20.
 *   exact: the sum as one fraction of GMP integers times the exact prefactor, rounded once: a
 *     few milliseconds for a 3j or 6j symbol at 2j = 2000, about 0.1 s for a 9j at 2j = 400.
 * The exact functions always take the exact path and reduce the square to lowest terms.
 *
 * Memory and threads: every function may be called from many threads at once and gives the same
 * results as from one. The library keeps one table of exact factorials n!, shared by all threads
 * and grown under a lock as larger spins are met (up to 4001!, about 11 MB, for 6j symbols at
 * 2j = 2000; about 6 MB for 3j symbols there; under 1 MB for 2j <= 400). Each thread keeps, for
 * reuse, GMP working numbers as large as the largest symbol it has evaluated (at most a few
 * hundred kilobytes); they are freed when the thread ends. The small-spin evaluation keeps a
 * table of 0! to 81! in double-double (1.3 kB), built once at its first use, safely from any
 * thread, and a constant table of binomial coefficients (14 kB). Nothing else is kept.
 */
#ifndef ANGMOM_H
#define ANGMOM_H

#include <stddef.h>

/* Marks what the library exports. The library is compiled with its symbols hidden by default
 * (-fvisibility=hidden), so only the declarations below are in the shared library's table of
 * dynamic symbols; its kernel stays private and cannot clash with a user's own functions. A user
 * may define ANGMOM_API before including this header (empty, for instance, to leave visibility
 * to the compiler). */
#ifndef ANGMOM_API
#if defined(__GNUC__)
#define ANGMOM_API __attribute__((visibility("default")))
#else
#define ANGMOM_API
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The doubled spins at the top of the range. */
#define ANGMOM_LARGEST_TWO_J 2000   /* 3j symbols, Clebsch-Gordan coefficients and 6j symbols */
#define ANGMOM_LARGEST_TWO_J_9J 400 /* 9j symbols */

/* ---- Correctly rounded values ---------------------------------------------------------------- */

/* The 3j symbol (j1 j2 j3; m1 m2 m3). Paths: the selection rules; the binomial path where every
 * 2j <= 40 and it proves its rounding; the exact path otherwise. */
ANGMOM_API double angmom_3j(int two_j1, int two_j2, int two_j3, int two_m1, int two_m2, int two_m3);

/* The Clebsch-Gordan coefficient <j1 m1, j2 m2 | J M>
 * = (-1)^(j1 - j2 + M) (2J + 1)^(1/2) (j1 j2 J; m1 m2 -M). Paths: as angmom_3j, with the weight
 * 2J + 1 under the root of either path, so that the coefficient is rounded once. */
ANGMOM_API double angmom_cg(int two_j1, int two_m1, int two_j2, int two_m2, int two_J, int two_M);

/* The 6j symbol {j1 j2 j3; j4 j5 j6}. Paths: the selection rules; the binomial form where every
 * 2j <= 20, Racah's sum in double-double where every 2j <= 40, each where it proves its rounding;
 * the exact path otherwise. */
ANGMOM_API double angmom_6j(int two_j1, int two_j2, int two_j3, int two_j4, int two_j5, int two_j6);

/* The 9j symbol {j11 j12 j13; j21 j22 j23; j31 j32 j33}. Paths: the selection rules; the
 * certified double-double sum where every 2j <= 10 and it proves its rounding; the exact sum over
 * three 6j symbols otherwise. */
ANGMOM_API double angmom_9j(int two_j11, int two_j12, int two_j13, int two_j21, int two_j22,
                            int two_j23, int two_j31, int two_j32, int two_j33);

/* ---- Exact values ---------------------------------------------------------------------------- */

/* A buffer of this many chars holds the exact square of every symbol in range. The square p/q is
 * in lowest terms, and |p/q| <= 1 for every symbol, so p has no more digits than q. The
 * denominator q divides (3001!)^4 for a 6j symbol (each of its four triangle coefficients has
 * (j1 + j2 + j3 + 1)! <= 3001! below it, and Racah's sum is an integer), (J + 1)! (J!)^2 with
 * J = j1 + j2 + j3 <= 3000 for a 3j symbol or a Clebsch-Gordan coefficient (the sum over k is a
 * sum of multinomial coefficients over J!), and (601!)^6 (801!)^6 for a 9j symbol. Of these the
 * 6j bound is the largest: log10(3001!) < 9134.1, so q has at most 36,537 digits, and "p/q" with
 * its NUL at most 2 x 36,537 + 2 = 73,076 chars; 73,728 (72 KiB) leaves a margin. */
#define ANGMOM_EXACT_SIZE 73728

/* Each exact function writes the square of its symbol as "p/q" in decimal and in lowest terms
 * (q > 0; "0/1" for a zero) into `square`, NUL-terminated, and returns the symbol's sign, -1, 0
 * or 1: the symbol is sign x (p/q)^(1/2). It returns -2 and writes nothing when `size` chars are
 * too few for the text and its NUL (ANGMOM_EXACT_SIZE always suffice), and -3 and writes
 * nothing, setting errno to EDOM or ERANGE, for arguments out of domain or range as above. The
 * symbol's arguments follow the buffer in the order of the double functions. */
ANGMOM_API int angmom_3j_exact(char* square, size_t size, int two_j1, int two_j2, int two_j3,
                               int two_m1, int two_m2, int two_m3);
ANGMOM_API int angmom_cg_exact(char* square, size_t size, int two_j1, int two_m1, int two_j2,
                               int two_m2, int two_J, int two_M);
ANGMOM_API int angmom_6j_exact(char* square, size_t size, int two_j1, int two_j2, int two_j3,
                               int two_j4, int two_j5, int two_j6);
ANGMOM_API int angmom_9j_exact(char* square, size_t size, int two_j11, int two_j12, int two_j13,
                               int two_j21, int two_j22, int two_j23, int two_j31, int two_j32,
                               int two_j33);

#ifdef __cplusplus
}
#endif

#endif /* ANGMOM_H */
