/* angmom: Wigner 3j, 6j and 9j symbols and Clebsch-Gordan coefficients, correctly rounded; with
 * them Racah's W coefficient, the complex and real Gaunt coefficients, whole families (every 3j
 * or 6j symbol over j3, every coefficient of a coupling) in one call, and Wigner's rotation
 * matrices d and D (see their sections, the rotation matrices' at the end of this header).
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
 *   tables: 3j symbols and Clebsch-Gordan coefficients with every 2j <= 40 (the table holds
 *     those with j1 + j2 + j3 <= 60), 6j symbols with every 2j <= 20, 9j symbols with every
 *     2j <= 10. Each
 *     value is stored once, correctly rounded, for all the symbols its symmetries make equal
 *     (Regge's 72 of the 3j symbol, the 144 of the 6j, the 72 of the 9j), and found from the
 *     symbol's canonical form: 20 to 40 ns a symbol once the table is in the processor's caches,
 *     about 0.1 microseconds for a 9j symbol; a symbol whose part of the table is not yet in
 *     memory costs a page fault more (about a microsecond), and one not yet in the caches a
 *     memory read (about 0.1 microseconds). A Clebsch-Gordan coefficient is the table's 3j
 *     symbol, kept to 2^-76 relative, times the root of 2J + 1 by two fused multiply-adds,
 *     whose rounding the build checks for every coefficient the table holds: within a few
 *     percent of the 3j symbol's time.
 *   selection rules: a zero costs a few nanoseconds.
 *   middle certified path: 3j symbols and Clebsch-Gordan coefficients with a 2j above 40 and
 *     every 2j <= 64: the sum exact in 128-bit integers from a table of binomials, the prefactor
 *     a product of square roots of factorials from tables in double-double, no division and no
 *     root: about 20-25 ns at 2j = 60 (a third of the time a table's part must come from memory
 *     first). Its tables are constants of the library (25 kB), with no cost at first use.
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
 * coefficients, and an index of 160 kB), 2 MB for the 6j symbols, 1.9 MB for the 9j symbols,
 * 2 MB for the 6j families' symbols past the 6j table (read by the families only);
 * nothing of them is computed at run time. Built once, at their first use and safely from any
 * thread: the prime factorisations of the integers up to 8192 for the exact path (about 170 kB) and
 * 0! to 81! in double-double (1.3 kB), and the Gaunt coefficients' degree factors (87 kB);
 * constant: factorials to 511! in scaled double-double (24 kB), binomial coefficients (14 kB),
 * the middle 3j path's binomials and roots of factorials (25 kB), the 6j and 9j middle paths'
 * factorials to 151! (4.9 kB), the 6j middle path's roots of factorials to 151! (4.9 kB), the
 * exact 9j path's prime exponents of factorials to 127! (9.2 kB)
 * and the Gaunt coefficients' roots of factorials to 149! (4.8 kB).
 * Each thread keeps, for reuse, GMP working numbers and exponent vectors as large as the largest
 * symbol it has evaluated (at most a few hundred kilobytes), the families' working vectors (at
 * most ten double-doubles a value of the largest 3j family and coupling row it has evaluated, at
 * most 330 kB each; six double-doubles and five doubles a value of the largest 6j family, at most
 * 240 kB, and for the 6j family with AVX2 four double-doubles more, at most 128 kB) and rational
 * bounds on π at the precision its Gaunt coefficients have needed (a few hundred bytes), freed when
 * the thread ends. Nothing else is kept.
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

/* The 3j symbol (j1 j2 j3; m1 m2 m3). Paths: the table where every 2j <= 40; the middle path
 * where every 2j <= 64 (it checks the selection rules itself); the selection rules; the certified
 * paths where every 2j <= 300 and they prove their rounding; the exact path otherwise. */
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

/* ---- Reading typed values ------------------------------------------------------------------- */

