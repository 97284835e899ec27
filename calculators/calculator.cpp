// The prompts and the result line of the calculators.
#include "calculator.h"

#include <cstdio>

#include "frame.h"
#include "kernel.h"

const char* const calculator_note_line =
    "\n          Note: [\xF1"
    "a] = \xF1\xFB"
    "a \n";

Answer ask(const char* prompt, int count, double values[]) {
  print_out("%s", prompt);
  // One value at a time is the same conversion as "%lf,%lf,...": each comma must follow its
  // number directly, blanks before a number are skipped, and the first mismatch ends the read.
  const int first = std::scanf("%lf", &values[0]);
  if (first == EOF) return Answer::finished;
  if (first == 0) {
    // Nothing can be converted here: drop the rest of the line, or the same text would be met
    // again at once, and every later pass with it.
    int skipped = 0;
    do {
      skipped = std::getchar();
    } while (skipped != '\n' && skipped != EOF);
    print_out("\n!! Not a number; try again");
    return Answer::retry;
  }
  for (int i = 1; i < count && std::scanf(",%lf", &values[i]) == 1; ++i) {
  }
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
