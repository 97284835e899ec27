// libFuzzer target for the three calculators: the first byte picks a program, the rest is what
// is typed at its prompts, pass after pass, until the input ends.
#include <cstddef>
#include <cstdint>
#include <string>

#include "calculator.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static int (*const programs[])() = {[] { return run_calculator(coupling_3j_program); },
                                      [] { return run_calculator(recoupling_6j_program); },
                                      [] { return run_calculator(recoupling_9j_program); }};
  run_with_standard_input(std::string(reinterpret_cast<const char*>(data + 1), size - 1),
                          programs[data[0] % 3]);
  return 0;
}
