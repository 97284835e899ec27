// Google Benchmark of the library angmom from 1, 2, 4 and 8 threads at once, beside a control
// loop that shares no state: where the library's throughput grows with the threads as the
// control's does, its shared tables cost nothing on the way. Items are symbols (or, for the
// control, units of work of about a symbol's size); compare items_per_second across thread
// counts within one run.
#include <angmom.h>
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

using Symbol = std::array<int, 9>;

// Every admissible 3j symbol and 6j symbol with every doubled spin up to `largest`: the
// workloads the threads share (read only), small enough (some tens of kilobytes) that walking
// them costs no memory bandwidth, which would cap the scaling whatever the library does.
bool triad(int a, int b, int c) {
  return (a + b + c) % 2 == 0 && a <= b + c && b <= a + c && c <= a + b;
}

std::vector<Symbol> three_j_symbols(int largest) {
  std::vector<Symbol> symbols;
  for (int j1 = 0; j1 <= largest; ++j1)
    for (int j2 = 0; j2 <= largest; ++j2)
      for (int j3 = 0; j3 <= largest; ++j3) {
        if (!triad(j1, j2, j3)) continue;
        for (int m1 = -j1; m1 <= j1; m1 += 2)
          for (int m2 = -j2; m2 <= j2; m2 += 2) {
            const int m3 = -m1 - m2;
            if (m3 < -j3 || m3 > j3) continue;
            symbols.push_back({j1, j2, j3, m1, m2, m3, 0, 0, 0});
          }
      }
  return symbols;
}

std::vector<Symbol> six_j_symbols(int largest) {
  std::vector<Symbol> symbols;
  for (int a = 0; a <= largest; ++a)
    for (int b = 0; b <= largest; ++b)
      for (int c = 0; c <= largest; ++c) {
        if (!triad(a, b, c)) continue;
        for (int d = 0; d <= largest; ++d)
          for (int e = 0; e <= largest; ++e)
            for (int f = 0; f <= largest; ++f) {
              if (triad(a, e, f) && triad(d, b, f) && triad(d, e, c)) {
                symbols.push_back({a, b, c, d, e, f, 0, 0, 0});
              }
            }
      }
  return symbols;
}

const std::vector<Symbol>& three_j_workload() {
  static const std::vector<Symbol> symbols = three_j_symbols(6);
  return symbols;
}
const std::vector<Symbol>& six_j_workload() {
  static const std::vector<Symbol> symbols = six_j_symbols(6);
  return symbols;
}

// Each thread takes every symbol of the workload, starting at its own offset.
template <const std::vector<Symbol>& (*workload)(), double (*evaluate)(const Symbol&)>
void library(benchmark::State& state) {
  const std::vector<Symbol>& symbols = workload();
  std::size_t next = static_cast<std::size_t>(state.thread_index()) * 7919 % symbols.size();
  for (auto _ : state) {
    benchmark::DoNotOptimize(evaluate(symbols[next]));
    if (++next == symbols.size()) next = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

double three_j(const Symbol& s) { return angmom_3j(s[0], s[1], s[2], s[3], s[4], s[5]); }
double six_j(const Symbol& s) { return angmom_6j(s[0], s[1], s[2], s[3], s[4], s[5]); }

void library_3j(benchmark::State& state) { library<three_j_workload, three_j>(state); }
void library_6j(benchmark::State& state) { library<six_j_workload, six_j>(state); }

// The control: a dependent chain of square roots and divisions in each thread's own registers,
// about as long as a small symbol, touching no memory that another thread uses.
void control(benchmark::State& state) {
  double x = 1.0 + state.thread_index();
  for (auto _ : state) {
    for (int i = 0; i < 16; ++i) x = std::sqrt(x + 2.0) / 1.0000001;
    benchmark::DoNotOptimize(x);
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(control)->ThreadRange(1, 8)->UseRealTime();
BENCHMARK(library_3j)->ThreadRange(1, 8)->UseRealTime();
BENCHMARK(library_6j)->ThreadRange(1, 8)->UseRealTime();

BENCHMARK_MAIN();
