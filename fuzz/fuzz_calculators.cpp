// libFuzzer target for the three calculators: the first byte picks a program, the rest is what
// is typed at its prompts, pass after pass, until the input ends.
#include <cstddef>
#include <cstdint>
#include <string>

#define main coupling_3j_main
#include "../calculators/coupling_3j.cpp"
#undef main
#define main recoupling_6j_main
#include "../calculators/recoupling_6j.cpp"
#undef main
#define main recoupling_9j_main
#include "../calculators/recoupling_9j.cpp"
#undef main

#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  int (*const programs[])() = {coupling_3j_main, recoupling_6j_main, recoupling_9j_main};
  run_with_standard_input(std::string(reinterpret_cast<const char*>(data + 1), size - 1),
                          programs[data[0] % 3]);
  return 0;
}
