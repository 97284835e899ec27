// add_four_serial: four angular momenta coupled in a chain, j1+j2=j12, j12+j3=j123, j123+j4=J. Its
// descriptor, texts and exact-form search bound included, is add_four_serial_program in
// expansions/four_momenta.cpp; with no argument the dialogue, with arguments the command line.
#include "program.h"

int main(int argc, char** argv) { return run_program(add_four_serial_program, argc, argv); }
