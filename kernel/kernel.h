// The dialogue's kernel: the routines from which the nine programs' dialogues are built. The
// 3j, 6j and 9j symbols and the Clebsch-Gordan coefficients in the dialogue's double arithmetic
// (dialogue_symbols.cpp, clebsch_gordan.cpp), the search for the exact form [±n/d] of a
// coefficient (exact_form.cpp), and the doubled spins and triangle rule of the calculators
// (doubled_spin.cpp). Every exact value they need comes from the evaluation core (symbols.h).
//
// Spin values (j or m) are doubles holding whole or half-whole numbers. Doubled spins are
// integers holding twice a spin, so that half-whole spins become odd integers, and are named
// two_*. The routines check no selection rule: callers pass admissible arguments.
//
// Accuracy: each symbol is first summed in plain double arithmetic with a bound on its error.
// Where that bound is at most 1e-10 the double arithmetic's value is given as it is: within
// 1e-10 absolute, which for small symbols is no relative accuracy at all (relative errors up to
// 8e-5 occur at 2j <= 40). Where the bound is larger (cancellation from about 2j = 27, overflow
// from 2j = 86), the core's correctly rounded value decides: the double arithmetic's value is
// still given if it lies within 1e-10 of it, the correctly rounded one if not. So every result
// lies within 1e-10 of the exact value, up to 2j = 2000 for 3j symbols, Clebsch-Gordan
// coefficients and 6j symbols and up to 2j = 400 for 9j symbols.
//
// State and threads: the exact evaluation keeps caches (exact symbols met before, the core's
// factorials and working numbers), and the Clebsch-Gordan routines a table of roots; none of
// the routines that evaluate symbols may be called from several threads at once.
// triangle_broken prints its message; nothing else prints.
#ifndef KERNEL_KERNEL_H
#define KERNEL_KERNEL_H

#include <cmath>
#include <cstdint>

