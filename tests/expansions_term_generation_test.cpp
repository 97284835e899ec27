// The expansions generate only the terms that pass the projection tests. The reference here scans
// every combination of projections, as the loops of the coupling schemes are written down, and
// tests the sums; both must give the same terms, in the same order, with the same projections
// (signed zeros included, which the kets print) and the same coefficients, bit for bit, for every
// whole and half-whole input up to 2j = 4.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "four_momenta.h"
#include "kernel.h"
#include "three_momenta.h"
#include "two_momenta.h"

namespace {

// One generated or scanned term. `m` holds the projections in the order the term functions hand
// them out: m1, m2 for two spins, the coupling order mA, mB, mC for three, and m1 to m4 for four.
struct Term {
  std::vector<double> m;
  double coefficient;
};

// Comparing the bytes tells -0.0 from 0.0, which `==` would call equal, and lets a NaN match a NaN
// of the same bits.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Position matters: the same terms in another order count as different. The inner loop takes its
// length from `a` and indexes `b` with it, so both lists must hold the same number of projections
// per term. For the generated list that number is Collector::count.
bool same_terms(const std::vector<Term>& a, const std::vector<Term>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!same_bits(a[i].coefficient, b[i].coefficient)) return false;
    for (std::size_t k = 0; k < a[i].m.size(); ++k) {
      if (!same_bits(a[i].m[k], b[i].m[k])) return false;
    }
  }
  return true;
}

std::string text_of(const std::vector<Term>& terms) {
  std::string text;
  for (const Term& term : terms) {
    text += "\n  (";
    // The sign is written from signbit and the digits from fabs, so a negative zero shows its
    // minus sign once.
    for (double m : term.m)
      text += (std::signbit(m) ? "-" : "") + std::to_string(std::fabs(m)) + " ";
    char coefficient[40];
    // Seventeen significant digits identify a double uniquely, so coefficients that differ in the
    // last bit also look different in the message.
    std::snprintf(coefficient, sizeof coefficient, ") %.17g", term.coefficient);
    text += coefficient;
  }
  return text;
}

// Receives the generated terms through the TermSink interface and stores them in order of arrival,
// which same_terms then checks. `count` must be set before generation starts, because the array
// passed to term() carries no length. With the default 0 the projections would be lost.
class Collector final : public TermSink {
 public:
  void term(const double m[], const TermCoefficient& coefficient) override {
    // The projections are copied out of the caller's array, and the coefficient is turned into a
    // plain double at once, so the stored term refers to neither argument.
    terms.push_back({std::vector<double>(m, m + count), coefficient.evaluated()});
  }
  int count = 0;
  std::vector<Term> terms;
};

// Passes a braced list of factors on as pointer and length. The factors stay in the order they are
// listed, which matters where results are compared bit for bit.
double product(std::initializer_list<PlainCoefficient> factors) {
  return clebsch_gordan_product(factors.begin(), static_cast<int>(factors.size()));
}

// Every list of `count` spins from 0 to 2 in halves, and lists with a typed -0 among them.
std::vector<std::vector<double>> all_inputs(int count) {
  // The single empty list is the seed that each round extends. Every spin has six choices (-0, 0,
  // 0.5, 1, 1.5, 2), giving 36 lists for two spins, 216 for three and 1296 for four.
  std::vector<std::vector<double>> inputs = {{}};
  for (int i = 0; i < count; ++i) {
    std::vector<std::vector<double>> longer;
    for (const std::vector<double>& start : inputs) {
      for (int two_j = -1; two_j <= 4; ++two_j) {
        std::vector<double> next = start;
        next.push_back(two_j < 0 ? -0.0 : two_j / 2.0);  // -1 stands for a typed -0
        longer.push_back(next);
      }
    }
    inputs = longer;
  }
  return inputs;
}

std::string spins_text(const std::vector<double>& j) {
  std::string text;
  for (double value : j) text += (std::signbit(value) ? " -" : " ") + std::to_string(value);
  return text;
}

