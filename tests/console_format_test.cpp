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
  LineText decimal(text);
  decimal.put_decimal(value);
  EXPECT_EQ(std::string(text, decimal.length()), printf_of(true, value)) << value;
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
  // Several spins on one line, as the kets hold them.
  char text[400];
  LineText line(text);
  const double spins[] = {-0.0, 512.5, -1.5, 0.0, 1e6, 3.0};
  line.put_spins(spins, 6);
  EXPECT_EQ(std::string(text, line.length()), "-0.0,512.5,-1.5,0.0,1000000.0,3.0");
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

// The text a term line holds for a coefficient in the given form; a decimal from its millionths
// where settled, else as "%lf" prints the value.
std::string coefficient_text(const DisplayForm& form, double value, bool settled,
                             unsigned long long millionths) {
  char text[400];
  LineText line(text);
  switch (form.kind) {
    case DisplayKind::decimal:
      if (!settled) return printf_of(true, value);
      line.put_millionths(value < 0, millionths);
      break;
    case DisplayKind::integer:
      line.put_integer(static_cast<unsigned long long>(form.record.numerator));
      break;
    case DisplayKind::bracket:
      line.put(form.record.sign);
      line.put_integer(static_cast<unsigned long long>(form.record.numerator));
      line.put('/');
      line.put_integer(static_cast<unsigned long long>(form.record.denominator));
      break;
  }
  return std::string(text, line.length());
}

TEST(ExactFormMemo, EveryTargetAsTheSearchFindsIt) {
  for (int bound : {100, 1000}) {
    ExactFormMemo memo(bound);
    for (int target = 0; target <= 1000001; ++target) {
      const SquareFraction remembered = memo.record(target, '-');
      const SquareFraction searched = exact_form_of_target(target, '-', bound);
      ASSERT_TRUE(remembered.numerator == searched.numerator &&
                  remembered.denominator == searched.denominator && remembered.sign == '-')
          << "bound " << bound << ", target " << target << ": " << remembered.numerator << "/"
          << remembered.denominator << " against " << searched.numerator << "/"
          << searched.denominator;
    }
  }
}

// Where the memo calls a value's display settled, every double within the reach prints the same
// text; near the edges of millionths and of exact forms it must decline.
TEST(ExactFormMemo, SettledOnlyWhereEveryValueInReachPrintsAlike) {
  ExactFormMemo memo(100);
  std::mt19937_64 generator(11);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  long long settled_count = 0;
  auto check = [&](double value, double reach) {
    DisplayForm form{};
    unsigned long long millionths = 0;
    if (!memo.settled_form(value, reach, form, millionths)) return false;
    const std::string settled = coefficient_text(form, value, true, millionths);
    for (double c : {value - reach, value + reach, std::nextafter(value - reach, value),
                     std::nextafter(value + reach, value), value + reach * unit(generator)}) {
      EXPECT_EQ(coefficient_text(memo.form_of(c), c, false, 0), settled)
          << "value " << value << ", reach " << reach << ", c " << c;
    }
    return true;
  };
  for (int sample = 0; sample < 200000; ++sample) {
    const double reach = std::ldexp(1.0, -20 - static_cast<int>(generator() % 33));
    // Values anywhere, values near the edge of a millionth and squares near the edge of an
    // exact form's target (1/3 in millionths is 333333.33...).
    if (check(unit(generator), reach) && reach < 1.2e-10) ++settled_count;
    check((std::round(unit(generator) * 1e6) + 0.5) / 1e6 + reach * unit(generator), reach);
    check(std::sqrt((333333.5 + 1e3 * reach * unit(generator)) / 1e6), reach);
  }
  // Values anywhere are nearly always settled within the reach the expansions use, about 1e-10
  // (the 20 of the 33 reaches from 2^-33 down); a reach of 1e-3 or more, an infinite one or a
  // NaN never.
  EXPECT_GT(settled_count, 200000 * 20 / 33 * 995 / 1000);
  DisplayForm form{};
  unsigned long long millionths = 0;
  for (double reach :
       {1e-3, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_FALSE(memo.settled_form(0.3, reach, form, millionths)) << reach;
  }
  EXPECT_FALSE(
      memo.settled_form(std::numeric_limits<double>::quiet_NaN(), 1e-10, form, millionths));
  // Around 0 the display is "[  0 ]" whatever the sign.
  ASSERT_TRUE(memo.settled_form(-1e-12, 1e-10, form, millionths));
  EXPECT_EQ(form.kind, DisplayKind::integer);
  EXPECT_EQ(form.record.numerator, 0);
}

}  // namespace
