// The calculators' batch path: 100,000 small 3j requests, each a line as a batch reads it, split,
// read into doubled spins, evaluated exactly and correctly rounded by the library and formatted.
// Reported as requests per second.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "calculator_cli.h"

namespace {

constexpr int request_count = 100000;

// Small 3j requests (2j up to 8), some of them zero by a selection rule, as text lines.
std::vector<std::string> small_requests() {
  std::vector<std::string> lines;
  lines.reserve(request_count);
  const char* const values[] = {"0", "1/2", "1", "3/2", "2", "5/2", "3", "7/2", "4"};
  for (int i = 0; static_cast<int>(lines.size()) < request_count; ++i) {
    const int two_j1 = i % 9, two_j2 = (i / 9) % 9;
    const int two_j3 = (two_j1 + two_j2) % 2 + 2 * ((i / 81) % 4);  // parity of j1 + j2
    const int two_m1 = -two_j1 + 2 * ((i / 7) % (two_j1 + 1));
    const int two_m2 = -two_j2 + 2 * ((i / 5) % (two_j2 + 1));
    const std::string m1 = std::to_string(two_m1) + "/2";
    const std::string m2 = std::to_string(two_m2) + "/2";
    const std::string m3 = std::to_string(-two_m1 - two_m2) + "/2";
    lines.push_back(std::string(values[two_j1]) + " " + values[two_j2] + " " +
                    std::to_string(two_j3) + "/2 " + m1 + " " + m2 + " " + m3);
  }
  return lines;
}

void BatchOf3jRequests(benchmark::State& state) {
  const std::vector<std::string> lines = small_requests();
  std::string output, error;
  long long failed = 0;
  for (auto _ : state) {
    for (const std::string& line : lines) {
      if (!evaluate_batch_line(coupling_3j_program, Format::text, line, output, error)) {
        ++failed;
      }
      benchmark::DoNotOptimize(output.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * request_count);
  state.counters["failed_lines"] = static_cast<double>(failed);
}
BENCHMARK(BatchOf3jRequests)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
