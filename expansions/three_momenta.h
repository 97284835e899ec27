// The expansion of the coupled states of three angular momenta, for any coupling order.
#ifndef EXPANSIONS_THREE_MOMENTA_H
#define EXPANSIONS_THREE_MOMENTA_H

// Which typed momenta couple first: jA and jB to jAB, then jAB and jC to J. The indices are
// 0, 1, 2 for j1, j2, j3.
struct CouplingOrder {
  int a, b, c;
  const char* coupling_line;  // "\nCoupling scheme: j1+j2=j12, j12+j3=J"
  const char* coupled_ket;    // "|j1,j2,j3;j12,J,M>", as the count line names the states
};

// Runs the whole program for one coupling order; gives the exit status, 0.
int run_three_momenta(const CouplingOrder& order);

#endif  // EXPANSIONS_THREE_MOMENTA_H