/* What angmom_parse_spin makes of a text. */
enum {
  ANGMOM_PARSE_OK = 0,
  ANGMOM_PARSE_NOT_A_NUMBER = 1,   /* "", "abc", "1/0", "1_0", "--1", digits other than ASCII's */
  ANGMOM_PARSE_NOT_HALF_WHOLE = 2, /* "0.7", "1/3", "1.25": a number, but not a multiple of 1/2 */
  ANGMOM_PARSE_NOTATION = 3        /* "1e3", "0x10", "inf", "nan", "1.5/2": not read */
};

/* Reads a spin or projection typed as a whole number, a decimal or a fraction: text[0 .. length)
 * is an optional sign, then digits with an optional decimal point ("1", "-2", "+1.5", ".5",
 * "1.50") or two runs of digits with a slash between them ("3/2", "-1/2"), nothing before or
 * after. On ANGMOM_PARSE_OK it stores twice the value in *two_value, which the value must make
 * whole; a value of any length and notation whose double exceeds 10^9 is held at +-10^9 (far
 * beyond every range, so that the functions above report it as out of range, and never wrapped).
 * Otherwise it returns the status and leaves *two_value alone. Keeps no state; any thread. */
ANGMOM_API int angmom_parse_spin(const char* text, size_t length, int* two_value);

/* The status as words for a message ("not a whole or half-whole number"); NULL for
 * ANGMOM_PARSE_OK or a status that is none of the above. */
ANGMOM_API const char* angmom_parse_message(int status);

/* ---- Racah's W coefficient ------------------------------------------------------------------ */

/* Racah's W(a b c d; e f) = (-1)^(a+b+c+d) {a b e; d c f}, on doubled spins in W's own order:
 * the 6j symbol's value with a sign, correctly rounded as the 6j symbol is (the negation is
 * exact), by the 6j symbol's paths and at about its cost (5 to 9 % more up to 2j = 100, for
 * the phase). Zero where a triad of that 6j symbol, (a b e) (a c f) (d b f) (d c e), fails.
 * Domain, range and errors as for angmom_6j. The exact function writes W's square, with W's
 * sign. */
ANGMOM_API double angmom_racah_w(int two_a, int two_b, int two_c, int two_d, int two_e, int two_f);
ANGMOM_API int angmom_racah_w_exact(char* square, size_t size, int two_a, int two_b, int two_c,
                                    int two_d, int two_e, int two_f);

/* ---- Gaunt coefficients ---------------------------------------------------------------------- */

/* The Gaunt coefficients, integrals over the sphere of three spherical harmonics of degrees
 * l1 l2 l3 and orders m1 m2 m3, with doubled arguments (two_l = 2l, two_m = 2m) like every spin
 * here, so that angmom_gaunt(2, 2, 4, 0, 0, 0) is the integral for l = 1, 1, 2:
 *   complex (sympy's gaunt): ∫ Y_l1^m1 Y_l2^m2 Y_l3^m3 dΩ
 *     = √((2l1 + 1)(2l2 + 1)(2l3 + 1) / (4π)) (l1 l2 l3; 0 0 0) (l1 l2 l3; m1 m2 m3),
 *     the harmonics with the Condon-Shortley phase (no complex conjugate is taken);
 *   real (sympy's real_gaunt): ∫ Z_l1^m1 Z_l2^m2 Z_l3^m3 dΩ over the real harmonics
 *     Z_l^0 = Y_l^0, Z_l^m = (Y_l^-m + (-1)^m Y_l^m) / √2 and Z_l^-m = i (Y_l^-m - (-1)^m Y_l^m) /
 * √2 for m > 0. Each value is the exact coefficient correctly rounded (halfway cases cannot occur:
 * the coefficient is sign × √(p/q) / √π, zero or irrational). Zero (+0.0) where a rule makes the
 * coefficient vanish: l1 + l2 + l3 odd, a triangle rule broken, some |m| > l, m1 + m2 + m3 != 0
 * (complex); for the real coefficient an odd number of negative orders, or orders whose
 * magnitudes no choice of signs makes add up to zero.
 * Domain and range: EDOM (NaN) for a negative two_l, or an odd two_l or two_m (no spherical
 * harmonic has a half-whole degree or order), ERANGE (NaN) for some two_l above
 * ANGMOM_LARGEST_TWO_J (so l up to 1000).
 * Paths: the selection rules; where l1 + l2 + l3 <= 60, the 3j symbol from the table with its
 * next bits times √((2l1 + 1)(2l2 + 1)(2l3 + 1) / (4π)) (l1 l2 l3; 0 0 0) from a table of those
 * (87 kB, built at the first call, safely from any thread), in double-double and rounded where
 * that is proved (about 25-30 ns); where every l <= 150, the two 3j symbols in double-double
 * with their bounds from the wide certified path, multiplied and rounded where that is proved
 * (0.1-0.3 µs); otherwise the exact squares of the two 3j symbols and one rounding of
 * √(p / (q π)) with rational bounds on π (10-100 µs at l of hundreds). */
