// The numeric helpers, the Wigner 3j symbol in its two forms and the Clebsch-Gordan coefficient
// in plain double arithmetic.
//
// The arithmetic follows one fixed order of operations: the printed exact forms depend on the
// last bit of each coefficient, so every product is formed left to right as written here.
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <unordered_map>

#include "kernel.h"
#include "kernel_internal.h"

namespace {

constexpr int largest_finite_factorial = 170;

// 0! .. 171!, each the ascending product 1 × 2 × ... × n, formed once by the compiler with the
// same correctly rounded multiplications the loop would make; 171! is already infinite.
constexpr std::array<double, largest_finite_factorial + 2> factorial_table = [] {
  std::array<double, largest_finite_factorial + 2> values{};
  double product = 1.0;
  values[0] = values[1] = product;
  for (int n = 2; n <= largest_finite_factorial; ++n) {
    product *= static_cast<double>(n);
    values[static_cast<std::size_t>(n)] = product;
  }
  values[largest_finite_factorial + 1] = std::numeric_limits<double>::infinity();
  return values;
}();

}  // namespace

double factorial_of(long long n) {
  if (n > largest_finite_factorial + 1) n = largest_finite_factorial + 1;
  return factorial(n < 2 ? 1 : static_cast<int>(n));
}

double phase_of(long long n) {
  // Only the parity of the exponent matters to (-1)^n.
  if (n < INT_MIN || n > INT_MAX) n %= 2;
  return phase(-1.0, static_cast<int>(n));
}

double factorial(int n) {
  if (n < 2) return 1.0;
  if (n > largest_finite_factorial) return factorial_table.back();
  return factorial_table[static_cast<std::size_t>(n)];
}

double phase(double base, int n) {
  if (n == 0) return 1.0;
  // pow(-1, n) is exactly +1 or -1 by the parity of n; it needs no call.
  if (base == -1.0) return n % 2 == 0 ? 1.0 : -1.0;
  return std::pow(base, static_cast<double>(n));
}

// The single sum on doubled spins, every combination formed in 64 bits and halved with
// truncation toward zero (exact for admissible spins).
Evaluated three_j_plain(long long two_j1, long long two_j2, long long two_j3, long long two_m1,
                        long long two_m2, long long two_m3) {
  auto fact = [](long long doubled_argument) { return factorial_of(doubled_argument / 2); };

  const double numerator = fact(two_j1 - two_j2 + two_j3) * fact(-two_j1 + two_j2 + two_j3) *
                           fact(two_j1 + two_j2 - two_j3) *
                           (fact(two_j3 - two_m3) * fact(two_j3 + two_m3));
  const double denominator = factorial_of((two_j1 + two_j2 + two_j3) / 2 + 1) *
                             (fact(two_j1 - two_m1) * fact(two_j1 + two_m1)) *
                             (fact(two_j2 - two_m2) * fact(two_j2 + two_m2));
  const double prefactor =
      phase_of((two_j1 - two_j2 - two_m3) / 2) * std::sqrt(numerator / denominator);
  // Factorial products that overflow, or a prefactor that underflows, leave no digits to trust.
  bool out_of_double_range = !(std::isfinite(numerator) && std::isfinite(denominator) &&
                               numerator / denominator >= std::numeric_limits<double>::min());

  // Summation over the doubled index K = 2k, in steps of 2.
  const long long lower[] = {0, 0, two_j2 - two_j1 - two_m3};
  const long long upper[] = {0, two_j3 - two_j1 + two_j2, two_j3 - two_m3};
  const long long k_min = max_of(lower, 2);
  const long long k_max = min_of(upper, 2);

  double sign = phase_of((k_min + two_j2 + two_m2) / 2);
  double sum = 0.0;
  double magnitudes = 0.0;  // Σ |P T|, for the error bound
  // Eleven factorials reach at most (two_j1 + two_j2 + two_j3) / 2 + 1 for admissible spins.
  auto evaluated = [&](long long terms) {
    if (out_of_double_range || !std::isfinite(sum) || !std::isfinite(magnitudes)) {
      return Evaluated{sum, std::numeric_limits<double>::infinity()};
    }
    return Evaluated{sum,
                     sum_error_bound(magnitudes, (two_j1 + two_j2 + two_j3) / 2 + 1, 11, terms)};
  };
  // Adds one term (s × A! B!) / (K/2! C! D! E!), its numerator and denominator given, and turns
  // the sign for the next.
  auto add_term = [&](double up, double down) {
    const double term = up / down;
    out_of_double_range |= !(std::isfinite(up) && std::isfinite(down));
    const double product = prefactor * term;
    sum = sum + product;
    magnitudes += std::fabs(product);
    sign = -sign;
  };
  const long long terms = k_max >= k_min ? (k_max - k_min) / 2 + 1 : 0;
  const bool every_combination_even = ((two_j1 + two_j2 + two_j3) & 1) == 0 &&
                                      ((two_j1 + two_m1) & 1) == 0 &&
                                      ((two_j2 + two_m2) & 1) == 0 && ((two_j3 + two_m3) & 1) == 0;
  if (every_combination_even) {
    // With every halving exact, each term's six factorial arguments move by one as K moves by
    // two; while all of them lie within the table, they are counted along and read directly.
    long long rising_a = (two_j1 - two_m1 + k_min) / 2, rising_k = k_min / 2;
    long long rising_b = (k_min + two_j1 - two_j2 + two_m3) / 2;
    long long falling_a = (two_j2 + two_j3 + two_m1 - k_min) / 2,
              falling_b = (two_j3 - two_j1 + two_j2 - k_min) / 2;
    long long falling_c = (two_j3 - two_m3 - k_min) / 2;
    const long long steps = terms > 0 ? terms - 1 : 0;
    const bool within_table =
        std::min({rising_a, rising_k, rising_b, falling_a - steps, falling_b - steps,
                  falling_c - steps}) >= 0 &&
        std::max({rising_a + steps, rising_k + steps, rising_b + steps, falling_a, falling_b,
                  falling_c}) <= largest_finite_factorial;
    if (within_table) {
      const double* f = factorial_table.data();
      for (long long k = k_min; k <= k_max; k += 2) {
        add_term(sign * f[falling_a] * f[rising_a],
                 f[rising_k] * f[falling_b] * f[falling_c] * f[rising_b]);
        ++rising_a, ++rising_k, ++rising_b, --falling_a, --falling_b, --falling_c;
      }
      return evaluated(terms);
    }
  }
  for (long long k = k_min; k <= k_max; k += 2) {
    add_term(sign * fact(two_j2 + two_j3 + two_m1 - k) * fact(two_j1 - two_m1 + k),
             fact(k) * fact(two_j3 - two_j1 + two_j2 - k) * fact(two_j3 - two_m3 - k) *
                 fact(k + two_j1 - two_j2 + two_m3));
    // Once not a number (factorials past 170), the sum stays so: no need to run on.
    if (std::isnan(sum)) break;
  }
  return evaluated(terms);
}

