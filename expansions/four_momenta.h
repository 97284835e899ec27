// The expansion of the coupled states of four angular momenta, coupled serially or in pairs.
#ifndef EXPANSIONS_FOUR_MOMENTA_H
#define EXPANSIONS_FOUR_MOMENTA_H

#include <functional>

#include "exact_term_sink.h"
#include "expansion.h"

enum class FourMomentaScheme {
  serial,  // j1+j2=j12, j12+j3=j123, j123+j4=J
  pair,    // j1+j2=j12, j3+j4=j34, j12+j34=J
};

// The intermediate momenta of a coupled state: jX is j12 in both schemes, jY is j123 (serial)
// or j34 (pair).
struct CoupledState {
  double jX, jY, J, M;
};

// The terms of one coupled state of the typed spins j1..j4: every product state with
// m1 + m2 + m3 + m4 = M whose partial sums stay within the intermediate momenta, each with the
// product CG3 × (CG1 × CG2) of its three Clebsch-Gordan coefficients (within 1e-10 of exact).
// Serial coupling lists them in ascending order of m1, then m2, then m3; pair coupling in
// ascending order of m12, then m1, then m3. The projections go to the sink as m1, m2, m3, m4.
// The spins are whole or half-whole and the coupled momenta allowed by the triangle rule.
// Remembers the coefficients of the last couplings: one thread.
void four_momenta_terms(FourMomentaScheme scheme, const double j[4], const CoupledState& state,
                        TermSink& sink);
// The same terms for a sink that wants no estimate: no coupling table is read and no memo
// kept (see ExactTermSink).
void four_momenta_terms(FourMomentaScheme scheme, const double j[4], const CoupledState& state,
                        ExactTermSink& sink);

// Visits the coupled states of the typed spins j1..j4 in the dialogue's order: j12 from j1 + j2
// down, then j123 (serial) or j34 (pair) down, then J down, and M from J down to -J, giving
// `state` each as the dialogue's loops hold it. Keeps no state.
void four_momenta_states(FourMomentaScheme scheme, const double j[4],
                         const std::function<void(const CoupledState&)>& state);

// Runs the whole dialogue for one scheme, with the texts of its program (add_four_serial_program
// or add_four_pair_program), searching exact forms up to `exact_form_bound`; gives the exit
// status, 0. Its output and reads are the console's, checked (a failure ends the program with
// status 1); one thread.
int run_four_momenta(FourMomentaScheme scheme, int exact_form_bound);

#endif  // EXPANSIONS_FOUR_MOMENTA_H
