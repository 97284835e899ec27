// recoupling_9j: the Wigner 9j symbol, one per request. Its descriptor, texts and exact-form search
// bound included, is recoupling_9j_program in calculators/nine_j_calculator.cpp; with no argument
// the dialogue, with arguments the command line.
#include "program.h"

int main(int argc, char** argv) { return run_program(recoupling_9j_program, argc, argv); }
