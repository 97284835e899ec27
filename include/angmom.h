/* angmom: Wigner 3j, 6j and 9j symbols and Clebsch-Gordan coefficients, correctly rounded, and
 * Wigner's rotation matrices d and D (at the end of this header).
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
 * Paths: each double function checks the domain and range, then takes the first of these that
 * applies; each certified path gives its double only where a proved bound on its error shows
 * that every real number that near rounds to it, and hands the symbol on otherwise (about one in
 * many millions, near a halfway point, or a sum that cancels too deeply):
 *   tables: 3j symbols and Clebsch-Gordan coefficients with j1 + j2 + j3 <= 60 (so every one
 *     with each 2j <= 40), 6j symbols with every 2j <= 20, 9j symbols with every 2j <= 10. Each
 *     value is stored once, correctly rounded, for all the symbols its symmetries make equal
 *     (Regge's 72 of the 3j symbol, the 144 of the 6j, the 72 of the 9j), and found from the
 *     symbol's canonical form: 20 to 40 ns a symbol once the table is in the processor's caches,
 *     about 0.1 microseconds for a 9j symbol; a symbol whose part of the table is not yet in
 *     memory costs a page fault more (about a microsecond), and one not yet in the caches a
 *     memory read (about 0.1 microseconds). A Clebsch-Gordan coefficient is the table's 3j
 *     symbol, kept to 2^-76 relative, times the root of 2J + 1, rounded where that is proved.
 *   selection rules: a zero costs a few nanoseconds.
 *   wide certified paths: 3j symbols and Clebsch-Gordan coefficients with every 2j <= 300, 6j
 *     symbols with every 2j <= 200, 9j symbols with every 2j <= 100: the sum in double-double
 *     (in triple-double where it cancels deeply) with a running bound on its error, the
 *     prefactor from a table of factorials in double-double: 0.1 to 0.35 microseconds for a 3j
 *     or 6j symbol, 1 to 2 microseconds for a 9j symbol at 2j = 20 to 50, 6 to 13 at 2j = 100.
 *   exact: every factorial as its vector of prime exponents, the common factor of the sum's terms
 *     taken out before any large integer is formed, the square in lowest terms, rounded once:
 *     about 5 to 40 microseconds for a 3j or 6j symbol from 2j = 500 to 2000, 0.06 ms for a 9j
 *     symbol at 2j = 200 and 0.5 ms at 2j = 400.
 * The exact functions always take the exact path; its squares are in lowest terms.
 *
 * Memory and threads: every function may be called from many threads at once and gives the same
 * results as from one; none takes a lock once its tables are built. The tables of small symbols
 * are read-only data of the library, built when the library is built, and paged in as they are
 * used: 5 MB for the 3j symbols (3.3 MB of values, 1.7 MB of the next bits for Clebsch-Gordan
 * coefficients, and an index of 160 kB), 2 MB for the 6j symbols, 8 MB for the 9j symbols;
 * nothing of them is computed at run time. Built once, at their first use and safely from any
 * thread: the prime factorisations of the integers up to 8192 for the exact path (about 170 kB) and
 * 0! to 81! in double-double (1.3 kB); constant: factorials to 511! in scaled double-double (24 kB)
 * and binomial coefficients (14 kB). Each thread keeps, for reuse, GMP working numbers and exponent
 * vectors as large as the largest symbol it has evaluated (at most a few hundred kilobytes), freed
 * when the thread ends. Nothing else is kept.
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

/* The 3j symbol (j1 j2 j3; m1 m2 m3). Paths: the table where j1 + j2 + j3 <= 60; the selection
 * rules; the certified paths where every 2j <= 300 and they prove their rounding; the exact
 * path otherwise. */
ANGMOM_API double angmom_3j(int two_j1, int two_j2, int two_j3, int two_m1, int two_m2, int two_m3);

/* The Clebsch-Gordan coefficient <j1 m1, j2 m2 | J M>
 * = (-1)^(j1 - j2 + M) (2J + 1)^(1/2) (j1 j2 J; m1 m2 -M). Paths: as angmom_3j, with the weight
 * 2J + 1 under the root of every path, so that the coefficient is rounded once. */
ANGMOM_API double angmom_cg(int two_j1, int two_m1, int two_j2, int two_m2, int two_J, int two_M);

/* The 6j symbol {j1 j2 j3; j4 j5 j6}. Paths: the table where every 2j <= 20; the selection
 * rules; the certified paths where every 2j <= 200 and they prove their rounding; the exact
 * path otherwise. */
