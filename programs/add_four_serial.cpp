// add_four_serial: four angular momenta coupled in a chain, j1+j2=j12, j12+j3=j123, j123+j4=J;
// exact forms with denominators up to 100.
// With no argument the dialogue; with arguments, the command line (see expansion_cli.h).
#include "expansion_cli.h"
#include "four_momenta.h"

int main(int argc, char** argv) {
  if (argc != 1) return run_expansion_command_line(add_four_serial_command_line, argc, argv);
  return run_four_momenta(FourMomentaScheme::serial, 100);
}
