// add_two: the coupled states |j1,j2;j12,m12> of two angular momenta, expanded in product states.
// Its descriptor, texts and exact-form search bound included, is add_two_program in
// expansions/two_momenta.cpp; with no argument the dialogue, with arguments the command line.
#include "program.h"

int main(int argc, char** argv) { return run_program(add_two_program, argc, argv); }
