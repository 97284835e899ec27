// add_three_12: three angular momenta coupled as j1+j2=j12, then j12+j3=J. Its descriptor, texts
// and exact-form search bound included, is add_three_12_program in expansions/three_momenta.cpp;
// with no argument the dialogue, with arguments the command line.
#include "program.h"

int main(int argc, char** argv) { return run_program(add_three_12_program, argc, argv); }
