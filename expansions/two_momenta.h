// Two angular momenta j1 and j2 coupled to j12: the expansion of add_two.
#ifndef EXPANSIONS_TWO_MOMENTA_H
#define EXPANSIONS_TWO_MOMENTA_H

#include <functional>

#include "exact_term_sink.h"
#include "expansion.h"

// The terms of the coupled state |j1,j2;J,M>: one for each m1, m2 with m1 + m2 = M, in descending
// order of m1, each with its Clebsch-Gordan coefficient <j1 m1, j2 m2 | J M> (within 1e-10 of
// exact). The spins are whole or half-whole, |j1 - j2| <= J <= j1 + j2 and |M| <= J. Remembers
// the coupling table of the last J: one thread.
void two_momenta_terms(double j1, double j2, double J, double M, TermSink& sink);
// The same terms for a sink that wants no estimate: no coupling table is read and no memo
// kept (see ExactTermSink).
void two_momenta_terms(double j1, double j2, double J, double M, ExactTermSink& sink);

// Visits the coupled states of j1 and j2 in the dialogue's order, J from j1 + j2 down to |j1 - j2|
// and M from J down to -J, giving `state` the values {J, M} as the dialogue's loops hold them.
// Keeps no state.
void two_momenta_states(double j1, double j2, const std::function<void(const double[2])>& state);

// Runs the whole dialogue of add_two (add_two_program's texts), searching exact forms up to
// `exact_form_bound`; gives the exit status, 0. Its output and reads are the console's, checked
// (a failure ends the program with status 1); one thread.
int run_add_two(int exact_form_bound);

#endif  // EXPANSIONS_TWO_MOMENTA_H