namespace {

// Whether doubled spins form an admissible 3j symbol within the range of exact answers.
bool admissible_three_j(long long two_j1, long long two_j2, long long two_j3, long long two_m1,
                        long long two_m2, long long two_m3) {
  return triad_holds(two_j1, two_j2, two_j3) &&
         std::max({two_j1, two_j2, two_j3}) <= largest_exact_doubled_spin &&
         std::llabs(two_m1) <= two_j1 && std::llabs(two_m2) <= two_j2 &&
         std::llabs(two_m3) <= two_j3 && ((two_j1 + two_m1) & 1) == 0 &&
         ((two_j2 + two_m2) & 1) == 0 && ((two_j3 + two_m3) & 1) == 0 &&
         two_m1 + two_m2 + two_m3 == 0;
}

// The exact 3j symbol, computed once for the smallest of its twelve forms and kept: an expansion
// meets the same symbol under several of these guises.
double exact_three_j_remembered(long long two_j1, long long two_j2, long long two_j3,
                                long long two_m1, long long two_m2, long long two_m3) {
  ThreeJForm smallest{};
  const bool sign_changes =
      smallest_three_j_form(two_j1, two_j2, two_j3, two_m1, two_m2, two_m3, smallest);
  // Never destroyed: freeing every entry at exit would only cost time.
  static auto& remembered = *new std::unordered_map<ThreeJForm, double, ThreeJFormHash>;
  if (remembered.size() > (1u << 20)) remembered.clear();
  auto found = remembered.find(smallest);
  if (found == remembered.end()) {
    found = remembered
                .emplace(smallest, exact_three_j(smallest[0], smallest[1], smallest[2], smallest[3],
                                                 smallest[4], smallest[5]))
                .first;
  }
  return sign_changes ? -found->second : found->second;
}

double three_j_checked(long long two_j1, long long two_j2, long long two_j3, long long two_m1,
                       long long two_m2, long long two_m3) {
  return corrected(
      three_j_plain(two_j1, two_j2, two_j3, two_m1, two_m2, two_m3),
      admissible_three_j(two_j1, two_j2, two_j3, two_m1, two_m2, two_m3),
      [&] { return exact_three_j_remembered(two_j1, two_j2, two_j3, two_m1, two_m2, two_m3); });
}

// 2x as an integer when x is whole or half-whole and not too large for 32 bits; nothing is
// rounded (unlike doubled, which absorbs typing slack).
bool doubled_if_half_whole(double x, long long& twice) {
  const double product = x * 2;
  if (!(product > -2147483648.0 && product < 2147483648.0) || product != std::floor(product)) {
    return false;
  }
  twice = static_cast<long long>(product);
  return true;
}

// The doubled spins of a 3j symbol given on spin values, in `two`, when the symbol can be
// evaluated through them: every value whole or half-whole within 32 bits, and every factorial
// argument whole. Then every double of the arithmetic in spin values is an exact integer, and
// the doubled form gives the same double with integer work.
bool three_j_doubled_spins(double j1, double j2, double j3, double m1, double m2, double m3,
                           long long two[6]) {
  return doubled_if_half_whole(j1, two[0]) && doubled_if_half_whole(j2, two[1]) &&
         doubled_if_half_whole(j3, two[2]) && doubled_if_half_whole(m1, two[3]) &&
         doubled_if_half_whole(m2, two[4]) && doubled_if_half_whole(m3, two[5]) &&
         ((two[0] + two[1] + two[2]) & 1) == 0 && ((two[0] + two[3]) & 1) == 0 &&
         ((two[1] + two[4]) & 1) == 0 && ((two[2] + two[5]) & 1) == 0;
}

}  // namespace

