// recoupling_9j: the Wigner 9j symbol {ja jb jab; jc jd jcd; jac jbd J}, one per pass, until a
// negative ja. Each row and each column is a coupling triad.
#include "calculator.h"
#include "frame.h"
#include "kernel.h"

int main() {
  print_out("Angular momentum\n");
  print_out("9j recoupling coefficients\n");
  print_out("\n      W(ja,jb,jab,jc,jd,jcd,jac,jbd,J) \n");
  print_out("%s", calculator_note_line);

  // The array row by row: ja; jb, jab; jc, jd, jcd; jac, jbd, J.
  double spins[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (;;) {
    const Answer first = ask("\n\nInput ja as a decimals or -1 to end: ", 1, &spins[0]);
    if (first == Answer::retry) continue;
    if (first == Answer::finished || doubled(spins[0]) < 0) break;

    // All three prompts are asked before any test.
    Answer rest = ask("\nInput jb and jab separated by commas: ", 2, &spins[1]);
    if (rest == Answer::given)
      rest = ask("\nInput jc, jd and jcd separated by commas: ", 3, &spins[3]);
    if (rest == Answer::given)
      rest = ask("\nInput jac, jbd and J separated by commas: ", 3, &spins[6]);
    if (rest == Answer::retry) continue;
    if (rest == Answer::finished) break;

    int two[9];
    for (int i = 0; i < 9; ++i) two[i] = doubled(spins[i]);
    // Rows, then columns; only the first broken triad is reported.
    if (triangle_broken(two[0], two[1], two[2]) != 0 ||
        triangle_broken(two[3], two[4], two[5]) != 0 ||
        triangle_broken(two[6], two[7], two[8]) != 0 ||
        triangle_broken(two[0], two[3], two[6]) != 0 ||
        triangle_broken(two[1], two[4], two[7]) != 0 ||
        triangle_broken(two[2], two[5], two[8]) != 0) {
      print_out(" try again");
      continue;
    }
    if (!within_range(two, 9, largest_exact_doubled_spin_9j)) continue;
    print_result("9j coefficeint",
                 nine_j(two[0], two[1], two[2], two[3], two[4], two[5], two[6], two[7], two[8]));
  }
  print_out("\nEnd 9j recoupling coefficients\n");
  return 0;
}
