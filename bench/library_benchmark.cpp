// Google Benchmark of the library angmom against GSL's gsl_sf_coupling_*, the dialogue's double
// arithmetic (kernel.h, the column "kernel") and the kernel as it was at commit 76a4d38 (the
// column "76a4d38": its exact symbols, bench/reference_kernel/reference_kernel.h), on the same
// fixed workloads of 3j symbols, Clebsch-Gordan coefficients, 6j and 9j symbols: every admissible
// symbol of small spins, and fixed random admissible symbols whose largest doubled spin is given.
// After the benchmarks a table gives the time per symbol, the ratios of the library to GSL, to
// the dialogue's arithmetic and to 76a4d38, and how many results of each implementation are not
// the correctly rounded exact value. The reference for that count is the library's exact square
// p/q, rounded here with GMP independently of the library's own rounding. GSL's Clebsch-Gordan
// coefficient is its 3j symbol times the phase and (2J + 1)^(1/2); 76a4d38 had no exact
// Clebsch-Gordan coefficient of its own, so its column is "-" there.
//
// Each benchmark is one pass over its workload. By default each runs once: quick (about a
// minute and a half, most of it the checking of the 16 million symbols against GMP), and what CI
// runs in part, but a single pass on a shared machine can be off by tens of percent. For ratios
// stable to a few percent, take the fastest of many passes, with the passes of all implementations
// interleaved in random order so that a slow spell of the machine falls on all of them alike, on
// one processor so that no migration falls between them:
//
//   taskset -c 2 library_benchmark --benchmark_repetitions=15
//       --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
//
// (and --benchmark_filter=REGEX for some workloads only, e.g. 'random_2j=200/' or '^6j'). Run so,
// the ratio of the library to 76a4d38 at 3j 2j = 60 stayed within 0.98 to 1.04 over four runs,
// while the speed of the whole machine changed by a third between them. The table takes the
// fastest pass of each benchmark, except where the implementation remembers what it evaluated:
// the dialogue's 3j symbols and Clebsch-Gordan coefficients keep their exact values (for the
// programs, which meet one symbol many times), so a second pass over the same symbols would time
// their memory; for those two only the first pass counts, and their ratios stay as noisy as one
// pass. The library, GSL and 76a4d38 keep no symbol (only tables of factorials, which the first
// workloads fill, and working numbers), so every pass of theirs does the full work.
#include <angmom.h>
#include <benchmark/benchmark.h>
#include <gmp.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_sf_coupling.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "kernel.h"
#include "workloads.h"
#ifdef SUITE_REFERENCE_KERNEL
#include "reference_kernel.h"
#endif

namespace {

enum class Kind { three_j, clebsch_gordan, six_j, nine_j };

// Doubled spins in the order of the library's functions: (j1 j2 j3; m1 m2 m3), <j1 m1, j2 m2 |
// J M>, {j1 j2 j3; j4 j5 j6} row by row, or the nine spins of a 9j symbol row by row.
using Symbol = std::array<int, 9>;

struct Workload {
  std::string name;
  Kind kind;
  std::vector<Symbol> symbols;
};

// ---- Workloads -------------------------------------------------------------------------------

// A fixed stream of random numbers: mt19937's output is the same everywhere, and the mapping to
// a range is done here rather than by a distribution, whose output the standard leaves open.
class Draw {
 public:
  int operator()(int low, int high) {  // uniform enough in low..high
    return low + static_cast<int>(engine_() % static_cast<std::uint32_t>(high - low + 1));
  }
  // A spin c with (a b c) a triad, at most largest.
  int third(int a, int b, int largest) {
    const int low = std::abs(a - b), high = std::min(a + b, largest);
    return low + 2 * (*this)(0, (high - low) / 2);
  }
  // A doubled spin 0..largest of the given parity.
  int of_parity(int largest, int parity) {
    const int low = parity % 2;
    return low + 2 * (*this)(0, (largest - low) / 2);
  }

