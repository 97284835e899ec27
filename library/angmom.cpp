// The library angmom: the public faces of the evaluation core. The C functions check the domain
// and the range and report errors through errno; the C++ functions throw; both hand the
// evaluation itself to the core (kernel/symbols.h), which gives every value correctly rounded
// and every exact square.
#include <angmom.h>

#include <algorithm>
#include <angmom.hpp>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "derived_symbols.h"
#include "exact_arithmetic.h"
#include "families.h"
#include "symbols.h"

namespace kernel = angmom::kernel;

namespace {

// What the checks of the arguments decide before any evaluation.
enum class Outcome { evaluated, out_of_domain, out_of_range };

// EDOM for a negative doubled spin j, then ERANGE for one above the range.
Outcome spins_outcome(std::initializer_list<int> two_js, int largest) {
  // All the spins are tested for a negative value before any is tested against the limit, so the
  // order of the arguments does not matter: one spin above the limit followed by a negative one
  // still gives out_of_domain.
  for (int two_j : two_js) {
    if (two_j < 0) return Outcome::out_of_domain;
  }
  for (int two_j : two_js) {
    // The limit itself is accepted; only a doubled spin strictly above it is refused.
    if (two_j > largest) return Outcome::out_of_range;
  }
  return Outcome::evaluated;
}

// Also the check for the Clebsch-Gordan functions, which pass J as the third spin. Projections are
// not looked at here; they go to the kernel as the caller gave them.
Outcome three_j_outcome(int two_j1, int two_j2, int two_j3) {
  return spins_outcome({two_j1, two_j2, two_j3}, ANGMOM_LARGEST_TWO_J);
}
Outcome six_j_outcome(int two_j1, int two_j2, int two_j3, int two_j4, int two_j5, int two_j6) {
  return spins_outcome({two_j1, two_j2, two_j3, two_j4, two_j5, two_j6}, ANGMOM_LARGEST_TWO_J);
}
// The nine spins have a limit of their own, ANGMOM_LARGEST_TWO_J_9J, not the one the other symbols
// share.
Outcome nine_j_outcome(int two_j11, int two_j12, int two_j13, int two_j21, int two_j22, int two_j23,
                       int two_j31, int two_j32, int two_j33) {
  return spins_outcome(
      {two_j11, two_j12, two_j13, two_j21, two_j22, two_j23, two_j31, two_j32, two_j33},
      ANGMOM_LARGEST_TWO_J_9J);
}

// The checks above compare with the public header's constants while the evaluation relies on the
// kernel's. Changing one without the other stops the build here, so a spin that passes the checks
// cannot lie beyond what the kernel states as its range.
static_assert(ANGMOM_LARGEST_TWO_J == kernel::largest_two_j &&
                  ANGMOM_LARGEST_TWO_J_9J == kernel::largest_two_j_9j,
              "the header states the core's range");

// A Gaunt coefficient's degrees and orders: EDOM for a negative degree or an odd doubled degree
// or order (no harmonic of half-whole degree or order), then ERANGE for a degree above the range.
Outcome gaunt_outcome(int two_l1, int two_l2, int two_l3, int two_m1, int two_m2, int two_m3) {
  // The test is against 0 and not for 1, because in C++ the remainder takes the sign of the
  // dividend: -3 % 2 is -1. Parity comes before the limit, so an odd degree above the range is
  // reported as out_of_domain.
  for (int two : {two_l1, two_l2, two_l3, two_m1, two_m2, two_m3}) {
    if (two % 2 != 0) return Outcome::out_of_domain;
  }
  // Only the degrees go on to the sign and range checks. An order may be negative, and its size is
  // not tested here.
  return spins_outcome({two_l1, two_l2, two_l3}, ANGMOM_LARGEST_TWO_J);
}

// A family's spins, and then its largest j3 (long long: the sums of two ints cannot overflow).
Outcome family_outcome(std::initializer_list<int> two_js, long long largest_two_j3) {
  // The spins are settled first, so a negative one is reported as out_of_domain even if the
  // largest j3 would also be too high.
  const Outcome spins = spins_outcome(two_js, ANGMOM_LARGEST_TWO_J);
  if (spins != Outcome::evaluated) return spins;
  // Each spin can be within the limit while the family's top j3 is not: two spins both at the
  // limit reach twice the limit. The whole family is then refused, not cut short.
  return largest_two_j3 > ANGMOM_LARGEST_TWO_J ? Outcome::out_of_range : Outcome::evaluated;
}

// The largest j3 that couples with j1 and j2 is j1 + j2, whatever the projections are: two_j1 = 3
// and two_j2 = 4 give 7. One operand is widened before the addition so that the sum is formed in
// long long.
Outcome three_j_family_outcome(int two_j1, int two_j2) {
  return family_outcome({two_j1, two_j2}, static_cast<long long>(two_j1) + two_j2);
}
// Here j3 belongs to two triads, (j1, j2, j3) and (j4, j5, j3), so the smaller of the two sums
// bounds it: doubled spins 10, 10 and 2, 3 give min(20, 5) = 5. j6 does not limit j3, but its own
// sign and range are still checked.
Outcome six_j_family_outcome(int two_j1, int two_j2, int two_j4, int two_j5, int two_j6) {
  return family_outcome(
      {two_j1, two_j2, two_j4, two_j5, two_j6},
      std::min(static_cast<long long>(two_j1) + two_j2, static_cast<long long>(two_j4) + two_j5));
}

// NaN with errno out of domain or range; the caller evaluates otherwise.
bool reported(Outcome outcome) {
  // errno is left untouched on this path, so a caller who wants to tell an error by errno must
  // clear it before the call.
  if (outcome == Outcome::evaluated) return false;
  errno = outcome == Outcome::out_of_domain ? EDOM : ERANGE;
  return true;
}

// Writes "p/q" of the square (the kernel gives it in lowest terms) into `text` when it fits in
// `size` chars with its NUL, and gives the sign; -2 when it does not fit.
int write_square(kernel::ExactSquare& square, char* text, std::size_t size) {
  // Formed first in a buffer of the thread's own: mpz_sizeinbase may count one digit too many,
  // so only the written text tells whether it fits.
  thread_local std::vector<char> digits;
  // The 3 covers the slash, the final NUL and the place that mpz_get_str asks for a possible minus
  // sign. For 1/3 the two sizes are 1 each, so 5 chars are reserved for the 4 that are written.
  const std::size_t most = mpz_sizeinbase(square.numerator.get_mpz_t(), 10) +
                           mpz_sizeinbase(square.denominator.get_mpz_t(), 10) + 3;
  // The buffer only grows, so later calls in the same thread reuse the largest size reached so
  // far.
  if (digits.size() < most) digits.resize(most);
  mpz_get_str(digits.data(), 10, square.numerator.get_mpz_t());
  std::size_t length = std::strlen(digits.data());
  // The slash overwrites the NUL that ended the numerator, and the denominator is then written
  // right behind it with a NUL of its own.
  digits[length++] = '/';
  mpz_get_str(digits.data() + length, 10, square.denominator.get_mpz_t());
  length += std::strlen(digits.data() + length);
  // A null `text` is answered like a buffer that is too small. The text 1/3 has length 3 and needs
  // a size of at least 4. Nothing is written to `text` in either case, and -2 cannot be mistaken
  // for a sign.
  if (text == nullptr || length + 1 > size) return -2;
  std::memcpy(text, digits.data(), length + 1);
  return square.sign;
}

// The C++ functions' check: an exception out of domain or range.
void throw_if_outside(Outcome outcome, const char* name) {
  // The message speaks of a negative spin only. The Gaunt functions, which have further reasons
  // for out_of_domain, must throw their own error before they come here; throw_if_not_gaunt does
  // so.
  if (outcome == Outcome::out_of_domain) {
    throw std::domain_error(std::string(name) + ": a doubled spin j is negative");
  }
  if (outcome == Outcome::out_of_range) {
    throw std::out_of_range(std::string(name) + ": a doubled spin j is above the range");
  }
}

// The square, in lowest terms, as the C++ API gives it.
angmom::Exact exact_of(kernel::ExactSquare& square) {
  return {square.sign, square.numerator, square.denominator};
}

}  // namespace

