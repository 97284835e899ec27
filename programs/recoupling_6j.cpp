// recoupling_6j: the 6j recoupling coefficient. With no argument, one per request of the dialogue
// until a negative ja, exact forms with denominators up to 100; with arguments, the command line
// (see calculator_cli.h).
#include "calculator.h"
#include "calculator_cli.h"

int main(int argc, char** argv) {
  if (argc == 1) return run_calculator(recoupling_6j_calculator, 100);
  return run_command_line(recoupling_6j_command_line, argc, argv);
}
