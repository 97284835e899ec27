// Google Benchmark of the exact squares alone, without their rounding: the kernel's exact path
// (factorials as prime exponents, kernel/prime_factorised.h) beside the products of whole
// factorials it replaced (written out below from the kernel's shared factorial table, its
// triangle coefficients and its exact Racah sum), on fixed random admissible symbols whose
// largest doubled spin is given: 3j and 6j symbols at 2j = 200, 500, 1000 and 2000, 9j symbols
// at 2j = 100, 200 and 400. Each benchmark's time is per symbol; the first pass of the products
// also fills the factorial table, so run with repetitions (e.g. --benchmark_repetitions=5) and
// take the minimum.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "symbol_sums.h"
#include "symbols.h"

namespace angmom::kernel {
namespace {

// ---- The products of whole factorials ----------------------------------------------------------

// The 3j symbol's square from Racah's single sum summed by nesting and its factorials formed.
void three_j_by_factorials(long long two_j1, long long two_j2, long long two_j3, long long two_m1,
                           long long two_m2, long long two_m3, ExactSquare& result) {
  // Takes no m1 or m2, since the four factorials of the denominator alone bound k: k >= 0, e0 + k
  // >= 0, k <= c0 and k <= d0. The two of the numerator then follow, as a0 - k >= a0 - c0 = j1 +
  // m1 >= 0 and b0 + k >= j1 - m1 >= 0.
  const SumRange range = three_j_sum_range(two_j1, two_j2, two_j3, two_m3);
  const long long lower = range.lower / 2, upper = range.upper / 2;
  if (lower > upper) {
    set_zero(result);
    return;
  }
  // Whole numbers from doubled spins: the halving is exact only for an admissible symbol, where j1
  // + j2 + j3 is whole and each m differs from its j by a whole number.
  const long long a0 = (two_j2 + two_j3 + two_m1) / 2, b0 = (two_j1 - two_m1) / 2,
                  c0 = (two_j3 - two_j1 + two_j2) / 2;
  const long long d0 = (two_j3 - two_m3) / 2, e0 = (two_j1 - two_j2 + two_m3) / 2;
  // The sum relative to its first term: up/down is the ratio of term k + 1 to term k, the minus
  // sign making the terms alternate. The first term's factorials are left out here and multiplied
  // in below, taken at k = lower.
  Fraction sum =
      hypergeometric_sum(upper - lower + 1, [&](long long i, long long& up, long long& down) {
        const long long k = lower + i;
        up = -(b0 + k + 1) * (c0 - k) * (d0 - k);
        down = (a0 - k) * (k + 1) * (e0 + k + 1);
      });
  // References into result, so the products are formed directly in the caller's numbers.
  mpz_class& up = result.numerator;
  mpz_class& down = result.denominator;
  up = factorial_exactly(a0 - lower) * factorial_exactly(b0 + lower) * sum.numerator;
  // Read before the squaring, after which up can no longer be negative.
  result.sign = sgn(up);
  up *= up;
  // These factorials stand under the symbol's square root, so they enter the square once and must
  // follow the squaring of the sum. For j1 = j2 = 1, j3 = 0 and every m = 0 the sum gives 1, the
  // numerator becomes 2! = 2 and the denominator 3! = 6: the square 1/3.
  for (long long n : {(two_j1 - two_j2 + two_j3) / 2, (-two_j1 + two_j2 + two_j3) / 2,
                      (two_j1 + two_j2 - two_j3) / 2, (two_j3 - two_m3) / 2, (two_j3 + two_m3) / 2})
    up *= factorial_exactly(n);
  down = factorial_exactly(lower) * factorial_exactly(c0 - lower) * factorial_exactly(d0 - lower) *
         factorial_exactly(e0 + lower) * sum.denominator;
  down *= down;
  for (long long n : {(two_j1 + two_j2 + two_j3) / 2 + 1, (two_j1 - two_m1) / 2,
                      (two_j1 + two_m1) / 2, (two_j2 - two_m2) / 2, (two_j2 + two_m2) / 2})
    down *= factorial_exactly(n);
}

// The 6j symbol's square: Racah's sum squared, times the triangle coefficients of the symbol's
// four triads, which stand under the root and so enter once. Common factors of numerator and
// denominator are not cancelled here.
void six_j_by_factorials(long long j1, long long j2, long long j3, long long j4, long long j5,
                         long long j6, ExactSquare& result) {
  const Fraction sum = six_j_racah_sum(j1, j2, j3, j4, j5, j6);
  const Fraction t[4] = {triangle_coefficient(j1, j2, j3), triangle_coefficient(j1, j5, j6),
                         triangle_coefficient(j4, j2, j6), triangle_coefficient(j4, j5, j3)};
  result.sign = sgn(sum.numerator);
  result.numerator = sum.numerator * sum.numerator;
  result.denominator = sum.denominator * sum.denominator;
  for (const Fraction& f : t) {
    result.numerator *= f.numerator;
    result.denominator *= f.denominator;
  }
}

// The 9j symbol's square from the sum over x of products of three 6j symbols. Of their twelve
// triangle coefficients the three with x occur twice each, so their roots vanish and they go into
// the terms (d); the other six, the rows and columns of the symbol, occur once and multiply the
// squared sum at the end (rows).
void nine_j_by_factorials(long long ja, long long jb, long long jab, long long jc, long long jd,
                          long long jcd, long long jac, long long jbd, long long j,
                          ExactSquare& result) {
  // If lower > upper the loop is skipped and sum stays 0, which gives sign 0 and numerator 0.
  const auto [lower, upper] = nine_j_sum_range(ja, jb, jc, jcd, jbd, j);
  mpq_class sum = 0;
  for (long long x = lower; x <= upper; x += 2) {
    const Fraction r[3] = {six_j_racah_sum(ja, j, x, jbd, jc, jac),
                           six_j_racah_sum(jb, jcd, x, jc, jbd, jd),
                           six_j_racah_sum(ja, j, x, jcd, jb, jab)};
    const Fraction d[3] = {triangle_coefficient(ja, j, x), triangle_coefficient(jc, jbd, x),
                           triangle_coefficient(jb, jcd, x)};
    // The weight 2x + 1 in terms of the doubled x: 4 for spin 3/2, stored as 3. The cast is there
    // because mpz_class has no constructor from long long.
    mpz_class up = static_cast<unsigned long>(x + 1), down = 1;
    for (int i = 0; i < 3; ++i) {
      up *= r[i].numerator * d[i].numerator;
      down *= r[i].denominator * d[i].denominator;
    }
    // The phase (-1)^(2x). As x moves in steps of 2 its parity is fixed, so either every term
    // changes sign or none does.
    if (x % 2 != 0) up = -up;
    // This constructor does not reduce the fraction, and GMP's rational arithmetic requires
    // operands in lowest terms, so canonicalize must come before the addition.
    mpq_class term(up, down);
    term.canonicalize();
    sum += term;
  }
  const Fraction rows[6] = {triangle_coefficient(ja, jb, jab), triangle_coefficient(jc, jd, jcd),
                            triangle_coefficient(jac, jbd, j), triangle_coefficient(ja, jc, jac),
                            triangle_coefficient(jb, jd, jbd), triangle_coefficient(jab, jcd, j)};
  result.sign = sgn(sum);
  result.numerator = sum.get_num() * sum.get_num();
  result.denominator = sum.get_den() * sum.get_den();
  for (const Fraction& f : rows) {
    result.numerator *= f.numerator;
    result.denominator *= f.denominator;
  }
}

// ---- Workloads ---------------------------------------------------------------------------------

using Symbol = std::array<int, 9>;

// Doubled spins: the even sum means j1 + j2 + j3 is whole. (1, 1, 2) passes, (1, 1, 1) fails with
// the odd sum 3.
bool triad(int a, int b, int c) {
  return (a + b + c) % 2 == 0 && std::abs(a - b) <= c && c <= a + b;
}

// A fixed stream: mt19937's output is the same everywhere, mapped to a range here.
class Draw {
 public:
  // Both ends are included. Needs low <= high: with high = low - 1 the modulus would be zero.
  int operator()(int low, int high) {
    return low + static_cast<int>(engine_() % static_cast<std::uint32_t>(high - low + 1));
  }
  // A spin closing a triad with a and b, at most largest. Steps of 2 from |a - b| keep the parity:
  // a = 200, b = 51, largest = 200 gives 149, 151, ..., 199. Needs a and b at most largest, or the
  // range could be empty.
  int third(int a, int b, int largest) {
    const int low = std::abs(a - b), high = std::min(a + b, largest);
    return low + 2 * (*this)(0, (high - low) / 2);
  }

