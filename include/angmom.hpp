// angmom for C++: the symbols of <angmom.h> in namespace angmom, with their exact values as GMP
// integers. Spins are doubled as in C; range, accuracy, zeros, memory and threads are as stated
// in <angmom.h>. Link with the library angmom and with GMP's gmpxx and gmp.
#ifndef ANGMOM_HPP
#define ANGMOM_HPP

#include <angmom.h>
#include <gmpxx.h>

#include <complex>
#include <string>
#include <vector>

namespace angmom {

// An exact symbol sign × √(numerator / denominator), the square in lowest terms: sign is -1, 0
// or 1, numerator >= 0 (0 exactly when sign is 0, then denominator is 1) and denominator > 0.
struct Exact {
  int sign;
  mpz_class numerator, denominator;

  // The value as text: "-3/70", "1" or "0" where numerator and denominator are both perfect
  // squares (the root is then taken), "-√(5/126)" or "√(2/3)" otherwise, with the UTF-8 root
  // sign U+221A.
  ANGMOM_API std::string to_string() const;

  // The double nearest to the value (halfway cases to even), as the double functions give it:
  // the same double for the same symbol. Also correct below the normal range (a subnormal, or a
  // zero of the value's sign).
  ANGMOM_API double nearest() const;

  // For a Gaunt coefficient, whose square here is that of the coefficient times π: the double
  // nearest to sign × √(numerator / denominator) / √π, the coefficient as gaunt() gives it.
  ANGMOM_API double nearest_over_root_pi() const;
};

// The exact symbols, arguments as in <angmom.h>. A negative doubled spin j throws
// std::domain_error, one above the range std::out_of_range.
ANGMOM_API Exact three_j_exact(int two_j1, int two_j2, int two_j3, int two_m1, int two_m2,
                               int two_m3);
ANGMOM_API Exact clebsch_gordan_exact(int two_j1, int two_m1, int two_j2, int two_m2, int two_J,
                                      int two_M);
ANGMOM_API Exact six_j_exact(int two_j1, int two_j2, int two_j3, int two_j4, int two_j5,
                             int two_j6);
ANGMOM_API Exact nine_j_exact(int two_j11, int two_j12, int two_j13, int two_j21, int two_j22,
                              int two_j23, int two_j31, int two_j32, int two_j33);

// Racah's W(a b c d; e f) = (-1)^(a+b+c+d) {a b e; d c f}, exactly; errors as three_j_exact.
ANGMOM_API Exact racah_w_exact(int two_a, int two_b, int two_c, int two_d, int two_e, int two_f);

// The complex and real Gaunt coefficients of <angmom.h> (doubled degrees and orders), exactly:
// the coefficient is sign × √(numerator / denominator) / √π, so to_string() gives it times √π
// and nearest_over_root_pi() its double. A negative degree or an odd doubled degree or order
// throws std::domain_error, a degree above the range std::out_of_range.
ANGMOM_API Exact gaunt_exact(int two_l1, int two_l2, int two_l3, int two_m1, int two_m2,
                             int two_m3);
ANGMOM_API Exact real_gaunt_exact(int two_l1, int two_l2, int two_l3, int two_m1, int two_m2,
                                  int two_m3);

// A family of symbols over j3: values[i] at two_j3 = two_j3_min + 2i (see angmom_3j_family and
// angmom_6j_family for the range of j3, the values and the cost).
struct Family {
  int two_j3_min;
  std::vector<double> values;
};

// The families and the coupling's table of <angmom.h>, each value correctly rounded. Errors as
// the C functions' EDOM and ERANGE, thrown as std::domain_error and std::out_of_range.
ANGMOM_API Family three_j_family(int two_j1, int two_j2, int two_m1, int two_m2);
ANGMOM_API Family six_j_family(int two_j1, int two_j2, int two_j4, int two_j5, int two_j6);
// 2J + 1 rows, row k for M = -J + k over m1 = max(-j1, M - j2) ... min(j1, M + j2); no rows'
// entries (each row empty) where (j1 j2 J) breaks the triangle rule.
ANGMOM_API std::vector<std::vector<double>> clebsch_gordan_table(int two_j1, int two_j2, int two_J);

// The correctly rounded values; NaN with errno EDOM or ERANGE out of domain or range. Inline,
// compiled into their callers: the library exports only the C functions they call.
inline double three_j(int two_j1, int two_j2, int two_j3, int two_m1, int two_m2, int two_m3) {
  return angmom_3j(two_j1, two_j2, two_j3, two_m1, two_m2, two_m3);
}
inline double clebsch_gordan(int two_j1, int two_m1, int two_j2, int two_m2, int two_J, int two_M) {
  return angmom_cg(two_j1, two_m1, two_j2, two_m2, two_J, two_M);
}
inline double six_j(int two_j1, int two_j2, int two_j3, int two_j4, int two_j5, int two_j6) {
  return angmom_6j(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6);
}
inline double nine_j(int two_j11, int two_j12, int two_j13, int two_j21, int two_j22, int two_j23,
                     int two_j31, int two_j32, int two_j33) {
  return angmom_9j(two_j11, two_j12, two_j13, two_j21, two_j22, two_j23, two_j31, two_j32, two_j33);
}

inline double racah_w(int two_a, int two_b, int two_c, int two_d, int two_e, int two_f) {
  return angmom_racah_w(two_a, two_b, two_c, two_d, two_e, two_f);
}
inline double gaunt(int two_l1, int two_l2, int two_l3, int two_m1, int two_m2, int two_m3) {
  return angmom_gaunt(two_l1, two_l2, two_l3, two_m1, two_m2, two_m3);
}
inline double real_gaunt(int two_l1, int two_l2, int two_l3, int two_m1, int two_m2, int two_m3) {
  return angmom_real_gaunt(two_l1, two_l2, two_l3, two_m1, two_m2, two_m3);
}
// Wigner's rotation matrices, convention, range and accuracy as in <angmom.h>: d^j_{m1 m2}(beta),
// D^j_{m1 m2}(alpha, beta, gamma) = exp(-i m1 alpha) d^j_{m1 m2}(beta) exp(-i m2 gamma), and the
// whole matrix d^j(beta), (2j + 1)^2 values row by row (row r for m1 = -j + r, column c for
// m2 = -j + c). wigner_d and wigner_D give NaN with errno EDOM or ERANGE out of domain or range;
// wigner_d_matrix throws std::domain_error (a negative two_j, an angle not finite) or
// std::out_of_range (two_j above the range).
inline double wigner_d(int two_j, int two_m1, int two_m2, double beta) {
  return angmom_wigner_d(two_j, two_m1, two_m2, beta);
}
inline std::complex<double> wigner_D(int two_j, int two_m1, int two_m2, double alpha, double beta,
                                     double gamma) {
  double real = 0, imaginary = 0;
  angmom_wigner_D(two_j, two_m1, two_m2, alpha, beta, gamma, &real, &imaginary);
  return {real, imaginary};
}
ANGMOM_API std::vector<double> wigner_d_matrix(int two_j, double beta);

}  // namespace angmom

#endif  // ANGMOM_HPP
