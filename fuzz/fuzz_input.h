// Runs a program's main routine in-process with the given bytes as its standard input and its
// standard output thrown away. An exception from the run passes through, with standard input
// put back.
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
  // Standard input is put back also when a run is ended early by an exception.
  struct Restore {
    std::FILE* saved;
    std::FILE* input;
    ~Restore() {
      stdin = saved;
      std::fclose(input);
    }
  } const restore{stdin, input};
  stdin = input;
  main_routine();
}

#endif  // FUZZ_FUZZ_INPUT_H