TEST(TermGeneration, TwoMomentaAgainstTheFullScan) {
  for (const std::vector<double>& j : all_inputs(2)) {
    const double j1 = j[0], j2 = j[1];
    // Adding and subtracting halves of this size is exact in binary, so the loops hit their end
    // points and the test m1 + m2 == M needs no tolerance. For j1 = 1 and j2 = 0.5, J takes 1.5
    // and 0.5.
    for (double J = j1 + j2; J >= std::fabs(j1 - j2); J -= 1.0) {
      for (double M = J; M >= -J; M -= 1.0) {
        Collector generated;
        generated.count = 2;
        two_momenta_terms(j1, j2, J, M, generated);
        std::vector<Term> scanned;
        // The scan runs from the largest m1 and m2 downwards, unlike the three and four spin scans
        // below, and thereby fixes the term order that two_momenta_terms must follow. Starting at
        // j1 itself also carries a typed -0 into m1 as -0.0.
        for (double m1 = j1; m1 >= -j1; m1 -= 1.0) {
          for (double m2 = j2; m2 >= -j2; m2 -= 1.0) {
            if (m1 + m2 == M) scanned.push_back({{m1, m2}, clebsch_gordan(j1, m1, j2, m2, J, M)});
          }
        }
        ASSERT_TRUE(same_terms(generated.terms, scanned))
            << spins_text(j) << " J " << J << " M " << M << "\ngenerated"
            << text_of(generated.terms) << "\nscanned" << text_of(scanned);
      }
    }
  }
}

TEST(TermGeneration, ThreeMomentaAgainstTheFullScan) {
  // The first two indices name the typed spins that couple first to jAB, and the third names the
  // one joined afterwards. {0, 2, 1} couples the first and third spins, then adds the second.
  const CouplingOrder orders[] = {{0, 1, 2, "", ""}, {0, 2, 1, "", ""}, {1, 2, 0, "", ""}};
  for (const CouplingOrder& order : orders) {
    for (const std::vector<double>& typed : all_inputs(3)) {
      const double jA = typed[static_cast<std::size_t>(order.a)];
      const double jB = typed[static_cast<std::size_t>(order.b)];
      const double jC = typed[static_cast<std::size_t>(order.c)];
      for (double jAB = jA + jB; jAB >= std::fabs(jA - jB); jAB -= 1.0) {
        for (double J = jAB + jC; J >= std::fabs(jC - jAB); J -= 1.0) {
          for (double M = J; M >= -J; M -= 1.0) {
            Collector generated;
            generated.count = 3;
            // The generator gets the spins as typed together with the order, whereas the scan
            // below uses the already selected jA, jB and jC.
            three_momenta_terms(order, typed.data(), jAB, J, M, generated);
            std::vector<Term> scanned;
            // Starting at -jA makes the sign of zero visible: a spin of 0 gives the projection
            // -0.0, and a typed -0 gives +0.0. A zero reached by stepping, as in -1 + 1, is +0.0.
            for (double mA = -jA; mA <= jA; mA += 1.0) {
              for (double mB = -jB; mB <= jB; mB += 1.0) {
                // For given mA and mB at most one mAB matches their sum, and then at most one mC
                // completes M. With jA = jB = jAB = 1, the pair mA = mB = 1 sums to 2, lies
                // outside the mAB range and yields no term.
                for (double mAB = -jAB; mAB <= jAB; mAB += 1.0) {
                  for (double mC = -jC; mC <= jC; mC += 1.0) {
                    if (mA + mB != mAB || mAB + mC != M) continue;
                    scanned.push_back({{mA, mB, mC},
                                       product({clebsch_gordan_plain(jAB, mAB, jC, mC, J, M),
                                                clebsch_gordan_plain(jA, mA, jB, mB, jAB, mAB)})});
                  }
                }
              }
            }
            ASSERT_TRUE(same_terms(generated.terms, scanned))
                << "order " << order.a << order.b << order.c << spins_text(typed) << " jAB " << jAB
                << " J " << J << " M " << M << "\ngenerated" << text_of(generated.terms)
                << "\nscanned" << text_of(scanned);
          }
        }
      }
    }
  }
}

// The states of both four-momentum schemes: (jX, jY, J) for every M.
template <typename Visit>
void for_each_four_momenta_state(FourMomentaScheme scheme, const double j[4], Visit visit) {
  for (double j12 = j[0] + j[1]; j12 >= std::fabs(j[0] - j[1]); j12 -= 1.0) {
    const bool serial = scheme == FourMomentaScheme::serial;
    // In the serial scheme jY is j12 coupled with the third spin; in the pair scheme it is the
    // third spin coupled with the fourth. With four spins of 0.5 and j12 = 1, serial gives jY =
    // 1.5 and 0.5, pair gives 1 and 0.
    const double top = serial ? j12 + j[2] : j[2] + j[3];
    const double bottom = serial ? std::fabs(j[2] - j12) : std::fabs(j[2] - j[3]);
    for (double jY = top; jY >= bottom; jY -= 1.0) {
      // The spin that jY still has to couple with to reach J: the fourth one in the serial scheme,
      // j12 in the pair scheme.
      const double partner = serial ? j[3] : j12;
      for (double J = jY + partner; J >= std::fabs(partner - jY); J -= 1.0) {
        for (double M = J; M >= -J; M -= 1.0) visit(CoupledState{j12, jY, J, M});
      }
    }
  }
}

