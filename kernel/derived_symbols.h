// Symbols built on the 3j and 6j symbols: Racah's W coefficient and the Gaunt coefficients, the
// integrals of three spherical harmonics, each correctly rounded to the nearest double and exact.
//
// Racah's W(a b c d; e f) = (-1)^(a+b+c+d) {a b e; d c f}: the 6j symbol's value with a sign,
// so its pipeline (symbols.h) is the 6j symbol's, and the negation is exact; where the 6j table
// holds the symbol (every 2j <= 20) W reads it directly with the phase folded in, in one call
// with the rest as a tail call, as the 6j symbol does: about 6.3 ns against the 6j symbol's
// 5.8 ns (the phase), and within 6 % of the 6j symbol up to 2j = 100, the same beyond.
// Range: every doubled spin from 0 to largest_two_j.
//
// The Gaunt coefficients, on doubled integer degrees and orders (two_l = 2l, two_m = 2m, both
// even: the callers check that every l and m is whole):
//   complex  G(l1 l2 l3; m1 m2 m3) = ∫ Y_l1^m1 Y_l2^m2 Y_l3^m3 dΩ
//          = √((2l1 + 1)(2l2 + 1)(2l3 + 1) / (4π)) (l1 l2 l3; 0 0 0) (l1 l2 l3; m1 m2 m3),
//     with the spherical harmonics of Condon and Shortley, as sympy's gaunt takes them;
//   real     R(l1 l2 l3; μ1 μ2 μ3) = ∫ Z_l1^μ1 Z_l2^μ2 Z_l3^μ3 dΩ, the real harmonics
//     Z_l^μ = Σ_m U^μ_m Y_l^m of sympy's real_gaunt (Homeier and Steinborn's unitary U):
//     Z_l^0 = Y_l^0, and for μ > 0 Z_l^μ = (Y_l^-μ + (-1)^μ Y_l^μ) / √2 and
//     Z_l^-μ = i (Y_l^-μ - (-1)^μ Y_l^μ) / √2; the coefficient is the real part of the sum over
//     the complex Gaunt coefficients, as sympy forms it.
// Both are sign × √(p/q) / √π with p/q rational: the exact functions give p/q, in lowest terms,
// the factor 1/√π left out. Range: every doubled l from 0 to largest_two_j (l up to 1000).
// Zeros: +0.0 (sign 0, 0/1) where a rule says zero: l1 + l2 + l3 odd, a triad broken, |m| > l,
// m1 + m2 + m3 != 0 (complex); for the real coefficient also an odd number of negative μ, and
// orders that no choice of signs of the |μ| makes add up to zero.
//
// Paths of a Gaunt coefficient:
// - the selection rules;
// - l1 + l2 + l3 <= 60: the 3j symbol of the orders from the table of small symbols with its
//   rest (within 2^-76.9 relative), times the degrees' factor √((2l1 + 1)(2l2 + 1)(2l3 + 1) /
//   (4π)) (l1 l2 l3; 0 0 0) from a table of its own (87 kB, built from the 3j table at the first
//   call) in double-double, rounded where that is proved (all but about one in ten million):
//   some 25-30 ns, twice a 3j symbol from the table;
// - every 2l <= 300: the 3j symbol of the orders as the wide certified path's double-double
//   estimate with its bound (certified_wide.h), (l1 l2 l3; 0 0 0) in closed form from constant
//   tables of √(n!) and 1/√(n!) (4.8 kB, n <= 149) where l1 + l2 + l3 <= 148 and as the wide
//   path's estimate beyond, multiplied by √(weight / π), rounded where that is proved: some
//   0.08-0.3 µs, 1.5 to 2.3 times the 3j symbol;
// - otherwise, and where no path above proves its rounding: the exact square of the 3j symbol of
//   the orders (prime_factorised.h) and that of (l1 l2 l3; 0 0 0) in closed form (a quotient of
//   multinomial coefficients, four binomials: no sum), multiplied, in lowest terms, and
//   √(p / (q π)) rounded once: bracketed by the correctly rounded roots of p / (q π⁺) and p / (q
//   π⁻) with rational bounds π⁻ < π < π⁺ from Machin's formula, at 128 bits and more until both
//   roots agree (the value is irrational, π being transcendental, so they do): about 6 µs a
//   coefficient on average over random ones with every l <= 200, some twice the 3j symbol there.
//
// State and threads: every function may be called from several threads at once. The table of
// the degrees' factors is built once, at the first call, safely from any thread; each thread
// keeps its GMP working numbers and its bounds on π at the largest precision it has needed.
#ifndef KERNEL_DERIVED_SYMBOLS_H
#define KERNEL_DERIVED_SYMBOLS_H

#include "exact_arithmetic.h"

namespace angmom::kernel {

// Racah's W(a b c d; e f), correctly rounded and exact.
double racah_w_rounded(int two_a, int two_b, int two_c, int two_d, int two_e, int two_f);
void racah_w_square(int two_a, int two_b, int two_c, int two_d, int two_e, int two_f,
                    ExactSquare& square);

// The complex and the real Gaunt coefficients, correctly rounded, and their squares times π
// (sign × √(square) / √π is the coefficient). Every two_l and two_m even, 0 <= two_l <=
// largest_two_j.
double gaunt_rounded(int two_l1, int two_l2, int two_l3, int two_m1, int two_m2, int two_m3);
void gaunt_square(int two_l1, int two_l2, int two_l3, int two_m1, int two_m2, int two_m3,
                  ExactSquare& square);
double real_gaunt_rounded(int two_l1, int two_l2, int two_l3, int two_m1, int two_m2, int two_m3);
void real_gaunt_square(int two_l1, int two_l2, int two_l3, int two_m1, int two_m2, int two_m3,
                       ExactSquare& square);

// The double nearest to sign × √(p / (q π)), halfway cases to even (none occur: the number is 0
// or irrational), over the whole range of doubles; p >= 0, q > 0. Exact arithmetic throughout.
double nearest_signed_root_over_pi(int sign, const mpz_class& p, const mpz_class& q);

}  // namespace angmom::kernel

#endif  // KERNEL_DERIVED_SYMBOLS_H
