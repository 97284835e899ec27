// add_three_23: three angular momenta coupled as j2+j3=j23, then j23+j1=J. Its descriptor, texts
// and exact-form search bound included, is add_three_23_program in expansions/three_momenta.cpp;
// with no argument the dialogue, with arguments the command line.
#include "program.h"

int main(int argc, char** argv) { return run_program(add_three_23_program, argc, argv); }
