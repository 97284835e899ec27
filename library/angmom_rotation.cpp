// The library angmom's rotation matrices: the domain and range checks of <angmom.h> and
// <angmom.hpp> over the evaluation core's d and D (kernel/wigner_d.h).
#include <angmom.h>

#include <angmom.hpp>
#include <cerrno>
#include <cmath>
#include <initializer_list>
#include <stdexcept>
#include <vector>

#include "wigner_d.h"

namespace kernel = angmom::kernel;

namespace {

// rotation_outcome compares two_j with the header's macro, so a core limit that differs has to
// stop the build: otherwise the checks would admit or refuse the wrong spins.
static_assert(ANGMOM_LARGEST_TWO_J == kernel::largest_two_j_rotation,
              "the header states the core's range");

enum class Outcome { evaluated, out_of_domain, out_of_range };

// EDOM for a negative two_j or an angle that is not finite, then ERANGE above the range.
Outcome rotation_outcome(int two_j, std::initializer_list<double> angles) {
  if (two_j < 0) return Outcome::out_of_domain;
  for (double angle : angles) {
    if (!std::isfinite(angle)) return Outcome::out_of_domain;
  }
  if (two_j > ANGMOM_LARGEST_TWO_J) return Outcome::out_of_range;
  return Outcome::evaluated;
}

// True means the caller must give its failure result without entering the core. Success leaves
// errno as it was, so a stale value survives unless the user clears it first.
bool reported(Outcome outcome) {
  if (outcome == Outcome::evaluated) return false;
  errno = outcome == Outcome::out_of_domain ? EDOM : ERANGE;
  return true;
}

}  // namespace

extern "C" {

double angmom_wigner_d(int two_j, int two_m1, int two_m2, double beta) {
  if (reported(rotation_outcome(two_j, {beta}))) return std::nan("");
  return kernel::wigner_small_d(two_j, two_m1, two_m2, beta);
}

void angmom_wigner_D(int two_j, int two_m1, int two_m2, double alpha, double beta, double gamma,
                     double* real, double* imaginary) {
  // A refused call still writes NaN through each pointer that is given, and the locals let either
  // pointer be null.
  double re = std::nan(""), im = std::nan("");
  if (!reported(rotation_outcome(two_j, {alpha, beta, gamma}))) {
    kernel::wigner_big_d(two_j, two_m1, two_m2, alpha, beta, gamma, re, im);
  }
  if (real != nullptr) *real = re;
  if (imaginary != nullptr) *imaginary = im;
}

int angmom_wigner_d_matrix(double* matrix, size_t size, int two_j, double beta) {
  // Both failures give -3, and errno tells them apart. This must precede the size test: two_j = -1
  // would make n 0, and a size of 0 would pass.
  if (reported(rotation_outcome(two_j, {beta}))) return -3;
  const auto n = static_cast<size_t>(two_j) + 1;
  // For two_j = 2, n is 3 and the matrix needs 9 doubles. Here errno is not set and nothing is
  // written.
  if (matrix == nullptr || size < n * n) return -2;
  kernel::wigner_small_d_matrix(two_j, beta, matrix);
  return 0;
}

}  // extern "C"

namespace angmom {

std::vector<double> wigner_d_matrix(int two_j, double beta) {
  // The outcome is turned into exceptions directly, bypassing reported, so these checks leave
  // errno alone.
  const Outcome outcome = rotation_outcome(two_j, {beta});
  if (outcome == Outcome::out_of_domain) {
    throw std::domain_error("angmom::wigner_d_matrix: two_j is negative or beta is not finite");
  }
  if (outcome == Outcome::out_of_range) {
    throw std::out_of_range("angmom::wigner_d_matrix: two_j is above the range");
  }
  const auto n = static_cast<std::size_t>(two_j) + 1;
  std::vector<double> matrix(n * n);
  kernel::wigner_small_d_matrix(two_j, beta, matrix.data());
  return matrix;
}

}  // namespace angmom
