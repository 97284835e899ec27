// The whole matrix d^j(beta) against the single-element path, bit for bit: the matrix runs its
// columns side by side (eight or four in vector lanes, or two in scalar code, each path tested
// where the processor has it) and fills the rest by the symmetries, the single element runs its
// one column alone, and both must round every element to the same double, sign of zero
// included.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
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

}  // namespace
