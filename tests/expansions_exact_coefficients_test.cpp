// The expansions' exact coefficients from walks over whole states (exact_coefficients.h) against
// the kernel's single coefficients multiplied as fractions: every term of small runs of each
// coupling scheme, the mirrored states of two momenta (zeros among them, which keep +0.0) and
// the exchanged halves of a state of equal spins (a = b below), and the texts of the square and
// of its root.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "exact_arithmetic.h"
#include "exact_coefficients.h"
#include "symbols.h"

namespace {

namespace kernel = angmom::kernel;

// sign × √(square), the product of single coefficients.
struct Expected {
  int sign = 1;
  mpq_class square = 1;
};

void multiply(Expected& e, int two_j1, int two_m1, int two_j2, int two_m2, int two_J, int two_M) {
  kernel::ExactSquare s;
  kernel::clebsch_gordan_square(two_j1, two_m1, two_j2, two_m2, two_J, two_M, s);
  e.sign *= s.sign;
  e.square *= mpq_class(s.numerator, s.denominator);
  e.square.canonicalize();
}

void check(const ExactCoefficient& c, Expected e, const std::string& label) {
  if (e.sign == 0) e.square = 0;
  ASSERT_EQ(c.sign, e.sign) << label;
  ASSERT_NE(c.square, nullptr) << label;
  const ExactSquareTexts& t = *c.square;
  const mpz_class p = e.square.get_num(), q = e.square.get_den();
  EXPECT_EQ(t.p, p) << label;
  EXPECT_EQ(t.q, q) << label;
  EXPECT_EQ(t.p_digits, p.get_str()) << label;
  EXPECT_EQ(t.q_digits, q.get_str()) << label;
  const bool rational = mpz_perfect_square_p(p.get_mpz_t()) && mpz_perfect_square_p(q.get_mpz_t());
  EXPECT_EQ(t.rational_root, rational) << label;
  if (rational) {
    EXPECT_EQ(t.root_p, mpz_class(sqrt(p)).get_str()) << label;
    EXPECT_EQ(t.root_q, mpz_class(sqrt(q)).get_str()) << label;
  }
  const double value = kernel::nearest_signed_root(e.sign, p, q);
  EXPECT_EQ(c.value, value) << label;
  EXPECT_EQ(std::signbit(c.value), std::signbit(value)) << label;
}

std::string label_of(const char* scheme, std::initializer_list<int> numbers) {
  std::string label = scheme;
  for (int n : numbers) label += " " + std::to_string(n);
  return label;
}

TEST(ExactCoefficients, TwoMomentaInTheDialoguesOrderWithMirroredStates) {
  // With the memory of the kept columns unbounded, and bounded so tightly that every state of
  // M < 0 past the first few is walked again.
  for (const std::size_t kept_bytes : {std::size_t{256} << 20, std::size_t{2000}}) {
    for (int a = 0; a <= 8; ++a) {
      for (int b = 0; b <= 8; ++b) {
        const int two_ket[] = {a, b};
        ExactCoefficients coefficients(ExpansionScheme::two, two_ket, static_cast<std::size_t>(-1),
                                       kept_bytes);
        for (int J = a + b; J >= std::abs(a - b); J -= 2) {
          for (int M = J; M >= -J; M -= 2) {
            for (int m1 = std::min(a, M + b); m1 >= std::max(-a, M - b); m1 -= 2) {
              const int coupled[] = {J, M}, m[] = {m1, M - m1};
              Expected e;
              multiply(e, a, m1, b, M - m1, J, M);
              check(coefficients.term(coupled, m), e, label_of("two", {a, b, J, M, m1}));
            }
          }
        }
      }
    }
  }
}

TEST(ExactCoefficients, TwoMomentaWithSquaresOfOneToSeveralWords) {
  // Squares of 20 to 40 digits (two words, two chunks of 19 digits) and longer ones (GMP's
  // conversion), mirrored states among them.
  for (const int two_j : {40, 61, 120}) {
    const int two_ket[] = {two_j, 40};
    ExactCoefficients coefficients(ExpansionScheme::two, two_ket);
    for (int J = two_j + 40; J >= two_j - 40; J -= 14) {
      for (int M = J; M >= -J; M -= 2) {
        if (std::abs(M) % 10 > 1) continue;
        for (int m1 = std::min(two_j, M + 40); m1 >= std::max(-two_j, M - 40); m1 -= 2) {
          const int coupled[] = {J, M}, m[] = {m1, M - m1};
          Expected e;
          multiply(e, two_j, m1, 40, M - m1, J, M);
          check(coefficients.term(coupled, m), e, label_of("two", {two_j, 40, J, M, m1}));
        }
      }
    }
  }
}

TEST(ExactCoefficients, FormsLongerThanTheBoundKeepNoDigits) {
  // Every term of add_two 10 10 (doubled 20, 20) with a bound of 12 characters beside a store that
  // writes every digit: a form is long exactly when its text for people ("√(p/q)", "a/b", "a") has
  // more characters than the bound, and then has no digits unless its length was only known from
  // them (near the bound).
  constexpr std::size_t bound = 12;
  const auto characters = [](const ExactSquareTexts& t) {
    if (t.rational_root) return t.root_p.size() + (t.root_q == "1" ? 0 : 1 + t.root_q.size());
    return t.p_digits.size() + t.q_digits.size() + 4;
  };
  int long_forms = 0, short_forms = 0;
  const int two_ket[] = {20, 20};
  ExactCoefficients full(ExpansionScheme::two, two_ket), cut(ExpansionScheme::two, two_ket, bound);
  for (int J = 40; J >= 0; J -= 2) {
    for (int M = J; M >= -J; M -= 2) {
      for (int m1 = std::min(20, M + 20); m1 >= std::max(-20, M - 20); m1 -= 2) {
        const int coupled[] = {J, M}, m[] = {m1, M - m1};
        const ExactCoefficient all = full.term(coupled, m);
        const std::size_t length = characters(*all.square);
        const ExactCoefficient c = cut.term(coupled, m);
        const std::string label = label_of("two", {J, M, m1});
        EXPECT_EQ(c.sign, all.sign) << label;
        EXPECT_EQ(c.value, all.value) << label;
        EXPECT_EQ(c.square->long_form, length > bound) << label;
        if (c.square->long_form) {
          ++long_forms;
          if (!c.square->p_digits.empty()) {
            EXPECT_EQ(c.square->p_digits, all.square->p_digits) << label;
            EXPECT_LE(length, bound + 3) << label;
          }
        } else {
          ++short_forms;
          EXPECT_EQ(c.square->p_digits, all.square->p_digits) << label;
          EXPECT_EQ(c.square->root_p, all.square->root_p) << label;
        }
      }
    }
  }
  EXPECT_GT(long_forms, 100);
  EXPECT_GT(short_forms, 100);
}

TEST(ExactCoefficients, LongFormsOfLargeSpinsAreNeverFormed) {
  // Spins adding up to 90 and more, where the walks leave most long squares unformed: against a
  // store that forms every square, the same sign and double for every term of a few coupled
  // momenta (the mirrored states of M < 0 among them), a form long exactly where its text has
  // more than the 60 characters of the line, and a short form's digits all there. j1 = 75 and
  // j2 = 20 keep the squares in the few words of the walk's fast path.
  constexpr std::size_t bound = 60;
  const auto characters = [](const ExactSquareTexts& t) {
    if (t.rational_root) return t.root_p.size() + (t.root_q == "1" ? 0 : 1 + t.root_q.size());
    return t.p_digits.size() + t.q_digits.size() + 4;
  };
  int long_forms = 0, short_forms = 0, unformed = 0;
  const int two_ket[] = {150, 40};
  ExactCoefficients full(ExpansionScheme::two, two_ket), cut(ExpansionScheme::two, two_ket, bound);
  for (const int J : {190, 150, 112, 110}) {
    for (int M = J; M >= -J; M -= 2) {
      for (int m1 = std::min(150, M + 40); m1 >= std::max(-150, M - 40); m1 -= 2) {
        const int coupled[] = {J, M}, m[] = {m1, M - m1};
        const ExactCoefficient all = full.term(coupled, m);
        const std::size_t length = characters(*all.square);
        const ExactCoefficient c = cut.term(coupled, m);
        const std::string label = label_of("two", {J, M, m1});
        ASSERT_EQ(c.sign, all.sign) << label;
        EXPECT_EQ(c.value, all.value) << label;
        EXPECT_EQ(std::signbit(c.value), std::signbit(all.value)) << label;
        EXPECT_EQ(c.square->long_form, length > bound) << label;
        if (c.square->long_form) {
          ++long_forms;
          // Left unformed: 0/1 for its numbers.
          if (c.sign != 0 && c.square->p == 0) ++unformed;
        } else {
          ++short_forms;
          EXPECT_EQ(c.square->p_digits, all.square->p_digits) << label;
          EXPECT_EQ(c.square->q_digits, all.square->q_digits) << label;
          EXPECT_EQ(c.square->root_p, all.square->root_p) << label;
          EXPECT_EQ(c.square->root_q, all.square->root_q) << label;
        }
      }
    }
  }
  EXPECT_GT(long_forms, 1000);
  EXPECT_GT(unformed, long_forms * 3 / 4);
  EXPECT_GT(short_forms, 100);
}

TEST(ExactCoefficients, ProductsOfThreeAndFourMomenta) {
  // Each scheme over every state and term of small spins, in the generators' order or not: the
  // store serves any order.
  const int three[] = {2, 3, 4};
  ExactCoefficients coefficients(ExpansionScheme::three, three);
  // A store bounded so tightly that it starts afresh at nearly every term.
  ExactCoefficients bounded(ExpansionScheme::three, three, static_cast<std::size_t>(-1), 100);
  for (int jAB = 1; jAB <= 5; jAB += 2)
    for (int J = std::abs(jAB - 4); J <= jAB + 4; J += 2)
      for (int M = -J; M <= J; M += 2)
        for (int ma = -2; ma <= 2; ma += 2)
          for (int mb = -3; mb <= 3; mb += 2) {
            const int mc = M - ma - mb;
            if (std::abs(mc) > 4 || std::abs(ma + mb) > jAB) continue;
            const int coupled[] = {jAB, J, M}, m[] = {ma, mb, mc};
            Expected e;
            multiply(e, 2, ma, 3, mb, jAB, ma + mb);
            multiply(e, jAB, ma + mb, 4, mc, J, M);
            check(coefficients.term(coupled, m), e, label_of("three", {jAB, J, M, ma, mb}));
            check(bounded.term(coupled, m), e, label_of("bounded", {jAB, J, M, ma, mb}));
          }
  const int four[] = {1, 2, 3, 2};
  ExactCoefficients serial(ExpansionScheme::four_serial, four);
  ExactCoefficients pair(ExpansionScheme::four_pair, four);
  int serial_terms = 0, pair_terms = 0;
  for (int x = 1; x <= 3; x += 2)
    for (int y = 0; y <= 6; ++y)
      for (int J = 0; J <= 8; ++J)
        for (int M = -J; M <= J; M += 2)
          for (int m1 = -1; m1 <= 1; m1 += 2)
            for (int m2 = -2; m2 <= 2; m2 += 2)
              for (int m3 = -3; m3 <= 3; m3 += 2) {
                const int m4 = M - m1 - m2 - m3;
                const int coupled[] = {x, y, J, M}, m[] = {m1, m2, m3, m4};
                if (std::abs(m4) > 2 || std::abs(m1 + m2) > x) continue;
                // j12 = x, j123 = y, J: each triad must hold and each sum be whole.
                if (y >= std::abs(x - 3) && y <= x + 3 && (x + 3 + y) % 2 == 0 &&
                    J >= std::abs(y - 2) && J <= y + 2 && (y + 2 + J) % 2 == 0 &&
                    std::abs(m1 + m2 + m3) <= y) {
                  Expected e;
                  multiply(e, 1, m1, 2, m2, x, m1 + m2);
                  multiply(e, x, m1 + m2, 3, m3, y, m1 + m2 + m3);
                  multiply(e, y, m1 + m2 + m3, 2, m4, J, M);
                  check(serial.term(coupled, m), e, label_of("serial", {x, y, J, M, m1, m2, m3}));
                  ++serial_terms;
                }
                // j12 = x, j34 = y, J.
                if (y >= 1 && y <= 5 && y % 2 == 1 && J >= std::abs(x - y) && J <= x + y &&
                    (x + y + J) % 2 == 0 && std::abs(m3 + m4) <= y) {
                  Expected e;
                  multiply(e, 1, m1, 2, m2, x, m1 + m2);
                  multiply(e, 3, m3, 2, m4, y, m3 + m4);
                  multiply(e, x, m1 + m2, y, m3 + m4, J, M);
                  check(pair.term(coupled, m), e, label_of("pair", {x, y, J, M, m1, m2, m3}));
                  ++pair_terms;
                }
              }
  // The loops above reach many terms of each scheme, not a few.
  EXPECT_GT(serial_terms, 500);
  EXPECT_GT(pair_terms, 500);
}

TEST(ExactCoefficients, MirroredStatesOfThreeMomentaInTheGeneratorsOrder) {
  // The generators' order: M from J down, each state's terms in ascending projections, so that
  // a state of -M follows that of M and may be read from it backwards (and, j1 = j2, a term
  // of (m2, m1) found from that of (m1, m2) before it). Each state of M < 0 is
  // asked for whole, then again without its first or last term or with its terms in the
  // opposite order (each then evaluated afresh), and a store bounded to start afresh at
  // nearly every term keeps no image it has lost.
  const int three[] = {3, 3, 2};
  ExactCoefficients coefficients(ExpansionScheme::three, three);
  ExactCoefficients bounded(ExpansionScheme::three, three, static_cast<std::size_t>(-1), 3000);
  int terms = 0;
  for (int jAB = 6; jAB >= 0; jAB -= 2)
    for (int J = jAB + 2; J >= std::abs(jAB - 2); J -= 2)
      for (int M = J; M >= -J; M -= 2)
        for (int order = 0; order < (M < 0 ? 4 : 1); ++order) {
          std::vector<std::array<int, 3>> state;
          for (int ma = -3; ma <= 3; ma += 2)
            for (int mb = -3; mb <= 3; mb += 2) {
              const int mc = M - ma - mb;
              if (std::abs(mc) <= 2 && std::abs(ma + mb) <= jAB) state.push_back({ma, mb, mc});
            }
          if (order == 1) state.erase(state.begin());
          if (order == 2) state.pop_back();
          if (order == 3) std::reverse(state.begin(), state.end());
          for (const std::array<int, 3>& m : state) {
            const int coupled[] = {jAB, J, M};
            Expected e;
            multiply(e, 3, m[0], 3, m[1], jAB, m[0] + m[1]);
            multiply(e, jAB, m[0] + m[1], 2, m[2], J, M);
            const std::string label = label_of("three", {jAB, J, M, m[0], m[1], order});
            check(coefficients.term(coupled, m.data()), e, label);
            check(bounded.term(coupled, m.data()), e, "bounded " + label);
            ++terms;
          }
        }
  EXPECT_GT(terms, 500);
}

TEST(ExactCoefficients, PrintersNotesOfThreeMomentaStayWithTheirSquare) {
  // A printer notes its forms in a square's texts (magnitude_text, text_is_long, the LaTeX
  // forms); the store may hold another product in the same texts once the coupling changes.
  // Every term of every state of two runs, in the generators' order: each square's notes,
  // written the first time they are found empty, must be the notes of that square, never
  // another's, and a square found without notes has all of them unset.
  for (const std::array<int, 3>& three : {std::array<int, 3>{3, 3, 2}, {4, 2, 6}}) {
    ExactCoefficients coefficients(ExpansionScheme::three, three.data());
    int noted = 0;
    for (int jAB = three[0] + three[1]; jAB >= std::abs(three[0] - three[1]); jAB -= 2)
      for (int J = jAB + three[2]; J >= std::abs(jAB - three[2]); J -= 2)
        for (int M = J; M >= -J; M -= 2)
          for (int ma = -three[0]; ma <= three[0]; ma += 2)
            for (int mb = -three[1]; mb <= three[1]; mb += 2) {
              const int mc = M - ma - mb;
              if (std::abs(mc) > three[2] || std::abs(ma + mb) > jAB) continue;
              const int coupled[] = {jAB, J, M}, m[] = {ma, mb, mc};
              const std::string label = label_of("three", {jAB, J, M, ma, mb});
              Expected e;
              multiply(e, three[0], ma, three[1], mb, jAB, ma + mb);
              multiply(e, jAB, ma + mb, three[2], mc, J, M);
              const ExactCoefficient c = coefficients.term(coupled, m);
              check(c, e, label);
              const ExactSquareTexts& t = *c.square;
              const std::string note = t.p_digits + "/" + t.q_digits;
              if (t.magnitude_text.empty()) {
                EXPECT_TRUE(t.latex_magnitude.empty()) << label;
                EXPECT_TRUE(t.latex_approximation.empty()) << label;
                EXPECT_EQ(t.latex_width, -1) << label;
                EXPECT_EQ(t.text_is_long[0], -1) << label;
                EXPECT_EQ(t.text_is_long[1], -1) << label;
                t.magnitude_text = note;
                t.latex_magnitude = "\\" + note;
                t.latex_width = static_cast<double>(note.size());
                t.text_is_long[0] = t.text_is_long[1] = 0;
                ++noted;
              } else {
                EXPECT_EQ(t.magnitude_text, note) << label;
                EXPECT_EQ(t.latex_magnitude, "\\" + note) << label;
                EXPECT_EQ(t.latex_width, static_cast<double>(note.size())) << label;
              }
            }
    EXPECT_GT(noted, 50);
  }
}

TEST(ExactCoefficients, MirroredAndExchangedStatesOfFourMomenta) {
  // As above for both couplings of four momenta, zeros among the terms: spins all different,
  // and equal in pairs, whose terms of exchanged projections (m2, m1, ...), (..., m4, m3) share
  // their coefficients up to a phase.
  const int spin_sets[][4] = {{2, 1, 2, 3}, {3, 3, 2, 2}, {2, 2, 1, 1}};
  int zeros = 0, terms = 0;
  for (const auto& four : spin_sets) {
    const int a = four[0], b = four[1], c = four[2], d = four[3];
    ExactCoefficients serial(ExpansionScheme::four_serial, four);
    ExactCoefficients pair(ExpansionScheme::four_pair, four);
    // The generators' order: couplings and M downward, projections upward.
    for (int x = a + b; x >= std::abs(a - b); x -= 2)
      for (int y = a + b + c + d; y >= 0; --y)
        for (int J = a + b + c + d; J >= 0; --J)
          for (int M = J; M >= -J; M -= 2)
            for (int order = 0; order < (M < 0 ? 2 : 1); ++order) {
              std::vector<std::array<int, 4>> state;
              for (int m1 = -a; m1 <= a; m1 += 2)
                for (int m2 = -b; m2 <= b; m2 += 2)
                  for (int m3 = -c; m3 <= c; m3 += 2) {
                    const int m4 = M - m1 - m2 - m3;
                    if (std::abs(m4) <= d && std::abs(m1 + m2) <= x)
                      state.push_back({m1, m2, m3, m4});
                  }
              if (order == 1) std::reverse(state.begin(), state.end());
              const int coupled[] = {x, y, J, M};
              for (const std::array<int, 4>& m : state) {
                const std::string label =
                    label_of("", {a, b, c, d, x, y, J, M, m[0], m[1], m[2], order});
                const int m12 = m[0] + m[1], m123 = m12 + m[2], m34 = m[2] + m[3];
                // j12 = x, j123 = y, J.
                if (y >= std::abs(x - c) && y <= x + c && (x + c + y) % 2 == 0 &&
                    J >= std::abs(y - d) && J <= y + d && (y + d + J) % 2 == 0 &&
                    std::abs(m123) <= y) {
                  Expected e;
                  multiply(e, a, m[0], b, m[1], x, m12);
                  multiply(e, x, m12, c, m[2], y, m123);
                  multiply(e, y, m123, d, m[3], J, M);
                  zeros += e.sign == 0;
                  ++terms;
                  check(serial.term(coupled, m.data()), e, "serial" + label);
                }
                // j12 = x, j34 = y, J.
                if (y >= std::abs(c - d) && y <= c + d && (c + d + y) % 2 == 0 &&
                    J >= std::abs(x - y) && J <= x + y && (x + y + J) % 2 == 0 &&
                    std::abs(m34) <= y) {
                  Expected e;
                  multiply(e, a, m[0], b, m[1], x, m12);
                  multiply(e, c, m[2], d, m[3], y, m34);
                  multiply(e, x, m12, y, m34, J, M);
                  zeros += e.sign == 0;
                  ++terms;
                  check(pair.term(coupled, m.data()), e, "pair" + label);
                }
              }
            }
  }
  EXPECT_GT(zeros, 0);
  EXPECT_GT(terms, 5000);
}

TEST(ExactCoefficients, ProductsOfWideSquaresAndOfManyPrimes) {
  // Middle spins, whose products' squares pass a word (kept apart from those of one word), and
  // spins whose factorials hold more primes than a product's key has lanes (found by p/q only):
  // every term of a few states, each asked twice, the second found again.
  struct Case {
    int two_j[3];
    int two_jAB, two_J, two_M;
  };
  const Case cases[] = {{{20, 21, 22}, 29, 31, 1},
                        {{20, 21, 22}, 41, 19, -1},
                        {{40, 41, 60}, 57, 61, 3},
                        {{40, 41, 60}, 81, 21, -21}};
  int wide = 0;
  for (const Case& k : cases) {
    ExactCoefficients coefficients(ExpansionScheme::three, k.two_j);
    for (int pass = 0; pass < 2; ++pass) {
      for (int ma = -k.two_j[0]; ma <= k.two_j[0]; ma += 2)
        for (int mb = -k.two_j[1]; mb <= k.two_j[1]; mb += 2) {
          const int mc = k.two_M - ma - mb;
          if (std::abs(mc) > k.two_j[2] || std::abs(ma + mb) > k.two_jAB) continue;
          const int coupled[] = {k.two_jAB, k.two_J, k.two_M}, m[] = {ma, mb, mc};
          Expected e;
          multiply(e, k.two_j[0], ma, k.two_j[1], mb, k.two_jAB, ma + mb);
          multiply(e, k.two_jAB, ma + mb, k.two_j[2], mc, k.two_J, k.two_M);
          const ExactCoefficient c = coefficients.term(coupled, m);
          check(c, e, label_of("three", {k.two_j[0], k.two_jAB, k.two_J, ma, mb, pass}));
          wide += mpz_size(c.square->q.get_mpz_t()) > 1;
        }
    }
  }
  EXPECT_GT(wide, 0);
}

TEST(ExactCoefficients, RootsOfSquaresNearAndAtMidpoints) {
  // √(p/q) as the kernel rounds it: at midpoints between two doubles (p = (2X + 1)², q a power
  // of 4, each way to even), one unit either side of them (where the extended root cannot tell
  // and the exact comparisons decide), at the double's own values and at random squares of one
  // to five words, roots of 1 to 2^-900 among them.
  std::vector<std::pair<mpz_class, mpz_class>> squares;
  const mpz_class low = mpz_class(1) << 52;
  for (const mpz_class& X :
       std::vector<mpz_class>{low, low + 1, low + 2, low + 12345, (low << 1) - 1, (low << 1) - 2}) {
    for (const int scale : {54, 60, 200, 700}) {
      const mpz_class q = mpz_class(1) << (2 * scale);
      const mpz_class mid = (2 * X + 1) * (2 * X + 1);
      for (const mpz_class& p :
           std::vector<mpz_class>{mid, mid - 1, mid + 1, 4 * X * X, 4 * X * X + 1}) {
        squares.emplace_back(p, q);
      }
    }
  }
  gmp_randclass random(gmp_randinit_mt);
  random.seed(20);
  for (int k = 0; k < 20000; ++k) {
    const int q_bits = 1 + k % 320;
    mpz_class q = random.get_z_bits(q_bits) + 1;
    mpz_class p = random.get_z_bits(1 + (k / 7) % q_bits) + 1;
    if (p > q) std::swap(p, q);
    squares.emplace_back(p, q);
  }
  squares.emplace_back(1, 1);
  squares.emplace_back(1, mpz_class(1) << 1800);
  squares.emplace_back(3, mpz_class(1) << 2100);
  for (const auto& [p, q] : squares) {
    for (const int sign : {1, -1}) {
      EXPECT_EQ(nearest_root_of_square(sign, p, q), kernel::nearest_signed_root(sign, p, q))
          << p.get_str() << "/" << q.get_str();
    }
  }
}

}  // namespace