 private:
  std::mt19937 engine_{20240601};
};

// Random admissible 3j symbols whose largest doubled spin is exactly `largest`.
std::vector<Symbol> random_three_j(int largest, int count) {
  Draw draw;
  std::vector<Symbol> symbols;
  while (static_cast<int>(symbols.size()) < count) {
    const int a = largest, b = draw(0, largest), c = draw.third(a, b, largest);
    const int ma = -a + 2 * draw(0, a);
    // m2 with |m2| <= b and |m1 + m2| <= c.
    const int low = std::max(-b, -c - ma), high = std::min(b, c - ma);
    if (low > high) continue;
    const int mb = low + 2 * draw(0, (high - low) / 2);
    symbols.push_back({a, b, c, ma, mb, -ma - mb});
  }
  return symbols;
}

// The Clebsch-Gordan coefficients <j1 m1, j2 m2 | j3 m1 + m2> with the spins of the 3j symbols
// (j1 j2 j3; m1 m2 m3): every admissible one of small spins from every admissible 3j symbol,
// random ones of given largest spin from the random 3j symbols.
std::vector<Symbol> clebsch_gordan_of(const std::vector<Symbol>& three_j) {
  std::vector<Symbol> symbols;
  symbols.reserve(three_j.size());
  for (const Symbol& s : three_j) symbols.push_back({s[0], s[3], s[1], s[4], s[2], -s[5]});
  return symbols;
}

// Random admissible 6j symbols {j1 j2 j3; j4 j5 j6} with j1 = largest.
std::vector<Symbol> random_six_j(int largest, int count) {
  Draw draw;
  std::vector<Symbol> symbols;
  while (static_cast<int>(symbols.size()) < count) {
    const int a = largest, b = draw(0, largest), c = draw.third(a, b, largest);
    const int d = draw(0, largest), e = draw.third(d, c, largest);
    const int f = draw.third(a, e, largest);
    if (bench::triad(d, b, f)) symbols.push_back({a, b, c, d, e, f});
  }
  return symbols;
}

// Random admissible 9j symbols with every doubled spin at most `largest` and the first one
// equal to it: rows and columns all triads.
std::vector<Symbol> random_nine_j(int largest, int count) {
  Draw draw;
  std::vector<Symbol> symbols;
  while (static_cast<int>(symbols.size()) < count) {
    const int a = largest, b = draw(0, largest), ab = draw.third(a, b, largest);
    const int c = draw(0, largest), d = draw(0, largest), cd = draw.third(c, d, largest);
    const int ac = draw.third(a, c, largest), bd = draw.third(b, d, largest);
    const int low = std::max(std::abs(ac - bd), std::abs(ab - cd));
    const int high = std::min({ac + bd, ab + cd, largest});
    if (low > high || (low + ac + bd) % 2 != 0 || (low + ab + cd) % 2 != 0) continue;
    const int j = low + 2 * draw(0, (high - low) / 2);
    symbols.push_back({a, b, ab, c, d, cd, ac, bd, j});
  }
  return symbols;
}

// A fixed sample of 9j symbols of small spins: random, every doubled spin at most `largest`.
std::vector<Symbol> small_nine_j(int largest, int count) {
  Draw draw;
  std::vector<Symbol> symbols;
  while (static_cast<int>(symbols.size()) < count) {
    Symbol s{};
    s[0] = draw(0, largest);
    s[1] = draw(0, largest);
    s[2] = draw.third(s[0], s[1], largest);
    s[3] = draw(0, largest);
    s[4] = draw(0, largest);
    s[5] = draw.third(s[3], s[4], largest);
    s[6] = draw.third(s[0], s[3], largest);
    s[7] = draw.third(s[1], s[4], largest);
    s[8] = draw.of_parity(largest, s[6] + s[7]);
    if (bench::triad(s[6], s[7], s[8]) && bench::triad(s[2], s[5], s[8])) symbols.push_back(s);
  }
  return symbols;
}

std::vector<Workload> make_workloads() {
  std::vector<Workload> workloads;
  workloads.push_back({"3j every 2j<=20", Kind::three_j, bench::every_three_j<Symbol>(20)});
  workloads.push_back({"3j every 2j<=40", Kind::three_j, bench::every_three_j<Symbol>(40)});
  // Fewer symbols at larger spins, where each takes up to milliseconds.
  const std::pair<int, int> three_j_sizes[] = {{60, 2000}, {100, 1000}, {200, 400},
                                               {500, 100}, {1000, 40},  {2000, 20}};
  for (auto [largest, count] : three_j_sizes)
    workloads.push_back(
        {"3j random 2j=" + std::to_string(largest), Kind::three_j, random_three_j(largest, count)});
  workloads.push_back({"CG every 2j<=20", Kind::clebsch_gordan,
                       clebsch_gordan_of(bench::every_three_j<Symbol>(20))});
  workloads.push_back({"CG every 2j<=40", Kind::clebsch_gordan,
                       clebsch_gordan_of(bench::every_three_j<Symbol>(40))});
  const std::pair<int, int> clebsch_gordan_sizes[] = {{60, 2000}, {200, 400}, {2000, 20}};
  for (auto [largest, count] : clebsch_gordan_sizes)
    workloads.push_back({"CG random 2j=" + std::to_string(largest), Kind::clebsch_gordan,
                         clebsch_gordan_of(random_three_j(largest, count))});
  workloads.push_back({"6j every 2j<=20", Kind::six_j, bench::every_six_j<Symbol>(20)});
  const std::pair<int, int> six_j_sizes[] = {{60, 1000}, {100, 400}, {200, 100},
                                             {500, 40},  {1000, 20}, {2000, 10}};
  for (auto [largest, count] : six_j_sizes)
    workloads.push_back(
        {"6j random 2j=" + std::to_string(largest), Kind::six_j, random_six_j(largest, count)});
  workloads.push_back({"9j sample 2j<=10", Kind::nine_j, small_nine_j(10, 20000)});
  const std::pair<int, int> nine_j_sizes[] = {{20, 200}, {50, 40}, {100, 10}, {200, 4}, {400, 2}};
  for (auto [largest, count] : nine_j_sizes)
    workloads.push_back(
        {"9j random 2j=" + std::to_string(largest), Kind::nine_j, random_nine_j(largest, count)});
  return workloads;
}

// ---- The implementations ---------------------------------------------------------------------

enum Implementation { library, gsl, kernel, commit_76a4d38, implementation_count };
const char* const implementation_names[] = {"library", "GSL", "kernel", "76a4d38"};

#ifdef SUITE_REFERENCE_KERNEL
constexpr bool have_76a4d38 = true;
#else
constexpr bool have_76a4d38 = false;  // git or the commit was missing when this was configured
#endif

// Whether the implementation has the kind of symbol: 76a4d38 (when built in) had no exact
// Clebsch-Gordan coefficient, only its 3j symbol times a root in doubles, rounded twice.
bool evaluates(Implementation implementation, Kind kind) {
  if (implementation == commit_76a4d38) return have_76a4d38 && kind != Kind::clebsch_gordan;
  return true;
}

// Whether the implementation keeps the exact values it met, so that only its first pass over a
// workload does the work: the dialogue's 3j symbols and Clebsch-Gordan coefficients.
bool remembers(Implementation implementation, Kind kind) {
  return implementation == kernel && (kind == Kind::three_j || kind == Kind::clebsch_gordan);
}

// The value, or NaN where the implementation gives no answer (GSL's overflow).
double evaluate(Implementation implementation, Kind kind, const Symbol& s) {
  switch (implementation) {
    case library:
      switch (kind) {
        case Kind::three_j:
          return angmom_3j(s[0], s[1], s[2], s[3], s[4], s[5]);
        case Kind::clebsch_gordan:
          return angmom_cg(s[0], s[1], s[2], s[3], s[4], s[5]);
        case Kind::six_j:
          return angmom_6j(s[0], s[1], s[2], s[3], s[4], s[5]);
        case Kind::nine_j:
          return angmom_9j(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8]);
      }
      break;
    case gsl: {
      gsl_sf_result result{};
      int status = GSL_SUCCESS;
      double weight = 1.0;
      switch (kind) {
        case Kind::three_j:
          status = gsl_sf_coupling_3j_e(s[0], s[1], s[2], s[3], s[4], s[5], &result);
          break;
        case Kind::clebsch_gordan:
          // <j1 m1, j2 m2 | J M> = (-1)^(j1 - j2 + M) (2J + 1)^(1/2) (j1 j2 J; m1 m2 -M), the
          // exponent whole for admissible spins.
          status = gsl_sf_coupling_3j_e(s[0], s[2], s[4], s[1], s[3], -s[5], &result);
          weight = std::sqrt(static_cast<double>(s[4] + 1));
          if ((s[0] - s[2] + s[5]) / 2 % 2 != 0) weight = -weight;
          break;
        case Kind::six_j:
          status = gsl_sf_coupling_6j_e(s[0], s[1], s[2], s[3], s[4], s[5], &result);
          break;
        case Kind::nine_j:
          status =
              gsl_sf_coupling_9j_e(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], &result);
          break;
      }
      const double value = result.val * weight;
      return status == GSL_SUCCESS && std::isfinite(value) ? value : std::nan("");
    }
    case kernel:
      switch (kind) {
        case Kind::three_j:
          return three_j_doubled(s[0], s[1], s[2], s[3], s[4], s[5]);
        case Kind::clebsch_gordan:
          // The dialogue's coefficient takes spin values: halves of the doubled spins, exact.
          return clebsch_gordan(0.5 * s[0], 0.5 * s[1], 0.5 * s[2], 0.5 * s[3], 0.5 * s[4],
                                0.5 * s[5]);
        case Kind::six_j:
          return six_j_rows(s[0], s[1], s[2], s[3], s[4], s[5]);
        case Kind::nine_j:
          return nine_j(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8]);
      }
      break;
    case commit_76a4d38:
