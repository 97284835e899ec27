// Google Benchmark of the library angmom against GSL's gsl_sf_coupling_* and the kernel the
// programs use, on the same fixed workloads of 3j, 6j and 9j symbols: every admissible symbol of
// small spins, and fixed random admissible symbols whose largest doubled spin is given. After the
// benchmarks a table gives the time per symbol, the ratios to GSL and to the kernel, and how many
// results of each implementation are not the correctly rounded exact value. The reference for
// that count is the library's exact square p/q, rounded here with GMP independently of the
// library's own rounding.
#include <angmom.h>
#include <benchmark/benchmark.h>
#include <gmp.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_sf_coupling.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "kernel.h"

namespace {

enum class Kind { three_j, six_j, nine_j };

// Doubled spins in the order of the library's functions: (j1 j2 j3; m1 m2 m3), {j1 j2 j3; j4 j5
// j6} row by row, or the nine spins of a 9j symbol row by row.
using Symbol = std::array<int, 9>;

struct Workload {
  std::string name;
  Kind kind;
  std::vector<Symbol> symbols;
};

bool triad(int a, int b, int c) {
  return (a + b + c) % 2 == 0 && std::abs(a - b) <= c && c <= a + b;
}

// ---- Workloads -------------------------------------------------------------------------------

std::vector<Symbol> every_three_j(int largest) {
  std::vector<Symbol> symbols;
  for (int a = 0; a <= largest; ++a)
    for (int b = 0; b <= largest; ++b)
      for (int c = std::abs(a - b); c <= std::min(a + b, largest); c += 2)
        for (int ma = -a; ma <= a; ma += 2)
          for (int mb = -b; mb <= b; mb += 2)
            if (std::abs(ma + mb) <= c) symbols.push_back({a, b, c, ma, mb, -ma - mb});
  return symbols;
}

std::vector<Symbol> every_six_j(int largest) {
  std::vector<Symbol> symbols;
  for (int a = 0; a <= largest; ++a)
    for (int b = 0; b <= largest; ++b)
      for (int c = std::abs(a - b); c <= std::min(a + b, largest); c += 2)
        for (int d = 0; d <= largest; ++d)
          for (int e = 0; e <= largest; ++e)
            if (triad(d, e, c))
              for (int f = 0; f <= largest; ++f)
                if (triad(a, e, f) && triad(d, b, f)) symbols.push_back({a, b, c, d, e, f});
  return symbols;
}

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

// Random admissible 6j symbols {j1 j2 j3; j4 j5 j6} with j1 = largest.
std::vector<Symbol> random_six_j(int largest, int count) {
  Draw draw;
  std::vector<Symbol> symbols;
  while (static_cast<int>(symbols.size()) < count) {
    const int a = largest, b = draw(0, largest), c = draw.third(a, b, largest);
    const int d = draw(0, largest), e = draw.third(d, c, largest);
    const int f = draw.third(a, e, largest);
    if (triad(d, b, f)) symbols.push_back({a, b, c, d, e, f});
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
    if (triad(s[6], s[7], s[8]) && triad(s[2], s[5], s[8])) symbols.push_back(s);
  }
  return symbols;
}

std::vector<Workload> make_workloads() {
  std::vector<Workload> workloads;
  workloads.push_back({"3j every 2j<=20", Kind::three_j, every_three_j(20)});
  workloads.push_back({"3j every 2j<=40", Kind::three_j, every_three_j(40)});
  // Fewer symbols at larger spins, where each takes up to milliseconds.
  const std::pair<int, int> three_j_sizes[] = {{60, 2000}, {100, 1000}, {200, 400},
                                               {500, 100}, {1000, 40},  {2000, 20}};
  for (auto [largest, count] : three_j_sizes)
    workloads.push_back(
        {"3j random 2j=" + std::to_string(largest), Kind::three_j, random_three_j(largest, count)});
  workloads.push_back({"6j every 2j<=20", Kind::six_j, every_six_j(20)});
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

// ---- The three implementations ---------------------------------------------------------------

enum Implementation { library, gsl, kernel, implementation_count };
const char* const implementation_names[] = {"library", "GSL", "kernel"};

// The value, or NaN where the implementation gives no answer (GSL's overflow).
double evaluate(Implementation implementation, Kind kind, const Symbol& s) {
  switch (implementation) {
    case library:
      switch (kind) {
        case Kind::three_j:
          return angmom_3j(s[0], s[1], s[2], s[3], s[4], s[5]);
        case Kind::six_j:
          return angmom_6j(s[0], s[1], s[2], s[3], s[4], s[5]);
        case Kind::nine_j:
          return angmom_9j(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8]);
      }
      break;
    case gsl: {
      gsl_sf_result result;
      int status = GSL_SUCCESS;
      switch (kind) {
        case Kind::three_j:
          status = gsl_sf_coupling_3j_e(s[0], s[1], s[2], s[3], s[4], s[5], &result);
          break;
        case Kind::six_j:
          status = gsl_sf_coupling_6j_e(s[0], s[1], s[2], s[3], s[4], s[5], &result);
          break;
        case Kind::nine_j:
          status =
              gsl_sf_coupling_9j_e(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], &result);
          break;
      }
      return status == GSL_SUCCESS && std::isfinite(result.val) ? result.val : std::nan("");
    }
    case kernel:
      switch (kind) {
        case Kind::three_j:
          return three_j_doubled(s[0], s[1], s[2], s[3], s[4], s[5]);
        case Kind::six_j:
          return six_j_rows(s[0], s[1], s[2], s[3], s[4], s[5]);
        case Kind::nine_j:
          return nine_j(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8]);
      }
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
// symbols without an answer (GSL's overflow; for the library and the kernel a miss as well).
struct Accuracy {
  long long misses = 0;
  long long unanswered = 0;
};

std::array<Accuracy, implementation_count> check(const Workload& workload) {
  std::array<Accuracy, implementation_count> accuracy{};
  for (const Symbol& s : workload.symbols) {
    const double exact = reference(workload.kind, s);
    for (int i = 0; i < implementation_count; ++i) {
      const double value = evaluate(static_cast<Implementation>(i), workload.kind, s);
      if (std::isnan(value)) {
        ++accuracy[static_cast<std::size_t>(i)].unanswered;
        if (i != gsl) ++accuracy[static_cast<std::size_t>(i)].misses;
      } else if (std::memcmp(&value, &exact, sizeof value) != 0 && !(value == 0 && exact == 0)) {
        ++accuracy[static_cast<std::size_t>(i)].misses;
      }
    }
  }
  return accuracy;
}

// ---- Timing and the table --------------------------------------------------------------------

// Keeps the time of one pass over a workload, per benchmark name (the fastest repetition, if
// --benchmark_repetitions asks for several).
class Recorder : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
      const double pass = run.real_accumulated_time / static_cast<double>(run.iterations);
      auto [slot, inserted] = seconds_per_pass.emplace(run.run_name.function_name, pass);
      if (!inserted) slot->second = std::min(slot->second, pass);
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> seconds_per_pass;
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

}  // namespace

