// add_three_13: three angular momenta coupled as j1+j3=j13, then j13+j2=J. Its descriptor, texts
// and exact-form search bound included, is add_three_13_program in expansions/three_momenta.cpp;
// with no argument the dialogue, with arguments the command line.
#include "program.h"

int main(int argc, char** argv) { return run_program(add_three_13_program, argc, argv); }
