// recoupling_9j: the Wigner 9j symbol, one per request until a negative ja; exact forms
// with denominators up to 100.
#include "calculator.h"

int main() { return run_calculator(recoupling_9j_calculator, 100); }
