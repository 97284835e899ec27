// Wigner's d and D through the library's C and C++ functions: against mpmath's values at the
// given double angles (computed once and stored), the whole matrix against the single values,
// the group's laws (orthogonality, composition of rotations about y), the closed forms of small
// spins, and the errors.
#include <angmom.h>
#include <gtest/gtest.h>

#include <angmom.hpp>
#include <cerrno>
#include <climits>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace {

struct SmallDCase {
  int two_j, two_m1, two_m2;
  double beta, expected;
};

constexpr SmallDCase kSmallD[] = {
#define WIGNER_SMALL_D_ROWS
#include "reference/wigner_d_table.inc"
#undef WIGNER_SMALL_D_ROWS
};

struct BigDCase {
  int two_j, two_m1, two_m2;
  double alpha, beta, gamma, real, imaginary;
};

constexpr BigDCase kBigD[] = {
#define WIGNER_BIG_D_ROWS
#include "reference/wigner_d_table.inc"
#undef WIGNER_BIG_D_ROWS
};

// The distance of `value` from `expected` (the exact value's nearest double) in units of the
// last place of `expected`, counted from the subnormals' spacing below the normal range. Within
// 2 ulps of the exact value means within 2.5 of its nearest double.
double ulps_apart(double value, double expected) {
  if (value == expected) return 0;
  const double magnitude = std::fabs(expected);
  const double ulp = magnitude < std::numeric_limits<double>::min()
                         ? std::numeric_limits<double>::denorm_min()
                         : std::ldexp(1.0, std::ilogb(magnitude) - 52);
  return std::fabs(value - expected) / ulp;
}

constexpr double kTolerance = 2.5;

TEST(WignerSmallD, MatchesMpmathAtTheGivenDoubles) {
  double worst = 0;
  for (const SmallDCase& c : kSmallD) {
    const double value = angmom_wigner_d(c.two_j, c.two_m1, c.two_m2, c.beta);
    const double apart = ulps_apart(value, c.expected);
    worst = std::max(worst, apart);
    EXPECT_LE(apart, kTolerance) << "2j=" << c.two_j << " 2m'=" << c.two_m1 << " 2m=" << c.two_m2
                                 << " beta=" << std::hexfloat << c.beta << ": " << value
                                 << " against " << c.expected;
  }
  // The recurrence's bounds and MPFR's sums give the nearest double but for a rare halfway case.
  EXPECT_LE(worst, 1.0);
}

// Every element of the whole matrix is the single value's equal within the tolerance: the
// columns computed and the ones filled in by the symmetries. Checked for each (2j, beta) of the
// table up to 2j = 500, and at the top of the range for an angle of the recurrence and one so
// small that the matrix is its diagonals and zeros.
TEST(WignerSmallD, MatrixMatchesMpmathAndSymmetries) {
  std::map<std::pair<int, double>, std::vector<const SmallDCase*>> groups;
  for (const SmallDCase& c : kSmallD) {
    if (c.two_j <= 500 || (c.two_j == 2000 && (c.beta == 1.0 || c.beta == 1e-300))) {
      groups[{c.two_j, c.beta}].push_back(&c);
    }
  }
  ASSERT_GT(groups.size(), 20u);
  for (const auto& [key, cases] : groups) {
    const auto [two_j, beta] = key;
    const std::vector<double> matrix = angmom::wigner_d_matrix(two_j, beta);
    const int n = two_j + 1;
    ASSERT_EQ(matrix.size(), static_cast<std::size_t>(n) * n);
    for (const SmallDCase* c : cases) {
      const int row = (c->two_m1 + two_j) / 2, column = (c->two_m2 + two_j) / 2;
      EXPECT_LE(ulps_apart(matrix[row * n + column], c->expected), kTolerance)
          << "2j=" << two_j << " 2m'=" << c->two_m1 << " 2m=" << c->two_m2 << " beta=" << beta;
    }
  }
}

// Each element of small and middle matrices against its single value, so that the transposed
// and reflected copies are checked everywhere, not only at the table's elements.
TEST(WignerSmallD, MatrixElementsAreTheSingleValues) {
  for (int two_j : {0, 1, 6, 11, 40}) {
    for (double beta : {0.3, 1.9, -2.2, 3.141592653589793, 10.0}) {
      const std::vector<double> matrix = angmom::wigner_d_matrix(two_j, beta);
      const int n = two_j + 1;
      for (int row = 0; row < n; ++row) {
        for (int column = 0; column < n; ++column) {
          const double single = angmom_wigner_d(two_j, 2 * row - two_j, 2 * column - two_j, beta);
          EXPECT_LE(ulps_apart(matrix[row * n + column], single), 2 * kTolerance)
              << "2j=" << two_j << " row " << row << " column " << column << " beta=" << beta;
        }
      }
    }
  }
}

