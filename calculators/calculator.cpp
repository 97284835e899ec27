// The prompts and the result line of the calculators.
#include "calculator.h"

#include <cstdio>

#include "frame.h"
#include "kernel.h"

const char* const calculator_note_line =
    "\n          Note: [\xF1"
    "a] = \xF1\xFB"
    "a \n";

namespace {

// Drops what is left of the current line, so that the next prompt reads the next one.
void drop_rest_of_line() {
  int skipped = 0;
  do {
    skipped = next_typed_character();
  } while (skipped != '\n' && skipped != EOF);
}

// Whether a conversion that stopped short stopped at the end of its line (or of the input),
// blanks aside: the line simply gave fewer values. The character after the blanks is left to
// the next conversion, which skips a line break anyway.
bool stopped_at_line_end() {
  int next = next_typed_character();
  while (next == ' ' || next == '\t') next = next_typed_character();
  if (next == EOF) return true;
  std::ungetc(next, stdin);
  return next == '\n';
}

}  // namespace

Answer ask(const char* prompt, int count, double values[]) {
  print_out("%s", prompt);
  // One value at a time is the same conversion as "%lf,%lf,...": each comma must follow its
  // number directly, blanks before a number are skipped, and the first mismatch ends the read.
  // The values are taken only once the line has given them: a line that stops at text is not
  // half used.
  double read[max_values_per_prompt];
  const int first = scan_value(false, &read[0]);
  if (first == EOF) return Answer::finished;
  int converted = first == 1 ? 1 : 0;
  while (converted > 0 && converted < count && scan_value(true, &read[converted]) == 1) {
    ++converted;
  }
  if (converted == 0 || (converted < count && !stopped_at_line_end())) {
    // Text where a number belongs: drop the rest of the line, or the same text would be met
    // again at once, and every later pass with it.
    drop_rest_of_line();
    print_out("\n!! Not a number; try again");
    return Answer::retry;
  }
  for (int i = 0; i < converted; ++i) values[i] = read[i];
  return Answer::given;
}

bool within_range(const int doubled_spins[], int count, int largest) {
  for (int i = 0; i < count; ++i) {
    if (doubled_spins[i] > largest) {
      print_out("\n!! Spins this large are out of range; try again");
      return false;
    }
  }
  return true;
}

void print_result(const char* label, double coefficient) {
  const SquareFraction record = exact_form(coefficient);
  if (record.numerator == -1) {
    print_out("\n %s = %lf", label, coefficient);
  } else if (record.numerator == 0 || record.numerator == record.denominator) {
    print_out("\n %s =  %i  ", label, record.numerator);
  } else {
    print_out("\n %s = [%c%i/%i] = %lf", label, record.sign, record.numerator, record.denominator,
              coefficient);
  }
}
