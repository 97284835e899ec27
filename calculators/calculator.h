// What the three calculators share: one dialogue, driven by a descriptor of each calculator's
// texts, prompts and evaluation, which its command line reads too. One thread.
#ifndef CALCULATORS_CALCULATOR_H
#define CALCULATORS_CALCULATOR_H

// One prompt of a pass: its text, and how many values it reads (at most max_values_per_prompt).
struct Prompt {
  const char* text;
  int count;
};

constexpr int max_values_per_prompt = 5;
constexpr int max_prompts = 4;
constexpr int max_typed_values = 9;

// The symbol that a calculator's command line evaluates, with the library angmom.
enum class WignerSymbol { three_j, six_j, nine_j };

// A calculator: one descriptor that its dialogue and its command line share.
//
// Each pass of the dialogue asks every prompt in turn, the first for the value whose negative
// doubled spin ends the loop, and turns every typed value into a doubled spin. Then `admissible`
// tests the request's selection rules, printing its own message when one fails; the first
// `spin_count` doubled values must lie within `largest_doubled_spin`; and `compute` gives the
// coefficient that the result line shows, in an exact form up to `exact_form_bound` where one
// fits.
//
// The command line takes the symbol's values in the symbol's own order (`names`), evaluates
// `symbol` exactly and prints it, with the texts below in its --help.
struct CalculatorProgram {
  const char* name;    // "coupling_3j": the command line's messages and --version name it
  const char* banner;  // printed once at the start, before the notation line
  Prompt prompts[max_prompts];
  int prompt_count;
  bool (*admissible)(const int two[]);
  int spin_count;  // the leading values that are spins rather than projections
  int largest_doubled_spin;
  double (*compute)(const int two[]);
  const char* label;     // "3j coefficient", as the result line names the value
  const char* end_text;  // printed when the loop ends
  bool waits_for_key;    // then "  Press any key...", the key wait and a line break
  int exact_form_bound;  // the largest denominator of the result line's exact forms
  WignerSymbol symbol;
  const char* const* names;       // the values "j1" .. "m3" in the symbol's order, 6 or 9
  const char* latex_environment;  // "pmatrix" or "Bmatrix", around rows of three values
  const char* description;        // the first lines of --help
  const char* examples;           // the examples of --help, one per line
};

// The three calculators.
extern const CalculatorProgram coupling_3j_program;
extern const CalculatorProgram recoupling_6j_program;
extern const CalculatorProgram recoupling_9j_program;

// The number of values of the symbol: 9 for the 9j symbol, 6 for the others.
int symbol_value_count(const CalculatorProgram& calculator);

// Runs the whole dialogue of a calculator and gives the exit status, 0. A pass ends after a
// message or a result line; the loop ends at a negative first value or at the end of the input,
// as if -1 had been typed. Output and reads are the console's, checked (a failure ends the
// program with status 1); one thread.
int run_calculator(const CalculatorProgram& calculator);

// ---- The parts of a pass ----------------------------------------------------------------------

// What became of one prompt of a pass.
enum class Answer {
  given,     // At least one value was converted; the pass goes on.
  retry,     // Text where a number was expected: the line was discarded and a message printed.
  finished,  // The input has ended: the calculator ends as if the end value had been typed.
};

// Prints `prompt` and reads up to `count` (at most max_values_per_prompt) values separated by
// commas ("%lf,%lf,..."). Values that a line does not supply, because it ends early, keep what
// they held, so a short line reuses the previous pass's values; whatever the read leaves unread
// is where the next read starts. A line whose conversion stops at text (a first value that is
// not a number, or "1,1,zz") changes no value: the rest of the line is dropped and
// "\n!! Not a number; try again" printed. A read error ends the program (see scan_value).
Answer ask(const char* prompt, int count, double values[]);

// Tests the triads two[t[0]], two[t[1]], two[t[2]] for each t of `triads` in order with
// triangle_broken; at the first broken one, whose message that has begun, completes it with
// " try again" and gives false.
bool triads_hold(const int two[], const int (*triads)[3], int count);

// Whether every doubled spin of a request lies within the range of exact answers; if not, says
// so with "\n!! Spins this large are out of range; try again".
bool within_range(const int doubled_spins[], int count, int largest);

// Prints the result line "\n <label> = ..." in the form the coefficient's display form selects:
// "= -0.042857", "=  1  " or "= [-1/3] = -0.577350".
void print_result(const char* label, double coefficient, int exact_form_bound);

#endif  // CALCULATORS_CALCULATOR_H