// d^j(beta) is a real orthogonal matrix: d d^T = 1, to a few ulps per row's length.
TEST(WignerSmallD, MatrixIsOrthogonal) {
  for (int two_j : {1, 2, 7, 30, 100, 201}) {
    for (double beta : {0.01, 0.8, 1.5707963267948966, 2.6, 3.1, -5.0}) {
      const std::vector<double> d = angmom::wigner_d_matrix(two_j, beta);
      const int n = two_j + 1;
      double worst = 0;
      for (int a = 0; a < n; ++a) {
        for (int b = a; b < n; ++b) {
          double sum = 0;
          for (int k = 0; k < n; ++k) sum += d[a * n + k] * d[b * n + k];
          worst = std::max(worst, std::fabs(sum - (a == b ? 1.0 : 0.0)));
        }
      }
      EXPECT_LE(worst, 4 * n * std::numeric_limits<double>::epsilon())
          << "2j=" << two_j << " beta=" << beta;
    }
  }
}

// Rotations about one axis compose: d(b1 + b2) = d(b1) d(b2), for angles whose sum is exact.
TEST(WignerSmallD, RotationsAboutYCompose) {
  for (int two_j : {3, 10, 41}) {
    const double b1 = 0.75, b2 = 1.25, sum = 2.0;
    const std::vector<double> d1 = angmom::wigner_d_matrix(two_j, b1),
                              d2 = angmom::wigner_d_matrix(two_j, b2),
                              d12 = angmom::wigner_d_matrix(two_j, sum);
    const int n = two_j + 1;
    for (int a = 0; a < n; ++a) {
      for (int b = 0; b < n; ++b) {
        double product = 0;
        for (int k = 0; k < n; ++k) product += d1[a * n + k] * d2[k * n + b];
        EXPECT_NEAR(product, d12[a * n + b], 4 * n * std::numeric_limits<double>::epsilon())
            << "2j=" << two_j << " row " << a << " column " << b;
      }
    }
  }
}

// Closed forms of the smallest spins, and the edges of every spin, at an angle of each kind.
TEST(WignerSmallD, ClosedForms) {
  for (double beta : {0.4, 2.0, -1.1, 4.0, 1e-8}) {
    const double c = std::cos(beta / 2), s = std::sin(beta / 2);
    struct Row {
      int two_j, two_m1, two_m2;
      double value;
    };
    const Row rows[] = {
        {1, 1, 1, c},
        {1, 1, -1, -s},
        {1, -1, 1, s},
        {2, 2, 0, -std::sin(beta) / std::sqrt(2.0)},
        {2, 0, 0, std::cos(beta)},
        {2, 2, -2, (1 - std::cos(beta)) / 2},
        {4, 0, 0, (3 * std::cos(beta) * std::cos(beta) - 1) / 2},
        {40, 40, 40, std::pow(c, 40)},
        {40, -40, 40, std::pow(s, 40)},
    };
    for (const Row& r : rows) {
      EXPECT_NEAR(angmom_wigner_d(r.two_j, r.two_m1, r.two_m2, beta), r.value,
                  64 * std::numeric_limits<double>::epsilon())
          << "2j=" << r.two_j << " 2m'=" << r.two_m1 << " 2m=" << r.two_m2 << " beta=" << beta;
    }
  }
}

// beta = 0 is the identity exactly; projections outside the states of j give +0.0.
TEST(WignerSmallD, IdentityAndAbsentStates) {
  for (double zero : {0.0, -0.0}) {
    const std::vector<double> identity = angmom::wigner_d_matrix(5, zero);
    for (int a = 0; a < 6; ++a) {
      for (int b = 0; b < 6; ++b) EXPECT_EQ(identity[a * 6 + b], a == b ? 1.0 : 0.0);
    }
    EXPECT_EQ(angmom_wigner_d(2000, 2000, 2000, zero), 1.0);
  }
  struct Row {
    int two_j, two_m1, two_m2;
  };
  for (const Row& r : {Row{2, 4, 0}, Row{2, 0, -4}, Row{3, 2, 1}, Row{4, 1, 1}, Row{0, 0, 2},
                       Row{2000, INT_MIN, 0}, Row{2000, 0, INT_MAX}, Row{1999, INT_MAX, INT_MIN}}) {
    const double value = angmom_wigner_d(r.two_j, r.two_m1, r.two_m2, 1.0);
    EXPECT_EQ(value, 0.0);
    EXPECT_FALSE(std::signbit(value));
    double re = 1, im = 1;
    angmom_wigner_D(r.two_j, r.two_m1, r.two_m2, 1.0, 1.0, 1.0, &re, &im);
    EXPECT_EQ(re, 0.0);
    EXPECT_EQ(im, 0.0);
  }
}

