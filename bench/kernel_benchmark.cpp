// Google Benchmark for the kernel: the exact-form searches on matches early, late and never, the
// 3j, Clebsch-Gordan, 6j and 9j symbols, and the coupling tables per coefficient.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "clebsch_gordan_table.h"
#include "kernel.h"
#include "literal_exact_form.h"

namespace {

// Coefficients whose squares match 1/2 (first pair tried), a fraction near the end of the search
// order, and nothing at all.
struct SearchCase {
  const char* name;
  double coefficient;
  int bound;
};
const SearchCase search_cases[] = {
    {"early_match/100", std::sqrt(0.5), 100},
    {"late_match/100", std::sqrt(98.0 / 99.0), 100},
    {"no_match/100", 0.046524210519923545, 100},  // 1/462, beyond the bound
    {"early_match/1000", std::sqrt(0.5), 1000},
    {"late_match/1000", std::sqrt(998.0 / 999.0), 1000},
    {"no_match/1000", std::sqrt(0.123456), 1000},  // no fraction up to 1000 is that close
};

void direct_search(benchmark::State& state, const SearchCase& c) {
  int target = exact_form_target(c.coefficient);
  long long tests = 0;
  int n = 0, d = 0;
  first_matching_fraction(target, c.bound, n, d, &tests);
  for (auto _ : state) {
    benchmark::DoNotOptimize(target);
    benchmark::DoNotOptimize(first_matching_fraction(target, c.bound, n, d));
  }
  state.counters["fractions_tested"] = static_cast<double>(tests);
}

void full_search(benchmark::State& state, const SearchCase& c) {
  double coefficient = c.coefficient;
  const SquareFraction record = literal_exact_form(coefficient, c.bound);
  // The full search tests every pair up to the one it returns.
  long long tests = 0;
  if (record.numerator > 0) {
    for (int n = 1; n < record.numerator; ++n) tests += c.bound - n + 1;
    tests += record.denominator - record.numerator + 1;
  } else {
    tests = static_cast<long long>(c.bound) * (c.bound + 1) / 2;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(coefficient);
    benchmark::DoNotOptimize(literal_exact_form(coefficient, c.bound));
  }
  state.counters["fractions_tested"] = static_cast<double>(tests);
}

void three_j_symbol(benchmark::State& state) {
  const int two_j = 2 * static_cast<int>(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(three_j_doubled(two_j, two_j, two_j, 0, 0, 0));
  }
}

void clebsch_gordan_coefficient(benchmark::State& state) {
  const double j = static_cast<double>(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(clebsch_gordan(j, 1, j, -1, j, 0));
  }
}

void six_j_symbol(benchmark::State& state) {
  const int two_j = static_cast<int>(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(six_j(two_j, two_j, two_j, two_j, two_j, two_j));
  }
}

void nine_j_symbol(benchmark::State& state) {
  const int two_j = static_cast<int>(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(nine_j(two_j, two_j, two_j, two_j, two_j, two_j, two_j, two_j, two_j));
  }
}

// Every coefficient of the coupling j + j -> J, through the coupling table: the items are
// coefficients, so the rate is the cost of one.
void coupling_table(benchmark::State& state) {
  const int two_j = static_cast<int>(state.range(0)), two_total = static_cast<int>(state.range(1));
  ClebschGordanTable table;
  for (auto _ : state) {
    table.prepare(two_j, two_j, two_total);
    double sum = 0;
    for (int two_m = -two_total; two_m <= two_total; two_m += 2) {
      const ClebschGordanTable::Column column = table.column(two_m);
      sum += column.values[0] + column.error;
    }
    benchmark::DoNotOptimize(sum);
    table.prepare(two_j, two_j, two_total + 2);  // forget it, so that the next pass forms it anew
  }
  long long coefficients = 0;
  for (int two_m = -two_total; two_m <= two_total; two_m += 2) {
    coefficients += (std::min(two_j, two_m + two_j) - std::max(-two_j, two_m - two_j)) / 2 + 1;
  }
  state.SetItemsProcessed(state.iterations() * coefficients);
}

const int registered = [] {
  for (const SearchCase& c : search_cases) {
    benchmark::RegisterBenchmark((std::string("exact_form_direct/") + c.name).c_str(),
                                 direct_search, c);
    benchmark::RegisterBenchmark((std::string("exact_form_full/") + c.name).c_str(), full_search,
                                 c);
  }
  return 0;
}();

}  // namespace

BENCHMARK(three_j_symbol)->Arg(1)->Arg(10)->Arg(40);
BENCHMARK(clebsch_gordan_coefficient)->Arg(1)->Arg(10)->Arg(40);
BENCHMARK(six_j_symbol)->Arg(2)->Arg(20)->Arg(80);
BENCHMARK(nine_j_symbol)->Arg(2)->Arg(10)->Arg(40);
BENCHMARK(coupling_table)->Args({20, 20})->Args({120, 120})->Args({120, 0})->Args({1000, 1000});

BENCHMARK_MAIN();
