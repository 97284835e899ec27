// recoupling_6j: the 6j recoupling coefficient, one per request. Its descriptor, texts and exact-
// form search bound included, is recoupling_6j_program in calculators/six_j_calculator.cpp; with no
// argument the dialogue, with arguments the command line.
#include "program.h"

int main(int argc, char** argv) { return run_program(recoupling_6j_program, argc, argv); }