int main(int argc, char** argv) {
  gsl_set_error_handler_off();  // GSL reports overflow by its status, not by aborting
  const std::vector<Workload> workloads = make_workloads();

  for (const Workload& workload : workloads) {
    for (int i = 0; i < implementation_count; ++i) {
      benchmark::RegisterBenchmark(
          benchmark_name(workload, i).c_str(),
          [&workload, i](benchmark::State& state) {
            for (auto _ : state) {
              double sum = 0;
              for (const Symbol& s : workload.symbols)
                sum += evaluate(static_cast<Implementation>(i), workload.kind, s);
              benchmark::DoNotOptimize(sum);
            }
            state.counters["symbols"] = static_cast<double>(workload.symbols.size());
          })
          ->Unit(benchmark::kMillisecond)
          // One pass: the kernel and the library remember exact symbols they have met, so a
          // second pass over the same symbols would time their memory rather than their work.
          ->Iterations(1);
    }
  }
  benchmark::Initialize(&argc, argv);
  Recorder recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  benchmark::Shutdown();

  // Time per symbol; ratios of the library to GSL (where GSL answers every symbol) and to the
  // kernel; results that are not correctly rounded, and GSL's unanswered symbols.
  std::printf(
      "\n| workload | symbols | library | GSL | kernel | library/GSL | library/kernel |"
      " not correctly rounded: library, GSL, kernel | GSL unanswered |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|\n");
  for (std::size_t w = 0; w < workloads.size(); ++w) {
    const Workload& workload = workloads[w];
    const double count = static_cast<double>(workload.symbols.size());
    double seconds[implementation_count];
    bool timed = true;
    for (int i = 0; i < implementation_count; ++i) {
      const auto found = recorder.seconds_per_pass.find(benchmark_name(workload, i));
      timed = timed && found != recorder.seconds_per_pass.end();
      seconds[i] = timed ? found->second / count : 0;
    }
    if (!timed) continue;  // left out by --benchmark_filter
    // Checked after the timing, so that the timed pass is the first to meet these symbols.
    const std::array<Accuracy, implementation_count> accuracy = check(workload);
    const Accuracy& of_gsl = accuracy[gsl];
    char gsl_ratio[32] = "-";
    if (of_gsl.unanswered == 0)
      std::snprintf(gsl_ratio, sizeof gsl_ratio, "%.2f", seconds[library] / seconds[gsl]);
    std::printf("| %s | %zu | %s | %s | %s | %s | %.2f | %lld, %lld, %lld | %lld |\n",
                workload.name.c_str(), workload.symbols.size(),
                per_symbol(seconds[library]).c_str(), per_symbol(seconds[gsl]).c_str(),
                per_symbol(seconds[kernel]).c_str(), gsl_ratio, seconds[library] / seconds[kernel],
                accuracy[library].misses, of_gsl.misses, accuracy[kernel].misses,
                of_gsl.unanswered);
    std::fflush(stdout);
  }
  return 0;
}
