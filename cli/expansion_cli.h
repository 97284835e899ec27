// The command line of the six expansion programs: the coupled states of the typed spins, in the
// dialogue's order with the dialogue's terms, each coefficient exact and correctly rounded (from
// walks over whole coupled states, exact_coefficients.h), printed as text, the doubles alone, CSV,
// JSON, JSON Lines or LaTeX, every format with the same terms (those of coefficient 0 included).
// Used when an expansion is given at least one argument; with none it keeps its dialogue.
#ifndef CLI_EXPANSION_CLI_H
#define CLI_EXPANSION_CLI_H

#include "expansion_program.h"

// Runs the command line argv[1] .. argv[argc - 1] for `expansion` and gives the exit status: 0 on
// success, 1 when standard output cannot be written, 2 for a usage error or a value that is not
// whole or half-whole, negative, or takes the sum of the typed spins beyond 1000. Each error is
// one line on standard error, "PROGRAM: ..." with the expansion's name and the value quoted
// (quoted); an expansion reads no batch ("-" is a usage error); a write error ends the
// program at once (see put). Names the program for the console's messages (name_program); one
// thread, as the term generators remember their last couplings.
int run_command_line(const ExpansionProgram& expansion, int argc, char** argv);

#endif  // CLI_EXPANSION_CLI_H
