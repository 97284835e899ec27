// coupling_3j: the Wigner 3j symbol (j1 j2 J; m1 m2 m3), one per request. Its descriptor, texts and
// exact-form search bound included, is coupling_3j_program in calculators/three_j_calculator.cpp;
// with no argument the dialogue, with arguments the command line.
#include "program.h"

int main(int argc, char** argv) { return run_program(coupling_3j_program, argc, argv); }