ANGMOM_API double angmom_6j(int two_j1, int two_j2, int two_j3, int two_j4, int two_j5, int two_j6);

/* The 9j symbol {j11 j12 j13; j21 j22 j23; j31 j32 j33}. Paths: the selection rules; the table
 * where every 2j <= 10; the certified sums over three 6j sums where every 2j <= 100 and they
 * prove their rounding; the exact sum otherwise. */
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

/* ---- Rotation matrices ----------------------------------------------------------------------- */

/* Wigner's rotation matrices, in the convention of Edmonds and of SymPy's Rotation.d and
 * Rotation.D: the rotation by the Euler angles alpha, beta, gamma (radians; each positive angle
 * turns counterclockwise, right-handed, about its axis) is the active
 * R = exp(-i alpha J_z) exp(-i beta J_y) exp(-i gamma J_z), and
 *   d^j_{m1 m2}(beta) = <j m1| exp(-i beta J_y) |j m2>,
 *   D^j_{m1 m2}(alpha, beta, gamma) = exp(-i m1 alpha) d^j_{m1 m2}(beta) exp(-i m2 gamma),
 * m1 the row (bra) and m2 the column (ket): d^{1/2}_{1/2,-1/2}(beta) = -sin(beta/2) and
 * d^1_{1,0}(beta) = -sin(beta)/sqrt(2). Spins doubled as above.
 *
 * Range: 0 <= two_j <= ANGMOM_LARGEST_TWO_J and every finite double angle, of any size. A
 * projection with |m| > j or with j + m not whole names no state of spin j; its element is +0.0.
 *
 * Accuracy: each value (each part of D) is within 2 ulps of the function evaluated exactly at
 * the given double angles (in practice within one), also below the normal range and where
 * Wigner's sum cancels (large j): the cosine and sine of beta/2 and of the phase m1 alpha +
 * m2 gamma are those of the doubles themselves, the phase formed exactly.
 *
 * Errors (errno as above; unchanged on success): EDOM for a negative two_j or an angle that is
 * not finite, ERANGE for two_j above the range; the values are then NaN.
 *
 * Paths and costs: a column of d by its three-term recurrence over m1 in double-double, run from
 * both edges inwards, with a proved bound on every value (a running bound, and one from the
 * column's residual); Wigner's sum in MPFR, at a precision raised until its proved bound
 * settles the value, for the rare values neither bound settles (very near a zero of d) and for
 * |beta| below about 2^-600. A single value costs one column, O(2j + 1): about 3 microseconds
 * at 2j = 1 (MPFR's sine and cosine), 10 at 2j = 100 and 0.13 ms at 2j = 2000 (an MPFR sum about
 * 0.35 ms at 2j = 2000); D adds the correctly rounded cosine and sine of its phase (about a
 * microsecond).
 *
 * Memory and threads: a call allocates O(2j + 1) working memory and frees it; MPFR keeps its
 * caches per thread (some kilobytes), freed when the thread ends; nothing else is kept. Every
 * function may run in several threads at once. */

/* d^j_{m1 m2}(beta). */
ANGMOM_API double angmom_wigner_d(int two_j, int two_m1, int two_m2, double beta);

/* D^j_{m1 m2}(alpha, beta, gamma) as its real part in *real and its imaginary part in
 * *imaginary (both NaN on an error); a C99 double complex is the pair real + I * imaginary. */
ANGMOM_API void angmom_wigner_D(int two_j, int two_m1, int two_m2, double alpha, double beta,
                                double gamma, double* real, double* imaginary);

/* The whole matrix d^j(beta) into matrix[0 .. (2j + 1)^2 - 1], row by row: matrix[r (2j + 1) + c]
 * is d^j_{m1 m2}(beta) with m1 = -j + r and m2 = -j + c, each value as angmom_wigner_d gives
 * it (within 2 ulps). Returns 0; -2 when `size` (the number of doubles at `matrix`) is below
 * (2j + 1)^2, and -3 with errno EDOM or ERANGE as above, both writing nothing. Cost
 * O((2j + 1)^2): half the columns by the recurrence, the rest by the symmetries
 * d_{m1 m2} = (-1)^(m2 - m1) d_{m2 m1} = d_{-m2,-m1}; about 0.07 ms at 2j = 100 and 26 ms at
 * 2j = 2000, with O(2j + 1) working memory beside the matrix. */
ANGMOM_API int angmom_wigner_d_matrix(double* matrix, size_t size, int two_j, double beta);

#ifdef __cplusplus
}
#endif

#endif /* ANGMOM_H */
