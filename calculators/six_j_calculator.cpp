// The 6j calculator: the 6j recoupling coefficient of ja, jb, jc to the total J, through the
// intermediate j' (of ja and jb) or j" (of jb and jc), one per pass. The values are ja; then jb,
// J, jc, j' and j", in the order of Racah's W(ja jb J jc; j' j"), and the value is the Wigner 6j
// symbol {ja jb j'; jc J j"}, (-1)^(ja+jb+J+jc) times Racah's W.
#include "calculator.h"
#include "console.h"
#include "kernel.h"

namespace {

// The four triads of the symbol, (ja, jb, j'), (ja, J, j"), (jb, jc, j") and (J, jc, j'); only
// the first broken one is reported.
bool admissible(const int two[]) {
  static constexpr int triads[][3] = {{0, 1, 4}, {0, 2, 5}, {1, 3, 5}, {2, 3, 4}};
  return triads_hold(two, triads, 4);
}

double compute(const int two[]) { return six_j(two[0], two[1], two[2], two[3], two[4], two[5]); }

}  // namespace

// The command line's names of the values, in the order of the symbol's rows (not the dialogue's
// order of Racah's W).
namespace {
constexpr const char* value_names[] = {"j1", "j2", "j3", "j4", "j5", "j6"};
}  // namespace

const CalculatorProgram recoupling_6j_program = {
    "recoupling_6j",
    "Angular momentum\n"
    "6j recoupling coefficients\n"
    "\n      W(ja,jb,J,jc,j',j\") \n",
    {{"\n\nInput ja as a decimal or -1 end: ", 1},
     {"\nInput jb, J, jc, j' and j\" separated by commas: ", 5}},
    2,
    admissible,
    6,
    largest_exact_doubled_spin,
    compute,
    "6j coefficeint",
    "\nEnd of 6j recoupling coefficients\n",
    true,
    100,
    WignerSymbol::six_j,
    value_names,
    "Bmatrix",
    "Prints the Wigner 6j symbol {j1 j2 j3; j4 j5 j6} (row by row), exactly and as a double.\n",
    "  recoupling_6j 1 1 1 1 1 1             1/6 = 0.16666666666666666\n"
    "  recoupling_6j --format=latex 1/2 1/2 1 1/2 1/2 0\n"
    "  printf '1 1 1 1 1 1\\n' | recoupling_6j --format=json -\n"};
