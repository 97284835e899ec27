// The dialogue of the calculators: the banner, the passes of prompts, tests and result lines, and
// the end.
#include "calculator.h"

#include <cstdio>

#include "console.h"
#include "format.h"
#include "kernel.h"
#include "key_wait.h"

namespace {

// The notation line of the calculators: "Note: [±a] = ±√a".
const char* const calculator_note_line =
    "\n          Note: [\xF1"
    "a] = \xF1\xFB"
    "a \n";

}  // namespace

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

bool triads_hold(const int two[], const int (*triads)[3], int count) {
  for (int i = 0; i < count; ++i) {
    if (triangle_broken(two[triads[i][0]], two[triads[i][1]], two[triads[i][2]]) != 0) {
      print_out(" try again");
      return false;
    }
  }
  return true;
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

void print_result(const char* label, double coefficient, int exact_form_bound) {
  const DisplayForm form = display_form(coefficient, exact_form_bound);
  switch (form.kind) {
    case DisplayKind::decimal:
      print_out("\n %s = %lf", label, coefficient);
      break;
    case DisplayKind::integer:
      print_out("\n %s =  %i  ", label, form.record.numerator);
      break;
    case DisplayKind::bracket:
      print_out("\n %s = [%c%i/%i] = %lf", label, form.record.sign, form.record.numerator,
                form.record.denominator, coefficient);
      break;
  }
}

int symbol_value_count(const CalculatorProgram& calculator) {
  return calculator.symbol == WignerSymbol::nine_j ? 9 : 6;
}

int run_calculator(const CalculatorProgram& calculator) {
  print_out("%s", calculator.banner);
  print_out("%s", calculator_note_line);
  // Every typed value, in the order of the prompts. A value that a line leaves out keeps the
  // value of the request before; 0 before the first.
  double values[max_typed_values] = {};
  for (;;) {
    // The first prompt reads the value whose negative ends the loop.
    const Answer first = ask(calculator.prompts[0].text, calculator.prompts[0].count, values);
    if (first == Answer::retry) continue;
    if (first == Answer::finished || doubled(values[0]) < 0) break;

    // The other prompts are all asked before any test.
    Answer rest = Answer::given;
    int offset = calculator.prompts[0].count;
    for (int i = 1; i < calculator.prompt_count && rest == Answer::given; ++i) {
      rest = ask(calculator.prompts[i].text, calculator.prompts[i].count, values + offset);
      offset += calculator.prompts[i].count;
    }
    if (rest == Answer::retry) continue;
    if (rest == Answer::finished) break;

    int two[max_typed_values];
    for (int i = 0; i < offset; ++i) two[i] = doubled(values[i]);
    if (!calculator.admissible(two)) continue;
    if (!within_range(two, calculator.spin_count, calculator.largest_doubled_spin)) continue;
    print_result(calculator.label, calculator.compute(two), calculator.exact_form_bound);
  }
  print_out("%s", calculator.end_text);
  if (calculator.waits_for_key) {
    print_out("  Press any key...");
    wait_for_key();
    print_out("\n");
  }
  return 0;
}