namespace angmom::kernel {

// The result of exact_form: the coefficient c is ±√(numerator/denominator).
struct SquareFraction {
  int numerator;    // -1 when no fraction matched; 0 when c² is 0 at a millionth.
  int denominator;  // 0 when numerator is 0; the search bound when numerator is -1.
  char sign;        // '+' when c >= 0 (negative zero included), '-' otherwise (NaN included).
};

// ---- Numeric helpers -------------------------------------------------------------------------

// Converts to a 32-bit integer by truncation toward zero. A value that does not fit, an infinity
// and a NaN all give INT32_MIN, so that no conversion is ever undefined.
inline int to_int32(double value) {
  // Truncation keeps everything strictly between -2^31 - 1 and 2^31; NaN fails both tests.
  if (value > -2147483649.0 && value < 2147483648.0) return static_cast<int>(value);
  return INT32_MIN;
}

// n! as a double: exactly 1 for every n below 2, exact up to 22!, finite up to 170!, and
// positive infinity from 171 on. Each value is the ascending product 1 × 2 × ... × n.
double factorial(int n);

// The nearest integer, halfway cases to even (the default rounding mode, which nothing in these
// programs changes), converted as to_int32 converts. Below 2^52, adding and taking away 2^52 is
// that rounding, in two exact operations and no call.
inline int rounded_to_int32(double value) {
  constexpr double two_to_52 = 4503599627370496.0;
  if (value >= 0 && value < two_to_52) return to_int32((value + two_to_52) - two_to_52);
  return to_int32(std::nearbyint(value));
}

// Largest and smallest of list[1] .. list[count]; list[0] is never read. A count below 2 gives
// list[1].
template <typename Index>
Index max_of(const Index list[], int count) {
  Index result = list[1];
  for (int slot = 2; slot <= count; ++slot) {
    if (list[slot] > result) result = list[slot];
  }
  return result;
}
template <typename Index>
Index min_of(const Index list[], int count) {
  Index result = list[1];
  for (int slot = 2; slot <= count; ++slot) {
    if (list[slot] < result) result = list[slot];
  }
  return result;
}

// (-1)^n: exactly +1 or -1 by the parity of n, without calling pow. Every caller passes the
// base -1.0; any other base gives a NaN rather than a wrong power.
double phase(double base, int n);

// ---- Wigner 3j symbol and Clebsch-Gordan coefficient ------------------------------------------

// The 3j symbol (j1 j2 j3; m1 m2 m3) in the Condon-Shortley convention, by the single-sum
// (Racah) formula, on doubled spins: within 1e-10 of exact for admissible arguments up to
// 2j = 2000, as above; other arguments get the double arithmetic's value as it is.
double three_j_doubled(int two_j1, int two_j2, int two_j3, int two_m1, int two_m2, int two_m3);

// The Clebsch-Gordan coefficient <ja ma, jb mb | J M> = (ja jb J; ma mb -M) × (-1)^(jb - ja - M)
// × (2J + 1)^(1/2): the value add_two prints, clebsch_gordan_product of the single factor
// clebsch_gordan_plain gives. Within 1e-10 of the exact coefficient up to 2j = 2000, and its
// correctly rounded value wherever the double arithmetic may miss by more. The caller guarantees
// ma + mb = M, |ma| <= ja, |mb| <= jb and |ja - jb| <= J <= ja + jb; other arguments get the
// double arithmetic's value as it is. State and threads: as clebsch_gordan_product.
double clebsch_gordan(double ja, double ma, double jb, double mb, double J, double M);

// A Clebsch-Gordan coefficient by plain double arithmetic: the 3j symbol's sum in doubles (never
// corrected) times [(-1)^(jb - ja - M) × (2J + 1)^(1/2)], as clebsch_gordan has always formed it,
// with a rigorous bound on its distance from the exact coefficient that covers the 3j symbol's
// error, the rounding of the root and that of the product.
struct PlainCoefficient {
  double value;
  double error;  // infinite where factorials overflow or the spins name no coefficient
  int two_ja, two_ma, two_jb, two_mb, two_j;  // the doubled spins; 2M = 2ma + 2mb
  bool exact_exists;  // admissible and within 2j = 2000 (so never for spins that are not
                      // whole or half-whole): the exact coefficient can be formed
};

// The plain coefficient <ja ma, jb mb | J M> on spin values, without its exact value. Spins that
// are not whole or half-whole, or whose 3j symbol has a factorial argument that is not whole,
// name no coefficient: they give a NaN with an infinite bound. Keeps a table of the roots
// (2J + 1)^(1/2) it has formed: not for use from several threads at once.
PlainCoefficient clebsch_gordan_plain(double ja, double ma, double jb, double mb, double J,
                                      double M);

// The product of `count` (1 to 3) Clebsch-Gordan coefficients as the expansions print it. The
// double arithmetic's product, formed left to right ((f[0] × f[1]) × f[2]) from the factors'
// plain values, comes with a rigorous bound on its error carried through each factor and each
// rounding. It is given where that bound is at most 1e-10, or where some factor has no exact
// value. Otherwise the exact product sign × √(P/Q), with P/Q the product of the factors' rational
// squares, decides: the double product is still given where it lies within 1e-10 of the exact
// product (judged on the exact product's nearest double, with a margin for that rounding), and
// that nearest double (halfway cases to even) where it does not. So the result lies within 1e-10
// of the exact product for all admissible factors up to 2j = 2000.
// State: the exact squares and roundings of the 3j symbols met (at most about 64 MB and 50 MB,
// then forgotten), the exact factorials and GMP working numbers: not for use from several
// threads at once.
double clebsch_gordan_product(const PlainCoefficient factors[], int count);

// The distance from the exact value within which clebsch_gordan and clebsch_gordan_product give
// every coefficient and product: so a value known to lie within some bound of the exact one lies
// within that bound plus this of what they give.
constexpr double largest_printed_error = 1e-10;

// ---- Range of exact answers -------------------------------------------------------------------

// Up to these doubled spins every symbol is within 1e-10 of exact: where cancellation or overflow
// spoils the double arithmetic, the symbol is evaluated exactly. A 3j or 6j symbol at the top of
// the range takes a few milliseconds, a 9j symbol about a tenth of a second.
constexpr int largest_exact_doubled_spin = 2000;    // 3j, Clebsch-Gordan and 6j
constexpr int largest_exact_doubled_spin_9j = 400;  // 9j

// ---- Exact form ------------------------------------------------------------------------------

// Matches c² against the fractions n/d with 1 <= n <= d <= bound at a resolution of one
// millionth: the first n/d, in the order n, then d, whose value ((n × 1.0) / d) × 1.0 × 1000000
// rounds (halfway cases to even) to the same integer as (c × c) × 1000000. The programs pass the
// bound 100, or 1000 for the four-momentum pair coupling, and the tests check the search against
// the full one for both. Pure; a few dozen operations whatever the bound.
SquareFraction exact_form(double c, int bound);

// The square that exact_form matches, round((c × c) × 1000000) as a 32-bit integer, halfway cases
// to even: never smaller for a larger |c|. INT32_MIN for a square that does not fit, an infinity
// or a NaN. Inline: it is asked of every printed coefficient.
inline int exact_form_target(double c) { return rounded_to_int32((c * c) * 1000000.0); }

// The target a fraction stands for, round(((n × 1.0) / d) × 1.0 × 1000000), halfway cases to
// even: exact_form matches c to n/d (n <= d <= bound) exactly where exact_form_target(c) equals
// it. Inline, like exact_form_target.
inline int exact_form_target_of_fraction(int n, int d) {
  return rounded_to_int32(((n * 1.0) / d) * 1.0 * 1000000.0);
}

// The record exact_form gives every coefficient of the target `target` and the sign `sign`.
SquareFraction exact_form_of_target(int target, char sign, int bound);

// ---- Doubled spins and the triangle rule -----------------------------------------------------

// Twice the typed value, rounded down with a slack of 0.01, as the calculators read what is typed
// (contrast doubled_if_half_whole, which refuses every value that is not exactly half-whole): the
// largest multiple of one half not above |value| + 0.01, given the sign of value (so 0.49 and 0.5
// both give 1); INT32_MIN when the result does not fit, or for an infinity or a NaN. The
// calculators' conversion of typed values.
int doubled(double value);

// Twice `value` exactly, where it is whole or half-whole and twice it fits in 32 bits; INT32_MIN
// for anything else (0.7, an infinity, a NaN). Nothing is rounded. Inline: the expansions ask it
// of every projection they index with.
inline int doubled_if_half_whole(double value) {
  const double product = value * 2;
  // -2^31 itself is INT32_MIN, the refusal, either way; a NaN fails the test too.
  if (!(std::fabs(product) < 2147483648.0)) return INT32_MIN;
  const int two_value = static_cast<int>(product);
  return two_value == product ? two_value : INT32_MIN;
}

// 1 when the doubled spins two_x, two_y, two_z break the triangle rule (odd sum,
// y < |x - z| or y > x + z), after printing "\n!! (x,y,z) breaks triangle rule:" with the three
// doubled values; 0, silently, when they satisfy it.
int triangle_broken(int two_x, int two_y, int two_z);

// ---- 6j and 9j symbols -----------------------------------------------------------------------

// The Wigner 6j symbol {j1 j2 j3; j4 j5 j6} of doubled spins, row by row. The caller guarantees
// that the triads (j1 j2 j3), (j1 j5 j6), (j4 j2 j6), (j4 j5 j3) have even sums; a triad that
// breaks a triangle inequality gives exactly 0. Within 1e-10 of exact up to 2j = 2000, as above.
double six_j_rows(int two_j1, int two_j2, int two_j3, int two_j4, int two_j5, int two_j6);

// The same symbol {A B E; D C F} in the argument order of Racah's W(abcd;ef), as the 6j
// calculator takes its values: equal to (-1)^(A+B+C+D) W(A B C D; E F), and to
// six_j_rows(a, b, e, d, c, f).
double six_j(int two_a, int two_b, int two_c, int two_d, int two_e, int two_f);

// The Wigner 9j symbol {ja jb jab; jc jd jcd; jac jbd J} of nine doubled spins, summed over
// products of three 6j symbols. The caller guarantees that all rows and columns satisfy the
// triangle rule. Within 1e-10 of exact up to 2j = 400, as above.
double nine_j(int two_ja, int two_jb, int two_jab, int two_jc, int two_jd, int two_jcd, int two_jac,
              int two_jbd, int two_j);

}  // namespace angmom::kernel

