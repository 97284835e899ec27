// add_three_13: three angular momenta coupled as j1+j3=j13, then j13+j2=J; exact forms
// with denominators up to 100.
#include "three_momenta.h"

int main() {
  return run_three_momenta(
      {0, 2, 1, "\nCoupling Scheme: j1+j3=j13, j13+j2=J", "|j1,j3,j2;j13,J,M>"}, 100);
}
