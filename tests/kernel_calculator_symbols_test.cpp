// Tests of the calculators' kernel: doubled spins, the triangle rule, the 6j and 9j symbols.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include "kernel.h"

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
// EXPECT_NEAR takes this as an absolute bound, so it does not shrink with the size of the symbol.
constexpr double tolerance = 1e-14;

// The table treats negative values as mirror images of positive ones: 0.48 gives 0 and 0.49 gives
// 1, while -0.48 gives 0 and -0.49 gives -1. INT_MIN has two meanings, since it is the true double
// of -1073741824 and also the answer for NaN, infinities and anything too large, such as
// 1073741824, whose double is one above INT_MAX.
TEST(Doubled, TakesTheMultipleOfOneHalfBelowValuePlusOneHundredth) {
  struct Case {
    double value;
    int expected;
  } const cases[] = {
      {0, 0},
      {0.5, 1},
      {1, 2},
      {1.5, 3},
      {2.5, 5},
      {0.7, 1},
      {0.48, 0},
      {0.49, 1},
      {0.98, 1},
      {0.99, 2},
      {1.49, 3},
      {-0.5, -1},
      {-1, -2},
      {-0.3, 0},
      {-0.48, 0},
      {-0.49, -1},
      {-0.0, 0},
      {100.5, 201},
      // Boundaries of 32 bits: the unrepresentable gives INT32_MIN.
      {1073741823.5, INT_MAX},
      {-1073741824, INT_MIN},
      {1073741824, INT_MIN},
      {1.0e10, INT_MIN},
      {-1.0e10, INT_MIN},
      {infinity, INT_MIN},
      {-infinity, INT_MIN},
      {std::numeric_limits<double>::quiet_NaN(), INT_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(doubled(c.value), c.expected) << c.value;
}

// The arguments are doubled spins, and y is held against x + z and |x - z|. The extreme rows need
// sums wider than 32 bits: for (INT_MIN, 0, INT_MIN) a wrapped x + z would be 0 and the triad
// would pass, and for three times INT_MAX - 1 it would be -4 and a good triad would fail.
TEST(TriangleBroken, AnswersAndPrintsOneMessageForABrokenTriad) {
  struct Case {
    int x, y, z;
    int broken;
    const char* message;
  } const cases[] = {
      {1, 1, 2, 0, ""},
      {0, 0, 0, 0, ""},
      {2, 0, 2, 0, ""},
      {1, 1, 1, 1, "\n!! (1,1,1) breaks triangle rule:"},  // odd sum
      {2, 6, 2, 1, "\n!! (2,6,2) breaks triangle rule:"},  // y > x + z
      {6, 2, 2, 1, "\n!! (6,2,2) breaks triangle rule:"},  // y < |x - z|
      {-2, 2, 0, 1, "\n!! (-2,2,0) breaks triangle rule:"},
      {-1, 0, 0, 1, "\n!! (-1,0,0) breaks triangle rule:"},  // odd negative sum
      // Sums and differences beyond 32 bits.
      {INT_MAX, INT_MAX, 0, 0, ""},
      {INT_MAX, 1, INT_MAX, 1, "\n!! (2147483647,1,2147483647) breaks triangle rule:"},
      {INT_MIN, INT_MIN, 0, 1, "\n!! (-2147483648,-2147483648,0) breaks triangle rule:"},
      {INT_MAX - 1, INT_MAX - 1, INT_MAX - 1, 0, ""},
      {INT_MIN, 0, INT_MIN, 1, "\n!! (-2147483648,0,-2147483648) breaks triangle rule:"},
  };
  for (const Case& c : cases) {
    // Capture starts afresh for each case and ends before the expectations, so the text of a
    // failed expectation cannot mix with the message under test. Unbroken triads must print
    // nothing.
    testing::internal::CaptureStdout();
    const int broken = triangle_broken(c.x, c.y, c.z);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(broken, c.broken) << c.x << "," << c.y << "," << c.z;
    EXPECT_EQ(printed, c.message) << c.x << "," << c.y << "," << c.z;
  }
}

// ---- 6j symbol ---------------------------------------------------------------------------------

struct SixJRow {
  // Doubled spins in the argument order of six_j, which is not the reading order of the symbol:
  // the row stands for {A B E; D C F}.
  int a, b, c, d, e, f;
  double value;
};
constexpr SixJRow six_j_rows[] = {
#include "reference/six_j_table.inc"
};

// Closed values that can be checked by hand. {1, 1, 1, 1, 0, 0} means four spins of 1/2 with E = F
// = 0, where the symbol is (-1)^(A+B) / sqrt((2A+1)(2B+1)) = -1/2.
TEST(SixJ, SpecialValues) {
  struct Case {
    int a, b, c, d, e, f;
    double expected;
  } const cases[] = {
      {0, 0, 0, 0, 0, 0, 1},
      {1, 1, 1, 1, 0, 0, -0.5},
      // A+B+C+D = 3 is odd: the 6j symbol is -1/3 where Racah's W would be +1/3.
      {0, 2, 2, 2, 2, 2, -1.0 / 3},
      {2, 2, 2, 2, 2, 2, 1.0 / 6},
      {2, 2, 2, 2, 0, 0, 1.0 / 3},
      {1, 1, 1, 1, 0, 2, 0.5},
      {2, 2, 2, 2, 4, 4, 1.0 / 30},
      {4, 4, 4, 4, 4, 4, -3.0 / 70},
      {3, 3, 3, 3, 2, 2, -11.0 / 60},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(six_j(c.a, c.b, c.c, c.d, c.e, c.f), c.expected, tolerance)
        << c.a << " " << c.b << " " << c.c << " " << c.d << " " << c.e << " " << c.f;
  }
  // Broken triads with even sums leave the sum empty: exactly zero.
  EXPECT_EQ(six_j(2, 2, 2, 2, 6, 2), 0.0);
}

TEST(SixJ, MatchesExactValues) {
  for (const SixJRow& row : six_j_rows) {
    EXPECT_NEAR(six_j(row.a, row.b, row.c, row.d, row.e, row.f), row.value, tolerance)
        << row.a << " " << row.b << " " << row.c << " " << row.d << " " << row.e << " " << row.f;
  }
}

// The symbol {j1 j2 j3; j4 j5 j6} in the argument order of six_j.
double six_j_symbol(const std::array<int, 6>& s) {
  // In {A B E; D C F} the lower row starts with D and C, while six_j takes C before D. Hence s[4]
  // comes third, s[3] fourth, and the upper right entry s[2] only fifth.
  return six_j(s[0], s[1], s[4], s[3], s[2], s[5]);
}

// The six column orders times four ways of flipping give the 24 forms, and all of them must
// reproduce the table value without any change of sign.
TEST(SixJ, HasAllTwentyFourSymmetries) {
  for (const SixJRow& row : six_j_rows) {
    // {A B E; D C F} as columns (A,D), (B,C), (E,F).
    const std::array<std::array<int, 2>, 3> columns = {
        {{row.a, row.d}, {row.b, row.c}, {row.e, row.f}}};
    // next_permutation reaches all six orders only when it starts from the sorted one. It returns
    // false on wrapping round, which ends the loop.
    std::array<int, 3> order = {0, 1, 2};
    do {
      for (int flips = 0; flips < 4; ++flips) {
        // Exchanging upper and lower entries in two columns at once: (0,1), (0,2) or (1,2).
        std::array<bool, 3> flipped = {false, false, false};
        if (flips == 1) flipped = {true, true, false};
        if (flips == 2) flipped = {true, false, true};
        if (flips == 3) flipped = {false, true, true};
        std::array<int, 6> symbol{};
        for (int k = 0; k < 3; ++k) {
          const auto& column =
              columns[static_cast<std::size_t>(order[static_cast<std::size_t>(k)])];
          // Flips apply to positions after the columns are permuted. With the order 0 1 2 and
          // flips == 1, the symbol {A B E; D C F} becomes {D C E; A B F}.
          symbol[static_cast<std::size_t>(k)] =
              column[flipped[static_cast<std::size_t>(k)] ? 1 : 0];
          symbol[static_cast<std::size_t>(k + 3)] =
              column[flipped[static_cast<std::size_t>(k)] ? 0 : 1];
        }
        EXPECT_NEAR(six_j_symbol(symbol), row.value, tolerance)
            << row.a << " " << row.b << " " << row.c << " " << row.d << " " << row.e << " " << row.f
            << " permutation " << order[0] << order[1] << order[2] << " flips " << flips;
      }
    } while (std::next_permutation(order.begin(), order.end()));
  }
}

// ---- 9j symbol ---------------------------------------------------------------------------------

struct NineJRow {
  // The nine doubled spins row by row, so s[3] starts the second row.
  int s[9];
  double value;
};
constexpr NineJRow nine_j_rows[] = {
#include "reference/nine_j_table.inc"
};

double nine_j_of(const std::array<int, 9>& s) {
  return nine_j(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8]);
}

// {1, 1, 0, 1, 1, 0, 0, 0, 0} reads as the rows (1/2 1/2 0), (1/2 1/2 0) and (0 0 0).
TEST(NineJ, SpecialValues) {
  struct Case {
    std::array<int, 9> s;
    double expected;
  } const cases[] = {
      {{0, 0, 0, 0, 0, 0, 0, 0, 0}, 1.0},     {{1, 1, 0, 1, 1, 0, 0, 0, 0}, 0.5},
      {{2, 2, 0, 2, 2, 0, 0, 0, 0}, 1.0 / 3}, {{1, 1, 2, 1, 1, 2, 2, 2, 0}, -1.0 / 18},
      {{1, 1, 2, 1, 1, 0, 2, 0, 2}, 1.0 / 6}, {{2, 2, 4, 2, 2, 4, 4, 4, 4}, -1.0 / 150},
  };
  for (const Case& c : cases) EXPECT_NEAR(nine_j_of(c.s), c.expected, tolerance);
}

TEST(NineJ, MatchesExactValuesAndItsSymmetries) {
  for (const NineJRow& row : nine_j_rows) {
    std::array<int, 9> s{};
    std::copy(std::begin(row.s), std::end(row.s), s.begin());
    int sum = 0;
    for (int j : s) sum += j;
    // An odd permutation of rows or columns multiplies by (-1)^(sum of all nine spins).
    const double odd_sign = (sum / 2) % 2 == 0 ? 1.0 : -1.0;
    auto at = [&s](int row_index, int column) {
      return s[static_cast<std::size_t>(3 * row_index + column)];
    };
    // Reflecting the symbol about its diagonal leaves the value as it is, so no sign enters the
    // expectation.
    const std::array<int, 9> transposed = {at(0, 0), at(1, 0), at(2, 0), at(0, 1), at(1, 1),
                                           at(2, 1), at(0, 2), at(1, 2), at(2, 2)};
    const std::array<int, 9> rows_exchanged = {at(1, 0), at(1, 1), at(1, 2), at(0, 0), at(0, 1),
                                               at(0, 2), at(2, 0), at(2, 1), at(2, 2)};
    // The first and third columns trade places while the middle one stays, which is a single
    // exchange and therefore odd.
    const std::array<int, 9> columns_exchanged = {at(0, 2), at(0, 1), at(0, 0), at(1, 2), at(1, 1),
                                                  at(1, 0), at(2, 2), at(2, 1), at(2, 0)};
    // Moving the first row to the end equals two exchanges of rows, an even permutation, so the
    // expected value carries no sign.
    const std::array<int, 9> rows_cycled = {at(1, 0), at(1, 1), at(1, 2), at(2, 0), at(2, 1),
                                            at(2, 2), at(0, 0), at(0, 1), at(0, 2)};
    std::string name;
    for (int j : s) name += std::to_string(j) + " ";
    EXPECT_NEAR(nine_j_of(s), row.value, tolerance) << name;
    EXPECT_NEAR(nine_j_of(transposed), row.value, tolerance) << name;
    EXPECT_NEAR(nine_j_of(rows_exchanged), odd_sign * row.value, tolerance) << name;
    EXPECT_NEAR(nine_j_of(columns_exchanged), odd_sign * row.value, tolerance) << name;
    EXPECT_NEAR(nine_j_of(rows_cycled), row.value, tolerance) << name;
  }
}

}  // namespace
