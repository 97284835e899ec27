// The command line of the three calculators: one symbol from its arguments, or one per line of
// standard input, printed as text, the double alone, CSV, JSON, JSON Lines or LaTeX from the
// library angmom's exact value and its correctly rounded double. Used when a calculator is given
// at least one argument; with none it keeps its dialogue.
#ifndef CLI_CALCULATOR_CLI_H
#define CLI_CALCULATOR_CLI_H

#include <string>

#include "arguments.h"
#include "calculator.h"

// Runs the command line argv[1] .. argv[argc - 1] for `calculator` and gives the exit status: 0
// on success, 1 when standard output cannot be written or standard input cannot be read, 2 for
// a usage error or a value that cannot be evaluated (in a batch: for any failing line). Each
// error is one line on standard error, "PROGRAM: ..." with the calculator's name and the value
// quoted (quoted); a write error ends the program at once (see put). A batch ("-") reads
// standard input with read(2) and answers every request line with one output line in its place,
// its result or an error record; a line with a control or non-ASCII byte, or longer than 1 MiB
// (dropped as it is read, never held), is such an error; blank lines are no requests. Output is
// flushed before the batch waits for input that has not come and at least every 0.2 s. Names the
// program for the console's messages (name_program); one thread.
int run_command_line(const CalculatorProgram& calculator, int argc, char** argv);

// One line of a batch: evaluates the values of `line` (separated by blanks or commas) and gives
// true with the result as the batch prints it in `format` (the text after the typed spins),
// newline included, in `output`, or false with the reason in `error` (output then empty). CSV's
// header line and the error records are not part of it. Writes nothing and keeps no state of its
// own; the library's exact evaluation may run in several threads at once, so may this.
bool evaluate_batch_line(const CalculatorProgram& calculator, Format format,
                         const std::string& line, std::string& output, std::string& error);

#endif  // CLI_CALCULATOR_CLI_H
