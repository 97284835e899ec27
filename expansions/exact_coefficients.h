// The exact coefficients of an expansion's terms, for the command line: each the product of one
// to three Clebsch-Gordan coefficients as the couplings multiply them, with its sign, its square
// p/q in lowest terms as decimal digits, whether p/q is the square of a fraction, and the
// correctly rounded double.
//
// The work is shared across a run. A coupled state's coefficients of one coupling come from one
// walk down its projections (kernel/prime_factorised.h), never one at a time: for two momenta
// the walk of each state |j1 j2; J M> with M >= 0, and the state of -M from its mirror image,
// <j1 -m1, j2 -m2 | J -M> = (-1)^(j1+j2-J) <j1 m1, j2 m2 | J M>, digits and all, and for equal
// spins the second half of a state from its first, <j m2, j m1 | J M> = (-1)^(2j-J)
// <j m1, j m2 | J M>; for three and four momenta every column of factors a run meets is kept,
// factorised, so that a term is a sum of exponent vectors and a product of small residuals, in
// lowest terms with no gcd, and each distinct factor is evaluated once a run, each distinct
// product's texts and double once (for three momenta once a coupling jAB, J, whose products
// are mostly its own) (the memory kept is bounded, 256 MB by default: past it the store starts
// afresh, and two momenta walk a state of -M again).
//
// Range: the command line's, typed spins adding up to at most 1000 (every 2j <= 2000).
// Accuracy: exact; the double is the exact value correctly rounded.
// State and threads: one object per run, one thread; a coefficient's texts stay valid until the
// next call. For three and four momenta a product is found again by the sum of its factors'
// exponents, and the products' records are kept in blocks of 2 MB advised as huge pages (three
// momenta write a new coupling's products into the records of the one before). A
// state of -M of three or four momenta reads its terms backwards from the state of M, by the
// mirror phase of all its couplings (kept up to a sixteenth of the bound); where the first pair
// coupled has equal spins (or the second of add_four_pair), a term of exchanged projections
// takes its partner's in the same state, by the exchange phase (a grid of at most 2^12 terms);
// a new product whose p and q fit a word is formed, written and rounded from its key in words.
#ifndef EXPANSIONS_EXACT_COEFFICIENTS_H
#define EXPANSIONS_EXACT_COEFFICIENTS_H

#include <gmpxx.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "expansion_program.h"

// Gives a string that is to hold a text of 17 to 32 characters (`size`) the capacity 31 at
// least, so that a printer may copy the text as 32 fixed bytes, which its storage then holds;
// for a shorter or longer text the string is left as it is. Called before the text is written,
// so that a string whose storage is reused allocates at most once. Not thread-safe for one
// string; safe for distinct ones.
inline void reserve_copy_room(std::string& text, std::size_t size) {
  if (size > 16 && size <= 32 && text.capacity() < 31) text.reserve(31);
}

// The double nearest to sign × √(p / q) for 0 < p <= q (sign -1 or 1), as
// kernel::nearest_signed_root gives it, mostly from a root in x87 extended precision: the
// leading 64 bits of p and of q (each cut short by less than 2^-63 of itself), their quotient
// and its root, each rounded to 64 bits, are within 4 units of the 64th bit of the root, so that
// the double nearest to that approximation is the nearest to the root unless its bits past the
// 53rd lie within 8 units of a midpoint between two doubles (about one root in a hundred): that
// one, a root below 2^-1000 and a platform whose long double is not the x87's are left to
// nearest_signed_root's exact comparisons. Range: any such p and q. Accuracy: correctly
// rounded, halfway cases to even. No state; thread-safe.
double nearest_root_of_square(int sign, const mpz_class& p, const mpz_class& q);

// The square p/q of a coefficient in lowest terms, as numbers and as decimal digits ("0" and
// "1" for a zero), and whether it is the square of a fraction, root_p / root_q.
// The digit strings (p_digits, q_digits, root_p, root_q) have the capacity reserve_copy_room
// gives them.
struct ExactSquareTexts {
  mpz_class p, q;
  std::string p_digits, q_digits;
  bool rational_root = false;
  std::string root_p, root_q;  // when rational_root
  // The form "√(p/q)" (or "a/b" for a rational root) has more characters than the store's
  // longest_form: then its digits are written only where the numbers' sizes left its length
  // open (near the bound), and are empty otherwise. For two momenta whose typed spins add up
  // to 90 or more such a square is mostly never formed (kernel/prime_factorised.h,
  // clebsch_gordan_column_cut): p and q are then 0 and 1, and only the sign, the double and
  // rational_root are the square's.
  bool long_form = false;
  // The shortest text of the value's magnitude, kept for a printer that writes it: empty until
  // one does (a state of M < 0 shares the texts of its image and so finds it written).
  mutable std::string magnitude_text;
  // The same for a LaTeX printer: its form of the magnitude and that form's estimated width
  // (negative until set), and its form as a double ("\\approx...", empty until set) with
  // the number's characters.
  mutable std::string latex_magnitude, latex_approximation;
  mutable double latex_width = -1;
  mutable std::size_t latex_approximation_size = 0;
  // Whether a printer found the form for people too long, for a positive and a negative
  // value: -1 until one asks.
  mutable signed char text_is_long[2] = {-1, -1};
};

// One term's coefficient: sign × √(p / q).
struct ExactCoefficient {
  int sign = 0;                              // -1, 0 or 1
  double value = 0;                          // correctly rounded (+0.0 for a zero)
  const ExactSquareTexts* square = nullptr;  // valid until the next call of term
};

class ExactCoefficients {
 public:
  // For the coupling `scheme` of the typed doubled spins in ket order (the order they couple).
  // A square whose form for people, "√(p/q)" or "a/b", is longer than `longest_form`
  // characters is marked long_form and gets no digits where its size alone shows it (a printer
  // that cuts such forms needs none); the default writes every square's digits.
  // `kept_bytes` bounds the memory of the columns kept (for two momenta, those of one J; for
  // three and four, the store, which starts afresh past it); past it the work is done again.
  ExactCoefficients(ExpansionScheme scheme, const int two_ket[],
                    std::size_t longest_form = static_cast<std::size_t>(-1),
                    std::size_t kept_bytes = std::size_t{256} << 20);
  ~ExactCoefficients();
  ExactCoefficients(const ExactCoefficients&) = delete;
  ExactCoefficients& operator=(const ExactCoefficients&) = delete;

  // The coefficient of the term with the doubled projections `two_m` (ket order) in the state
  // of the doubled coupled momenta `two_coupled` (as the ket names them after its semicolon:
  // J, M for two momenta; jAB, J, M for three; j12, j34 or j123, J, M for four).
  ExactCoefficient term(const int two_coupled[], const int two_m[]);

 private:
  struct Store;
  std::unique_ptr<Store> store_;
};

#endif  // EXPANSIONS_EXACT_COEFFICIENTS_H
