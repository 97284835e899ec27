// The term lines are formatted without printf; they must hold printf's bytes exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "format.h"

namespace {

std::string printf_of(bool six_decimals, double value) {
  char text[400];
  std::snprintf(text, sizeof text, six_decimals ? "%lf" : "%1.1lf", value);
  return text;
}

void expect_like_printf(double value) {
  char text[400];
  EXPECT_EQ(std::string(text, format_spin(value, text)), printf_of(false, value)) << value;
  EXPECT_EQ(std::string(text, format_decimal(value, text)), printf_of(true, value)) << value;
}

TEST(Formatting, SpinsAndCoefficientsAsPrintfWritesThem) {
  const double infinity = std::numeric_limits<double>::infinity();
  // Spins and projections, negative zero among them, inside and beyond the table.
  for (int halves = -2100; halves <= 2100; ++halves) expect_like_printf(halves / 2.0);
  for (double value :
       {-0.0, 0.0, 1e15 + 0.5, -4503599627370495.5, 4503599627370496.0, 0.25, 0.3, -0.7, 1e300,
        -1e300, infinity, -infinity, std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::denorm_min(), 1048575.9999999, 1048576.0}) {
    expect_like_printf(value);
  }
  // Halfway cases at the sixth decimal: k/128 are exact binary values ending in 5 at the 7th
  // decimal, and go to the even neighbour.
  for (int k = -300; k <= 300; ++k) expect_like_printf(k / 128.0);
  for (int k = -200; k <= 200; ++k) expect_like_printf(k / 2097152.0 * 1000.0);
}

TEST(Formatting, RandomCoefficients) {
  std::mt19937_64 generator(7);
  std::uniform_real_distribution<double> coefficients(-1.0, 1.0);
  for (int sample = 0; sample < 200000; ++sample) expect_like_printf(coefficients(generator));
  for (int sample = 0; sample < 50000; ++sample) {
    const std::uint64_t bits = generator();
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    expect_like_printf(value);
  }
}

}  // namespace
