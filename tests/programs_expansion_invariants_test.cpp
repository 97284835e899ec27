// Invariants of the printed expansions over many inputs: the states are numbered up to the count
// line, every printed form agrees with the coefficient recomputed from the kernel, every coupled
// state is normalised, and distinct coupled states are orthogonal. These catch a wrong phase, a
// missing or extra term or a wrong loop bound that a single transcript can miss.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kernel.h"
#include "program_run.h"

namespace {

struct Term {
  std::vector<double> m;  // The projections, as the ket prints them.
  std::string form;       // "[+1/2]", "[  0 ]" or "(0.046524)".
};

struct State {
  std::vector<double> header;  // The j values, then the coupled momenta, J and M.
  std::vector<Term> terms;
};

struct Run {
  double count = -1;
  long long last_number = 0;
  std::vector<State> states;
};

std::vector<double> numbers_in(const std::string& text) {
  std::vector<double> values;
  std::string field;
  std::istringstream fields(text);
  while (std::getline(fields, field, ',')) values.push_back(std::stod(field));
  return values;
}

// Splits "|a,b,c;x,y,z>" into its two lists of numbers.
void parse_ket(const std::string& ket, std::vector<double>& left, std::vector<double>& right) {
  const std::size_t bar = ket.find('|'), semicolon = ket.find(';'), close = ket.find('>');
  left = numbers_in(ket.substr(bar + 1, semicolon - bar - 1));
  right = numbers_in(ket.substr(semicolon + 1, close - semicolon - 1));
}

// Runs an expansion on one typed line and gathers its states and terms.
Run parsed_run(const std::string& program, const std::string& typed) {
  const ProgramRun program_run = run_program(program, typed);
  EXPECT_FALSE(program_run.killed) << "killed after the time limit";
  EXPECT_NE(program_run.status, -1) << program_run.errors;  // -1: it could not be started.
  Run run;
  std::istringstream lines(program_run.output);
  std::string text;
  while (std::getline(lines, text)) {
    std::vector<double> left, right;
    if (text.rfind("     There are ", 0) == 0) {
      run.count = std::stod(text.substr(15));
    } else if (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0]))) {
      run.last_number = std::stoll(text);
      parse_ket(text.substr(text.find('|')), left, right);
      State state;
      state.header = left;
      state.header.insert(state.header.end(), right.begin(), right.end());
      run.states.push_back(state);
    } else if (text.rfind("                    ", 0) == 0 && !run.states.empty()) {
      const std::size_t bar = text.find('|');
      parse_ket(text.substr(bar), left, right);
      run.states.back().terms.push_back({right, text.substr(21, bar - 21)});
    }
  }
  return run;
}

// The coefficient of one term, recomputed from the kernel for the program's coupling.
using Recompute = double (*)(const std::vector<double>& header, const std::vector<double>& m);

double three_momenta(const std::vector<double>& h, const std::vector<double>& m) {
  // The header and the ket list jA, jB, jC; the state is jAB, J, M.
  const double mAB = m[0] + m[1];
  return clebsch_gordan(h[3], mAB, h[2], m[2], h[4], h[5]) *
         clebsch_gordan(h[0], m[0], h[1], m[1], h[3], mAB);
}

double four_serial(const std::vector<double>& h, const std::vector<double>& m) {
  const double m12 = m[0] + m[1], m123 = m12 + m[2];
  return clebsch_gordan(h[0], m[0], h[1], m[1], h[4], m12) *
         clebsch_gordan(h[4], m12, h[2], m[2], h[5], m123) *
         clebsch_gordan(h[5], m123, h[3], m[3], h[6], h[7]);
}

double four_pair(const std::vector<double>& h, const std::vector<double>& m) {
  const double m12 = m[0] + m[1], m34 = m[2] + m[3];
  return clebsch_gordan(h[0], m[0], h[1], m[1], h[4], m12) *
         clebsch_gordan(h[2], m[2], h[3], m[3], h[5], m34) *
         clebsch_gordan(h[4], m12, h[5], m34, h[6], h[7]);
}

