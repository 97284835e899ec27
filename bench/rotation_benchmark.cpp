// Google Benchmark for Wigner's rotation matrices: the whole matrix d^j(beta) beside a
// matrix-vector product of the same size, (2j + 1)^2 multiply-adds of doubles, the yardstick of
// the matrix's cost (and the same multiply-adds as one dependent chain); single values of d and D,
// and a value that only Wigner's sum in MPFR settles (next to a zero of d). The whole matrix is
// also timed on each path of the kernel that this processor has: its columns eight or four at a
// time in vector lanes, or two in scalar code.
#include <benchmark/benchmark.h>

#include <angmom.hpp>
#include <vector>

#include "wigner_d.h"

namespace {

// An angle of no special kind, and one for each row of a batch of matrices (so that nothing is
// cached from one call to the next).
constexpr double kBeta = 1.1;

void whole_matrix(benchmark::State& state) {
  const int two_j = static_cast<int>(state.range(0));
  const auto n = static_cast<std::size_t>(two_j + 1);
  std::vector<double> matrix(n * n);
  double beta = kBeta;
  for (auto _ : state) {
    angmom_wigner_d_matrix(matrix.data(), matrix.size(), two_j, beta);
    benchmark::DoNotOptimize(matrix.data());
    benchmark::ClobberMemory();
    beta += 1e-9;
  }
  state.counters["elements"] = static_cast<double>(n * n);
  state.counters["ns_per_element"] =
      benchmark::Counter(static_cast<double>(n * n), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
BENCHMARK(whole_matrix)->Arg(20)->Arg(100)->Arg(400)->Arg(2000)->Unit(benchmark::kMicrosecond);

// The whole matrix with the columns in groups of range(1): 8 and 4 in vector lanes, 2 in scalar
// code; a path that this processor lacks is reported as skipped.
void whole_matrix_in_groups(benchmark::State& state) {
  const int two_j = static_cast<int>(state.range(0));
  const int group = static_cast<int>(state.range(1));
  const auto n = static_cast<std::size_t>(two_j + 1);
  std::vector<double> matrix(n * n);
  double beta = kBeta;
  if (angmom::kernel::wigner_small_d_matrix_in_groups(two_j, beta, matrix.data(), group) != group) {
    state.SkipWithError("no such vector lanes on this processor");
    return;
  }
  for (auto _ : state) {
    angmom::kernel::wigner_small_d_matrix_in_groups(two_j, beta, matrix.data(), group);
    benchmark::DoNotOptimize(matrix.data());
    benchmark::ClobberMemory();
    beta += 1e-9;
  }
}
BENCHMARK(whole_matrix_in_groups)
    ->ArgNames({"2j", "group"})
    ->ArgsProduct({{100, 400}, {8, 4, 2}})
    ->Unit(benchmark::kMicrosecond);

// y = A x for a (2j + 1)-square matrix A: (2j + 1)^2 multiplications each added into its row's
// sum, in plain double arithmetic (no fused multiply-add, no reordering: the build's flags), as
// any O((2j + 1)^2) pass over a matrix of that size costs at the least.
void matrix_vector_product(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0) + 1);
  std::vector<double> a(n * n), x(n), y(n);
  for (std::size_t i = 0; i < n * n; ++i) a[i] = 1.0 / static_cast<double>(i + 3);
  for (std::size_t i = 0; i < n; ++i) x[i] = 0.5 + 1.0 / static_cast<double>(i + 2);
  for (auto _ : state) {
    for (std::size_t row = 0; row < n; ++row) {
      double sum = 0;
      const double* line = a.data() + row * n;
      for (std::size_t k = 0; k < n; ++k) sum += line[k] * x[k];
      y[row] = sum;
    }
    benchmark::DoNotOptimize(y.data());
    benchmark::ClobberMemory();
  }
  state.counters["multiply_adds"] = static_cast<double>(n * n);
}
BENCHMARK(matrix_vector_product)->Arg(20)->Arg(100)->Arg(400)->Arg(2000);

// The same (2j + 1)^2 multiply-adds as one chain, each waiting for the one before: the slowest
// reading of the yardstick, beside the matrix-vector product's rows that overlap.
void chained_multiply_adds(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0) + 1);
  std::vector<double> a(n * n), b(n * n);
  for (std::size_t i = 0; i < n * n; ++i) {
    a[i] = 1.0 / static_cast<double>(i + 3);
    b[i] = 0.5 + 1.0 / static_cast<double>(i + 2);
  }
  for (auto _ : state) {
    double sum = 0;
    for (std::size_t i = 0; i < n * n; ++i) sum += a[i] * b[i];
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(chained_multiply_adds)->Arg(100);

// One element, one column of the recurrence.
void single_small_d(benchmark::State& state) {
  const int two_j = static_cast<int>(state.range(0));
  double beta = kBeta;
  for (auto _ : state) {
    benchmark::DoNotOptimize(angmom_wigner_d(two_j, two_j % 2, two_j % 2, beta));
    beta += 1e-9;
  }
}
BENCHMARK(single_small_d)->Arg(2)->Arg(100)->Arg(2000);

void single_big_d(benchmark::State& state) {
  const int two_j = static_cast<int>(state.range(0));
  double beta = kBeta;
  for (auto _ : state) {
    benchmark::DoNotOptimize(angmom::wigner_D(two_j, two_j, two_j - 2, 0.3, beta, 1e5));
    beta += 1e-9;
  }
}
BENCHMARK(single_big_d)->Arg(2)->Arg(100)->Arg(2000);

// d^1000_{00}(beta) = P_1000(cos beta) at the double next to one of its zeros: the value,
// about 1e-15, lies below the recurrence's bound and is settled by Wigner's sum in MPFR.
void next_to_a_zero(benchmark::State& state) {
  constexpr double beta = 0x1.3d84fd359c4a9p-2;
  for (auto _ : state) benchmark::DoNotOptimize(angmom_wigner_d(2000, 0, 0, beta));
}
BENCHMARK(next_to_a_zero)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