ANGMOM_API double angmom_gaunt(int two_l1, int two_l2, int two_l3, int two_m1, int two_m2,
                               int two_m3);
ANGMOM_API double angmom_real_gaunt(int two_l1, int two_l2, int two_l3, int two_m1, int two_m2,
                                    int two_m3);

/* A buffer of this many chars holds the exact square of every Gaunt coefficient in range: with
 * J = l1 + l2 + l3 <= 3000, each 3j symbol's denominator divides (J + 1)! (J!)^2, fewer than
 * 27,403 digits, so the product's q with the weight's factor 4 × 2^3 has at most 54,808 digits;
 * p/q <= (2l + 1)^3 / 4 < 10^10, so p has at most 54,818, and "p/q" with its NUL at most
 * 109,628 chars; 114,688 (112 KiB) leaves a margin. */
#define ANGMOM_GAUNT_EXACT_SIZE 114688

/* The exact Gaunt coefficients: as the other exact functions, the sign returned and "p/q" in
 * lowest terms written, but here the coefficient is sign × √(p/q) / √π: the square written is
 * that of the coefficient times π. */
ANGMOM_API int angmom_gaunt_exact(char* square, size_t size, int two_l1, int two_l2, int two_l3,
                                  int two_m1, int two_m2, int two_m3);
ANGMOM_API int angmom_real_gaunt_exact(char* square, size_t size, int two_l1, int two_l2,
                                       int two_l3, int two_m1, int two_m2, int two_m3);

/* ---- Families ----------------------------------------------------------------------------------
 */

/* The most values of a 3j or 6j family: 2 min(j1, j2) + 1 with 2j up to ANGMOM_LARGEST_TWO_J. */
#define ANGMOM_FAMILY_SIZE (ANGMOM_LARGEST_TWO_J + 1)

/* Every 3j symbol (j1 j2 j3; m1 m2 -m1-m2) over j3 = j3_min, j3_min + 1, ..., j1 + j2, with
 * j3_min = max(|j1 - j2|, |m1 + m2|) (raised by one half where that differs from j1 + j2 by a
 * half-whole number); values[i] is the symbol at two_j3 = *two_j3_min + 2i, each the value
 * angmom_3j gives, bit for bit. All zero where m1 or m2 does not belong to its spin.
 * Returns the count n (0 where |m1 + m2| > j1 + j2) and sets *two_j3_min (unless two_j3_min is
 * NULL); writes the n values only when size >= n, so that size 0 asks for the count. Returns -3,
 * writing nothing, with errno EDOM for a negative two_j1 or two_j2 and ERANGE where
 * two_j1 + two_j2 (the largest 2j3) exceeds ANGMOM_LARGEST_TWO_J.
 * Cost: O(n). Within the library's 3j table (j1 + j2 + j3 <= 60) the family is read by one walk
 * along the table, about 4 ns a value. Beyond it the family is the eigenvector of J1z among the
 * coupled states, by its three-term recurrence in double-double with a rigorous bound on every
 * value, started from the table's last two values where the family crosses the table's edge;
 * the values that bound cannot round (those far below the family's largest, and any near a
 * halfway point) are evaluated as single symbols: 13-20 ns a value with AVX2 and FMA, about
 * 50 ns without. */
