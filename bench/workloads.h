// The benchmarks' common workloads: every admissible 3j and 6j symbol up to a doubled spin, in one
// fixed order, so that programs that time the same symbols (the library's benchmark and the C
// loop the Python benchmark compares with) take them from one place. Symbol is any array type of
// at least six ints, {j1 j2 j3 m1 m2 m3} or {j1 j2 j3 j4 j5 j6}, the rest zero. No state.
#ifndef BENCH_WORKLOADS_H
#define BENCH_WORKLOADS_H

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace bench {

// Whether doubled spins a, b, c make a triad: the triangle rule and a whole sum.
inline bool triad(int a, int b, int c) {
  return (a + b + c) % 2 == 0 && std::abs(a - b) <= c && c <= a + b;
}

// Every admissible (j1 j2 j3; m1 m2 m3) with every 2j <= largest.
template <typename Symbol>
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

// Every admissible {j1 j2 j3; j4 j5 j6} with every 2j <= largest.
template <typename Symbol>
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

}  // namespace bench

#endif  // BENCH_WORKLOADS_H
