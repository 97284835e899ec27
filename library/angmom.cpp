// The library angmom: the kernel's exact symbols behind a C interface, correctly rounded.
//
// Every symbol is evaluated exactly, as a sign and a rational square, by the kernel's exact path
// (the Racah sums with GMP's integers), and rounded once. The kernel's double arithmetic is not
// used: its error bound is some hundred units in the last place wide, so it could never show that
// a double is the correctly rounded one. The programs' caches of symbols are not used either; the
// only state shared between threads is the kernel's table of exact factorials, which grows under
// a lock.
#include <angmom.h>

#include <angmom.hpp>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "exact_square.h"
#include "fast_three_j.h"
#include "kernel_internal.h"

namespace {

// What the checks of the arguments decide before any evaluation.
enum class Outcome { evaluated, out_of_domain, out_of_range };

// EDOM for a negative doubled spin j, then ERANGE for one above the range.
Outcome spins_outcome(std::initializer_list<int> two_js, int largest) {
  for (int two_j : two_js) {
    if (two_j < 0) return Outcome::out_of_domain;
  }
  for (int two_j : two_js) {
    if (two_j > largest) return Outcome::out_of_range;
  }
  return Outcome::evaluated;
}

void set_zero(ExactSquare& square) {
  square.sign = 0;
  square.numerator = 0;
  square.denominator = 1;
}

// Whether a projection m belongs to the spin j: |m| <= j and j + m whole.
bool projection_holds(long long two_j, long long two_m) {
  return std::llabs(two_m) <= two_j && ((two_j + two_m) & 1) == 0;
}

// The selection rules of the 3j symbol (j1 j2 j3; m1 m2 m3), the projections in 64 bits so that
// no sum of them overflows: the triangle rule, each m belonging to its j, m1 + m2 + m3 = 0.
bool three_j_admissible(int two_j1, int two_j2, int two_j3, long long two_m1, long long two_m2,
                        long long two_m3) {
  return triad_holds(two_j1, two_j2, two_j3) && projection_holds(two_j1, two_m1) &&
         projection_holds(two_j2, two_m2) && projection_holds(two_j3, two_m3) &&
         two_m1 + two_m2 + two_m3 == 0;
}

// The four triads of the 6j symbol {j1 j2 j3; j4 j5 j6}.
bool six_j_admissible(int two_j1, int two_j2, int two_j3, int two_j4, int two_j5, int two_j6) {
  return triad_holds(two_j1, two_j2, two_j3) && triad_holds(two_j1, two_j5, two_j6) &&
         triad_holds(two_j4, two_j2, two_j6) && triad_holds(two_j4, two_j5, two_j3);
}

// Whether every doubled spin lies within the range of the fast small-spin evaluation.
bool within_fast_range(std::initializer_list<int> two_js) {
  for (int two_j : two_js) {
    if (two_j > fast_largest_two_j) return false;
  }
  return true;
}

// ---- The symbols as exact squares ------------------------------------------------------------

// Each writes its symbol's sign and square (not in lowest terms) into `square` when the spins are
// in domain and range, zero where a selection rule says zero.
Outcome three_j_square(int two_j1, int two_j2, int two_j3, int two_m1, int two_m2, int two_m3,
                       ExactSquare& square) {
  const Outcome outcome = spins_outcome({two_j1, two_j2, two_j3}, ANGMOM_LARGEST_TWO_J);
  if (outcome != Outcome::evaluated) return outcome;
  if (!three_j_admissible(two_j1, two_j2, two_j3, two_m1, two_m2, two_m3)) {
    set_zero(square);
    return outcome;
  }
  exact_three_j_square(two_j1, two_j2, two_j3, two_m1, two_m2, two_m3, square);
  return outcome;
}

// <j1 m1, j2 m2 | J M> = (-1)^(j1 - j2 + M) (2J + 1)^(1/2) (j1 j2 J; m1 m2 -M); the exponent is
// whole wherever the symbol is not zero.
Outcome clebsch_gordan_square(int two_j1, int two_m1, int two_j2, int two_m2, int two_j, int two_m,
                              ExactSquare& square) {
  const Outcome outcome = spins_outcome({two_j1, two_j2, two_j}, ANGMOM_LARGEST_TWO_J);
  if (outcome != Outcome::evaluated) return outcome;
  const long long m = two_m;
  if (!three_j_admissible(two_j1, two_j2, two_j, two_m1, two_m2, -m)) {
    set_zero(square);
    return outcome;
  }
  exact_three_j_square(two_j1, two_j2, two_j, two_m1, two_m2, -m, square);
  square.numerator *= static_cast<unsigned long>(two_j + 1);
  if (((two_j1 - two_j2 + m) / 2) % 2 != 0) square.sign = -square.sign;
  return outcome;
}

// {j1 j2 j3; j4 j5 j6} is the kernel's {A B E; D C F} with (a b c d e f) = (j1 j2 j5 j4 j3 j6).
Outcome six_j_square(int two_j1, int two_j2, int two_j3, int two_j4, int two_j5, int two_j6,
                     ExactSquare& square) {
  const Outcome outcome =
      spins_outcome({two_j1, two_j2, two_j3, two_j4, two_j5, two_j6}, ANGMOM_LARGEST_TWO_J);
  if (outcome != Outcome::evaluated) return outcome;
  if (!six_j_admissible(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6)) {
    set_zero(square);
    return outcome;
  }
  exact_six_j_square(two_j1, two_j2, two_j5, two_j4, two_j3, two_j6, square);
  return outcome;
}

Outcome nine_j_square(int two_j11, int two_j12, int two_j13, int two_j21, int two_j22, int two_j23,
                      int two_j31, int two_j32, int two_j33, ExactSquare& square) {
  const Outcome outcome = spins_outcome(
      {two_j11, two_j12, two_j13, two_j21, two_j22, two_j23, two_j31, two_j32, two_j33},
      ANGMOM_LARGEST_TWO_J_9J);
  if (outcome != Outcome::evaluated) return outcome;
  // Every row and every column is a triad.
  if (!triad_holds(two_j11, two_j12, two_j13) || !triad_holds(two_j21, two_j22, two_j23) ||
      !triad_holds(two_j31, two_j32, two_j33) || !triad_holds(two_j11, two_j21, two_j31) ||
      !triad_holds(two_j12, two_j22, two_j32) || !triad_holds(two_j13, two_j23, two_j33)) {
    set_zero(square);
    return outcome;
  }
  exact_nine_j_square(two_j11, two_j12, two_j13, two_j21, two_j22, two_j23, two_j31, two_j32,
                      two_j33, square);
  return outcome;
}

// ---- Rounding and text -----------------------------------------------------------------------

// The square in lowest terms.
void reduce(ExactSquare& square) {
  thread_local mpz_class divisor;
  mpz_gcd(divisor.get_mpz_t(), square.numerator.get_mpz_t(), square.denominator.get_mpz_t());
  if (divisor == 1) return;
  mpz_divexact(square.numerator.get_mpz_t(), square.numerator.get_mpz_t(), divisor.get_mpz_t());
  mpz_divexact(square.denominator.get_mpz_t(), square.denominator.get_mpz_t(), divisor.get_mpz_t());
}

// Writes "p/q" of the reduced square into `text` when it fits in `size` chars with its NUL.
int write_square(ExactSquare& square, char* text, std::size_t size) {
  reduce(square);
  // Formed first in a buffer of the thread's own: mpz_sizeinbase may count one digit too many,
  // so only the written text tells whether it fits.
  thread_local std::vector<char> digits;
  const std::size_t most = mpz_sizeinbase(square.numerator.get_mpz_t(), 10) +
                           mpz_sizeinbase(square.denominator.get_mpz_t(), 10) + 3;
  if (digits.size() < most) digits.resize(most);
  mpz_get_str(digits.data(), 10, square.numerator.get_mpz_t());
  std::size_t length = std::strlen(digits.data());
  digits[length++] = '/';
  mpz_get_str(digits.data() + length, 10, square.denominator.get_mpz_t());
  length += std::strlen(digits.data() + length);
  if (text == nullptr || length + 1 > size) return -2;
  std::memcpy(text, digits.data(), length + 1);
  return square.sign;
}

// The C functions' common ending: NaN with errno out of domain or range, the rounded value
// otherwise.
double rounded(Outcome outcome, const ExactSquare& square) {
  if (outcome == Outcome::out_of_domain) {
    errno = EDOM;
    return std::nan("");
  }
  if (outcome == Outcome::out_of_range) {
    errno = ERANGE;
    return std::nan("");
  }
  return nearest_signed_root(square.sign, square.numerator, square.denominator);
}

int written(Outcome outcome, ExactSquare& square, char* text, std::size_t size) {
  if (outcome == Outcome::out_of_domain) {
    errno = EDOM;
    return -3;
  }
  if (outcome == Outcome::out_of_range) {
    errno = ERANGE;
    return -3;
  }
  return write_square(square, text, size);
}

// The C++ functions' common ending: an exception out of domain or range, the reduced square
// otherwise.
angmom::Exact exact(Outcome outcome, ExactSquare& square, const char* name) {
  if (outcome == Outcome::out_of_domain) {
    throw std::domain_error(std::string(name) + ": a doubled spin j is negative");
  }
  if (outcome == Outcome::out_of_range) {
    throw std::out_of_range(std::string(name) + ": a doubled spin j is above the range");
  }
  reduce(square);
  return {square.sign, square.numerator, square.denominator};
}

// The exact square under evaluation, kept in each thread so that its memory is reused.
ExactSquare& working_square() {
  thread_local ExactSquare square;
  return square;
}

}  // namespace

