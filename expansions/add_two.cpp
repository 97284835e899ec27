// add_two: the coupled states |j1,j2;j12,m12> of two angular momenta, each expanded in the
// product states |j1,j2;m1,m2> with its Clebsch-Gordan coefficients.
#include <algorithm>
#include <cmath>

#include "frame.h"
#include "kernel.h"

namespace {

// Prints one coupled state: its header and one term for each m1, m2 with m1 + m2 = M, in
// descending order of m1.
void expand_state(long long number, double j1, double j2, double J, double M) {
  const double j[] = {j1, j2};
  const double coupled[] = {J, M};
  print_state_header(number, j, 2, coupled, 2);
  char lead = '=';
  auto term = [&](double m1, double m2) {
    const double m[] = {m1, m2};
    print_term(lead, clebsch_gordan(j1, m1, j2, m2, J, M), j, m, 2);
    lead = '+';
  };
  if (generate_terms_directly(j, 2)) {
    // m2 = M - m1 must lie within [-j2, j2].
    for (double m1 = std::min(j1, M + j2); m1 >= std::max(-j1, M - j2); m1 -= 1.0) {
      term(downward_projection(j1, m1), downward_projection(j2, M - m1));
    }
    return;
  }
  for (double m1 = j1; m1 >= -j1; m1 -= 1.0) {
    for (double m2 = j2; m2 >= -j2; m2 -= 1.0) {
      if (m1 + m2 == M) term(m1, m2);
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

  const double states = (j1 * 2 + 1) * (j2 * 2 + 1);
  print_out("\n     There are %1.0lf |j1,j2;j12,m12> states where,\n", states);
  print_out("\n |j1,j2;j12,m12> = \xE4 <j1,j2;m1,m2|j1,j2;j12,m12>|j1,j2;m1,m2>\n ");
  print_out("%s", expansion_note_line);
  start_progress(states);

  long long number = 0;  // 64 bits: large four-spin runs pass 2^31 states.
  for (double J = j1 + j2; J >= std::fabs(j1 - j2); J -= 1.0) {
    for (double M = J; M >= -J; M -= 1.0) expand_state(++number, j1, j2, J, M);
  }
  finish_expansion();
  return 0;
}