#ifdef SUITE_REFERENCE_KERNEL
      switch (kind) {
        case Kind::three_j:
          return reference_3j(s[0], s[1], s[2], s[3], s[4], s[5]);
        case Kind::clebsch_gordan:
          break;
        case Kind::six_j:
          return reference_6j(s[0], s[1], s[2], s[3], s[4], s[5]);
        case Kind::nine_j:
          return reference_9j(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8]);
      }
#endif
      break;
    case implementation_count:
      break;
  }
  return std::nan("");
}

// ---- The reference: the exact value correctly rounded ----------------------------------------

// The double nearest sign × √(p/q), halfway cases to even, subnormal results included.
double correctly_rounded_root(int sign, const mpz_t p, const mpz_t q) {
  if (sign == 0) return 0.0;
  mpz_t scaled, remainder, root, root_remainder, kept, dropped;
  mpz_inits(scaled, remainder, root, root_remainder, kept, dropped, nullptr);
  // √(p 4^e / q) with 66 to 68 bits in its integer part; e may be negative.
  const long e =
      (134 - (static_cast<long>(mpz_sizeinbase(p, 2)) - static_cast<long>(mpz_sizeinbase(q, 2)))) /
      2;
  if (e >= 0) {
    mpz_mul_2exp(scaled, p, static_cast<mp_bitcnt_t>(2 * e));
    mpz_tdiv_qr(scaled, remainder, scaled, q);
  } else {
    mpz_mul_2exp(kept, q, static_cast<mp_bitcnt_t>(-2 * e));
    mpz_tdiv_qr(scaled, remainder, p, kept);
  }
  mpz_sqrtrem(root, root_remainder, scaled);
  // An inexact root becomes one more low bit: the sticky bit of the rounding below.
  mpz_mul_2exp(root, root, 1);
  if (mpz_sgn(remainder) != 0 || mpz_sgn(root_remainder) != 0) mpz_add_ui(root, root, 1);
  // root × 2^-(e+1) is the value; its leading bit has the weight 2^top.
  const long bits = static_cast<long>(mpz_sizeinbase(root, 2));
  const long top = bits - 1 - (e + 1);
  // 53 bits for a normal double, fewer below 2^-1022.
  const long precision = top >= -1022 ? 53 : 53 - (-1022 - top);
  const long drop = bits - precision;  // at least 12: the root has 67 or more bits
  mpz_tdiv_q_2exp(kept, root, static_cast<mp_bitcnt_t>(drop));
  mpz_tdiv_r_2exp(dropped, root, static_cast<mp_bitcnt_t>(drop));
  // Round to nearest, a tie (the dropped bits exactly one half) to even.
  const int half = mpz_cmp_ui(dropped, 0) == 0 ? -1 : static_cast<int>(mpz_scan1(dropped, 0));
  const bool above_half =
      mpz_tstbit(dropped, static_cast<mp_bitcnt_t>(drop - 1)) != 0 && half < drop - 1;
  const bool tie = mpz_tstbit(dropped, static_cast<mp_bitcnt_t>(drop - 1)) != 0 && half == drop - 1;
  if (above_half || (tie && mpz_odd_p(kept))) mpz_add_ui(kept, kept, 1);
  const double value =
      std::ldexp(static_cast<double>(mpz_get_ui(kept)), static_cast<int>(drop - (e + 1)));
  mpz_clears(scaled, remainder, root, root_remainder, kept, dropped, nullptr);
  return sign < 0 ? -value : value;
}

