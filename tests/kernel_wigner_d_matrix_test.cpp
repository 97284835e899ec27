// The whole matrix d^j(beta) against the single-element path, bit for bit: the matrix runs its
// columns side by side (eight or four in vector lanes, or two in scalar code, each path tested
// where the processor has it) and fills the rest by the symmetries, the single element runs its
// one column alone, and both must round every element to the same double, sign of zero
// included.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "wigner_d.h"

namespace {

using angmom::kernel::wigner_small_d;
using angmom::kernel::wigner_small_d_matrix;
using angmom::kernel::wigner_small_d_matrix_in_groups;

// The widths of the column groups: the lanes of 512-bit and 256-bit vectors, and scalar pairs.
constexpr int kGroups[] = {8, 4, 2};

std::uint64_t bits_of(double x) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

struct MatrixCase {
  int two_j;
  double beta;
};

// Every element. Rows grouped by what they exercise.
constexpr MatrixCase kWholeMatrices[] = {
    // Fewer columns than a group of lanes, and groups left partly empty (2j + 1 = 17, 41).
    {0, 0.7},
    {1, 0.7},
    {2, -1.3},
    {7, 2.2},
    {16, 0.3},
    {40, 1.1},
    {41, -2.6},
    // A right angle, where the column m = 0 passes through zeros of d and the running bound
    // gives way to the residual's bound or Wigner's sum.
    {12, 1.5707963267948966},
    {60, 1.5707963267948966},
    // Near pi: edges far below 1 that grow through many powers of two, so that the lanes change
    // scale at different rows; beyond 2 pi and negative.
    {100, 3.1},
    {33, 3.141592653589793},
    {25, 10.0},
    {64, -5.0},
    // Small angles: a narrow band around the diagonal, the rest far below the subnormals; and
    // one so small that the recurrence gives way to the closed forms.
    {50, 1e-3},
    {30, 1e-9},
    {9, 1e-200},
};

TEST(WignerSmallDMatrix, EveryElementIsTheSingleValueBitForBit) {
  for (const MatrixCase& c : kWholeMatrices) {
    const int n = c.two_j + 1;
    const auto size = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    std::vector<double> single(size);
    for (int row = 0; row < n; ++row) {
      for (int column = 0; column < n; ++column) {
        single[static_cast<std::size_t>(row * n + column)] =
            wigner_small_d(c.two_j, 2 * row - c.two_j, 2 * column - c.two_j, c.beta);
      }
    }
    std::vector<double> matrix(size);
    wigner_small_d_matrix(c.two_j, c.beta, matrix.data());
    std::vector<std::vector<double>> grouped;
    for (int group : kGroups) {
      grouped.emplace_back(size);
      if (wigner_small_d_matrix_in_groups(c.two_j, c.beta, grouped.back().data(), group) != group) {
        grouped.pop_back();  // not on this processor
      }
    }
    int mismatches = 0;
    for (std::size_t i = 0; i < size && mismatches < 5; ++i) {
      bool same = bits_of(matrix[i]) == bits_of(single[i]);
      for (const std::vector<double>& other : grouped)
        same = same && bits_of(other[i]) == bits_of(single[i]);
      if (!same) {
        ++mismatches;
        ADD_FAILURE() << "2j=" << c.two_j << " beta=" << c.beta << " row " << i / n << " column "
                      << i % n << ": matrix " << matrix[i] << ", single " << single[i];
      }
    }
  }
}

// Large spins, where a whole comparison would cost too long: a spread of rows in a spread of
// columns, every column group of the matrix among them.
TEST(WignerSmallDMatrix, LargeSpinsAgreeWithTheSingleValuesBitForBit) {
  for (const MatrixCase& c : {MatrixCase{400, 2.9}, MatrixCase{401, 0.45}, MatrixCase{1999, 1.7},
                              MatrixCase{2000, -3.05}}) {
    const int n = c.two_j + 1;
    std::vector<double> matrix(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
    for (int group : kGroups) {
      if (wigner_small_d_matrix_in_groups(c.two_j, c.beta, matrix.data(), group) != group) continue;
      for (int column = 0; column < n; column += n / 23 + 1) {
        for (int row = column % 7; row < n; row += n / 5 + 3) {
          const double single =
              wigner_small_d(c.two_j, 2 * row - c.two_j, 2 * column - c.two_j, c.beta);
          EXPECT_EQ(bits_of(matrix[static_cast<std::size_t>(row) * static_cast<std::size_t>(n) +
                                   static_cast<std::size_t>(column)]),
                    bits_of(single))
              << "2j=" << c.two_j << " beta=" << c.beta << " groups of " << group << " row " << row
              << " column " << column;
        }
      }
    }
  }
}

// Angles whose cosine is nearly zero (the nearest doubles to odd multiples of pi / 2, and the
// double nearest to such a multiple of all, 6381956970095103 2^797, within 5e-19 of one), where
// cos beta is not to be taken from the half angle's sine and cosine, and huge angles: the
// value of the function at the given double, from mpmath (Wigner's sum at some 4 (2j) + 400
// bits, rounded once).
struct ReferenceCase {
  int two_j, two_m1, two_m2;
  double beta, expected;
};

constexpr ReferenceCase kNearRightAngles[] = {
    // beta = pi / 2 (the nearest double), and its neighbours.
    {2, 0, 0, 0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54},
    {2, 2, 0, 0x1.921fb54442d18p+0, -0x1.6a09e667f3bcdp-1},
    {7, 3, -1, 0x1.921fb54442d18p+0, -0x1.5e8add236a58ep-2},
    {40, 0, 0, 0x1.921fb54442d18p+0, 0x1.68da000000000p-3},
    {101, 7, -3, 0x1.921fb54442d18p+0, 0x1.63a52c8f58c2ap-4},
    {40, 0, 0, 0x1.921fb54442d17p+0, 0x1.68da000000000p-3},
    {40, 0, 0, 0x1.921fb54442d19p+0, 0x1.68da000000000p-3},
    // cos beta just above and below 2^-40, on either side of the switch to its own cosine.
    {2, 0, 0, 0x1.921fb54440d18p+0, 0x1.000234c4c6629p-39},
    {64, 2, 0, 0x1.921fb54440d18p+0, 0x1.23123acafea50p-37},
    {64, 0, 0, 0x1.921fb54443518p+0, 0x1.1e9e123000000p-3},
    // 3 pi / 2, -pi / 2 and 5 pi / 2.
    {10, 0, 0, 0x1.2d97c7f3321d2p+2, -0x1.8d1a5b7d4a16ap-52},
    {31, 5, 9, -0x1.921fb54442d18p+0, -0x1.d9728ceb7c1a7p-7},
    {12, 0, 0, 0x1.f6a7a2955385ep+2, -0x1.4000000000000p-2},
    // The double nearest to an odd multiple of pi / 2: d^1_00 = cos beta, about -5e-19.
    {2, 0, 0, 0x1.6ac5b262ca1ffp+849, -0x1.14ae72e6ba22fp-61},
    {9, 3, -5, 0x1.6ac5b262ca1ffp+849, 0x1.c046716fa51fbp-61},
    {64, 0, 2, 0x1.6ac5b262ca1ffp+849, 0x1.3a934a6cf8311p-59},
    // Huge angles.
    {2, 0, 0, 0x1.7e43c8800759cp+996, -0x1.2699022adc4c1p-1},
    {200, 40, -60, 0x1.7e43c8800759cp+996, 0x1.2ac3e17ce69f9p-11},
    {17, 1, 1, 0x1.2a05f20000000p+33, 0x1.3bb6cf1be50b7p-2},
};

// The distance of `value` from `expected` in units of the last place of `expected` (the
// subnormals' spacing below the normal range): within 2 ulps of the exact value is within 2.5
// of its nearest double.
double ulps_apart(double value, double expected) {
  if (value == expected) return 0;
  const double magnitude = std::fabs(expected);
  const double ulp = magnitude < std::numeric_limits<double>::min()
                         ? std::numeric_limits<double>::denorm_min()
                         : std::ldexp(1.0, std::ilogb(magnitude) - 52);
  return std::fabs(value - expected) / ulp;
}

TEST(WignerSmallDMatrix, NearRightAndHugeAnglesMatchMpmath) {
  for (const ReferenceCase& c : kNearRightAngles) {
    const int n = c.two_j + 1;
    std::vector<double> matrix(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
    wigner_small_d_matrix(c.two_j, c.beta, matrix.data());
    const auto row = static_cast<std::size_t>((c.two_m1 + c.two_j) / 2);
    const auto column = static_cast<std::size_t>((c.two_m2 + c.two_j) / 2);
    const double single = wigner_small_d(c.two_j, c.two_m1, c.two_m2, c.beta);
    EXPECT_LE(ulps_apart(single, c.expected), 2.5)
        << "2j=" << c.two_j << " 2m'=" << c.two_m1 << " 2m=" << c.two_m2 << " beta=" << c.beta
        << ": " << single << " against " << c.expected;
    EXPECT_EQ(bits_of(matrix[row * static_cast<std::size_t>(n) + column]), bits_of(single))
        << "2j=" << c.two_j << " beta=" << c.beta;
  }
}

}  // namespace
