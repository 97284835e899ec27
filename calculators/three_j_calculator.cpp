// The 3j calculator: the Wigner 3j symbol (j1 j2 J; m1 m2 m3), one per pass. The values are j1;
// then j2, J, m1, m2 and the third projection, typed as "-M" and used as it is.
#include "calculator.h"
#include "console.h"
#include "kernel.h"
#include "selection_rules.h"

namespace {

// 1 when the doubled spins j and m differ in parity, so that j + m is not whole.
int m_parity_mismatch(int two_j, int two_m) {
  return angmom::kernel::parity_matches(two_j, two_m) ? 0 : 1;
}

bool projection_too_big(int two_j, int two_m) {
  return !angmom::kernel::projection_within(two_j, two_m);
}

bool admissible(const int two[]) {
  const int two_j1 = two[0], two_j2 = two[1], two_j = two[2];
  const int two_m1 = two[3], two_m2 = two[4], two_m3 = two[5];
  if (static_cast<long long>(two_m1) + two_m2 + two_m3 != 0) {
    print_out("\n!! ma+mb+mc not zero; try again");
    return false;
  }
  static constexpr int triad[][3] = {{0, 1, 2}};
  if (!triads_hold(two, triad, 1)) return false;
  if (projection_too_big(two_j1, two_m1) || projection_too_big(two_j2, two_m2) ||
      projection_too_big(two_j, two_m3)) {
    print_out("\n!! An m values is too big; try again");
    return false;
  }
  if (m_parity_mismatch(two_j1, two_m1) != 0 || m_parity_mismatch(two_j2, two_m2) != 0 ||
      m_parity_mismatch(two_j, two_m3) != 0) {
    print_out("\n!! An m does not match a j; try again");
    return false;
  }
  return true;
}

double compute(const int two[]) {
  return three_j_doubled(two[0], two[1], two[2], two[3], two[4], two[5]);
}

}  // namespace

// The command line's names of the values, in the order of the symbol's rows.
namespace {
constexpr const char* value_names[] = {"j1", "j2", "j3", "m1", "m2", "m3"};
}  // namespace

const CalculatorProgram coupling_3j_program = {
    "coupling_3j",
    "Angular Momentum\n"
    "3-j coupling coefficients\n"
    "\n      W(j1,j2,J,m1,m2,M) \n",
    {{"\n\nInput j1 as a decimal or -1 to end): ", 1},
     {"\nInput j2, J, m1, m2 and -M (separated by commas): ", 5}},
    2,
    admissible,
    3,
    largest_exact_doubled_spin,
    compute,
    "3j coefficient",
    "\nEnd 3-j coupling coefficients\n",
    false,
    100,
    WignerSymbol::three_j,
    value_names,
    "pmatrix",
    "Prints the Wigner 3j symbol (j1 j2 j3; m1 m2 m3), exactly and as a double.\n",
    "  coupling_3j 1 1 0 0 0 0               -\u221A(1/3) = -0.5773502691896257\n"
    "  coupling_3j --format=json 3/2 1/2 1 1/2 -1/2 0\n"
    "  printf '1 1 0 0 0 0\\n2,2,2,0,0,0\\n' | coupling_3j --format=csv -\n"};
