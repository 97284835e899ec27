// Google Benchmark of the library's families, Racah W and Gaunt coefficients against the single
// symbols they stand on, each pair on the same spins:
// - family/3j/S and singles/3j/S: the 3j family (j1 j2 j3; m1 m2 -m1-m2) over every j3, with
//   2j1 = 2j2 = S (S + 1 values at m1 + m2 = 0), against its S + 1 symbols by angmom_3j; the
//   same for 6j (every 2j = S, over j3) and for a coupling's table (2j1 = S, 2j2 = S - D, J near
//   S / 2; D = 0, where the rows are their own mirror images, and D = 10);
//   the 3j families at S = 40 and 50 cross the table of small symbols (j1 + j2 + j3 <= 60: 21 of
//   41 values, 11 of 51), where the values beyond come from the recurrence started from it; the
//   6j family at S = 20 reads the 6j table to 2j3 = 20 and the families' own table beyond, those
//   from S = 40 on the recurrence, while the single symbols beyond 2j = 20 take the middle path;
// - racah_w/S and six_j/S: 1000 fixed random admissible symbols with every 2j <= S;
// - gaunt/L and three_j/L: 1000 fixed random admissible Gaunt coefficients with every l <= L,
//   against the 3j symbol (l1 l2 l3; m1 m2 m3) of each.
// The counter "per_value" is the time of one value (a family's time over its count).
#include <angmom.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

// ---- Families ---------------------------------------------------------------------------------