// The programs' layers over the kernel use its routines by their plain names; the definitions
// live in the namespace, so no program or library user meets them as global symbols.
using angmom::kernel::clebsch_gordan;
using angmom::kernel::clebsch_gordan_plain;
using angmom::kernel::clebsch_gordan_product;
using angmom::kernel::doubled;
using angmom::kernel::doubled_if_half_whole;
using angmom::kernel::exact_form;
using angmom::kernel::exact_form_of_target;
using angmom::kernel::exact_form_target;
using angmom::kernel::exact_form_target_of_fraction;
using angmom::kernel::factorial;
using angmom::kernel::largest_exact_doubled_spin;
using angmom::kernel::largest_exact_doubled_spin_9j;
using angmom::kernel::largest_printed_error;
using angmom::kernel::max_of;
using angmom::kernel::min_of;
using angmom::kernel::nine_j;
using angmom::kernel::phase;
using angmom::kernel::PlainCoefficient;
using angmom::kernel::rounded_to_int32;
using angmom::kernel::six_j;
using angmom::kernel::six_j_rows;
using angmom::kernel::SquareFraction;
using angmom::kernel::three_j_doubled;
using angmom::kernel::to_int32;
using angmom::kernel::triangle_broken;

#endif  // KERNEL_KERNEL_H
