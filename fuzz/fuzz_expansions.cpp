// libFuzzer target for the six expansion programs: the first byte picks a program, the rest is
// what is typed at its prompt. Each program's run function runs in-process with that input as its
// standard input; there is no key wait, since the output goes to /dev/null.
#include <cstddef>
#include <cstdint>
#include <string>

#include "four_momenta.h"
#include "fuzz_input.h"
#include "three_momenta.h"
#include "two_momenta.h"

namespace {

// The six programs as their main routines run them.
int add_two() { return run_add_two(100); }
int add_three_12() {
  return run_three_momenta(
      {0, 1, 2, "\nCoupling scheme: j1+j2=j12, j12+j3=J", "|j1,j2,j3;j12,J,M>"}, 100);
}
int add_three_13() {
  return run_three_momenta(
      {0, 2, 1, "\nCoupling Scheme: j1+j3=j13, j13+j2=J", "|j1,j3,j2;j13,J,M>"}, 100);
}
int add_three_23() {
  return run_three_momenta(
      {1, 2, 0, "\nCoupling Scheme: j2+j3=j23, j23+j1=J", "|j2,j3,j1;j23,J,M>"}, 100);
}
int add_four_serial() { return run_four_momenta(FourMomentaScheme::serial, 100); }
int add_four_pair() { return run_four_momenta(FourMomentaScheme::pair, 1000); }
int (*const programs[])() = {add_two,      add_three_12,    add_three_13,
                             add_three_23, add_four_serial, add_four_pair};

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
