// libFuzzer target for the six expansion programs: the first byte picks a program, the rest is
// what is typed at its prompt. Each program's run function runs in-process with that input as its
// standard input; there is no key wait, since the output goes to /dev/null.
#include <cstddef>
#include <cstdint>
#include <string>

#include "expansion.h"
#include "expansion_program.h"
#include "fuzz_input.h"

namespace {

// The six programs' dialogues, each from its descriptor as its main runs it.
int (*const programs[])() = {[] { return run_expansion_dialogue(add_two_program); },
                             [] { return run_expansion_dialogue(add_three_12_program); },
                             [] { return run_expansion_dialogue(add_three_13_program); },
                             [] { return run_expansion_dialogue(add_three_23_program); },
                             [] { return run_expansion_dialogue(add_four_serial_program); },
                             [] { return run_expansion_dialogue(add_four_pair_program); }};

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