// ---- The C interface -------------------------------------------------------------------------

extern "C" {

double angmom_3j(int two_j1, int two_j2, int two_j3, int two_m1, int two_m2, int two_m3) {
  if (reported(three_j_outcome(two_j1, two_j2, two_j3))) return std::nan("");
  return kernel::three_j_rounded(two_j1, two_j2, two_j3, two_m1, two_m2, two_m3);
}

double angmom_cg(int two_j1, int two_m1, int two_j2, int two_m2, int two_J, int two_M) {
  // The arguments alternate between spin and projection, unlike those of angmom_3j, so the three
  // spins are picked out by hand for the check.
  if (reported(three_j_outcome(two_j1, two_j2, two_J))) return std::nan("");
  return kernel::clebsch_gordan_rounded(two_j1, two_m1, two_j2, two_m2, two_J, two_M);
}

double angmom_6j(int two_j1, int two_j2, int two_j3, int two_j4, int two_j5, int two_j6) {
  if (reported(six_j_outcome(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6))) {
    return std::nan("");
  }
  return kernel::six_j_rounded(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6);
}

double angmom_9j(int two_j11, int two_j12, int two_j13, int two_j21, int two_j22, int two_j23,
                 int two_j31, int two_j32, int two_j33) {
  if (reported(nine_j_outcome(two_j11, two_j12, two_j13, two_j21, two_j22, two_j23, two_j31,
                              two_j32, two_j33))) {
    return std::nan("");
  }
  return kernel::nine_j_rounded(two_j11, two_j12, two_j13, two_j21, two_j22, two_j23, two_j31,
                                two_j32, two_j33);
}

int angmom_3j_exact(char* text, size_t size, int two_j1, int two_j2, int two_j3, int two_m1,
                    int two_m2, int two_m3) {
  // The exact functions use -3 for a refused argument, with errno set, and -2 for text that does
  // not fit, with errno not set by the check. Other results are the sign of the value.
  if (reported(three_j_outcome(two_j1, two_j2, two_j3))) return -3;
  kernel::ExactSquare& square = kernel::working_square();
  kernel::three_j_square(two_j1, two_j2, two_j3, two_m1, two_m2, two_m3, square);
  // Whether the text fits is known only after the full evaluation, so a caller who gets -2 and
  // tries again with a larger buffer pays for the evaluation twice.
  return write_square(square, text, size);
}

int angmom_cg_exact(char* text, size_t size, int two_j1, int two_m1, int two_j2, int two_m2,
                    int two_J, int two_M) {
  if (reported(three_j_outcome(two_j1, two_j2, two_J))) return -3;
  kernel::ExactSquare& square = kernel::working_square();
  kernel::clebsch_gordan_square(two_j1, two_m1, two_j2, two_m2, two_J, two_M, square);
  return write_square(square, text, size);
}

int angmom_6j_exact(char* text, size_t size, int two_j1, int two_j2, int two_j3, int two_j4,
                    int two_j5, int two_j6) {
  if (reported(six_j_outcome(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6))) return -3;
  kernel::ExactSquare& square = kernel::working_square();
  kernel::six_j_square(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6, square);
  return write_square(square, text, size);
}

int angmom_9j_exact(char* text, size_t size, int two_j11, int two_j12, int two_j13, int two_j21,
                    int two_j22, int two_j23, int two_j31, int two_j32, int two_j33) {
  if (reported(nine_j_outcome(two_j11, two_j12, two_j13, two_j21, two_j22, two_j23, two_j31,
                              two_j32, two_j33))) {
    return -3;
  }
  kernel::ExactSquare& square = kernel::working_square();
  kernel::nine_j_square(two_j11, two_j12, two_j13, two_j21, two_j22, two_j23, two_j31, two_j32,
                        two_j33, square);
  return write_square(square, text, size);
}

double angmom_racah_w(int two_a, int two_b, int two_c, int two_d, int two_e, int two_f) {
  // Racah's W takes the same six spins as a 6j symbol, so the 6j check with its limit serves for
  // both.
  if (reported(six_j_outcome(two_a, two_b, two_c, two_d, two_e, two_f))) return std::nan("");
  return kernel::racah_w_rounded(two_a, two_b, two_c, two_d, two_e, two_f);
}

int angmom_racah_w_exact(char* text, size_t size, int two_a, int two_b, int two_c, int two_d,
                         int two_e, int two_f) {
  if (reported(six_j_outcome(two_a, two_b, two_c, two_d, two_e, two_f))) return -3;
  kernel::ExactSquare& square = kernel::working_square();
  kernel::racah_w_square(two_a, two_b, two_c, two_d, two_e, two_f, square);
  return write_square(square, text, size);
}

double angmom_gaunt(int two_l1, int two_l2, int two_l3, int two_m1, int two_m2, int two_m3) {
  if (reported(gaunt_outcome(two_l1, two_l2, two_l3, two_m1, two_m2, two_m3))) {
    return std::nan("");
  }
  return kernel::gaunt_rounded(two_l1, two_l2, two_l3, two_m1, two_m2, two_m3);
}

double angmom_real_gaunt(int two_l1, int two_l2, int two_l3, int two_m1, int two_m2, int two_m3) {
  if (reported(gaunt_outcome(two_l1, two_l2, two_l3, two_m1, two_m2, two_m3))) {
    return std::nan("");
  }
  return kernel::real_gaunt_rounded(two_l1, two_l2, two_l3, two_m1, two_m2, two_m3);
}

int angmom_gaunt_exact(char* text, size_t size, int two_l1, int two_l2, int two_l3, int two_m1,
                       int two_m2, int two_m3) {
  if (reported(gaunt_outcome(two_l1, two_l2, two_l3, two_m1, two_m2, two_m3))) return -3;
  kernel::ExactSquare& square = kernel::working_square();
  kernel::gaunt_square(two_l1, two_l2, two_l3, two_m1, two_m2, two_m3, square);
  return write_square(square, text, size);
}

int angmom_real_gaunt_exact(char* text, size_t size, int two_l1, int two_l2, int two_l3, int two_m1,
                            int two_m2, int two_m3) {
  if (reported(gaunt_outcome(two_l1, two_l2, two_l3, two_m1, two_m2, two_m3))) return -3;
  kernel::ExactSquare& square = kernel::working_square();
  kernel::real_gaunt_square(two_l1, two_l2, two_l3, two_m1, two_m2, two_m3, square);
  return write_square(square, text, size);
}

int angmom_3j_family(double* values, size_t size, int* two_j3_min, int two_j1, int two_j2,
                     int two_m1, int two_m2) {
  if (reported(three_j_family_outcome(two_j1, two_j2))) return -3;
  const kernel::FamilyRange range = kernel::three_j_family_range(two_j1, two_j2, two_m1, two_m2);
  // The first j3 is stored whether or not the values can be written, so one call with null
  // `values` tells both where the family starts and how long it is.
  if (two_j3_min != nullptr) *two_j3_min = range.two_first;
  // `size` counts doubles, not bytes. If it is too small nothing is written, not even a part of
  // the family; the caller sees this by comparing the returned count with `size`.
  if (values != nullptr && size >= static_cast<size_t>(range.count)) {
    kernel::three_j_family_rounded(two_j1, two_j2, two_m1, two_m2, values);
  }
  return range.count;
}

int angmom_6j_family(double* values, size_t size, int* two_j3_min, int two_j1, int two_j2,
                     int two_j4, int two_j5, int two_j6) {
  if (reported(six_j_family_outcome(two_j1, two_j2, two_j4, two_j5, two_j6))) return -3;
  // j6 is not passed, since the range of j3 follows from the two triads that contain it; j6 enters
  // only in the values.
  const kernel::FamilyRange range = kernel::six_j_family_range(two_j1, two_j2, two_j4, two_j5);
  if (two_j3_min != nullptr) *two_j3_min = range.two_first;
  if (values != nullptr && size >= static_cast<size_t>(range.count)) {
    kernel::six_j_family_rounded(two_j1, two_j2, two_j4, two_j5, two_j6, values);
  }
  return range.count;
}

int angmom_cg_table(double* values, size_t size, size_t* row_starts, int two_j1, int two_j2,
                    int two_J) {
  if (reported(three_j_outcome(two_j1, two_j2, two_J))) return -3;
  const size_t count = kernel::clebsch_gordan_table_count(two_j1, two_j2, two_J);
  // `row_starts` has no size argument: the caller must provide two_J + 2 entries, one for each of
  // the two_J + 1 rows and one for the end. It is filled even when `values` is null or too small.
  if (row_starts != nullptr) {
    size_t at = 0;
    // Row k holds the projection two_M = -two_J + 2k, so two_J = 2 gives the rows -2, 0 and 2.
    // Rows of 1, 2 and 1 entries would get the starts 0, 1 and 3, with the end at 4.
    for (int k = 0; k <= two_J; ++k) {
      row_starts[k] = at;
      at += static_cast<size_t>(
          kernel::clebsch_gordan_row_length(two_j1, two_j2, two_J, -two_J + 2 * k));
    }
    // With this closing entry, row k is the half-open stretch from row_starts[k] to row_starts[k +
    // 1] for the last row too.
    row_starts[two_J + 1] = at;
  }
  if (values != nullptr && size >= count) {
    kernel::clebsch_gordan_table_rounded(two_j1, two_j2, two_J, values);
  }
  return static_cast<int>(count);
}

}  // extern "C"

