// add_four_pair: four angular momenta coupled in pairs, j1+j2=j12, j3+j4=j34, j12+j34=J.
// Its products of three coefficients have squares such as 2/105 and 16/105, so it searches
// exact forms with denominators up to 1000.
// With no argument the dialogue; with arguments, the command line (see expansion_cli.h).
#include "expansion_cli.h"
#include "four_momenta.h"

int main(int argc, char** argv) {
  if (argc != 1) return run_expansion_command_line(add_four_pair_command_line, argc, argv);
  return run_four_momenta(FourMomentaScheme::pair, 1000);
}
