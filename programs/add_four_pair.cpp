// add_four_pair: four angular momenta coupled in pairs, j1+j2=j12, j3+j4=j34, j12+j34=J. Its
// descriptor, texts and exact-form search bound included, is add_four_pair_program in
// expansions/four_momenta.cpp; with no argument the dialogue, with arguments the command line.
#include "program.h"

int main(int argc, char** argv) { return run_program(add_four_pair_program, argc, argv); }
