// recoupling_6j: the 6j recoupling coefficient of ja, jb, jc to the total J, through the
// intermediate j' (of ja and jb) or j" (of jb and jc), one per pass, until a negative ja. The
// value is the Wigner 6j symbol {ja jb j'; jc J j"}, (-1)^(ja+jb+J+jc) times Racah's W.
#include "calculator.h"
#include "frame.h"
#include "kernel.h"

int main() {
  print_out("Angular momentum\n");
  print_out("6j recoupling coefficients\n");
  print_out("\n      W(ja,jb,J,jc,j',j\") \n");
  print_out("%s", calculator_note_line);

  // ja; then jb, J, jc, j' and j".
  double ja = 0;
  double others[5] = {0, 0, 0, 0, 0};
  for (;;) {
    const Answer first = ask("\n\nInput ja as a decimal or -1 end: ", 1, &ja);
    if (first == Answer::retry) continue;
    const int a = doubled(ja);
    if (first == Answer::finished || a < 0) break;

    const Answer second = ask("\nInput jb, J, jc, j' and j\" separated by commas: ", 5, others);
    if (second == Answer::retry) continue;
    if (second == Answer::finished) break;
    const int b = doubled(others[0]), c = doubled(others[1]), d = doubled(others[2]);
    const int e = doubled(others[3]), f = doubled(others[4]);

    // The four triads of the symbol; only the first broken one is reported.
    if (triangle_broken(a, b, e) != 0 || triangle_broken(a, c, f) != 0 ||
        triangle_broken(b, d, f) != 0 || triangle_broken(c, d, e) != 0) {
      print_out(" try again");
      continue;
    }
    const int spins[] = {a, b, c, d, e, f};
    if (!within_range(spins, 6, largest_exact_doubled_spin)) continue;
    print_result("6j coefficeint", six_j(a, b, c, d, e, f));
  }
  print_out("\nEnd of 6j recoupling coefficients\n");
  print_out("  Press any key...");
  wait_for_key();
  print_out("\n");
  return 0;
}
