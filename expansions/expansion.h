// What the six expansion programs share: the reading of the typed spins, the state header, the
// interface by which generators hand over their terms (TermCoefficient, TermSink; the printing of
// a term line is term_printer.h's), and the end of a run. One thread: the term lines keep the
// text of the last typed spins, and the line bound is a setting of the process.
#ifndef EXPANSIONS_EXPANSION_H
#define EXPANSIONS_EXPANSION_H

#include "clebsch_gordan_table.h"
#include "format.h"

// The notation line: "Note: [±a] ≡ ±√a".
extern const char* const expansion_note_line;

// Reads `count` (at most 4) spins separated by commas, as "%lf,%lf,...", and tests them in typed
// order, each for being present, not below 0, within range and whole or half-whole. Gives true
// when all pass. Otherwise it gives false after printing: nothing for a negative value or a NaN
// (the documented way out), the `expected_message` for a missing value, "\n!! jN is too
// large\n" where jN takes the sum of the spins so far beyond 1000, the largest total momentum
// with exact answers (an infinite value among them, which would never end the enumeration), and
// "\n!! jN must be a whole or half-whole number\n" for a value such as 0.7.
bool read_typed_spins(int count, double spins[], const char* expected_message);

// Prints the number of a coupled state and its header, "\n7. |1.0,1.0;1.0,0.0>\n": the values
// of `left`, a semicolon, the values of `right`, each as "%1.1lf" prints it. Counts one step of
// the progress line.
void print_state_header(long long number, const double left[], int left_count, const double right[],
                        int right_count);

// A term's coefficient as the generators give it: an estimate of the exact coefficient with a
// rigorous bound (from the coupling tables), and the per-coefficient evaluation whose value the
// programs print (clebsch_gordan or clebsch_gordan_product), which lies within
// largest_printed_error of exact. Where every value that near the estimate prints alike, the
// printed text follows from the estimate and the evaluation is never called.
class TermCoefficient {
 public:
  Bounded estimate{};
  virtual double evaluated() const = 0;

 protected:
  ~TermCoefficient() = default;
};

// Receives the terms of one coupled state in the order they are printed: the projections of the
// typed momenta, in the order of the ket, and the coefficient.
class TermSink {
 public:
  virtual void term(const double m[], const TermCoefficient& coefficient) = 0;
  // Whether the next term's coefficient needs its estimate: a sink that has the coefficient's
  // text already may say no, and the generator then leaves the estimate unformed.
  virtual bool wants_estimate() { return true; }

 protected:
  ~TermSink() = default;
};

// For the tests that compare the two ways of printing: with `every` true, each printed
// coefficient comes from its evaluation, never from the estimate. The output is the same.
void evaluate_every_coefficient(bool every);

// For the tests that compare the dialogue's two printers: with `forced` true, every run prints
// its term lines through the term printer (term_printer.h), which otherwise serves only runs
// with a spin beyond 512, rather than through the loops of dialogue_lines.h. The output is the
// same.
void print_through_term_printer(bool forced);

// The value that a loop over the projections of j holds when it reaches m: loops that run upward
// start at -j (so a j of 0 gives -0.0) and loops that run downward at j; every later value
// that is zero is +0.0.
inline double upward_projection(double j, double m) { return m == -j ? -j : m + 0.0; }
inline double downward_projection(double j, double m) { return m == j ? j : m + 0.0; }

// Starts the progress line of an expansion over `states` coupled states.
void start_expansion(double states);

// Prints the closing line, waits for a key press and ends the line.
void finish_expansion();

// Bounds the work of a run, for fuzzing: once `lines` state and term lines are written, the next
// one calls `reached` instead of being written; `reached` must not return (a fuzz target throws).
// Each call starts the count afresh; 0 lines means no bound, as in the programs.
void limit_output_lines(long long lines, void (*reached)());

#endif  // EXPANSIONS_EXPANSION_H