// ---- The C++ interface -----------------------------------------------------------------------

namespace angmom {

// Writes the value itself, the signed root of the stored square: sign -1 with 1/4 gives -1/2, and
// 4/1 gives 2. When the root is not rational the fraction stays under the root sign, with its
// denominator even if that is 1.
std::string Exact::to_string() const {
  if (sign == 0) return "0";
  const std::string minus = sign < 0 ? "-" : "";
  // Testing the two parts separately is enough only because the fraction is in lowest terms: 2/8
  // equals 1/4, yet neither 2 nor 8 is a perfect square.
  if (mpz_perfect_square_p(numerator.get_mpz_t()) != 0 &&
      mpz_perfect_square_p(denominator.get_mpz_t()) != 0) {
    // The integer sqrt of GMP cuts off any remainder, so the roots are exact only because of the
    // test above.
    const mpz_class up = sqrt(numerator), down = sqrt(denominator);
    if (down == 1) return minus + up.get_str();
    return minus + up.get_str() + "/" + down.get_str();
  }
  return minus + "\u221A(" + numerator.get_str() + "/" + denominator.get_str() + ")";
}

// The double is rounded from the exact integers, not from an already rounded quotient.
double Exact::nearest() const { return kernel::nearest_signed_root(sign, numerator, denominator); }

Exact three_j_exact(int two_j1, int two_j2, int two_j3, int two_m1, int two_m2, int two_m3) {
  // The check must come first: the evaluation below does not repeat it here, and when it throws,
  // the working number has not yet been touched.
  throw_if_outside(three_j_outcome(two_j1, two_j2, two_j3), "angmom::three_j_exact");
  kernel::ExactSquare& square = kernel::working_square();
  kernel::three_j_square(two_j1, two_j2, two_j3, two_m1, two_m2, two_m3, square);
  return exact_of(square);
}

Exact clebsch_gordan_exact(int two_j1, int two_m1, int two_j2, int two_m2, int two_J, int two_M) {
  throw_if_outside(three_j_outcome(two_j1, two_j2, two_J), "angmom::clebsch_gordan_exact");
  kernel::ExactSquare& square = kernel::working_square();
  kernel::clebsch_gordan_square(two_j1, two_m1, two_j2, two_m2, two_J, two_M, square);
  return exact_of(square);
}

Exact six_j_exact(int two_j1, int two_j2, int two_j3, int two_j4, int two_j5, int two_j6) {
  throw_if_outside(six_j_outcome(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6),
                   "angmom::six_j_exact");
  kernel::ExactSquare& square = kernel::working_square();
  kernel::six_j_square(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6, square);
  return exact_of(square);
}

Exact nine_j_exact(int two_j11, int two_j12, int two_j13, int two_j21, int two_j22, int two_j23,
                   int two_j31, int two_j32, int two_j33) {
  throw_if_outside(nine_j_outcome(two_j11, two_j12, two_j13, two_j21, two_j22, two_j23, two_j31,
                                  two_j32, two_j33),
                   "angmom::nine_j_exact");
  kernel::ExactSquare& square = kernel::working_square();
  kernel::nine_j_square(two_j11, two_j12, two_j13, two_j21, two_j22, two_j23, two_j31, two_j32,
                        two_j33, square);
  return exact_of(square);
}

Exact racah_w_exact(int two_a, int two_b, int two_c, int two_d, int two_e, int two_f) {
  throw_if_outside(six_j_outcome(two_a, two_b, two_c, two_d, two_e, two_f),
                   "angmom::racah_w_exact");
  kernel::ExactSquare& square = kernel::working_square();
  kernel::racah_w_square(two_a, two_b, two_c, two_d, two_e, two_f, square);
  return exact_of(square);
}

namespace {

// The Gaunt functions need their own message because an odd doubled degree or order is out of
// domain too. Once that case has thrown, throw_if_outside has only the range left to report.
void throw_if_not_gaunt(int two_l1, int two_l2, int two_l3, int two_m1, int two_m2, int two_m3,
                        const char* name) {
  const Outcome outcome = gaunt_outcome(two_l1, two_l2, two_l3, two_m1, two_m2, two_m3);
  if (outcome == Outcome::out_of_domain) {
    throw std::domain_error(std::string(name) +
                            ": a degree is negative, or a doubled degree or order is odd");
  }
  throw_if_outside(outcome, name);
}

}  // namespace

Exact gaunt_exact(int two_l1, int two_l2, int two_l3, int two_m1, int two_m2, int two_m3) {
  throw_if_not_gaunt(two_l1, two_l2, two_l3, two_m1, two_m2, two_m3, "angmom::gaunt_exact");
  kernel::ExactSquare& square = kernel::working_square();
  kernel::gaunt_square(two_l1, two_l2, two_l3, two_m1, two_m2, two_m3, square);
  return exact_of(square);
}

Exact real_gaunt_exact(int two_l1, int two_l2, int two_l3, int two_m1, int two_m2, int two_m3) {
  throw_if_not_gaunt(two_l1, two_l2, two_l3, two_m1, two_m2, two_m3, "angmom::real_gaunt_exact");
  kernel::ExactSquare& square = kernel::working_square();
  kernel::real_gaunt_square(two_l1, two_l2, two_l3, two_m1, two_m2, two_m3, square);
  return exact_of(square);
}

// For the squares of gaunt_exact and real_gaunt_exact: a Gaunt coefficient's square carries a
// factor 1/π, which no fraction can hold, so it is brought in only here, under the root. Calling
// nearest on such a square would leave it out.
double Exact::nearest_over_root_pi() const {
  return kernel::nearest_signed_root_over_pi(sign, numerator, denominator);
}

Family three_j_family(int two_j1, int two_j2, int two_m1, int two_m2) {
  throw_if_outside(three_j_family_outcome(two_j1, two_j2), "angmom::three_j_family");
  const kernel::FamilyRange range = kernel::three_j_family_range(two_j1, two_j2, two_m1, two_m2);
  // The vector must have its full length before the next call, which writes through a bare pointer
  // and is given no size.
  Family family{range.two_first, std::vector<double>(static_cast<std::size_t>(range.count))};
  kernel::three_j_family_rounded(two_j1, two_j2, two_m1, two_m2, family.values.data());
  return family;
}

Family six_j_family(int two_j1, int two_j2, int two_j4, int two_j5, int two_j6) {
  throw_if_outside(six_j_family_outcome(two_j1, two_j2, two_j4, two_j5, two_j6),
                   "angmom::six_j_family");
  // As in the C function, the range depends on four of the spins and j6 is left out.
  const kernel::FamilyRange range = kernel::six_j_family_range(two_j1, two_j2, two_j4, two_j5);
  Family family{range.two_first, std::vector<double>(static_cast<std::size_t>(range.count))};
  kernel::six_j_family_rounded(two_j1, two_j2, two_j4, two_j5, two_j6, family.values.data());
  return family;
}

std::vector<std::vector<double>> clebsch_gordan_table(int two_j1, int two_j2, int two_J) {
  throw_if_outside(three_j_outcome(two_j1, two_j2, two_J), "angmom::clebsch_gordan_table");
  // The kernel fills one flat array, row after row; the loop below only cuts it into separate
  // vectors, so for a moment both copies are in memory.
  std::vector<double> all(kernel::clebsch_gordan_table_count(two_j1, two_j2, two_J));
  kernel::clebsch_gordan_table_rounded(two_j1, two_j2, two_J, all.data());
  std::vector<std::vector<double>> rows;
  rows.reserve(static_cast<std::size_t>(two_J) + 1);
  std::size_t at = 0;
  // The step is 2 because the projections are doubled. two_J = 3 runs through -3, -1, 1 and 3,
  // which are the two_J + 1 rows reserved above.
  for (int two_m = -two_J; two_m <= two_J; two_m += 2) {
    const auto length =
        static_cast<std::size_t>(kernel::clebsch_gordan_row_length(two_j1, two_j2, two_J, two_m));
    rows.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(at),
                      all.begin() + static_cast<std::ptrdiff_t>(at + length));
    // The row lengths must add up to the table's count, or the iterators would run past the end of
    // the flat array.
    at += length;
  }
  return rows;
}

}  // namespace angmom
