// Four angular momenta, coupled in a chain (j1+j2=j12, j12+j3=j123, j123+j4=J) or in pairs
// (j1+j2=j12, j3+j4=j34, j12+j34=J). Each coupled state is expanded in the product states
// |j1 m1>|j2 m2>|j3 m3>|j4 m4> with the product of three Clebsch-Gordan coefficients.
#include "four_momenta.h"

#include <cmath>

#include "frame.h"
#include "kernel.h"

namespace {

// The intermediate momenta of a coupled state: jX is j12 in both schemes, jY is j123 (serial)
// or j34 (pair).
struct CoupledState {
  double jX, jY, J, M;
};

void print_term(char lead, double coefficient, const double j[4], double m1, double m2, double m3,
                double m4) {
  print_term_form(lead, exact_form(coefficient), coefficient);
  print_out("|%1.1lf,%1.1lf,%1.1lf,%1.1lf;%1.1lf,%1.1lf,%1.1lf,%1.1lf> \n", j[0], j[1], j[2], j[3],
            m1, m2, m3, m4);
}

// Terms in ascending order of m1, then m2, then m3.
void expand_serial_state(const double j[4], const CoupledState& state) {
  const double j12 = state.jX, j123 = state.jY, J = state.J, M = state.M;
  char lead = '=';
  for (double m1 = -j[0]; m1 <= j[0]; m1 += 1.0) {
    for (double m2 = -j[1]; m2 <= j[1]; m2 += 1.0) {
      for (double m12 = -j12; m12 <= j12; m12 += 1.0) {
        for (double m3 = -j[2]; m3 <= j[2]; m3 += 1.0) {
          for (double m123 = -j123; m123 <= j123; m123 += 1.0) {
            for (double m4 = -j[3]; m4 <= j[3]; m4 += 1.0) {
              if (m1 + m2 != m12) continue;
              if (m12 + m3 != m123) continue;
              if (m123 + m4 != M) continue;
              const double first = clebsch_gordan(j[0], m1, j[1], m2, j12, m12);
              const double second = clebsch_gordan(j12, m12, j[2], m3, j123, m123);
              const double third = clebsch_gordan(j123, m123, j[3], m4, J, M);
              print_term(lead, third * (first * second), j, m1, m2, m3, m4);
              lead = '+';
            }
          }
        }
      }
    }
  }
}

// Terms in ascending order of m12, then m1, then m3.
void expand_pair_state(const double j[4], const CoupledState& state) {
  const double j12 = state.jX, j34 = state.jY, J = state.J, M = state.M;
  char lead = '=';
  for (double m12 = -j12; m12 <= j12; m12 += 1.0) {
    for (double m34 = -j34; m34 <= j34; m34 += 1.0) {
      for (double m1 = -j[0]; m1 <= j[0]; m1 += 1.0) {
        for (double m2 = -j[1]; m2 <= j[1]; m2 += 1.0) {
          for (double m3 = -j[2]; m3 <= j[2]; m3 += 1.0) {
            for (double m4 = -j[3]; m4 <= j[3]; m4 += 1.0) {
              if (m1 + m2 != m12) continue;
              if (m4 + m3 != m34) continue;
              if (m12 + m34 != M) continue;
              const double first = clebsch_gordan(j[0], m1, j[1], m2, j12, m12);
              const double second = clebsch_gordan(j[2], m3, j[3], m4, j34, m34);
              const double third = clebsch_gordan(j12, m12, j34, m34, J, M);
              print_term(lead, third * (first * second), j, m1, m2, m3, m4);
              lead = '+';
            }
          }
        }
      }
    }
  }
}

void expand_state(FourMomentaScheme scheme, const double j[4], const CoupledState& state) {
  print_out("|%1.1lf,%1.1lf,%1.1lf,%1.1f;%1.1lf,%1.1lf,%1.1lf,%1.1lf>\n", j[0], j[1], j[2], j[3],
            state.jX, state.jY, state.J, state.M);
  if (scheme == FourMomentaScheme::serial) {
    expand_serial_state(j, state);
  } else {
    expand_pair_state(j, state);
  }
}

// The states of one total J, for M from J down to -J.
void expand_projections(FourMomentaScheme scheme, const double j[4], double jX, double jY,
                        double J, long long& number) {
  for (double M = J; M >= -J; M -= 1.0) {
    print_out("\n%lli. ", ++number);
    expand_state(scheme, j, {jX, jY, J, M});
  }
}

}  // namespace

int run_four_momenta(FourMomentaScheme scheme) {
  const bool serial = scheme == FourMomentaScheme::serial;
  print_out("Addition of Four Angular Momenta j1, j2, j3 and j4\n");
  print_out(serial ? "\n coupling: j1+j2=j12,j12+j3=j123, j123+j4=J \n"
                   : "\n coupling: j1+j2=j12,j3+j4=j34, j12+j34=J \n");
  print_out("\n\nInput j1, j2, j3, and j4 as decimals separated by commas or -1 to end.\n");
  print_out("\nEnter j1,j2,j3,j4: ");
  double j[4];
  if (!read_typed_spins(4, j,
                        "\n!! Expected j1, j2, j3 and j4 as decimals separated by commas\n")) {
    return 0;
  }
  print_out("\n     There are %1.0lf %s states.\n",
            (j[0] * 2 + 1) * (j[1] * 2 + 1) * (j[2] * 2 + 1) * (j[3] * 2 + 1),
            serial ? "|j1,j2,j3,j4;j12,j123,J,M>" : "|j1,j2,j3,j4;j12,j34,J,M>");
  print_out("%s", expansion_note_line);

  long long number = 0;
  for (double j12 = j[0] + j[1]; j12 >= std::fabs(j[0] - j[1]); j12 -= 1.0) {
    if (serial) {
      for (double j123 = j12 + j[2]; j123 >= std::fabs(j[2] - j12); j123 -= 1.0) {
        for (double J = j123 + j[3]; J >= std::fabs(j[3] - j123); J -= 1.0) {
          expand_projections(scheme, j, j12, j123, J, number);
        }
      }
    } else {
      for (double j34 = j[2] + j[3]; j34 >= std::fabs(j[2] - j[3]); j34 -= 1.0) {
        for (double J = j12 + j34; J >= std::fabs(j34 - j12); J -= 1.0) {
          expand_projections(scheme, j, j12, j34, J, number);
        }
      }
    }
  }
  finish_expansion();
  return 0;
}