// ---- The C interface -------------------------------------------------------------------------

extern "C" {

double angmom_3j(int two_j1, int two_j2, int two_j3, int two_m1, int two_m2, int two_m3) {
  double value = 0;
  if (within_fast_range({two_j1, two_j2, two_j3}) &&
      three_j_admissible(two_j1, two_j2, two_j3, two_m1, two_m2, two_m3) &&
      fast_three_j(two_j1, two_j2, two_j3, two_m1, two_m2, two_m3, 1, 1, value)) {
    return value;
  }
  ExactSquare& square = working_square();
  return rounded(three_j_square(two_j1, two_j2, two_j3, two_m1, two_m2, two_m3, square), square);
}

double angmom_cg(int two_j1, int two_m1, int two_j2, int two_m2, int two_J, int two_M) {
  // (-1)^(j1 - j2 + M) (2J + 1)^(1/2) (j1 j2 J; m1 m2 -M); once admissible, |M| <= J.
  double value = 0;
  if (within_fast_range({two_j1, two_j2, two_J}) &&
      three_j_admissible(two_j1, two_j2, two_J, two_m1, two_m2, -static_cast<long long>(two_M)) &&
      fast_three_j(two_j1, two_j2, two_J, two_m1, two_m2, -two_M, two_J + 1,
                   ((two_j1 - two_j2 + two_M) / 2) % 2 != 0 ? -1 : 1, value)) {
    return value;
  }
  ExactSquare& square = working_square();
  return rounded(clebsch_gordan_square(two_j1, two_m1, two_j2, two_m2, two_J, two_M, square),
                 square);
}

double angmom_6j(int two_j1, int two_j2, int two_j3, int two_j4, int two_j5, int two_j6) {
  double value = 0;
  if (within_fast_range({two_j1, two_j2, two_j3, two_j4, two_j5, two_j6}) &&
      six_j_admissible(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6) &&
      fast_six_j(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6, value)) {
    return value;
  }
  ExactSquare& square = working_square();
  return rounded(six_j_square(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6, square), square);
}

double angmom_9j(int two_j11, int two_j12, int two_j13, int two_j21, int two_j22, int two_j23,
                 int two_j31, int two_j32, int two_j33) {
  ExactSquare& square = working_square();
  return rounded(nine_j_square(two_j11, two_j12, two_j13, two_j21, two_j22, two_j23, two_j31,
                               two_j32, two_j33, square),
                 square);
}

int angmom_3j_exact(char* text, size_t size, int two_j1, int two_j2, int two_j3, int two_m1,
                    int two_m2, int two_m3) {
  ExactSquare& square = working_square();
  return written(three_j_square(two_j1, two_j2, two_j3, two_m1, two_m2, two_m3, square), square,
                 text, size);
}

int angmom_cg_exact(char* text, size_t size, int two_j1, int two_m1, int two_j2, int two_m2,
                    int two_J, int two_M) {
  ExactSquare& square = working_square();
  return written(clebsch_gordan_square(two_j1, two_m1, two_j2, two_m2, two_J, two_M, square),
                 square, text, size);
}

int angmom_6j_exact(char* text, size_t size, int two_j1, int two_j2, int two_j3, int two_j4,
                    int two_j5, int two_j6) {
  ExactSquare& square = working_square();
  return written(six_j_square(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6, square), square, text,
                 size);
}

int angmom_9j_exact(char* text, size_t size, int two_j11, int two_j12, int two_j13, int two_j21,
                    int two_j22, int two_j23, int two_j31, int two_j32, int two_j33) {
  ExactSquare& square = working_square();
  return written(nine_j_square(two_j11, two_j12, two_j13, two_j21, two_j22, two_j23, two_j31,
                               two_j32, two_j33, square),
                 square, text, size);
}

}  // extern "C"

