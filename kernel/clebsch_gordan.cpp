// The dialogue's Clebsch-Gordan coefficients: the plain coefficient from the 3j symbol's double
// arithmetic with its bound, and the printed value of a product of one to three of them.
//
// The choice between the double arithmetic and the exact value is made on the value that is
// printed. A 3j symbol within 1e-10 is not enough: the coefficient is (2J + 1)^(1/2) times the
// symbol, so the symbol's error grows by that factor, and a product of coefficients adds the
// error of each factor weighted by the others. So the error bound is carried from the 3j sum
// through the root and through every multiplication, and the exact value, where it is needed, is
// the exact product itself: the square of a product of coefficients is the product of their
// rational squares, rounded to a double once.
#include <cmath>
#include <cstddef>
#include <limits>
#include <unordered_map>

#include "bounded.h"
#include "exact_arithmetic.h"
#include "kernel.h"
#include "kernel_internal.h"
#include "symbols.h"

namespace angmom::kernel {

namespace {

constexpr double infinite = std::numeric_limits<double>::infinity();

// A printed coefficient may miss the exact value by this much.
constexpr double trusted = largest_printed_error;

// A factor whose bound exceeds a tenth of that is worth its exact value: the errors of up to three
// factors with this bound or less add to about 3e-11, well within half of 1e-10.
constexpr double worth_rounding = 1e-11;

// A factor's 3j symbol (ja jb J; ma mb -M) in its smallest form, and the sign that turns the
// exact value of that form into the exact coefficient, (-1)^(jb - ja - M) with the symmetry's
// sign: <ja ma, jb mb | J M> = (3j) (-1)^(jb - ja - M) (2J + 1)^(1/2).
struct FactorSymbol {
  ThreeJForm form{};
  int sign = 1;
};

FactorSymbol symbol_of(const PlainCoefficient& factor) {
  const long long two_m = static_cast<long long>(factor.two_ma) + factor.two_mb;
  FactorSymbol symbol;
  const bool negated = smallest_three_j_form(factor.two_ja, factor.two_jb, factor.two_j,
                                             factor.two_ma, factor.two_mb, -two_m, symbol.form);
  const bool odd_phase = ((factor.two_jb - factor.two_ja - two_m) / 2) % 2 != 0;
  symbol.sign = negated != odd_phase ? -1 : 1;
  return symbol;
}

// One exact coefficient, rounded to the nearest double. The rounding is kept by the symbol's
// smallest form together with its weight 2J + 1: add_two meets each symbol under two or four of
// its forms, and a product's factors recur in many terms and states. Past 2^19 entries (about
// 50 MB) all are forgotten.
double exact_coefficient(const PlainCoefficient& factor) {
  struct Rounded {
    unsigned long weight;  // 0 before the first rounding
    double value;          // the double nearest to the form's symbol times √weight
  };
  // Never destroyed: freeing every entry at exit would only cost time.
  static auto& remembered = *new std::unordered_map<ThreeJForm, Rounded, ThreeJFormHash>;
  static ExactSquare square;  // kept from call to call, so that its memory is reused
  const FactorSymbol symbol = symbol_of(factor);
  const auto weight = static_cast<unsigned long>(factor.two_j + 1);
  if (remembered.size() > (1u << 19)) remembered.clear();
  Rounded& rounded = remembered[symbol.form];
  if (rounded.weight != weight) {
    const ThreeJForm& f = symbol.form;
    three_j_square(static_cast<int>(f[0]), static_cast<int>(f[1]), static_cast<int>(f[2]),
                   static_cast<int>(f[3]), static_cast<int>(f[4]), static_cast<int>(f[5]), square);
    square.numerator *= weight;
    // Rounding to nearest, halfway cases to even, is symmetric: the sign can come afterwards.
    rounded = {weight, nearest_signed_root(square.sign, square.numerator, square.denominator)};
  }
  return symbol.sign < 0 ? -rounded.value : rounded.value;
}

// The exact squares of the 3j symbols met in products, by their smallest forms: a product shares
// its factors with many other terms and states. At 2j = 2000 one square takes tens of kilobytes;
// past a budget of 64 MB all are forgotten.
class RememberedSquares {
 public:
  // The square of the symbol of smallest form `form`; valid until the next call.
  const ExactSquare& of(const ThreeJForm& form) {
    auto found = squares_.find(form);
    if (found != squares_.end()) return found->second;
    if (bytes_ > budget) {
      squares_.clear();
      bytes_ = 0;
    }
    ExactSquare& square = squares_[form];
    three_j_square(static_cast<int>(form[0]), static_cast<int>(form[1]), static_cast<int>(form[2]),
                   static_cast<int>(form[3]), static_cast<int>(form[4]), static_cast<int>(form[5]),
                   square);
    bytes_ += entry_overhead + sizeof(mp_limb_t) * (mpz_size(square.numerator.get_mpz_t()) +
                                                    mpz_size(square.denominator.get_mpz_t()));
    return square;
  }

