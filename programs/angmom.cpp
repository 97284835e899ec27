// angmom: the functions of the library angmom on the command line, one subcommand each (angmom
// 3j ..., angmom gaunt ..., angmom 3j-family ...); the subcommands are the table of
// cli/angmom_cli.cpp.
#include "angmom_cli.h"

int main(int argc, char** argv) { return run_angmom(argc, argv); }
