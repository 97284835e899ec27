// The coefficients of one coupling as eigenvectors of J², each column checked by its residual.
//
// All matrix elements are taken four times over, so that they are integers or square roots of
// integers, exact or correctly rounded in doubles up to 2j = 4000: for the product state of
// doubled projections (a, b), with A, B, T the doubled ja, jb, J,
//   4 (J² - J(J + 1)) on the diagonal:  A(A + 2) + B(B + 2) + 2ab - T(T + 2),
//   4 <a + 2, b - 2| J² |a, b>:          √((A - a)(A + a + 2)(B + b)(B - b + 2)).
#include "clebsch_gordan_table.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace angmom::kernel {

namespace {

constexpr double infinite = std::numeric_limits<double>::infinity();

// The unit roundoff of doubles, 2^-53, a little rounded up.
constexpr double roundoff = 1.12e-16;

// Partial solutions are rescaled by this factor once they pass its inverse, long before
// overflow: over 2j = 4000 a solution may span more than a thousand decades.
constexpr double rescaling = 1e-250;

// The column of one M >= 0 and that of -M, which runs the other way, each coefficient times
// (-1)^(ja + jb - J): <ja -ma, jb -mb | J -M> = (-1)^(ja + jb - J) <ja ma, jb mb | J M>.
struct MirroredColumns {
  double* column;
  double* mirror;
  int n;               // the number of ma
  double mirror_sign;  // (-1)^(ja + jb - J)

