// add_two: the coupled states |j1,j2;j12,m12> of two angular momenta, expanded in product states;
// exact forms with denominators up to 100.
#include "two_momenta.h"

int main() { return run_add_two(100); }
