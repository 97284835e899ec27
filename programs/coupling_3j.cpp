// coupling_3j: the Wigner 3j symbol (j1 j2 J; m1 m2 m3). With no argument, one per request of the
// dialogue until a negative j1, exact forms with denominators up to 100; with arguments, the
// command line (see calculator_cli.h).
#include "calculator.h"
#include "calculator_cli.h"

int main(int argc, char** argv) {
  if (argc == 1) return run_calculator(coupling_3j_calculator, 100);
  return run_command_line(coupling_3j_command_line, argc, argv);
}
