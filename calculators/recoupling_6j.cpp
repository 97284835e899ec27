// recoupling_6j: the 6j recoupling coefficient, one per request until a negative ja; exact forms
// with denominators up to 100.
#include "calculator.h"

int main() { return run_calculator(recoupling_6j_calculator, 100); }
