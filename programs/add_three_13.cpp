// add_three_13: three angular momenta coupled as j1+j3=j13, then j13+j2=J; exact forms
// with denominators up to 100.
// With no argument the dialogue; with arguments, the command line (see expansion_cli.h).
#include "expansion_cli.h"
#include "three_momenta.h"

int main(int argc, char** argv) {
  if (argc != 1) return run_expansion_command_line(add_three_13_command_line, argc, argv);
  return run_three_momenta(
      {0, 2, 1, "\nCoupling Scheme: j1+j3=j13, j13+j2=J", "|j1,j3,j2;j13,J,M>"}, 100);
}
