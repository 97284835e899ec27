// What the three calculators share: the prompts that read typed values, and the result line.
#ifndef CALCULATORS_CALCULATOR_H
#define CALCULATORS_CALCULATOR_H

// The notation line of the calculators: "Note: [±a] = ±√a".
extern const char* const calculator_note_line;

// What became of one prompt of a pass.
enum class Answer {
  given,     // At least one value was converted; the pass goes on.
  retry,     // Text where a number was expected: the line was discarded and a message printed.
  finished,  // The input has ended: the calculator ends as if the end value had been typed.
};

// The most values one prompt asks for.
constexpr int max_values_per_prompt = 5;

// Prints `prompt` and reads up to `count` (at most max_values_per_prompt) values separated by
// commas ("%lf,%lf,..."). Values that a line does not supply, because it ends early, keep what
// they held, so a short line reuses the previous pass's values; whatever the read leaves unread
// is where the next read starts. A line whose conversion stops at text (a first value that is
// not a number, or "1,1,zz") changes no value: the rest of the line is dropped and
// "\n!! Not a number; try again" printed. A read error ends the program (see scan_value).
Answer ask(const char* prompt, int count, double values[]);

// Whether every doubled spin of a request lies within the range of exact answers; if not, says
// so with "\n!! Spins this large are out of range; try again".
bool within_range(const int doubled_spins[], int count, int largest);

// Prints the result line "\n <label> = ..." in the form the coefficient's exact form selects:
// "= -0.042857", "=  1  " or "= [-1/3] = -0.577350".
void print_result(const char* label, double coefficient);

#endif  // CALCULATORS_CALCULATOR_H
