// The six expansion programs, each one descriptor that its dialogue and its command line share:
// its name, how its typed momenta couple, its texts and its exact-form search bound. Each
// descriptor is stated in the source of its coupling scheme (two_momenta.cpp, three_momenta.cpp,
// four_momenta.cpp).
#ifndef EXPANSIONS_EXPANSION_PROGRAM_H
#define EXPANSIONS_EXPANSION_PROGRAM_H

// How the typed momenta couple.
enum class ExpansionScheme {
  two,          // j1+j2=j12
  three,        // jA+jB=jAB, jAB+jC=J, for an order of j1, j2, j3
  four_serial,  // j1+j2=j12, j12+j3=j123, j123+j4=J
  four_pair,    // j1+j2=j12, j3+j4=j34, j12+j34=J
};

struct ExpansionProgram {
  const char* name;  // "add_three_13": the command line's messages, --version and JSON name it
  ExpansionScheme scheme;
  // The typed momenta j1, j2, j3 as 0, 1, 2 in the order they couple and the ket lists them
  // (jA, jB, jC): {0, 2, 1} for add_three_13, {1, 2, 0} for add_three_23, {0, 1, 2} elsewhere.
  int order[3];
  // The dialogue's line of the coupling scheme, printed after its title; null for add_two.
  const char* coupling_line;
  // The coupled ket, "|j1,j3,j2;j13,J,M>": the count line of both modes names the states by it,
  // and the command line's columns and keys are its names (m1, m3, m2 for the typed momenta
  // before the semicolon; j13, J, M after it).
  const char* coupled_ket;
  // The line of the expansion's formula after the count line, in the code page 437 of the
  // dialogue's texts (which the command line writes in UTF-8); null but for add_two.
  const char* formula_line;
  const char* description;  // the first lines of the command line's --help
  const char* examples;     // the examples of --help, one per line
  // The largest denominator that the dialogue's exact forms search (100, or 1000 where products
  // of coefficients need it).
  int exact_form_bound;
};

extern const ExpansionProgram add_two_program;          // two_momenta.cpp
extern const ExpansionProgram add_three_12_program;     // three_momenta.cpp
extern const ExpansionProgram add_three_13_program;     // three_momenta.cpp
extern const ExpansionProgram add_three_23_program;     // three_momenta.cpp
extern const ExpansionProgram add_four_serial_program;  // four_momenta.cpp
extern const ExpansionProgram add_four_pair_program;    // four_momenta.cpp

// The number of spins that `program` takes: 2, 3 or 4.
int typed_spin_count(const ExpansionProgram& program);

// Runs the whole dialogue of `program` (run_add_two, run_three_momenta or run_four_momenta with
// its texts and bound) and gives the exit status, 0. Errors and state as those functions state
// them: one thread.
int run_expansion_dialogue(const ExpansionProgram& program);

#endif  // EXPANSIONS_EXPANSION_PROGRAM_H