  // Stores the coefficient of the i-th ma and that of its mirror image (-ma, -mb) at -M.
  void store(int i, double value) const {
    column[i] = value;
    mirror[n - 1 - i] = mirror_sign * value;
  }
  // Where no vector can be had, both columns hold zeros with their infinite bound.
  void store_zeros() const {
    for (int i = 0; i < n; ++i) store(i, 0.0);
  }
};

// The off-diagonal elements b of 4 J² over the n product states (a, M - a) of the doubled spins
// A, B and doubled projection two_m, a from `lowest` up in steps of 2, followed by their n
// reciprocals: b[i] couples i and i + 1, and b[n - 1] is 0, there being no row beyond the last.
void form_off_diagonal(int A, int B, int two_m, int lowest, int n, double b[]) {
  double* const r = b + n;
  for (int i = 0; i + 1 < n; ++i) {
    const double a = lowest + 2 * i, c = two_m - a;
    b[i] = std::sqrt((A - a) * (A + a + 2) * (B + c) * (B - c + 2));
    r[i] = 1 / b[i];
  }
  b[n - 1] = 0.0;
}

// The diagonal of 4 (J² - J(J + 1)) over the n product states (a, M - a) of the doubled spins
// A, B, T and doubled projection two_m, a from `lowest` up in steps of 2.
void form_diagonal(int A, int B, int T, int two_m, int lowest, int n, double d[]) {
  const double base = static_cast<double>(A) * (A + 2) + static_cast<double>(B) * (B + 2) -
                      static_cast<double>(T) * (T + 2);
  for (int i = 0; i < n; ++i) {
    const double a = lowest + 2 * i, c = two_m - a;
    d[i] = base + 2 * a * c;
  }
}

// The solution g of the recurrence with g[n - 1] = 1 at the highest ma, up to a common factor,
// summed downward while it grows (where that is stable), so that where it stops, at row k, |g[k]|
// is a local largest value; it is set from row k - 1 (from 0 where it grows down to the lowest ma)
// to n - 1. Gives the row p of the join, k but at most n - 2: the two solutions are joined on the
// rows p and p + 1.
int solve_downward(const double d[], const double b[], const double r[], int n, double g[]) {
  g[n - 1] = 1.0;
  double above = 0.0;  // b[k] g[k + 1]
  int k = n - 1;
  while (k > 0) {
    const double next = -(d[k] * g[k] + above) * r[k - 1];
    g[k - 1] = next;
    if (!(std::fabs(next) > std::fabs(g[k]))) break;
    above = b[k - 1] * g[k];
    --k;
    if (std::fabs(next) > 1 / rescaling) {
      for (int i = k; i < n; ++i) g[i] *= rescaling;
      above *= rescaling;
    }
  }
  return std::min(k, n - 2);
}

// The solution f of the recurrence with f[0] = 1 at the lowest ma, up to a common factor, summed
// upward to row p + 1.
void solve_upward(const double d[], const double b[], const double r[], int p, double f[]) {
  f[0] = 1.0;
  f[1] = -d[0] * r[0];
  for (int i = 1; i <= p; ++i) {
    f[i + 1] = -(d[i] * f[i] + b[i - 1] * f[i - 1]) * r[i];
    if (std::fabs(f[i + 1]) > 1 / rescaling) {
      for (int l = 0; l <= i + 1; ++l) f[l] *= rescaling;
    }
  }
}

// The joined vector w, unnormalised: f up to row p, and beyond it the multiple of g that best
// matches f on the rows p and p + 1, in least squares. False, with w unset, where f or g is 0 or
// not finite on those rows.
bool join(const double f[], const double g[], int p, int n, double w[]) {
  const double f_size = std::max(std::fabs(f[p]), std::fabs(f[p + 1]));
  const double g_size = std::max(std::fabs(g[p]), std::fabs(g[p + 1]));
  if (!(f_size > 0 && g_size > 0 && f_size < infinite && g_size < infinite)) return false;
  const double fp = f[p] / f_size, fq = f[p + 1] / f_size;
  const double gp = g[p] / g_size, gq = g[p + 1] / g_size;
  const double match = (fp * gp + fq * gq) / (gp * gp + gq * gq);
  const double f_scale = 1 / f_size, g_scale = match / g_size;
  for (int i = 0; i <= p; ++i) w[i] = f[i] * f_scale;
  for (int i = p + 1; i < n; ++i) w[i] = g[i] * g_scale;
  return true;
}

struct ResidualSums {
  double residual_squared;  // |(J² - J(J + 1)) w|², rows rounded up
  double norm_squared;      // |w|²
};

// The residual of w against the exact matrix, each row with the rounding of its evaluation (the
// rounded root of b, two products and two sums: under 6 roundoffs of the terms' sizes) and of
// the normalisation (one more), and the squared norm of w.
ResidualSums residual_sums(const double d[], const double b[], const double w[], int n) {
  double residual_squared = 0, norm_squared = 0;
  for (int i = 0; i < n; ++i) {
    const double below = i > 0 ? b[i - 1] * w[i - 1] : 0.0;
    const double here = d[i] * w[i];
    const double beyond = i + 1 < n ? b[i] * w[i + 1] : 0.0;
    const double row = std::fabs((below + here) + beyond) +
                       7 * roundoff * (std::fabs(below) + std::fabs(here) + std::fabs(beyond));
    residual_squared += row * row;
    norm_squared += w[i] * w[i];
  }
  return {residual_squared, norm_squared};
}

// The distance of J(J + 1) from the nearest other eigenvalue of the block of M, four times over:
// 4T to (J - 1)J below, where that is present, else 4(T + 2) to (J + 1)(J + 2) above (n >= 2, so
// one is).
double eigenvalue_gap(int A, int B, int T, int two_m) {
  const bool lower_present = T - 2 >= std::max(std::abs(A - B), two_m);
  return lower_present ? 4.0 * T : 4.0 * (T + 2);
}

// The bound on every component's distance from the exact unit eigenvector's, up to sign, for the
// stored vector u = s w of n components, each rounded once.
double distance_bound(const ResidualSums& sums, double s, int n, double gap) {
  // Each sum of n positive terms is within n roundoffs; squares that underflow lose at most
  // 2^-1074 each, which the 1e-150 covers for n up to 4001.
  const double rounding = (n + 2) * roundoff;
  const double residual =
      s * std::sqrt(sums.residual_squared * (1 + rounding)) * (1 + 4 * roundoff) + 1e-150;
  // u = alpha v + x with v the exact unit eigenvector and x orthogonal to it: |x| <= residual /
  // gap, and |u - sign(alpha) v| <= |x| + ||alpha| - 1| bounds every component's error.
  const double off = residual / gap * (1 + 2 * roundoff);
  const double norm = s * s * sums.norm_squared;
  const double norm_high = norm * (1 + rounding + 6 * roundoff);
  const double norm_low = norm * (1 - rounding - 6 * roundoff);
  const double length_error =
      std::max(std::sqrt(norm_high) - 1, 1 - std::sqrt(std::max(0.0, norm_low - off * off)));
  return (off + length_error + 5 * roundoff) * (1 + 8 * roundoff);
}

// sign(alpha), from a component whose exact sign is known and whose stored value s w[i] is
// farther from 0 than the bound; 0 where none is. The highest ma's coefficient is positive and
// the lowest's has the sign `lowest_sign`, (-1)^(ja + jb - J). The exact solution G of the
// recurrence started at an end grows through rows that are diagonally dominant, |d| > the sum of
// the row's b (with a margin for their roots), and each such row fixes the next sign: G[i -/+ 1]
// has the sign of -d[i] G[i].
int eigenvector_sign(const double d[], const double b[], const double w[], int n, double s,
                     double bound, int lowest_sign) {
  int sign = 0;
  auto settle = [&](int i, int exact_sign) {
    const double stored = s * w[i];
    if (std::fabs(stored) > bound) sign = (stored > 0) == (exact_sign > 0) ? 1 : -1;
  };
  auto dominant = [&](int i) {
    const double neighbours = (i > 0 ? b[i - 1] : 0.0) + b[i];
    return std::fabs(d[i]) > neighbours * (1 + 4 * roundoff);
  };
  // Downward from the highest ma.
  int exact_sign = 1;
  settle(n - 1, exact_sign);
  for (int i = n - 1; sign == 0 && i >= 1 && dominant(i); --i) {
    if (d[i] > 0) exact_sign = -exact_sign;
    settle(i - 1, exact_sign);
  }
  // Upward from the lowest ma.
  exact_sign = lowest_sign;
  if (sign == 0) settle(0, exact_sign);
  for (int i = 0; sign == 0 && i + 1 < n && dominant(i); ++i) {
    if (d[i] > 0) exact_sign = -exact_sign;
    settle(i + 1, exact_sign);
  }
  return sign;
}

}  // namespace

