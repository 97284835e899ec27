// The expansion of the coupled states of four angular momenta, coupled serially or in pairs.
#ifndef EXPANSIONS_FOUR_MOMENTA_H
#define EXPANSIONS_FOUR_MOMENTA_H

enum class FourMomentaScheme {
  serial,  // j1+j2=j12, j12+j3=j123, j123+j4=J
  pair,    // j1+j2=j12, j3+j4=j34, j12+j34=J
};

// Runs the whole program for one scheme; gives the exit status, 0.
int run_four_momenta(FourMomentaScheme scheme);

#endif  // EXPANSIONS_FOUR_MOMENTA_H
