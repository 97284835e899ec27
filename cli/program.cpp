// The dialogue with no argument, the command line with some.
#include "program.h"

#include "calculator_cli.h"
#include "expansion_cli.h"

int run_program(const ExpansionProgram& program, int argc, char** argv) {
  if (argc == 1) return run_expansion_dialogue(program);
  return run_command_line(program, argc, argv);
}

int run_program(const CalculatorProgram& program, int argc, char** argv) {
  if (argc == 1) return run_calculator(program);
  return run_command_line(program, argc, argv);
}