TEST(TermGeneration, FourMomentaAgainstTheFullScan) {
  for (FourMomentaScheme scheme : {FourMomentaScheme::serial, FourMomentaScheme::pair}) {
    const bool serial = scheme == FourMomentaScheme::serial;
    for (const std::vector<double>& typed : all_inputs(4)) {
      const double* j = typed.data();
      // The comparison runs once per state inside this callback. A failing ASSERT there returns
      // from the callback alone, so the remaining states are still visited.
      for_each_four_momenta_state(scheme, j, [&](const CoupledState& state) {
        Collector generated;
        generated.count = 4;
        four_momenta_terms(scheme, j, state, generated);
        const double j12 = state.jX, jY = state.jY, J = state.J, M = state.M;
        std::vector<Term> scanned;
        auto add = [&](double m1, double m2, double m3, double m4, const PlainCoefficient& first,
                       const PlainCoefficient& second, const PlainCoefficient& third) {
          scanned.push_back({{m1, m2, m3, m4}, product({first, second, third})});
        };
        if (serial) {
          const double j123 = jY;
          // The intermediate projections m12 and m123 are fixed by the sums, so the surviving
          // terms come out by ascending m1, then m2, then m3, with m4 determined by M.
          for (double m1 = -j[0]; m1 <= j[0]; m1 += 1.0) {
            for (double m2 = -j[1]; m2 <= j[1]; m2 += 1.0) {
              for (double m12 = -j12; m12 <= j12; m12 += 1.0) {
                for (double m3 = -j[2]; m3 <= j[2]; m3 += 1.0) {
                  for (double m123 = -j123; m123 <= j123; m123 += 1.0) {
                    for (double m4 = -j[3]; m4 <= j[3]; m4 += 1.0) {
                      if (m1 + m2 != m12 || m12 + m3 != m123 || m123 + m4 != M) continue;
                      add(m1, m2, m3, m4, clebsch_gordan_plain(j[0], m1, j[1], m2, j12, m12),
                          clebsch_gordan_plain(j12, m12, j[2], m3, j123, m123),
                          clebsch_gordan_plain(j123, m123, j[3], m4, J, M));
                    }
                  }
                }
              }
            }
          }
        } else {
          const double j34 = jY;
          // With m12 outermost, terms are grouped by m12 before m1 counts. For four spins of 0.5
          // with j12 = j34 = 1 and M = 0, the first term has m12 = -1 and m34 = 1, then come the
          // four terms with m12 = m34 = 0, and last the one with m12 = 1.
          for (double m12 = -j12; m12 <= j12; m12 += 1.0) {
            for (double m34 = -j34; m34 <= j34; m34 += 1.0) {
              for (double m1 = -j[0]; m1 <= j[0]; m1 += 1.0) {
                for (double m2 = -j[1]; m2 <= j[1]; m2 += 1.0) {
                  for (double m3 = -j[2]; m3 <= j[2]; m3 += 1.0) {
                    for (double m4 = -j[3]; m4 <= j[3]; m4 += 1.0) {
                      if (m1 + m2 != m12 || m4 + m3 != m34 || m12 + m34 != M) continue;
                      add(m1, m2, m3, m4, clebsch_gordan_plain(j[0], m1, j[1], m2, j12, m12),
                          clebsch_gordan_plain(j[2], m3, j[3], m4, j34, m34),
                          clebsch_gordan_plain(j12, m12, j34, m34, J, M));
                    }
                  }
                }
              }
            }
          }
        }
        ASSERT_TRUE(same_terms(generated.terms, scanned))
            << (serial ? "serial" : "pair") << spins_text(typed) << " jX " << j12 << " jY " << jY
            << " J " << J << " M " << M << "\ngenerated" << text_of(generated.terms) << "\nscanned"
            << text_of(scanned);
      });
    }
  }
}

}  // namespace
