// coupling_3j: the Wigner 3j symbol (j1 j2 J; m1 m2 m3), one per pass, until a negative j1.
#include <cstdlib>

#include "calculator.h"
#include "frame.h"
#include "kernel.h"

namespace {

// 1 when the doubled spins j and m differ in parity, so that j + m is not whole.
int m_parity_mismatch(int j, int m) {
  const long long sum = static_cast<long long>(j) + m;
  // Halving truncates toward zero, so this catches odd sums of either sign.
  return (sum / 2) * 2 != sum ? 1 : 0;
}

bool projection_too_big(int two_j, int two_m) { return std::llabs(two_m) > two_j; }

}  // namespace

int main() {
  print_out("Angular Momentum\n");
  print_out("3-j coupling coefficients\n");
  print_out("\n      W(j1,j2,J,m1,m2,M) \n");
  print_out("%s", calculator_note_line);

  // j1; then j2, J, m1, m2 and the third projection, typed as "-M" and used as it is.
  double j1 = 0;
  double others[5] = {0, 0, 0, 0, 0};
  for (;;) {
    const Answer first = ask("\n\nInput j1 as a decimal or -1 to end): ", 1, &j1);
    if (first == Answer::retry) continue;
    const int two_j1 = doubled(j1);
    if (first == Answer::finished || two_j1 < 0) break;

    const Answer second = ask("\nInput j2, J, m1, m2 and -M (separated by commas): ", 5, others);
    if (second == Answer::retry) continue;
    if (second == Answer::finished) break;
    const int two_j2 = doubled(others[0]), two_j = doubled(others[1]);
    const int two_m1 = doubled(others[2]), two_m2 = doubled(others[3]);
    const int two_m3 = doubled(others[4]);

    if (static_cast<long long>(two_m1) + two_m2 + two_m3 != 0) {
      print_out("\n!! ma+mb+mc not zero; try again");
      continue;
    }
    if (triangle_broken(two_j1, two_j2, two_j) != 0) {
      print_out(" try again");
      continue;
    }
    if (projection_too_big(two_j1, two_m1) || projection_too_big(two_j2, two_m2) ||
        projection_too_big(two_j, two_m3)) {
      print_out("\n!! An m values is too big; try again");
      continue;
    }
    if (m_parity_mismatch(two_j1, two_m1) != 0 || m_parity_mismatch(two_j2, two_m2) != 0 ||
        m_parity_mismatch(two_j, two_m3) != 0) {
      print_out("\n!! An m does not match a j; try again");
      continue;
    }
    const int spins[] = {two_j1, two_j2, two_j};
    if (!within_range(spins, 3, largest_exact_doubled_spin)) continue;
    print_result("3j coefficient", three_j_doubled(two_j1, two_j2, two_j, two_m1, two_m2, two_m3));
  }
  print_out("\nEnd 3-j coupling coefficients\n");
  return 0;
}