void ClebschGordanTable::prepare(int two_ja, int two_jb, int two_j) {
  if (two_ja == two_ja_ && two_jb == two_jb_ && two_j == two_j_) return;
  two_ja_ = two_ja;
  two_jb_ = two_jb;
  two_j_ = two_j;
  // Each M's column holds the ma from max(-ja, M - jb) to min(ja, M + jb).
  const std::size_t columns = static_cast<std::size_t>(two_j + 1);
  starts_.resize(columns);
  std::size_t size = 0;
  for (int two_m = -two_j; two_m <= two_j; two_m += 2) {
    starts_[static_cast<std::size_t>((two_m + two_j) / 2)] = size;
    size += static_cast<std::size_t>(
        (std::min(two_ja, two_m + two_jb) - std::max(-two_ja, two_m - two_jb)) / 2 + 1);
  }
  values_.resize(size);
  errors_.assign(columns, infinite);
  const std::size_t longest = static_cast<std::size_t>(std::min(two_ja, two_jb) + 1);
  for (std::vector<double>* column : {&diagonal_, &upward_, &downward_, &vector_}) {
    if (column->size() < longest) column->resize(longest);
  }
  solved_.assign(columns, 0);
  // The off-diagonal elements depend on ja, jb and M, not on J: they are kept for the M >= 0 of
  // every J of the same ja and jb.
  if (two_ja != elements_ja_ || two_jb != elements_jb_) {
    elements_ja_ = two_ja;
    elements_jb_ = two_jb;
    const int highest_m = two_ja + two_jb;
    element_starts_.resize(static_cast<std::size_t>(highest_m / 2 + 1));
    std::size_t elements = 0;
    for (int two_m = highest_m % 2; two_m <= highest_m; two_m += 2) {
      element_starts_[static_cast<std::size_t>(two_m / 2)] = elements;
      elements +=
          2 * static_cast<std::size_t>(
                  (std::min(two_ja, two_m + two_jb) - std::max(-two_ja, two_m - two_jb)) / 2 + 1);
    }
    elements_.resize(elements);
    elements_ready_.assign(element_starts_.size(), 0);
  }
}

void ClebschGordanTable::solve_projection(int two_m) {
  const int A = two_ja_, B = two_jb_, T = two_j_;
  const auto index = static_cast<std::size_t>((two_m + T) / 2);
  const auto mirror_index = static_cast<std::size_t>((T - two_m) / 2);
  solved_[index] = 1;
  solved_[mirror_index] = 1;
  const int lowest = std::max(-A, two_m - B), highest = std::min(A, two_m + B);
  const int n = (highest - lowest) / 2 + 1;
  const double mirror_sign = ((A + B - T) / 2) % 2 == 0 ? 1.0 : -1.0;
  const MirroredColumns columns{values_.data() + starts_[index],
                                values_.data() + starts_[mirror_index], n, mirror_sign};
  double& error = errors_[index];
  double& mirror_error = errors_[mirror_index];
  if (n == 1) {
    // A single product state: the coefficient is exactly 1.
    columns.store(0, 1.0);
    error = mirror_error = 0.0;
    return;
  }

  // The matrix: b[i] couples the rows i and i + 1, r[i] = 1 / b[i] serves the recurrences.
  double* const b = elements_.data() + element_starts_[static_cast<std::size_t>(two_m / 2)];
  unsigned char& ready = elements_ready_[static_cast<std::size_t>(two_m / 2)];
  if (ready == 0) {
    ready = 1;
    form_off_diagonal(A, B, two_m, lowest, n, b);
  }
  const double* const r = b + n;
  double* const d = diagonal_.data();
  form_diagonal(A, B, T, two_m, lowest, n, d);

  // The two partial solutions, joined on the rows p and p + 1.
  double* const g = downward_.data();
  const int p = solve_downward(d, b, r, n, g);
  double* const f = upward_.data();
  solve_upward(d, b, r, p, f);
  error = mirror_error = infinite;
  double* const w = vector_.data();
  if (!join(f, g, p, n, w)) {
    columns.store_zeros();
    return;
  }

  // Normalised, u = s w, and bounded by its residual.
  const ResidualSums sums = residual_sums(d, b, w, n);
  if (!(sums.norm_squared > 0 && sums.norm_squared < infinite &&
        sums.residual_squared < infinite)) {
    columns.store_zeros();
    return;
  }
  const double s = 1 / std::sqrt(sums.norm_squared);
  const double bound = distance_bound(sums, s, n, eigenvalue_gap(A, B, T, two_m));

  // The sign that makes the highest ma's coefficient positive; without one, the bound stays
  // infinite.
  const int sign = eigenvector_sign(d, b, w, n, s, bound, static_cast<int>(mirror_sign));
  const double signed_scale = sign < 0 ? -s : s;
  for (int i = 0; i < n; ++i) columns.store(i, signed_scale * w[i]);
  if (sign != 0) error = mirror_error = bound;
}

}  // namespace angmom::kernel
