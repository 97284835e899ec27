// Runs a program's main routine in-process with the given bytes as its standard input and its
// standard output thrown away.
#ifndef FUZZ_FUZZ_INPUT_H
#define FUZZ_FUZZ_INPUT_H

#include <cstdio>
#include <string>

inline void run_with_standard_input(const std::string& typed, int (*main_routine)()) {
  static bool output_discarded = false;
  if (!output_discarded) {
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return;
    output_discarded = true;
  }
  std::FILE* input = typed.empty() ? std::fopen("/dev/null", "r")
                                   : fmemopen(const_cast<char*>(typed.data()), typed.size(), "r");
  if (input == nullptr) return;
  std::FILE* const saved = stdin;
  stdin = input;
  main_routine();
  stdin = saved;
  std::fclose(input);
}

#endif  // FUZZ_FUZZ_INPUT_H