TEST(WignerBigD, MatchesMpmathAtTheGivenDoubles) {
  for (const BigDCase& c : kBigD) {
    double re = 0, im = 0;
    angmom_wigner_D(c.two_j, c.two_m1, c.two_m2, c.alpha, c.beta, c.gamma, &re, &im);
    EXPECT_LE(ulps_apart(re, c.real), kTolerance)
        << "2j=" << c.two_j << " 2m'=" << c.two_m1 << " 2m=" << c.two_m2 << ": " << re
        << " against " << c.real;
    EXPECT_LE(ulps_apart(im, c.imaginary), kTolerance)
        << "2j=" << c.two_j << " 2m'=" << c.two_m1 << " 2m=" << c.two_m2 << ": " << im
        << " against " << c.imaginary;
    const std::complex<double> z =
        angmom::wigner_D(c.two_j, c.two_m1, c.two_m2, c.alpha, c.beta, c.gamma);
    EXPECT_EQ(z.real(), re);
    EXPECT_EQ(z.imag(), im);
  }
}

// Several threads at once give the values one thread gives: nothing is shared between calls.
TEST(WignerD, ThreadsAgree) {
  std::vector<double> alone;
  for (const SmallDCase& c : kSmallD) {
    alone.push_back(angmom_wigner_d(c.two_j, c.two_m1, c.two_m2, c.beta));
  }
  std::vector<std::vector<double>> together(4);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < together.size(); ++t) {
    threads.emplace_back([&, t] {
      for (const SmallDCase& c : kSmallD) {
        together[t].push_back(angmom_wigner_d(c.two_j, c.two_m1, c.two_m2, c.beta));
      }
      std::vector<double> matrix = angmom::wigner_d_matrix(41, 0.5 + static_cast<double>(t));
      together[t].push_back(matrix[5]);
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (std::size_t t = 0; t < together.size(); ++t) {
    ASSERT_EQ(together[t].size(), alone.size() + 1);
    for (std::size_t i = 0; i < alone.size(); ++i) EXPECT_EQ(together[t][i], alone[i]) << i;
    EXPECT_EQ(together[t].back(), angmom::wigner_d_matrix(41, 0.5 + static_cast<double>(t))[5]);
  }
}

TEST(WignerD, Errors) {
  struct Row {
    int two_j;
    double alpha, beta, gamma;
    int error;
  };
  constexpr double inf = std::numeric_limits<double>::infinity();
  const double nan = std::nan("");
  const Row rows[] = {
      {-1, 0, 1, 0, EDOM},
      {2, 0, inf, 0, EDOM},
      {2, 0, nan, 0, EDOM},
      {2, -inf, 1, 0, EDOM},
      {2, 0, 1, nan, EDOM},
      {2001, 0, 1, 0, ERANGE},
      {-5, 0, inf, 0, EDOM /* EDOM before ERANGE */},
      {1 << 30, 0, 1, 0, ERANGE},
  };
  for (const Row& r : rows) {
    const bool beta_only_fails = std::isfinite(r.alpha) && std::isfinite(r.gamma);
    if (beta_only_fails) {
      errno = 0;
      EXPECT_TRUE(std::isnan(angmom_wigner_d(r.two_j, 0, 0, r.beta)));
      EXPECT_EQ(errno, r.error) << "2j=" << r.two_j << " beta=" << r.beta;
      errno = 0;
      std::vector<double> buffer(9, 7.0);
      EXPECT_EQ(angmom_wigner_d_matrix(buffer.data(), buffer.size(), r.two_j, r.beta), -3);
      EXPECT_EQ(errno, r.error);
      EXPECT_EQ(buffer[0], 7.0);
      if (r.error == EDOM) {
        EXPECT_THROW(angmom::wigner_d_matrix(r.two_j, r.beta), std::domain_error);
      } else {
        EXPECT_THROW(angmom::wigner_d_matrix(r.two_j, r.beta), std::out_of_range);
      }
    }
    errno = 0;
    double re = 0, im = 0;
    angmom_wigner_D(r.two_j, 0, 0, r.alpha, r.beta, r.gamma, &re, &im);
    EXPECT_TRUE(std::isnan(re) && std::isnan(im));
    EXPECT_EQ(errno, r.error) << "2j=" << r.two_j;
  }
  // A buffer too small is refused whole; errno stays as it was.
  std::vector<double> buffer(8, 7.0);
  errno = 0;
  EXPECT_EQ(angmom_wigner_d_matrix(buffer.data(), buffer.size(), 2, 1.0), -2);
  EXPECT_EQ(angmom_wigner_d_matrix(nullptr, 100, 2, 1.0), -2);
  EXPECT_EQ(errno, 0);
  EXPECT_EQ(buffer[0], 7.0);
  EXPECT_EQ(angmom_wigner_d_matrix(buffer.data(), 9, 0, 1.0), 0);
  EXPECT_EQ(buffer[0], 1.0);
  // Success leaves errno alone.
  errno = 12345;
  angmom_wigner_d(2000, 0, 0, 1.0);
  EXPECT_EQ(errno, 12345);
}

}  // namespace
