// The command line of the program angmom: one subcommand per function of the library angmom
// (angmom 3j ..., angmom gaunt ..., angmom 3j-family ...), each printing its result as text, CSV
// or JSON, from its arguments or one request per line of standard input.
//
// The subcommands are the rows of one table (angmom_cli.cpp, `subcommands`): a name, the names
// of its values, a line of description, an example, a CSV header and the function that
// evaluates one request. A new subcommand is a new row and its function; the parsing of the
// options, the batches, the help and the errors are shared.
#ifndef CLI_ANGMOM_CLI_H
#define CLI_ANGMOM_CLI_H

#include <string>
#include <vector>

#include "arguments.h"

// One subcommand. `evaluate` reads the request's values (as typed, their count already checked
// against value_count) and gives true with the result as printed in `format`, newline included,
// in `output`, or false with the reason, without the program's name, in `error`. It keeps no
// state; the library's functions may run in several threads at once, so may it.
struct Subcommand {
  const char* name;         // "3j"
  const char* value_names;  // "j1 j2 j3 m1 m2 m3"
  int value_count;
  const char* description;  // one line, for the list of subcommands and the help
  const char* example;      // the values of an example, "1 1 0 0 0 0"
  const char* csv_header;   // the CSV columns, "j1,j2,j3,m1,m2,m3,value,exact"
  bool (*evaluate)(const std::vector<std::string>& values, Format format, std::string& output,
                   std::string& error);
};

// The table of subcommands, in the order of the help.
const std::vector<Subcommand>& angmom_subcommands();

// Runs angmom with argv[1] (the subcommand, or --help / --version) .. argv[argc - 1] and gives
// the exit status: 0 on success, 1 when standard output cannot be written or standard input
// cannot be read, 2 for a usage error or a value that cannot be evaluated (in a batch: for any
// failing line). Each error is one line "angmom: ..." on standard error; a write error ends the
// program at once (see put). One thread.
int run_angmom(int argc, char** argv);

#endif  // CLI_ANGMOM_CLI_H
