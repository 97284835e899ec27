// The printed coefficient is decided on the value that is printed: a Clebsch-Gordan coefficient,
// (2J + 1)^(1/2) times its 3j symbol, or a product of two or three of them. A 3j symbol within
// 1e-10 of exact is not enough for either. The rows are term lines that the expansions printed
// wrong while the decision was made on the 3j symbol, and products at large spins; their exact
// values are sympy's (tests/reference/make_printed_coefficient_table.py).
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>

#include "kernel.h"
#include "program_run.h"

namespace {

struct PrintedRow {
  const char* program;
  const char* typed;
  const char* state;        // the coupled state, as its header shows it
  const char* ket;          // the product state of the term
  const char* coefficient;  // what the term line shows for the exact product
  int count;
  int factors[3][5];  // 2ja, 2ma, 2jb, 2mb, 2J of each factor, in the order of multiplication
  double exact;       // the exact product, rounded to the nearest double
};
constexpr PrintedRow printed_rows[] = {
#include "reference/printed_coefficient_table.inc"
};

struct ProductRow {
  int count;
  int factors[3][5];
  double exact;
};
constexpr ProductRow large_spin_rows[] = {
#include "reference/large_spin_product_table.inc"
};

constexpr double printed_tolerance = 1e-10;

PlainCoefficient plain_factor(const int f[5]) {
  return clebsch_gordan_plain(f[0] / 2.0, f[1] / 2.0, f[2] / 2.0, f[3] / 2.0, f[4] / 2.0,
                              (f[1] + f[3]) / 2.0);
}

std::string describe(int count, const int factors[3][5]) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += i == 0 ? "<" : " × <";
    for (int k = 0; k < 5; ++k) text += (k == 0 ? "" : " ") + std::to_string(factors[i][k]);
    text += ">";
  }
  return text;
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A program's standard output for one typed line, run detached from any terminal.
std::string output_of(const std::string& program, const std::string& typed) {
  const ProgramRun run = run_program(program, typed + "\n");
  EXPECT_FALSE(run.killed) << program << " killed after the time limit";
  EXPECT_NE(run.status, -1) << run.errors;  // -1: it could not be started.
  return run.output;
}

// The coefficient shown on the term line of product state `ket` under the header of coupled
// state `state` ("7. |...>"); empty when there is no such line.
std::string shown_coefficient(const std::string& output, const std::string& state,
                              const std::string& ket) {
  std::istringstream lines(output);
  std::string line;
  bool in_state = false;
  const std::string header_end = ". " + state, indent(20, ' ');
  while (std::getline(lines, line)) {
    if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) {
      in_state = line.size() >= header_end.size() &&
                 line.compare(line.size() - header_end.size(), header_end.size(), header_end) == 0;
    } else if (in_state && line.compare(0, indent.size(), indent) == 0) {
      const std::size_t bar = line.find('|');
      if (bar != std::string::npos && line.substr(bar) == ket + " ") {
        return line.substr(indent.size() + 1, bar - indent.size() - 1);
      }
    }
  }
  return "";
}

TEST(PrintedCoefficient, TermLinesShowTheExactValue) {
  std::map<std::string, std::string> outputs;  // by program and typed line: each run once
  for (const PrintedRow& row : printed_rows) {
    const std::string run = std::string(row.program) + " " + row.typed;
    if (outputs.count(run) == 0) {
      outputs[run] = output_of(std::string(PROGRAM_DIR) + "/" + row.program, row.typed);
    }
    EXPECT_EQ(shown_coefficient(outputs[run], row.state, row.ket), row.coefficient)
        << run << ": " << row.state << " term " << row.ket;
  }
}

