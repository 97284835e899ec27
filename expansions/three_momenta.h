// The expansion of the coupled states of three angular momenta, for any coupling order.
#ifndef EXPANSIONS_THREE_MOMENTA_H
#define EXPANSIONS_THREE_MOMENTA_H

#include <functional>

#include "exact_term_sink.h"
#include "expansion.h"

// Which typed momenta couple first: jA and jB to jAB, then jAB and jC to J. The indices are
// 0, 1, 2 for j1, j2, j3.
struct CouplingOrder {
  int a, b, c;
  const char* coupling_line;  // "\nCoupling scheme: j1+j2=j12, j12+j3=J"
  const char* coupled_ket;    // "|j1,j2,j3;j12,J,M>", as the count line names the states
};

// The terms of the coupled state |jA,jB,jC;jAB,J,M> of the typed spins `typed` (j1, j2, j3): one
// for each product state with mA + mB = mAB, |mAB| <= jAB and mAB + mC = M, in ascending order
// of mA, then mB, each with the product <jAB mAB, jC mC | J M> <jA mA, jB mB | jAB mAB> (within
// 1e-10 of exact). The projections go to the sink as the ket lists them: mA, mB, mC. The spins
// are whole or half-whole and the coupled momenta allowed by the triangle rule. Remembers the
// coefficients of the last coupling: one thread.
void three_momenta_terms(const CouplingOrder& order, const double typed[3], double jAB, double J,
                         double M, TermSink& sink);
// The same terms for a sink that wants no estimate: no coupling table is read and no memo
// kept (see ExactTermSink).
void three_momenta_terms(const CouplingOrder& order, const double typed[3], double jAB, double J,
                         double M, ExactTermSink& sink);

// Visits the coupled states of the typed spins `typed` in the dialogue's order, jAB from jA + jB
// down to |jA - jB|, J from jAB + jC down to |jC - jAB| and M from J down to -J, giving `state`
// the values {jAB, J, M} as the dialogue's loops hold them. Keeps no state.
void three_momenta_states(const CouplingOrder& order, const double typed[3],
                          const std::function<void(const double[3])>& state);

// Runs the whole dialogue for one coupling order, with its coupling line and coupled ket,
// searching exact forms up to `exact_form_bound`; gives the exit status, 0. Its output and reads
// are the console's, checked (a failure ends the program with status 1); one thread.
int run_three_momenta(const CouplingOrder& order, int exact_form_bound);

#endif  // EXPANSIONS_THREE_MOMENTA_H
