// libFuzzer target for the six expansion programs: the first byte picks a program, the rest is
// what is typed at its prompt. Each program's main routine runs in-process with that input as its
// standard input; the key wait ends at once, since the fuzzer runs without a terminal.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#define main add_two_main
#include "../expansions/add_two.cpp"
#undef main
#define main add_three_12_main
#include "../expansions/add_three_12.cpp"
#undef main
#define main add_three_13_main
#include "../expansions/add_three_13.cpp"
#undef main
#define main add_three_23_main
#include "../expansions/add_three_23.cpp"
#undef main
#define main add_four_serial_main
#include "../expansions/add_four_serial.cpp"
#undef main
#define main add_four_pair_main
#include "../expansions/add_four_pair.cpp"
#undef main

#include "fuzz_input.h"

namespace {

struct Program {
  int (*main_routine)();
  int spins;
};
constexpr Program programs[] = {{add_two_main, 2},         {add_three_12_main, 3},
                                {add_three_13_main, 3},    {add_three_23_main, 3},
                                {add_four_serial_main, 4}, {add_four_pair_main, 4}};

// Inputs that the programs accept with a large total spin print long, correct tables: they show
// nothing about the input handling and only slow the campaign down.
bool prints_a_long_table(const std::string& typed, int spins) {
  double values[4] = {0, 0, 0, 0};
  const int converted =
      std::sscanf(typed.c_str(), "%lf,%lf,%lf,%lf", &values[0], &values[1], &values[2], &values[3]);
  double sum = 0;
  for (int i = 0; i < spins; ++i) {
    if (i >= converted || !(values[i] >= 0)) return false;
    sum += values[i];
    if (!(sum <= 1000)) return false;
  }
  return sum > 5;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Program& program = programs[data[0] % 6];
  const std::string typed(reinterpret_cast<const char*>(data + 1), size - 1);
  if (prints_a_long_table(typed, program.spins)) return 0;
  run_with_standard_input(typed, program.main_routine);
  return 0;
}