TEST(PrintedCoefficient, DecidedValueIsWithin1e10OfTheExactProduct) {
  for (const PrintedRow& row : printed_rows) {
    SCOPED_TRACE(describe(row.count, row.factors));
    PlainCoefficient factors[3];
    double plain = 1, corrected_symbols = 1;
    for (int i = 0; i < row.count; ++i) {
      const int* f = row.factors[i];
      factors[i] = plain_factor(f);
      plain = i == 0 ? factors[i].value : plain * factors[i].value;
      // The coefficient from the 3j symbol corrected on its own bound, as it was once printed.
      const double J = f[4] / 2.0;
      const double sign = ((f[2] - f[0] - f[1] - f[3]) / 2) % 2 == 0 ? 1.0 : -1.0;
      const double symbol_based = three_j_doubled(f[0], f[2], f[4], f[1], f[3], -(f[1] + f[3])) *
                                  (sign * std::pow(J * 2 + 1, 0.5));
      corrected_symbols = i == 0 ? symbol_based : corrected_symbols * symbol_based;
    }
    // Each row shows the fault: correcting each 3j symbol on its own leaves the product off.
    EXPECT_GT(std::fabs(corrected_symbols - row.exact), printed_tolerance);

    const double decided = clebsch_gordan_product(factors, row.count);
    EXPECT_NEAR(decided, row.exact, printed_tolerance);
    // Where the double arithmetic misses by more, the exact product rounded to nearest.
    if (std::fabs(plain - row.exact) > printed_tolerance) {
      EXPECT_EQ(decided, row.exact);
    }
    if (row.count == 1) {
      const int* f = row.factors[0];
      EXPECT_TRUE(same_bits(clebsch_gordan(f[0] / 2.0, f[1] / 2.0, f[2] / 2.0, f[3] / 2.0,
                                           f[4] / 2.0, (f[1] + f[3]) / 2.0),
                            decided));
    }
  }
}

TEST(PrintedCoefficient, LargeSpinProductsAreRoundedOnce) {
  // Factorials overflow double arithmetic here: the exact product decides every row.
  for (const ProductRow& row : large_spin_rows) {
    SCOPED_TRACE(describe(row.count, row.factors));
    PlainCoefficient factors[3];
    double rounded_factors = 1;
    for (int i = 0; i < row.count; ++i) {
      factors[i] = plain_factor(row.factors[i]);
      // Each factor on its own, correctly rounded.
      rounded_factors *= clebsch_gordan_product(&factors[i], 1);
    }
    const double decided = clebsch_gordan_product(factors, row.count);
    EXPECT_EQ(decided, row.exact);
    if (row.exact != 0) {
      EXPECT_NE(rounded_factors, row.exact) << "the row tells nothing apart";
    }
  }
}

TEST(PrintedCoefficient, TrustedProductsAreTheDoubleArithmeticsBitForBit) {
  // Up to 2j = 6 for three momenta every bound is far below 1e-10: the printed product is
  // second × first as plain double arithmetic forms it, so that no printed byte moves.
  int products = 0;
  for (int a = 0; a <= 6; ++a) {
    for (int b = 0; b <= 6; ++b) {
      for (int c = 0; c <= 6; ++c) {
        for (int ab = std::abs(a - b); ab <= a + b; ab += 2) {
          for (int J = std::abs(ab - c); J <= ab + c; J += 2) {
            for (int ma = -a; ma <= a; ma += 2) {
              for (int mb = -b; mb <= b; mb += 2) {
                const int mab = ma + mb;
                for (int mc = -c; mc <= c; mc += 2) {
                  if (std::abs(mab) > ab || std::abs(mab + mc) > J) continue;
                  const PlainCoefficient factors[] = {
                      clebsch_gordan_plain(ab / 2.0, mab / 2.0, c / 2.0, mc / 2.0, J / 2.0,
                                           (mab + mc) / 2.0),
                      clebsch_gordan_plain(a / 2.0, ma / 2.0, b / 2.0, mb / 2.0, ab / 2.0,
                                           mab / 2.0)};
                  ASSERT_TRUE(same_bits(clebsch_gordan_product(factors, 2),
                                        factors[0].value * factors[1].value))
                      << a << " " << ma << " " << b << " " << mb << " " << ab << " " << c << " "
                      << mc << " " << J;
                  ++products;
                }
              }
            }
          }
        }
      }
    }
  }
  EXPECT_GT(products, 0);
}

TEST(PrintedCoefficient, FactorsWithoutAnExactValueKeepThePlainProduct) {
  const PlainCoefficient admissible = clebsch_gordan_plain(40, 1, 40, -1, 40, 0);
  const PlainCoefficient others[] = {
      clebsch_gordan_plain(0.3, 0.3, 1, 0, 1.3, 0.3),  // not whole or half-whole
      clebsch_gordan_plain(1, 0, 1, 0, 3, 0),          // a broken triangle rule
      clebsch_gordan_plain(501, 0, 501, 0, 1002, 0),   // beyond 2j = 2000
  };
  for (const PlainCoefficient& other : others) {
    EXPECT_FALSE(other.exact_exists);
    const PlainCoefficient factors[] = {admissible, other};
    const double product = admissible.value * other.value;
    const double decided = clebsch_gordan_product(factors, 2);
    EXPECT_TRUE(same_bits(decided, product) || (std::isnan(decided) && std::isnan(product)))
        << other.value;
  }
}

}  // namespace