 private:
  // Every generator below starts its own Draw from this seed, so a list depends only on its
  // largest spin and not on which lists were made before.
  std::mt19937 engine_{20240601};
};

constexpr int count = 16;

std::vector<Symbol> random_three_j(int largest) {
  Draw draw;
  std::vector<Symbol> symbols;
  while (symbols.size() < count) {
    const int a = largest, b = draw(0, largest), c = draw.third(a, b, largest);
    const int ma = -a + 2 * draw(0, a);
    // mb must satisfy |mb| <= b and |ma + mb| <= c. For a = 4, b = c = 2 and ma = 4 both bounds
    // are -2, which leaves mb = -2. Both candidates for low have the parity of b, so steps of 2
    // from it stay admissible.
    const int low = std::max(-b, -c - ma), high = std::min(b, c - ma);
    if (low > high) continue;
    const int mb = low + 2 * draw(0, (high - low) / 2);
    // The last three elements of the array become zero; the 3j calls read only the first six.
    symbols.push_back({a, b, c, ma, mb, -ma - mb});
  }
  return symbols;
}

// Three triads, (a b c), (d e c) and (a e f), hold by construction; only the fourth, (d b f), can
// fail, and then all six spins are drawn again.
std::vector<Symbol> random_six_j(int largest) {
  Draw draw;
  std::vector<Symbol> symbols;
  while (symbols.size() < count) {
    const int a = largest, b = draw(0, largest), c = draw.third(a, b, largest);
    const int d = draw(0, largest), e = draw.third(d, c, largest);
    const int f = draw.third(a, e, largest);
    if (triad(d, b, f)) symbols.push_back({a, b, c, d, e, f});
  }
  return symbols;
}

std::vector<Symbol> random_nine_j(int largest) {
  Draw draw;
  std::vector<Symbol> symbols;
  while (symbols.size() < count / 4) {
    const int a = largest, b = draw(0, largest), ab = draw.third(a, b, largest);
    const int c = draw(0, largest), d = draw(0, largest), cd = draw.third(c, d, largest);
    const int ac = draw.third(a, c, largest), bd = draw.third(b, d, largest);
    // j must close the last row (ac bd j) and the last column (ab cd j) at once. With ac = 200, bd
    // = 0 and ab = cd = 50 it would have to be 200 and at most 100, so the symbol is drawn again.
    const int low = std::max(std::abs(ac - bd), std::abs(ab - cd));
    const int high = std::min({ac + bd, ab + cd, largest});
    if (low > high || (low + ac + bd) % 2 != 0 || (low + ab + cd) % 2 != 0) continue;
    const int j = low + 2 * draw(0, (high - low) / 2);
    symbols.push_back({a, b, ab, c, d, cd, ac, bd, j});
  }
  return symbols;
}

// ---- The benchmarks ----------------------------------------------------------------------------

template <typename Evaluate>
void run(benchmark::State& state, const std::vector<Symbol>& symbols, Evaluate evaluate) {
  // One result serves all calls; each evaluation overwrites it.
  ExactSquare square;
  for (auto _ : state) {
    for (const Symbol& s : symbols) {
      evaluate(s, square);
      benchmark::DoNotOptimize(square.numerator.get_mpz_t());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(symbols.size()));
  // Symbols per second, inverted to seconds per symbol: 16 symbols in a pass of 32 us show as 2
  // us.
  state.counters["per_symbol"] = benchmark::Counter(
      static_cast<double>(symbols.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void register_all() {
  for (int largest : {200, 500, 1000, 2000}) {
    const std::string size = "/2j=" + std::to_string(largest);
    const auto three_j = random_three_j(largest);
    // The capture must copy the list: the benchmark runs only after register_all has returned,
    // when three_j no longer exists. Both 3j benchmarks of a size get the same symbols, so their
    // times compare directly.
    benchmark::RegisterBenchmark(("3j/prime_exponents" + size).c_str(), [=](benchmark::State& s) {
      run(s, three_j, [](const Symbol& v, ExactSquare& q) {
        three_j_square(v[0], v[1], v[2], v[3], v[4], v[5], q);
      });
    });
    benchmark::RegisterBenchmark(("3j/factorials" + size).c_str(), [=](benchmark::State& s) {
      run(s, three_j, [](const Symbol& v, ExactSquare& q) {
        three_j_by_factorials(v[0], v[1], v[2], v[3], v[4], v[5], q);
      });
    });
    const auto six_j = random_six_j(largest);
    benchmark::RegisterBenchmark(("6j/prime_exponents" + size).c_str(), [=](benchmark::State& s) {
      run(s, six_j, [](const Symbol& v, ExactSquare& q) {
        six_j_square(v[0], v[1], v[2], v[3], v[4], v[5], q);
      });
    });
    benchmark::RegisterBenchmark(("6j/factorials" + size).c_str(), [=](benchmark::State& s) {
      run(s, six_j, [](const Symbol& v, ExactSquare& q) {
        six_j_by_factorials(v[0], v[1], v[2], v[3], v[4], v[5], q);
      });
    });
  }
  for (int largest : {100, 200, 400}) {
    const std::string size = "/2j=" + std::to_string(largest);
    const auto nine_j = random_nine_j(largest);
    // The elements run row by row, (a b ab; c d cd; ac bd j), the order in which
    // nine_j_by_factorials takes its spins.
    benchmark::RegisterBenchmark(("9j/prime_exponents" + size).c_str(), [=](benchmark::State& s) {
      run(s, nine_j, [](const Symbol& v, ExactSquare& q) {
        nine_j_square(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], q);
      });
    });
    benchmark::RegisterBenchmark(("9j/factorials" + size).c_str(), [=](benchmark::State& s) {
      run(s, nine_j, [](const Symbol& v, ExactSquare& q) {
        nine_j_by_factorials(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], q);
      });
    });
  }
}

}  // namespace
}  // namespace angmom::kernel

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Has to precede the run, which sees only benchmarks already registered.
  angmom::kernel::register_all();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