ANGMOM_API int angmom_3j_family(double* values, size_t size, int* two_j3_min, int two_j1,
                                int two_j2, int two_m1, int two_m2);

/* Every 6j symbol {j1 j2 j3; j4 j5 j6} over j3 = max(|j1 - j2|, |j4 - j5|) ... min(j1 + j2,
 * j4 + j5), values[i] at two_j3 = *two_j3_min + 2i, each the value angmom_6j gives (0 where a
 * triad with j6 fails). None (count 0) where j1 + j2 and j4 + j5 differ by a half-whole number.
 * Returns, writes and sets as angmom_3j_family; -3 with EDOM for a negative doubled spin, ERANGE
 * for one above the range or for min(two_j1 + two_j2, two_j4 + two_j5) above it.
 * Cost: O(n). Where j1, j2, j4, j5 and j6 all have 2j <= 20 the family is read symbol by symbol
 * from the library's 6j table and, past 2j3 = 20, from its table of the families' further 6j
 * symbols, about 4.5 ns a value; otherwise the family, times √((2j3 + 1)(2j6 + 1)), is the
 * eigenvector of Schulten and Gordon's recurrence made symmetric, evaluated in double-double with a
 * rigorous bound on every value as for the 3j family (10-15 ns a value with AVX2 and FMA, 20-25
 * without, plus those the bound cannot round, as single symbols, and where the last value is too
 * small to sign the vector, one single symbol for the sign). */
ANGMOM_API int angmom_6j_family(double* values, size_t size, int* two_j3_min, int two_j1,
                                int two_j2, int two_j4, int two_j5, int two_j6);

/* Every Clebsch-Gordan coefficient of the coupling j1 + j2 -> J: row k (k = 0 ... 2J) for
 * M = -J + k, each row the coefficients <j1 m1, j2 M-m1 | J M> over m1 = max(-j1, M - j2) ...
 * min(j1, M + j2) in increasing order, rows one after the other, each the value angmom_cg gives.
 * Returns the count n of all coefficients (at most (2j1 + 1)(2j2 + 1); 0 where (j1 j2 J) breaks
 * the triangle rule) and writes them only when size >= n. Where row_starts is not NULL it must
 * hold 2J + 2 entries: row_starts[k] is where row k begins and row_starts[2J + 1] = n, written
 * whenever the count is returned. Returns -3 with errno EDOM or ERANGE, writing nothing, as
 * angmom_cg for j1, j2 and J. Cost: O(n); the rows M < 0 mirror the rows M > 0. Within the 3j
 * table a row is read by one walk along it (about 5 ns a coefficient); beyond, each row is the
 * eigenvector of J² among the product states of its M, by the certified recurrence of
 * angmom_3j_family (about 10 ns a coefficient; those its bound cannot round as single
 * coefficients). */
ANGMOM_API int angmom_cg_table(double* values, size_t size, size_t* row_starts, int two_j1,
                               int two_j2, int two_J);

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
 * d_{m1 m2} = (-1)^(m2 - m1) d_{m2 m1} = d_{-m2,-m1}, eight columns at a time in AVX-512 lanes
 * (four with AVX2, two without); about 16 us at 2j = 100, 0.18 ms at 400 and 6 ms at 2j = 2000
 * with AVX-512, with O(2j + 1) working memory beside the matrix. */
ANGMOM_API int angmom_wigner_d_matrix(double* matrix, size_t size, int two_j, double beta);

#ifdef __cplusplus
}
#endif

#endif /* ANGMOM_H */
