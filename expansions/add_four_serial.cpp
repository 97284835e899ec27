// add_four_serial: four angular momenta coupled in a chain, j1+j2=j12, j12+j3=j123, j123+j4=J;
// exact forms with denominators up to 100.
#include "four_momenta.h"

int main() { return run_four_momenta(FourMomentaScheme::serial, 100); }
