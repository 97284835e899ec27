// The command line of the three calculators: one symbol from its arguments, or one per line of
// standard input, printed as text, CSV, JSON or LaTeX from the library angmom's exact value and
// its correctly rounded double, each symbol evaluated once. Used when a calculator is given at
// least one argument; with none it keeps its dialogue. One thread.
#ifndef CLI_CALCULATOR_CLI_H
#define CLI_CALCULATOR_CLI_H

#include <angmom.hpp>
#include <string>

#include "arguments.h"

// A symbol as the command line sees it.
struct SymbolCommandLine {
  const char* program;            // "coupling_3j", the name in messages and --version
  const char* description;        // the first line of --help
  int value_count;                // 6 or 9
  const char* const* names;       // the arguments' names, "j1" .. "m3", in the symbol's order
  const char* latex_environment;  // "pmatrix" or "Bmatrix"
  int latex_columns;              // values per matrix row, 3
  // The exact symbol of the doubled values `two`; throws std::domain_error for a negative j,
  // std::out_of_range above the range, as the library's C++ functions do.
  angmom::Exact (*exact)(const int two[]);
  const char* examples;  // the examples of --help, one per line
};

extern const SymbolCommandLine coupling_3j_command_line;
extern const SymbolCommandLine recoupling_6j_command_line;
extern const SymbolCommandLine recoupling_9j_command_line;

// Runs the command line argv[1] .. argv[argc - 1] for `symbol` and gives the exit status: 0 on
// success, 1 when standard output cannot be written or standard input cannot be read, 2 for a
// usage error or a value that cannot be evaluated (in a batch: for any failing line). Each error
// is one line on standard error, "PROGRAM: ..." with the symbol's program; a write error ends the
// program at once (see put). Names the program for the console's messages (name_program).
int run_command_line(const SymbolCommandLine& symbol, int argc, char** argv);

// One line of a batch: evaluates the values of `line` (separated by blanks or commas) and gives
// true with the result as the batch prints it, newline included, in `output`, or false with the
// reason in `error`. CSV's header line is not part of it. Writes nothing; one thread.
bool evaluate_batch_line(const SymbolCommandLine& symbol, Format format, const std::string& line,
                         std::string& output, std::string& error);

#endif  // CLI_CALCULATOR_CLI_H