 private:
  static constexpr std::size_t budget = std::size_t{64} << 20;
  static constexpr std::size_t entry_overhead = 160;  // the node, its key and two allocations
  std::unordered_map<ThreeJForm, ExactSquare, ThreeJFormHash> squares_;
  std::size_t bytes_ = 0;
};

// The exact product of two or three coefficients, rounded to the nearest double once: its square
// is the product of the factors' squares, each (2J + 1) times its symbol's square.
double exact_product(const PlainCoefficient factors[], int count) {
  // Never destroyed: freeing every entry at exit would only cost time.
  static auto& remembered = *new RememberedSquares;
  static mpz_class p, q;  // kept from call to call, so that their memory is reused
  int sign = 1;
  for (int i = 0; i < count; ++i) {
    const FactorSymbol symbol = symbol_of(factors[i]);
    // The square is used before the next look-up, which may forget it.
    const ExactSquare& square = remembered.of(symbol.form);
    if (square.sign == 0) return 0.0;
    sign *= symbol.sign * square.sign;
    const auto weight = static_cast<unsigned long>(factors[i].two_j + 1);
    if (i == 0) {
      mpz_mul_ui(p.get_mpz_t(), square.numerator.get_mpz_t(), weight);
      q = square.denominator;
    } else {
      p *= square.numerator;
      mpz_mul_ui(p.get_mpz_t(), p.get_mpz_t(), weight);
      q *= square.denominator;
    }
  }
  return nearest_signed_root(sign, p, q);
}

// The nearest double of an exact value, as a Bounded value: within half a unit in its last place,
// so within unit_roundoff relative or, below the normal range, the smallest normal double.
Bounded nearest_as_bounded(double nearest) {
  return {nearest, unit_roundoff * std::fabs(nearest) + std::numeric_limits<double>::min()};
}

// Whether the double `value` lies within 1e-10 of the real number whose nearest double is
// `nearest`: that number is half a unit in the last place from `nearest` at most, and the
// difference of the two doubles is itself rounded.
bool within_trusted(double value, double nearest) {
  const double distance = std::fabs(value - nearest);
  return distance + 2 * unit_roundoff * (std::fabs(nearest) + distance) +
             std::numeric_limits<double>::min() <=
         trusted;
}

}  // namespace

double clebsch_gordan_product(const PlainCoefficient factors[], int count) {
  // The double arithmetic's product and its bound.
  Bounded plain{factors[0].value, factors[0].error};
  bool exact_exists = factors[0].exact_exists;
  for (int i = 1; i < count; ++i) {
    plain = times(plain, {factors[i].value, factors[i].error});
    exact_exists = exact_exists && factors[i].exact_exists;
  }
  if (plain.error <= trusted || !exact_exists) return plain.value;

  // One coefficient: its own nearest double is the exact value's.
  if (count == 1) {
    const double exact = exact_coefficient(factors[0]);
    return within_trusted(plain.value, exact) ? plain.value : exact;
  }

  // A shortcut for products whose bound is merely pessimistic (cancellation from about 2j = 27,
  // where the double arithmetic still holds some 14 digits): the same product with the nearest
  // doubles of the exact factors in place of the ones whose bound is large. Where it shows the
  // double product within half of 1e-10 of the exact product, the exact product's nearest double
  // is within 1e-10 of it too, and the double product would be given either way. Where the
  // factorials overflowed (an infinite bound), the double product is no guide.
  if (plain.error < infinite) {
    auto better = [](const PlainCoefficient& factor) {
      if (factor.error > worth_rounding) return nearest_as_bounded(exact_coefficient(factor));
      return Bounded{factor.value, factor.error};
    };
    Bounded approximation = better(factors[0]);
    for (int i = 1; i < count; ++i) approximation = times(approximation, better(factors[i]));
    if (std::fabs(plain.value - approximation.value) + approximation.error <= trusted / 2) {
      return plain.value;
    }
  }

  // The exact product, rounded once.
  const double exact = exact_product(factors, count);
  return within_trusted(plain.value, exact) ? plain.value : exact;
}

double clebsch_gordan(double ja, double ma, double jb, double mb, double J, double M) {
  const PlainCoefficient plain = clebsch_gordan_plain(ja, ma, jb, mb, J, M);
  return clebsch_gordan_product(&plain, 1);
}

namespace {

// pow(-1, e) for a double exponent: exactly +1 or -1 by parity when e is whole (every double of
// 2^53 or more is even), and pow itself otherwise (a NaN for an exponent that is not whole).
double minus_one_to(double e) {
  if (e != std::floor(e)) return std::pow(-1.0, e);
  if (std::fabs(e) >= 9007199254740992.0) return 1.0;
  return static_cast<long long>(e) % 2 == 0 ? 1.0 : -1.0;
}

// pow(x, 0.5), remembered for the small whole x = 2J + 1 that the expansions meet again and again.
double root_of(double x) {
  constexpr int remembered = 4096;
  static double roots[remembered + 1];
  if (x >= 1 && x <= remembered && x == std::floor(x)) {
    double& root = roots[static_cast<int>(x)];
    if (root == 0) root = std::pow(x, 0.5);
    return root;
  }
  return std::pow(x, 0.5);
}

// The doubled spins of a 3j symbol given on spin values, in `two`, when the symbol can be
// evaluated through them: every value whole or half-whole within 32 bits, and every factorial
// argument whole.
bool three_j_doubled_spins(double j1, double j2, double j3, double m1, double m2, double m3,
                           long long two[6]) {
  const double values[6] = {j1, j2, j3, m1, m2, m3};
  for (int i = 0; i < 6; ++i) {
    const int two_value = doubled_if_half_whole(values[i]);
    if (two_value == INT32_MIN) return false;
    two[i] = two_value;
  }
  return ((two[0] + two[1] + two[2]) & 1) == 0 && ((two[0] + two[3]) & 1) == 0 &&
         ((two[1] + two[4]) & 1) == 0 && ((two[2] + two[5]) & 1) == 0;
}

}  // namespace

PlainCoefficient clebsch_gordan_plain(double ja, double ma, double jb, double mb, double J,
                                      double M) {
  long long two[6];
  if (!three_j_doubled_spins(ja, jb, J, ma, mb, -M, two)) {
    return {std::numeric_limits<double>::quiet_NaN(), infinite, 0, 0, 0, 0, 0, false};
  }
  // The power of -1 takes its double exponent as it is: whole for admissible arguments.
  const double sign = minus_one_to((-ja + jb) - M);
  const double root = root_of(J * 2 + 1);
  const Bounded symbol = three_j_plain(two[0], two[1], two[2], two[3], two[4], two[5]);
  const double value = symbol.value * (sign * root);
  // With n = 2J + 1: |value - exact| <= e √n + |3j| |root - √n| + the rounding of the product,
  // where e bounds the symbol's error. pow(n, 0.5) is within one unit in the last place of √n,
  // so within 2 unit roundoffs relative, and √n <= root (1 + 4 unit roundoffs).
  double error = ((symbol.error + std::fabs(symbol.value) * (2 * unit_roundoff)) * root *
                      (1 + 4 * unit_roundoff) +
                  unit_roundoff * std::fabs(value) + underflow_loss) *
                 bound_slack;
  if (!(error < infinite)) error = infinite;  // a NaN as well
  // Each doubled spin fits in 32 bits (three_j_doubled_spins checked it).
  return {value,
          error,
          static_cast<int>(two[0]),
          static_cast<int>(two[3]),
          static_cast<int>(two[1]),
          static_cast<int>(two[4]),
          static_cast<int>(two[2]),
          three_j_in_exact_range(two[0], two[1], two[2], two[3], two[4], two[5])};
}

}  // namespace angmom::kernel
