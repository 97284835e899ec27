// Three angular momenta: jA and jB couple to jAB, then jAB and jC to J. Each coupled state is
// expanded in the product states |jA mA>|jB mB>|jC mC> with the product of two Clebsch-Gordan
// coefficients, <jAB mAB, jC mC | J M> <jA mA, jB mB | jAB mAB>.
#include "three_momenta.h"

#include <cmath>

#include "frame.h"
#include "kernel.h"

namespace {

void expand_state(const CouplingOrder& order, const double j[3], double jAB, double J, double M) {
  const double jA = j[order.a], jB = j[order.b], jC = j[order.c];
  print_out("|%1.1lf,%1.1lf,%1.1lf;%1.1lf,%1.1lf,%1.1lf>\n", jA, jB, jC, jAB, J, M);
  char lead = '=';
  // Projections run upward from the negated j, so a j of 0 gives the projection -0.0.
  for (double mA = -jA; mA <= jA; mA += 1.0) {
    for (double mB = -jB; mB <= jB; mB += 1.0) {
      for (double mAB = -jAB; mAB <= jAB; mAB += 1.0) {
        for (double mC = -jC; mC <= jC; mC += 1.0) {
          if (mA + mB != mAB) continue;
          if (mAB + mC != M) continue;
          const double first = clebsch_gordan(jA, mA, jB, mB, jAB, mAB);
          const double second = clebsch_gordan(jAB, mAB, jC, mC, J, M);
          const double coefficient = second * first;
          print_term_form(lead, exact_form(coefficient), coefficient);
          print_out("|%1.1lf,%1.1lf,%1.1lf;%1.1lf,%1.1lf,%1.1lf> \n", jA, jB, jC, mA, mB, mC);
          lead = '+';
        }
      }
    }
  }
}

}  // namespace

int run_three_momenta(const CouplingOrder& order) {
  print_out("Addition of Three Angular Momenta j1, j2 and j3\n");
  print_out("%s", order.coupling_line);
  print_out("\n\nInput j1, j2 and j3 as decimals separated by commas or -1 to end: ");
  double j[3];
  if (!read_typed_spins(3, j, "\n!! Expected j1, j2 and j3 as decimals separated by commas\n")) {
    return 0;
  }
  print_out("\n     There are %1.0lf %s states.\n",
            (j[0] * 2 + 1) * (j[1] * 2 + 1) * (j[2] * 2 + 1), order.coupled_ket);
  print_out("%s", expansion_note_line);

  const double jA = j[order.a], jB = j[order.b], jC = j[order.c];
  long long state = 0;
  for (double jAB = jA + jB; jAB >= std::fabs(jA - jB); jAB -= 1.0) {
    for (double J = jAB + jC; J >= std::fabs(jC - jAB); J -= 1.0) {
      for (double M = J; M >= -J; M -= 1.0) {
        print_out("\n%lli. ", ++state);
        expand_state(order, j, jAB, J, M);
      }
    }
  }
  finish_expansion();
  return 0;
}