double two_momenta(const std::vector<double>& h, const std::vector<double>& m) {
  return clebsch_gordan(h[0], m[0], h[1], m[1], h[2], h[3]);
}

// The printed form must be one the coefficient can have. The search compares squares rounded to
// millionths, so a matched fraction lies within one millionth of the square.
bool form_fits(const std::string& form, double value) {
  if (form[0] == '(') {
    char decimal[400];
    std::snprintf(decimal, sizeof decimal, "(%lf)", value);
    return form == decimal;
  }
  if (form == "[  0 ]") return std::fabs(value) < 0.000708;
  if (form == "[  1 ]") return std::fabs(value * value - 1) < 1e-6;
  int numerator = 0, denominator = 0;
  char sign = 0;
  if (std::sscanf(form.c_str(), "[%c%d/%d]", &sign, &numerator, &denominator) != 3) return false;
  return sign == (value >= 0 ? '+' : '-') &&
         std::fabs(value * value - static_cast<double>(numerator) / denominator) < 1e-6;
}

void check_run(const std::string& program, const std::string& typed, Recompute recompute) {
  SCOPED_TRACE(program + " " + typed);
  const Run run = parsed_run(std::string(PROGRAM_DIR) + "/" + program, typed + "\n");
  ASSERT_GT(run.count, 0);
  EXPECT_EQ(static_cast<double>(run.last_number), run.count);
  EXPECT_EQ(static_cast<double>(run.states.size()), run.count);

  // Each state as a vector over the product states, keyed by their projections.
  std::vector<std::map<std::vector<double>, double>> vectors;
  for (const State& state : run.states) {
    std::map<std::vector<double>, double> vector;
    double norm = 0;
    for (const Term& term : state.terms) {
      const double value = recompute(state.header, term.m);
      EXPECT_TRUE(form_fits(term.form, value)) << term.form << " for " << value;
      EXPECT_EQ(vector.count(term.m), 0u) << "a product state listed twice";
      vector[term.m] = value;
      norm += value * value;
    }
    EXPECT_NEAR(norm, 1.0, 1e-12);
    vectors.push_back(vector);
  }
  for (std::size_t a = 0; a < vectors.size(); ++a) {
    for (std::size_t b = a + 1; b < vectors.size(); ++b) {
      double overlap = 0;
      for (const auto& [projections, value] : vectors[a]) {
        const auto other = vectors[b].find(projections);
        if (other != vectors[b].end()) overlap += value * other->second;
      }
      EXPECT_NEAR(overlap, 0.0, 1e-12) << "states " << a + 1 << " and " << b + 1;
    }
  }
}

std::string spins(std::initializer_list<int> doubled_spins) {
  std::string typed;
  for (int two_j : doubled_spins) {
    if (!typed.empty()) typed += ",";
    typed += std::to_string(two_j / 2) + (two_j % 2 != 0 ? ".5" : "");
  }
  return typed;
}

TEST(ExpansionInvariants, TwoMomenta) {
  for (int a = 0; a <= 6; ++a) {
    for (int b = 0; b <= 6; ++b) check_run("add_two", spins({a, b}), two_momenta);
  }
}

TEST(ExpansionInvariants, ThreeMomentaInEveryCouplingOrder) {
  for (const char* program : {"add_three_12", "add_three_13", "add_three_23"}) {
    for (int a = 0; a <= 4; ++a) {
      for (int b = 0; b <= 4; ++b) {
        for (int c = 0; c <= 4; ++c) check_run(program, spins({a, b, c}), three_momenta);
      }
    }
  }
}

TEST(ExpansionInvariants, FourMomentaSerialAndPaired) {
  for (int a = 0; a <= 3; ++a) {
    for (int b = 0; b <= 3; ++b) {
      for (int c = 0; c <= 3; ++c) {
        for (int d = 0; d <= 3; ++d) {
          check_run("add_four_serial", spins({a, b, c, d}), four_serial);
          check_run("add_four_pair", spins({a, b, c, d}), four_pair);
        }
      }
    }
  }
}

}  // namespace
