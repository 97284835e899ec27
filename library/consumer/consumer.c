/* A user of the installed library, in C99: prints a few symbols and checks them against their
 * known values. Exits 0 when all agree. */
#include <angmom.h>
#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

static int failures = 0;

static void check(const char* name, double value, double expected) {
  printf("%s = %.17g\n", name, value);
  if (value != expected) {
    printf("  expected %.17g\n", expected);
    ++failures;
  }
}

int main(void) {
  char square[ANGMOM_EXACT_SIZE];
  int sign;

  /* (1/2 1/2 1; 1/2 1/2 -1) = -(1/3)^(1/2) and <1/2 1/2, 1/2 -1/2 | 1 0> = (1/2)^(1/2)
   * correctly rounded, as sympy and mpmath give them; {1 2 3; 1 2 3} = 1/105; 1/18 for the 9j.
   * The roots are written out rather than computed, so that this program itself needs no libm
   * and its static link shows that the library brings what it needs. */
  check("(1/2 1/2 1; 1/2 1/2 -1)", angmom_3j(1, 1, 2, 1, 1, -2), -0x1.279a74590331cp-1);
  check("<1/2 1/2, 1/2 -1/2 | 1 0>", angmom_cg(1, 1, 1, -1, 2, 0), 0x1.6a09e667f3bcdp-1);
  check("{1 2 3; 1 2 3}", angmom_6j(2, 4, 6, 2, 4, 6), 1.0 / 105.0);
  check("{1 1 1; 1 1 1; 1 1 2}", angmom_9j(2, 2, 2, 2, 2, 2, 2, 2, 4), 1.0 / 18.0);

  sign = angmom_6j_exact(square, sizeof square, 4, 4, 4, 4, 4, 4);
  printf("{2 2 2; 2 2 2} = %d sqrt(%s)\n", sign, square);
  if (sign != -1 || strcmp(square, "9/4900") != 0) ++failures;

  errno = 0;
  if (!isnan(angmom_3j(-1, 1, 0, 1, -1, 0)) || errno != EDOM) ++failures;
  errno = 0;
  if (angmom_cg_exact(square, sizeof square, 2002, 0, 2, 0, 2000, 0) != -3 || errno != ERANGE) {
    ++failures;
  }
  printf("%s\n", failures == 0 ? "all values as expected" : "some values differ");
  return failures == 0 ? 0 : 1;
}
