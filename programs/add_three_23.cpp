// add_three_23: three angular momenta coupled as j2+j3=j23, then j23+j1=J; exact forms
// with denominators up to 100.
// With no argument the dialogue; with arguments, the command line (see expansion_cli.h).
#include "expansion_cli.h"
#include "three_momenta.h"

int main(int argc, char** argv) {
  if (argc != 1) return run_expansion_command_line(add_three_23_command_line, argc, argv);
  return run_three_momenta(
      {1, 2, 0, "\nCoupling Scheme: j2+j3=j23, j23+j1=J", "|j2,j3,j1;j23,J,M>"}, 100);
}
