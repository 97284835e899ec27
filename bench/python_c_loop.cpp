// The C side of bench/python_benchmark.py: the library's C functions called in a plain loop on a
// workload of symbols, the same symbols in the same order as the script builds them, so that
// each Python call has its C call's time beside it.
//
// Usage: python_c_loop WORKLOAD, with WORKLOAD one of 3j, cg, 6j (every admissible symbol with
// every doubled spin j <= 20). Prints one line: the workload, its number of symbols, the time of
// a double call and of an exact call (angmom_*_exact into a buffer), in nanoseconds, each the
// best of several passes.
#include <angmom.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "workloads.h"

namespace {

using Symbol = std::array<int, 6>;

// The same as Clebsch-Gordan coefficients <j1 m1, j2 m2 | J M> with M = m1 + m2.
std::vector<Symbol> every_clebsch_gordan(int largest) {
  std::vector<Symbol> symbols;
  for (const Symbol& s : bench::every_three_j<Symbol>(largest)) {
    symbols.push_back({s[0], s[3], s[1], s[4], s[2], -s[5]});
  }
  return symbols;
}

// The best of `passes` passes of `work` over the symbols, per symbol, in nanoseconds.
template <typename Work>
double best_time(const std::vector<Symbol>& symbols, int passes, Work work) {
  double best = 1e300;
  for (int pass = 0; pass < passes; ++pass) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
    best = std::min(best, spent.count() / static_cast<double>(symbols.size()));
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: python_c_loop 3j|cg|6j\n");
    return 2;
  }
  const char* workload = argv[1];
  const int kind = std::strcmp(workload, "3j") == 0   ? 0
                   : std::strcmp(workload, "cg") == 0 ? 1
                   : std::strcmp(workload, "6j") == 0 ? 2
                                                      : -1;
  if (kind < 0) {
    std::fprintf(stderr, "python_c_loop: no workload %s\n", workload);
    return 2;
  }
  const std::vector<Symbol> symbols = kind == 0   ? bench::every_three_j<Symbol>(20)
                                      : kind == 1 ? every_clebsch_gordan(20)
                                                  : bench::every_six_j<Symbol>(20);
  using Double = double (*)(int, int, int, int, int, int);
  using Exact = int (*)(char*, size_t, int, int, int, int, int, int);
  const Double value = kind == 0 ? angmom_3j : kind == 1 ? angmom_cg : angmom_6j;
  const Exact exact = kind == 0 ? angmom_3j_exact : kind == 1 ? angmom_cg_exact : angmom_6j_exact;
  volatile double sink = 0;
  const double double_ns = best_time(symbols, 20, [&] {
    double sum = 0;
    for (const Symbol& s : symbols) sum += value(s[0], s[1], s[2], s[3], s[4], s[5]);
    sink = sum;
  });
  static char square[ANGMOM_EXACT_SIZE];
  const double exact_ns = best_time(symbols, 3, [&] {
    int signs = 0;
    for (const Symbol& s : symbols) {
      signs += exact(square, sizeof square, s[0], s[1], s[2], s[3], s[4], s[5]);
    }
    sink = signs;
  });
  std::printf("%s %zu %.2f %.2f\n", workload, symbols.size(), double_ns, exact_ns);
  return sink == 12345.678 ? 1 : 0;
}