double reference(Kind kind, const Symbol& s) {
  static std::vector<char> square(ANGMOM_EXACT_SIZE);
  int sign = 0;
  switch (kind) {
    case Kind::three_j:
      sign = angmom_3j_exact(square.data(), square.size(), s[0], s[1], s[2], s[3], s[4], s[5]);
      break;
    case Kind::clebsch_gordan:
      sign = angmom_cg_exact(square.data(), square.size(), s[0], s[1], s[2], s[3], s[4], s[5]);
      break;
    case Kind::six_j:
      sign = angmom_6j_exact(square.data(), square.size(), s[0], s[1], s[2], s[3], s[4], s[5]);
      break;
    case Kind::nine_j:
      sign = angmom_9j_exact(square.data(), square.size(), s[0], s[1], s[2], s[3], s[4], s[5], s[6],
                             s[7], s[8]);
      break;
  }
  if (sign < -1) return std::nan("");
  mpq_t fraction;
  mpq_init(fraction);
  mpq_set_str(fraction, square.data(), 10);
  const double value = correctly_rounded_root(sign, mpq_numref(fraction), mpq_denref(fraction));
  mpq_clear(fraction);
  return value;
}

// Per workload and implementation: results that are not the correctly rounded value, and
// symbols without an answer (GSL's overflow; for the others a miss as well).
struct Accuracy {
  long long misses = 0;
  long long unanswered = 0;
};

