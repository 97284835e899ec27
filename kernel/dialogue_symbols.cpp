// The dialogue's double arithmetic of the 3j, 6j and 9j symbols, bit for bit as the programs
// have always summed them, each with a rigorous bound on its error, and the one correction that
// keeps every value within 1e-10 of exact: where the bound is too wide, the evaluation core's
// correctly rounded value decides.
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
#include "selection_rules.h"
#include "symbol_sums.h"
#include "symbols.h"

namespace angmom::kernel {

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

// ---- Numeric helpers ---------------------------------------------------------------------------

double factorial_of(long long n) {
  if (n > largest_finite_factorial + 1) n = largest_finite_factorial + 1;
  return factorial(n < 2 ? 1 : static_cast<int>(n));
}

double phase_of(long long n) { return n % 2 == 0 ? 1.0 : -1.0; }

double factorial(int n) {
  if (n < 2) return 1.0;
  if (n > largest_finite_factorial) return factorial_table.back();
  return factorial_table[static_cast<std::size_t>(n)];
}

double phase(double base, int n) {
  if (base != -1.0) return std::numeric_limits<double>::quiet_NaN();
  // (-1)^n is exactly +1 or -1 by the parity of n; it needs no call of pow.
  return n % 2 == 0 ? 1.0 : -1.0;
}

// ---- 3j symbol ---------------------------------------------------------------------------------

// The single sum on doubled spins, every combination formed in 64 bits and halved with
// truncation toward zero (exact for admissible spins).
Bounded three_j_plain(long long two_j1, long long two_j2, long long two_j3, long long two_m1,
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
  const auto [k_min, k_max] = three_j_sum_range(two_j1, two_j2, two_j3, two_m3);

  double sign = phase_of((k_min + two_j2 + two_m2) / 2);
  double sum = 0.0;
  double magnitudes = 0.0;  // Σ |P T|, for the error bound
  // Eleven factorials reach at most (two_j1 + two_j2 + two_j3) / 2 + 1 for admissible spins.
  auto evaluated = [&](long long terms) {
    if (out_of_double_range || !std::isfinite(sum) || !std::isfinite(magnitudes)) {
      return Bounded{sum, std::numeric_limits<double>::infinity()};
    }
    return Bounded{sum, sum_error_bound(magnitudes, (two_j1 + two_j2 + two_j3) / 2 + 1, 11, terms)};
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

// The correctly rounded 3j symbol, computed once for the smallest of its twelve forms and kept:
// an expansion meets the same symbol under several of these guises.
double three_j_remembered(long long two_j1, long long two_j2, long long two_j3, long long two_m1,
                          long long two_m2, long long two_m3) {
  ThreeJForm smallest{};
  const bool sign_changes =
      smallest_three_j_form(two_j1, two_j2, two_j3, two_m1, two_m2, two_m3, smallest);
  // Never destroyed: freeing every entry at exit would only cost time.
  static auto& remembered = *new std::unordered_map<ThreeJForm, double, ThreeJFormHash>;
  if (remembered.size() > (1u << 20)) remembered.clear();
  auto found = remembered.find(smallest);
  if (found == remembered.end()) {
    const ThreeJForm& s = smallest;
    const double value =
        three_j_rounded(static_cast<int>(s[0]), static_cast<int>(s[1]), static_cast<int>(s[2]),
                        static_cast<int>(s[3]), static_cast<int>(s[4]), static_cast<int>(s[5]));
    found = remembered.emplace(smallest, value).first;
  }
  return sign_changes ? -found->second : found->second;
}

}  // namespace

bool three_j_in_exact_range(long long two_j1, long long two_j2, long long two_j3, long long two_m1,
                            long long two_m2, long long two_m3) {
  return three_j_admissible(two_j1, two_j2, two_j3, two_m1, two_m2, two_m3) &&
         std::max({two_j1, two_j2, two_j3}) <= largest_exact_doubled_spin;
}

double three_j_doubled(int two_j1, int two_j2, int two_j3, int two_m1, int two_m2, int two_m3) {
  return corrected(three_j_plain(two_j1, two_j2, two_j3, two_m1, two_m2, two_m3),
                   three_j_in_exact_range(two_j1, two_j2, two_j3, two_m1, two_m2, two_m3), [&] {
                     return three_j_remembered(two_j1, two_j2, two_j3, two_m1, two_m2, two_m3);
                   });
}

// ---- 6j symbol ---------------------------------------------------------------------------------

namespace {

// The squared triangle coefficient (a+b-c)! (a-b+c)! (-a+b+c)! / (a+b+c+1)! of doubled spins.
double triangle_delta_plain(long long two_a, long long two_b, long long two_c) {
  const double p1 = factorial_of((two_a + two_b - two_c) / 2);
  const double p2 = factorial_of((two_a + two_c - two_b) / 2);
  const double p3 = factorial_of((two_b + two_c - two_a) / 2);
  const double q = factorial_of((two_a + two_b + two_c) / 2 + 1);
  return ((p1 * p2) * p3) / q;
}

}  // namespace

Bounded six_j_plain(long long two_j1, long long two_j2, long long two_j3, long long two_j4,
                    long long two_j5, long long two_j6) {
  // Prefactor: the square root of the four squared triangle coefficients.
  const double t1 = triangle_delta_plain(two_j1, two_j2, two_j3);
  const double t2 = triangle_delta_plain(two_j1, two_j5, two_j6);
  const double t3 = triangle_delta_plain(two_j2, two_j4, two_j6);
  const double t4 = triangle_delta_plain(two_j5, two_j4, two_j3);
  const double prefactor = std::sqrt(t4 * ((t1 * t2) * t3));
  const SixJSum racah = six_j_sum(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6);
  const long long* alpha = racah.alpha;
  const long long* beta = racah.beta;
  // Factorials that overflow, or a prefactor that underflows, leave no digits to trust.
  bool out_of_double_range = !(t4 * ((t1 * t2) * t3) >= std::numeric_limits<double>::min()) ||
                             !std::isfinite(prefactor) || factorial_of(beta[0] + 1) > 1e300;

  // Racah's sum from its highest t down, each term (-1)^t (t + 1)! over the seven factorials.
  double sign = phase_of(racah.t.upper);
  double sum = 0.0;
  double magnitudes = 0.0;  // Σ |m (s N / Q)|, for the error bound
  long long terms = 0;
  for (long long t = racah.t.upper; t >= racah.t.lower; --t) {
    const double numerator = factorial_of(t + 1);
    const double denominator = factorial_of(beta[0] - t) * factorial_of(beta[1] - t) *
                               factorial_of(beta[2] - t) * factorial_of(t - alpha[3]) *
                               factorial_of(t - alpha[0]) * factorial_of(t - alpha[2]) *
                               factorial_of(t - alpha[1]);
    const double product = prefactor * ((sign * numerator) / denominator);
    out_of_double_range |= !std::isfinite(denominator);
    sum = sum + product;
    magnitudes += std::fabs(product);
    ++terms;
    sign = -sign;
    // Once not a number (factorials past 170), the sum stays so: no need to run on.
    if (std::isnan(sum)) break;
  }
  if (out_of_double_range || !std::isfinite(sum) || !std::isfinite(magnitudes)) {
    return {sum, std::numeric_limits<double>::infinity()};
  }
  // Eight factorials in each term, and sixteen under the root of the prefactor, reach at most
  // (j1 + j2 + j4 + j5) + 1.
  return {sum, sum_error_bound(magnitudes, beta[0] + 1, 16, terms)};
}

double six_j_rows(int two_j1, int two_j2, int two_j3, int two_j4, int two_j5, int two_j6) {
  const bool admissible =
      six_j_admissible(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6) &&
      std::max({two_j1, two_j2, two_j3, two_j4, two_j5, two_j6}) <= largest_exact_doubled_spin;
  return corrected(six_j_plain(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6), admissible,
                   [&] { return six_j_rounded(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6); });
}

// {A B E; D C F}: Racah's W order, as the 6j calculator takes its values.
double six_j(int two_a, int two_b, int two_c, int two_d, int two_e, int two_f) {
  return six_j_rows(two_a, two_b, two_e, two_d, two_c, two_f);
}

// ---- 9j symbol ---------------------------------------------------------------------------------

Bounded nine_j_plain(long long two_ja, long long two_jb, long long two_jab, long long two_jc,
                     long long two_jd, long long two_jcd, long long two_jac, long long two_jbd,
                     long long two_j) {
  const auto [lower, upper] = nine_j_sum_range(two_ja, two_jb, two_jc, two_jcd, two_jbd, two_j);

  double sum = 0.0;
  // The error of each term from those of its three 6j symbols and its three roundings, and the
  // error of adding the terms up.
  double error = 0.0, magnitudes = 0.0;
  long long terms = 0;
  for (long long x = lower; x <= upper; x += 2) {
    const Bounded w1 = six_j_plain(two_ja, two_j, x, two_jbd, two_jc, two_jac);
    const Bounded w2 = six_j_plain(two_jb, two_jcd, x, two_jc, two_jbd, two_jd);
    const Bounded w3 = six_j_plain(two_ja, two_j, x, two_jcd, two_jb, two_jab);
    const double weight = static_cast<double>(x + 1);
    double term = weight * ((w1.value * w2.value) * w3.value);
    // (-1)^(2X): every x of one sum has the parity of 2ja + 2J.
    if (x % 2 != 0) term = -term;
    sum += term;
    const double size = std::fabs(term);
    error += weight * ((std::fabs(w1.value) + w1.error) * (std::fabs(w2.value) + w2.error) *
                           (std::fabs(w3.value) + w3.error) -
                       std::fabs((w1.value * w2.value) * w3.value)) +
             4 * unit_roundoff * size;
    magnitudes += size;
    ++terms;
    if (std::isnan(sum)) break;
  }
  const double bound = 2.0 * (error + static_cast<double>(terms) * unit_roundoff * magnitudes);
  if (!std::isfinite(sum) || !std::isfinite(bound)) {
    return {sum, std::numeric_limits<double>::infinity()};
  }
  return {sum, bound};
}

double nine_j(int two_ja, int two_jb, int two_jab, int two_jc, int two_jd, int two_jcd, int two_jac,
              int two_jbd, int two_j) {
  const bool admissible = nine_j_admissible(two_ja, two_jb, two_jab, two_jc, two_jd, two_jcd,
                                            two_jac, two_jbd, two_j) &&
                          std::max({two_ja, two_jb, two_jab, two_jc, two_jd, two_jcd, two_jac,
                                    two_jbd, two_j}) <= largest_exact_doubled_spin_9j;
  return corrected(
      nine_j_plain(two_ja, two_jb, two_jab, two_jc, two_jd, two_jcd, two_jac, two_jbd, two_j),
      admissible, [&] {
        return nine_j_rounded(two_ja, two_jb, two_jab, two_jc, two_jd, two_jcd, two_jac, two_jbd,
                              two_j);
      });
}

}  // namespace angmom::kernel
