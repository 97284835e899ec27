// The command line of the six expansion programs: the coupled states of the typed spins, in the
// dialogue's order with the dialogue's terms, each coefficient exact and correctly rounded from
// the library angmom, printed as text, CSV, JSON or LaTeX. Used when an expansion is given at
// least one argument; with none it keeps its dialogue. One thread (the term generators remember
// their last couplings).
#ifndef CLI_EXPANSION_CLI_H
#define CLI_EXPANSION_CLI_H

// How the typed momenta couple.
enum class ExpansionScheme { two, three, four_serial, four_pair };

// An expansion as the command line sees it.
struct ExpansionCommandLine {
  const char* program;      // "add_two", the name in messages and --version
  const char* description;  // the first lines of --help
  ExpansionScheme scheme;
  int typed_count;                   // 2, 3 or 4 typed spins j1 ..
  int order[3];                      // three momenta: the typed jA, jB, jC, as 0, 1, 2
  const char* const* coupled_names;  // after the ket's semicolon: "j12", "m12" or "j13", "J", "M"
  const char* const* ket_names;      // the projections in ket order: "m1", "m3", "m2"
  const char* count_line;    // what follows the number in "     There are 4 |j1,j2;j12,m12> ..."
  const char* formula_line;  // printed after the count line, or nullptr
  const char* examples;      // the examples of --help, one per line
};

extern const ExpansionCommandLine add_two_command_line;
extern const ExpansionCommandLine add_three_12_command_line;
extern const ExpansionCommandLine add_three_13_command_line;
extern const ExpansionCommandLine add_three_23_command_line;
extern const ExpansionCommandLine add_four_serial_command_line;
extern const ExpansionCommandLine add_four_pair_command_line;

// Runs the command line argv[1] .. argv[argc - 1] for `expansion` and gives the exit status: 0 on
// success, 1 when standard output cannot be written, 2 for a usage error or a value that is not
// whole or half-whole, negative, or takes the sum of the typed spins beyond 1000. Each error is
// one line on standard error, "PROGRAM: ..." with the expansion's program; a write error ends the
// program at once (see put). Names the program for the console's messages (name_program).
int run_expansion_command_line(const ExpansionCommandLine& expansion, int argc, char** argv);

#endif  // CLI_EXPANSION_CLI_H