std::array<Accuracy, implementation_count> check(const Workload& workload) {
  std::array<Accuracy, implementation_count> accuracy{};
  for (const Symbol& s : workload.symbols) {
    const double exact = reference(workload.kind, s);
    for (int i = 0; i < implementation_count; ++i) {
      const auto implementation = static_cast<Implementation>(i);
      if (!evaluates(implementation, workload.kind)) continue;
      Accuracy& of = accuracy[static_cast<std::size_t>(i)];
      const double value = evaluate(implementation, workload.kind, s);
      if (std::isnan(value)) {
        ++of.unanswered;
        if (implementation != gsl) ++of.misses;
      } else if (std::memcmp(&value, &exact, sizeof value) != 0 && !(value == 0 && exact == 0)) {
        ++of.misses;
      }
    }
  }
  return accuracy;
}

// ---- Timing and the table --------------------------------------------------------------------

// The time of one pass of one implementation over one workload: the fastest of its passes
// (several under --benchmark_repetitions), or its first alone where the implementation remembers
// what it evaluated. Timed here rather than taken from a reporter, so that whatever the console
// shows (--benchmark_report_aggregates_only, for instance) the table sees every pass.
struct Timing {
  bool first_pass_only = false;
  int passes = 0;
  double seconds = 0;

  void record(double pass) {
    if (passes == 0 || (!first_pass_only && pass < seconds)) seconds = pass;
    ++passes;
  }
};

std::string benchmark_name(const Workload& workload, int implementation) {
  std::string name = workload.name;
  std::replace(name.begin(), name.end(), ' ', '_');
  return name + "/" + implementation_names[implementation];
}

// Time per symbol with a unit that keeps three or four digits.
std::string per_symbol(double seconds) {
  char text[32];
  if (seconds < 1e-6) {
    std::snprintf(text, sizeof text, "%.0f ns", seconds * 1e9);
  } else if (seconds < 1e-3) {
    std::snprintf(text, sizeof text, "%.2f us", seconds * 1e6);
  } else {
    std::snprintf(text, sizeof text, "%.2f ms", seconds * 1e3);
  }
  return text;
}

