// The exact 9j symbol of small spins in fixed-width integers, for the symbols whose sum over x
// cancels too deeply for the certified double-double paths (the zeros that no symmetry
// explains, and the near-zeros): the same exact sum as the GMP path (prime_factorised.h), with
// the factorials as prime exponents and every integer in at most `small_exact_words` words of
// 64 bits on the stack, no allocation and no GMP call until the one rounding.
//
// Range: admissible symbols (the caller checks the selection rules) with every doubled spin at
// most small_exact_largest_two_j_9j. Every factorial is then at most 126! (the inner Racah sums'
// (t + 1)! with t <= (3 × 50 + 100) / 2 = 125, the triangle coefficients' (a + b + c + 1)! <=
// 101!), so 31 primes, up to 127, describe them all.
// Accuracy: exact. Each operation on the fixed-width integers checks its carry out of the top
// word; a number that would outgrow the width declines the symbol (false, `value` untouched)
// rather than lose a bit, so an answer is always the exact sum. The nonzero square is handed to
// nearest_signed_root (exact_arithmetic.h), which rounds it once; a sum that is exactly zero
// gives +0.0 without it, as the GMP path does. So every answer is the GMP path's double, bit for
// bit. The widest integer met (the square's numerator) was 4 words in 40,000 random symbols at
// 2j <= 20 and 9 words in 3,000 at 2j = 41 to 50, so the width leaves room; a symbol that
// outgrew it would only cost the GMP path.
//
// Cost: about 0.3 us for a declined symbol with two values of x at 2j = 20, 0.7 us on average
// for the declined ones there (the GMP path 0.5 and 1.2 us), 2.5 us with cold caches (GMP
// 5.4 us); 5 us for a declined symbol at 2j = 50 (GMP 9 us).
//
// State and threads: no state beyond constant tables built at compile time (the factorials'
// prime exponents to 127! in 16-bit lanes and the factorisations of 1 to 127, 9.2 kB) and the
// rounding's thread_local numbers; safe from any thread.
#ifndef KERNEL_NINE_J_SMALL_EXACT_H
#define KERNEL_NINE_J_SMALL_EXACT_H

namespace angmom::kernel {

constexpr int small_exact_largest_two_j_9j = 50;
constexpr int small_exact_words = 16;

// {ja jb jab; jc jd jcd; jac jbd J}, row by row: sets `value` to the correctly rounded symbol
// and gives true, or gives false where an integer would outgrow small_exact_words words.
bool nine_j_small_exact(int two_ja, int two_jb, int two_jab, int two_jc, int two_jd, int two_jcd,
                        int two_jac, int two_jbd, int two_j, double& value);

}  // namespace angmom::kernel

#endif  // KERNEL_NINE_J_SMALL_EXACT_H
