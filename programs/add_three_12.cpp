// add_three_12: three angular momenta coupled as j1+j2=j12, then j12+j3=J; exact forms
// with denominators up to 100.
// With no argument the dialogue; with arguments, the command line (see expansion_cli.h).
#include "expansion_cli.h"
#include "three_momenta.h"

int main(int argc, char** argv) {
  if (argc != 1) return run_expansion_command_line(add_three_12_command_line, argc, argv);
  return run_three_momenta(
      {0, 1, 2, "\nCoupling scheme: j1+j2=j12, j12+j3=J", "|j1,j2,j3;j12,J,M>"}, 100);
}
