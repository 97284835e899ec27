// libFuzzer target for the six expansion programs: the first byte picks a program, the rest is
// what is typed at its prompt. Each program's main routine runs in-process with that input as its
// standard input; the key wait ends at once, since the fuzzer runs without a terminal.
#include <cstddef>
#include <cstdint>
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

int (*const programs[])() = {add_two_main,      add_three_12_main,    add_three_13_main,
                             add_three_23_main, add_four_serial_main, add_four_pair_main};

// Inputs up to the range limit print tables of up to billions of lines. The first 200 lines take
// the input handling, the enumeration and both the double and the exact evaluation of the
// coefficients, at any spin in range; more would repeat them, at up to milliseconds a line near
// the top of the range. So the run ends there.
constexpr long long lines_per_run = 200;
struct LineLimitReached {};
[[noreturn]] void stop_run() { throw LineLimitReached{}; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  int (*const program)() = programs[data[0] % 6];
  const std::string typed(reinterpret_cast<const char*>(data + 1), size - 1);
  limit_output_lines(lines_per_run, stop_run);
  try {
    run_with_standard_input(typed, program);
  } catch (const LineLimitReached&) {
  }
  return 0;
}