void family_3j(benchmark::State& state) {
  const int s = static_cast<int>(state.range(0));
  std::vector<double> values(ANGMOM_FAMILY_SIZE);
  int first = 0, count = 0;
  // A nonzero m1 = -m2, of the spins' parity.
  const int two_m1 = 2 * (s / 6) + (s % 2);
  for (auto _ : state) {
    count = angmom_3j_family(values.data(), values.size(), &first, s, s, two_m1, -two_m1);
    benchmark::DoNotOptimize(values.data());
  }
  state.counters["per_value"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void singles_3j(benchmark::State& state) {
  const int s = static_cast<int>(state.range(0));
  const int two_m1 = 2 * (s / 6) + (s % 2);
  const int count = s + 1;
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) {
      benchmark::DoNotOptimize(angmom_3j(s, s, 2 * i, two_m1, -two_m1, 0));
    }
  }
  state.counters["per_value"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void family_6j(benchmark::State& state) {
  const int s = static_cast<int>(state.range(0));
  std::vector<double> values(ANGMOM_FAMILY_SIZE);
  int first = 0, count = 0;
  for (auto _ : state) {
    count = angmom_6j_family(values.data(), values.size(), &first, s, s, s, s, s);
    benchmark::DoNotOptimize(values.data());
  }
  state.counters["per_value"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void singles_6j(benchmark::State& state) {
  const int s = static_cast<int>(state.range(0));
  const int count = s + 1;
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) benchmark::DoNotOptimize(angmom_6j(s, s, 2 * i, s, s, s));
  }
  state.counters["per_value"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

// A coupling's table with 2j1 = S and 2j2 = S - state.range(1) (0: j1 = j2, whose rows are their
// own mirror images), J = S / 2 or the next of the right parity.
int second_spin(const benchmark::State& state) {
  return static_cast<int>(state.range(0) - state.range(1));
}
int coupled_spin(int s, int s2) {
  const int two_j = s / 2 * 2;
  return (two_j - s - s2) % 4 == 0 ? two_j : two_j + 2;
}

void family_cg(benchmark::State& state) {
  const int s = static_cast<int>(state.range(0)), s2 = second_spin(state);
  const int two_j = coupled_spin(s, s2);
  std::vector<double> values(static_cast<std::size_t>(s + 1) * static_cast<std::size_t>(s + 1));
  int count = 0;
  for (auto _ : state) {
    count = angmom_cg_table(values.data(), values.size(), nullptr, s, s2, two_j);
    benchmark::DoNotOptimize(values.data());
  }
  state.counters["per_value"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void singles_cg(benchmark::State& state) {
  const int s = static_cast<int>(state.range(0)), s2 = second_spin(state);
  const int two_j = coupled_spin(s, s2);
  int count = 0;
  for (auto _ : state) {
    count = 0;
    for (int two_m = -two_j; two_m <= two_j; two_m += 2) {
      for (int two_m1 = std::max(-s, two_m - s2); two_m1 <= std::min(s, two_m + s2); two_m1 += 2) {
        benchmark::DoNotOptimize(angmom_cg(s, two_m1, s2, two_m - two_m1, two_j, two_m));
        ++count;
      }
    }
  }
  state.counters["per_value"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

// ---- Racah W and its 6j symbol ----------------------------------------------------------------

bool triad(int a, int b, int c) {
  return (a + b + c) % 2 == 0 && a <= b + c && b <= a + c && c <= a + b;
}

std::vector<std::array<int, 6>> six_j_workload(int largest) {
  std::mt19937 random(static_cast<unsigned>(largest));
  std::uniform_int_distribution<int> spin(0, largest);
  std::vector<std::array<int, 6>> symbols;
  while (symbols.size() < 1000) {
    const std::array<int, 6> s = {spin(random), spin(random), spin(random),
                                  spin(random), spin(random), spin(random)};
    if (triad(s[0], s[1], s[2]) && triad(s[0], s[4], s[5]) && triad(s[3], s[1], s[5]) &&
        triad(s[3], s[4], s[2])) {
      symbols.push_back(s);
    }
  }
  return symbols;
}

void six_j(benchmark::State& state) {
  const auto symbols = six_j_workload(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (const auto& s : symbols)
      benchmark::DoNotOptimize(angmom_6j(s[0], s[1], s[2], s[3], s[4], s[5]));
  }
  state.counters["per_value"] = benchmark::Counter(
      1000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void racah_w(benchmark::State& state) {
  // W(a b c d; e f) over the same symbols {a b e; d c f}.
  const auto symbols = six_j_workload(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (const auto& s : symbols) {
      benchmark::DoNotOptimize(angmom_racah_w(s[0], s[1], s[4], s[3], s[2], s[5]));
    }
  }
  state.counters["per_value"] = benchmark::Counter(
      1000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// ---- Gaunt coefficients and their 3j symbols ----------------------------------------------------

std::vector<std::array<int, 6>> gaunt_workload(int largest_l) {
  std::mt19937 random(static_cast<unsigned>(largest_l) + 7);
  std::uniform_int_distribution<int> degree(0, largest_l);
  std::vector<std::array<int, 6>> symbols;
  while (symbols.size() < 1000) {
    const int l1 = degree(random), l2 = degree(random), l3 = degree(random);
    if ((l1 + l2 + l3) % 2 != 0 || !triad(2 * l1, 2 * l2, 2 * l3)) continue;
    const int m1 = std::uniform_int_distribution<int>(-l1, l1)(random);
    const int m2 = std::uniform_int_distribution<int>(-l2, l2)(random);
    if (std::abs(m1 + m2) > l3) continue;
    symbols.push_back({2 * l1, 2 * l2, 2 * l3, 2 * m1, 2 * m2, -2 * (m1 + m2)});
  }
  return symbols;
}

void gaunt(benchmark::State& state) {
  const auto symbols = gaunt_workload(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (const auto& s : symbols) {
      benchmark::DoNotOptimize(angmom_gaunt(s[0], s[1], s[2], s[3], s[4], s[5]));
    }
  }
  state.counters["per_value"] = benchmark::Counter(
      1000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void three_j(benchmark::State& state) {
  const auto symbols = gaunt_workload(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (const auto& s : symbols) {
      benchmark::DoNotOptimize(angmom_3j(s[0], s[1], s[2], s[3], s[4], s[5]));
    }
  }
  state.counters["per_value"] = benchmark::Counter(
      1000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(family_3j)->Arg(20)->Arg(40)->Arg(50)->Arg(61)->Arg(100)->Arg(300)->Arg(1000);
BENCHMARK(singles_3j)->Arg(20)->Arg(40)->Arg(50)->Arg(61)->Arg(100)->Arg(300)->Arg(1000);
BENCHMARK(family_6j)->Arg(20)->Arg(40)->Arg(100)->Arg(300);
BENCHMARK(singles_6j)->Arg(20)->Arg(40)->Arg(100)->Arg(300);
BENCHMARK(family_cg)->Args({20, 0})->Args({60, 0})->Args({60, 10})->Args({200, 0})->Args({200, 10});
BENCHMARK(singles_cg)
    ->Args({20, 0})
    ->Args({60, 0})
    ->Args({60, 10})
    ->Args({200, 0})
    ->Args({200, 10});
BENCHMARK(racah_w)->Arg(20)->Arg(100)->Arg(1000);
BENCHMARK(six_j)->Arg(20)->Arg(100)->Arg(1000);
BENCHMARK(gaunt)->Arg(10)->Arg(20)->Arg(50)->Arg(200);
BENCHMARK(three_j)->Arg(10)->Arg(20)->Arg(50)->Arg(200);

BENCHMARK_MAIN();
