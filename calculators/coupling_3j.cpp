// coupling_3j: the Wigner 3j symbol (j1 j2 J; m1 m2 m3), one per request until a negative j1; exact
// forms with denominators up to 100.
#include "calculator.h"

int main() { return run_calculator(coupling_3j_calculator, 100); }
