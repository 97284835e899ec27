// The 9j calculator: the Wigner 9j symbol {ja jb jab; jc jd jcd; jac jbd J}, one per pass, its
// values typed row by row. Each row and each column is a coupling triad.
#include "calculator.h"
#include "console.h"
#include "kernel.h"

namespace {

// Rows, then columns; only the first broken triad is reported.
bool admissible(const int two[]) {
  static constexpr int triads[][3] = {{0, 1, 2}, {3, 4, 5}, {6, 7, 8},
                                      {0, 3, 6}, {1, 4, 7}, {2, 5, 8}};
  return triads_hold(two, triads, 6);
}

double compute(const int two[]) {
  return nine_j(two[0], two[1], two[2], two[3], two[4], two[5], two[6], two[7], two[8]);
}

}  // namespace

// The command line's names of the values, row by row.
namespace {
constexpr const char* value_names[] = {"j11", "j12", "j13", "j21", "j22",
                                       "j23", "j31", "j32", "j33"};
}  // namespace

const CalculatorProgram recoupling_9j_program = {
    "recoupling_9j",
    "Angular momentum\n"
    "9j recoupling coefficients\n"
    "\n      W(ja,jb,jab,jc,jd,jcd,jac,jbd,J) \n",
    {{"\n\nInput ja as a decimals or -1 to end: ", 1},
     {"\nInput jb and jab separated by commas: ", 2},
     {"\nInput jc, jd and jcd separated by commas: ", 3},
     {"\nInput jac, jbd and J separated by commas: ", 3}},
    4,
    admissible,
    9,
    largest_exact_doubled_spin_9j,
    compute,
    "9j coefficeint",
    "\nEnd 9j recoupling coefficients\n",
    false,
    100,
    WignerSymbol::nine_j,
    value_names,
    "Bmatrix",
    "Prints the Wigner 9j symbol {j11 j12 j13; j21 j22 j23; j31 j32 j33} (row by row), exactly\n"
    "and as a double.\n",
    "  recoupling_9j 1 1 1 1 1 1 1 1 1\n"
    "  recoupling_9j --format=csv 1/2 1/2 1 1/2 1/2 1 1 1 2\n"
    "  recoupling_9j - < requests.txt\n"};
