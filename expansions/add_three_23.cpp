// add_three_23: three angular momenta coupled as j2+j3=j23, then j23+j1=J; exact forms
// with denominators up to 100.
#include "three_momenta.h"

int main() {
  return run_three_momenta(
      {1, 2, 0, "\nCoupling Scheme: j2+j3=j23, j23+j1=J", "|j2,j3,j1;j23,J,M>"}, 100);
}