double three_j(double j1, double j2, double j3, double m1, double m2, double m3) {
  long long two[6];
  if (three_j_doubled_spins(j1, j2, j3, m1, m2, m3, two)) {
    return three_j_checked(two[0], two[1], two[2], two[3], two[4], two[5]);
  }
  return three_j_in_doubles(j1, j2, j3, m1, m2, m3);
}

double three_j_in_doubles(double j1, double j2, double j3, double m1, double m2, double m3) {
  // Every factorial argument and phase exponent is formed in doubles, then truncated.
  auto fact = [](double argument) { return factorial(to_int32(argument)); };

  // Prefactor: (-1)^(j1-j2-m3) √(N/D), each bracket formed first.
  const double numerator = fact(j1 - j2 + j3) * fact(-j1 + j2 + j3) * fact(j1 + j2 - j3) *
                           (fact(j3 - m3) * fact(j3 + m3));
  const double denominator =
      fact(j1 + j2 + j3 + 1) * (fact(j1 - m1) * fact(j1 + m1)) * (fact(j2 - m2) * fact(j2 + m2));
  const double prefactor = phase(-1.0, to_int32(j1 - j2 - m3)) * std::sqrt(numerator / denominator);

  // The summation runs where the four factorials of the term's denominator have arguments >= 0.
  const int lower[] = {0, 0, to_int32(j2 - j1 - m3)};
  const int upper[] = {0, to_int32(j3 - j1 + j2), to_int32(j3 - m3)};
  const int k_min = max_of(lower, 2);
  const int k_max = min_of(upper, 2);

  double sign = phase(-1.0, to_int32(k_min + j2 + m2));
  double sum = 0.0;
  for (long long counter = k_min; counter <= k_max; ++counter) {
    const double k = static_cast<double>(counter);
    const double term =
        (sign * fact(j2 + j3 + m1 - k) * fact(j1 - m1 + k)) /
        (fact(k) * fact(j3 - j1 + j2 - k) * fact(j3 - m3 - k) * fact(k + j1 - j2 + m3));
    sum = sum + prefactor * term;
    sign = -sign;
    if (std::isnan(sum)) break;
  }
  return sum;
}

double three_j_doubled(int two_j1, int two_j2, int two_j3, int two_m1, int two_m2, int two_m3) {
  return three_j_checked(two_j1, two_j2, two_j3, two_m1, two_m2, two_m3);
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

}  // namespace

PlainCoefficient clebsch_gordan_plain(double ja, double ma, double jb, double mb, double J,
                                      double M) {
  constexpr double infinite = std::numeric_limits<double>::infinity();
  // The power of -1 takes its double exponent as it is: whole for admissible arguments.
  const double sign = minus_one_to((-ja + jb) - M);
  const double root = root_of(J * 2 + 1);
  long long two[6];
  if (!three_j_doubled_spins(ja, jb, J, ma, mb, -M, two)) {
    return {
        three_j_in_doubles(ja, jb, J, ma, mb, -M) * (sign * root), infinite, 0, 0, 0, 0, 0, false};
  }
  const Evaluated symbol = three_j_plain(two[0], two[1], two[2], two[3], two[4], two[5]);
  const double value = symbol.value * (sign * root);
  // With n = 2J + 1: |value - exact| <= e √n + |3j| |root - √n| + the rounding of the product,
  // where e bounds the symbol's error. pow(n, 0.5) is within one unit in the last place of √n,
  // so within 2 unit roundoffs relative, and √n <= root (1 + 4 unit roundoffs).
  double error = ((symbol.error + std::fabs(symbol.value) * (2 * unit_roundoff)) * root *
                      (1 + 4 * unit_roundoff) +
                  unit_roundoff * std::fabs(value) + subnormal_loss) *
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
          admissible_three_j(two[0], two[1], two[2], two[3], two[4], two[5])};
}
