// A stand-in for a program's table of subcommands: "cli_rotation_driver wigner_d ARGS" runs
// run_wigner_d_command with argv[0] = "wigner_d", and so for wigner_D.
#include <cstring>

#include "rotation_cli.h"

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "wigner_D") == 0) {
    return run_wigner_D_command(argc - 1, argv + 1);
  }
  if (argc >= 2 && std::strcmp(argv[1], "wigner_d") == 0) {
    return run_wigner_d_command(argc - 1, argv + 1);
  }
  return 64;
}
