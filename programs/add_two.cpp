// add_two: the coupled states |j1,j2;j12,m12> of two angular momenta, expanded in product states;
// exact forms with denominators up to 100.
// With no argument the dialogue; with arguments, the command line (see expansion_cli.h).
#include "expansion_cli.h"
#include "two_momenta.h"

int main(int argc, char** argv) {
  if (argc != 1) return run_expansion_command_line(add_two_command_line, argc, argv);
  return run_add_two(100);
}