std::string ratio(double numerator, double denominator) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", numerator / denominator);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  gsl_set_error_handler_off();  // GSL reports overflow by its status, not by aborting
  const std::vector<Workload> workloads = make_workloads();
  std::map<std::string, Timing> timings;  // by benchmark name; a map keeps each in its place

  for (const Workload& workload : workloads) {
    for (int i = 0; i < implementation_count; ++i) {
      const auto implementation = static_cast<Implementation>(i);
      if (!evaluates(implementation, workload.kind)) continue;
      const std::string name = benchmark_name(workload, i);
      Timing* timing = &timings[name];
      timing->first_pass_only = remembers(implementation, workload.kind);
      benchmark::RegisterBenchmark(
          name.c_str(),
          [&workload, implementation, timing](benchmark::State& state) {
            for (auto _ : state) {
              const auto start = std::chrono::steady_clock::now();
              double sum = 0;
              for (const Symbol& s : workload.symbols)
                sum += evaluate(implementation, workload.kind, s);
              benchmark::DoNotOptimize(sum);
              const std::chrono::duration<double> pass = std::chrono::steady_clock::now() - start;
              timing->record(pass.count());
            }
            state.counters["symbols"] = static_cast<double>(workload.symbols.size());
          })
          ->Unit(benchmark::kMillisecond)
          // A pass is one iteration over the whole workload, however long it takes, so that the
          // first pass of an implementation that remembers symbols is timed on its own.
          ->Iterations(1);
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  // Time per symbol ("-" where an implementation lacks the kind of symbol); ratios of the
  // library to GSL (where GSL answers every symbol), to the kernel and to 76a4d38; results that
  // are not correctly rounded, and GSL's unanswered symbols.
  std::printf(
      "\n| workload | symbols | library | GSL | kernel | 76a4d38 | library/GSL | library/kernel |"
      " library/76a4d38 | not correctly rounded: library, GSL, kernel, 76a4d38 |"
      " GSL unanswered |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
  for (const Workload& workload : workloads) {
    const double count = static_cast<double>(workload.symbols.size());
    std::array<double, implementation_count> seconds{};
    std::array<bool, implementation_count> timed{};
    bool any = false;
    for (int i = 0; i < implementation_count; ++i) {
      const auto found = timings.find(benchmark_name(workload, i));
      if (found != timings.end() && found->second.passes > 0) {
        timed[static_cast<std::size_t>(i)] = true;
        seconds[static_cast<std::size_t>(i)] = found->second.seconds / count;
        any = true;
      }
    }
    if (!any) continue;  // left out by --benchmark_filter
    // Checked after the timing, so that the timed pass is the first to meet these symbols.
    const std::array<Accuracy, implementation_count> accuracy = check(workload);
    std::string time[implementation_count], misses[implementation_count];
    for (int i = 0; i < implementation_count; ++i) {
      const auto slot = static_cast<std::size_t>(i);
      time[i] = timed[slot] ? per_symbol(seconds[slot]) : "-";
      misses[i] = evaluates(static_cast<Implementation>(i), workload.kind)
                      ? std::to_string(accuracy[slot].misses)
                      : "-";
    }
    const Accuracy& of_gsl = accuracy[gsl];
    // A ratio where both are timed, and to GSL only where it answers every symbol.
    const auto to = [&](Implementation other) {
      return timed[library] && timed[other] ? ratio(seconds[library], seconds[other]) : "-";
    };
    const std::string to_gsl = of_gsl.unanswered == 0 ? to(gsl) : "-";
    const std::string to_kernel = to(kernel), to_76a4d38 = to(commit_76a4d38);
    std::printf("| %s | %zu | %s | %s | %s | %s | %s | %s | %s | %s, %s, %s, %s | %lld |\n",
                workload.name.c_str(), workload.symbols.size(), time[library].c_str(),
                time[gsl].c_str(), time[kernel].c_str(), time[commit_76a4d38].c_str(),
                to_gsl.c_str(), to_kernel.c_str(), to_76a4d38.c_str(), misses[library].c_str(),
                misses[gsl].c_str(), misses[kernel].c_str(), misses[commit_76a4d38].c_str(),
                of_gsl.unanswered);
    std::fflush(stdout);
  }
  return 0;
}
