// add_two: the coupled states |j1,j2;j12,m12> of two angular momenta, each expanded in the
// product states |j1,j2;m1,m2> with its Clebsch-Gordan coefficients.
#include <cmath>

#include "frame.h"
#include "kernel.h"

namespace {

// Prints one coupled state: its header and one term for each m1, m2 with m1 + m2 = M.
void expand_state(double j1, double j2, double J, double M) {
  print_out("|%1.1lf,%1.1lf;%1.1lf,%1.1lf>\n", j1, j2, J, M);
  char lead = '=';
  for (double m1 = j1; m1 >= -j1; m1 -= 1.0) {
    for (double m2 = j2; m2 >= -j2; m2 -= 1.0) {
      if (m1 + m2 != M) continue;
      const double coefficient = clebsch_gordan(j1, m1, j2, m2, J, M);
      print_term_form(lead, exact_form(coefficient), coefficient);
      print_out("|%1.1lf,%1.1lf;%1.1lf,%1.1lf> \n", j1, j2, m1, m2);
      lead = '+';
    }
  }
}

}  // namespace

int main() {
  print_out("Addition of Two Angular Momenta j1 and j2\n");
  print_out("\n\nInput j1 and j2 as decimals separated by commas or -1 to end: ");
  double spins[2];
  if (!read_typed_spins(2, spins, "\n!! Expected j1 and j2 as decimals separated by commas\n")) {
    return 0;
  }
  const double j1 = spins[0], j2 = spins[1];

  print_out("\n     There are %1.0lf |j1,j2;j12,m12> states where,\n", (j1 * 2 + 1) * (j2 * 2 + 1));
  print_out("\n |j1,j2;j12,m12> = \xE4 <j1,j2;m1,m2|j1,j2;j12,m12>|j1,j2;m1,m2>\n ");
  print_out("%s", expansion_note_line);

  long long state = 0;  // 64 bits: large four-spin runs pass 2^31 states.
  for (double J = j1 + j2; J >= std::fabs(j1 - j2); J -= 1.0) {
    for (double M = J; M >= -J; M -= 1.0) {
      print_out("\n%lli. ", ++state);
      expand_state(j1, j2, J, M);
    }
  }
  finish_expansion();
  return 0;
}
