// A program's one entry, over the descriptor that its dialogue and its command line share.
#ifndef CLI_PROGRAM_H
#define CLI_PROGRAM_H

#include "calculator.h"
#include "expansion_program.h"

// Runs `program` as its main would: with no argument (argc is 1) its dialogue
// (run_expansion_dialogue, run_calculator), with arguments its command line
// (run_command_line). Gives the exit status; errors, state and threads as those functions state
// them.
int run_program(const ExpansionProgram& program, int argc, char** argv);
int run_program(const CalculatorProgram& program, int argc, char** argv);

#endif  // CLI_PROGRAM_H