// ---- The C++ interface -----------------------------------------------------------------------

namespace angmom {

std::string Exact::to_string() const {
  if (sign == 0) return "0";
  const std::string minus = sign < 0 ? "-" : "";
  if (mpz_perfect_square_p(numerator.get_mpz_t()) != 0 &&
      mpz_perfect_square_p(denominator.get_mpz_t()) != 0) {
    const mpz_class up = sqrt(numerator), down = sqrt(denominator);
    if (down == 1) return minus + up.get_str();
    return minus + up.get_str() + "/" + down.get_str();
  }
  return minus + "\u221A(" + numerator.get_str() + "/" + denominator.get_str() + ")";
}

double Exact::nearest() const { return nearest_signed_root(sign, numerator, denominator); }

Exact three_j_exact(int two_j1, int two_j2, int two_j3, int two_m1, int two_m2, int two_m3) {
  ExactSquare& square = working_square();
  return exact(three_j_square(two_j1, two_j2, two_j3, two_m1, two_m2, two_m3, square), square,
               "angmom::three_j_exact");
}

Exact clebsch_gordan_exact(int two_j1, int two_m1, int two_j2, int two_m2, int two_J, int two_M) {
  ExactSquare& square = working_square();
  return exact(clebsch_gordan_square(two_j1, two_m1, two_j2, two_m2, two_J, two_M, square), square,
               "angmom::clebsch_gordan_exact");
}

Exact six_j_exact(int two_j1, int two_j2, int two_j3, int two_j4, int two_j5, int two_j6) {
  ExactSquare& square = working_square();
  return exact(six_j_square(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6, square), square,
               "angmom::six_j_exact");
}

Exact nine_j_exact(int two_j11, int two_j12, int two_j13, int two_j21, int two_j22, int two_j23,
                   int two_j31, int two_j32, int two_j33) {
  ExactSquare& square = working_square();
  return exact(nine_j_square(two_j11, two_j12, two_j13, two_j21, two_j22, two_j23, two_j31, two_j32,
                             two_j33, square),
               square, "angmom::nine_j_exact");
}

}  // namespace angmom
