// The exact squares from prime exponents (kernel/prime_factorised.h), through the kernel's exact
// functions (symbols.h), against the textbook sums with every factorial formed: every symbol of
// small spins, a table of large ones, zeros that only the cancellation of the sum gives, and
// values computed once with sympy. Each square must be the same rational number, in lowest terms.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

#include "prime_factorised.h"
#include "selection_rules.h"
#include "symbols.h"

namespace angmom::kernel {
namespace {

// ---- The textbook sums, every factorial formed -------------------------------------------------

mpz_class factorial(long long n) {
  mpz_class value;
  mpz_fac_ui(value.get_mpz_t(), static_cast<unsigned long>(n));
  return value;
}

struct Reference {
  int sign;
  mpq_class square;
};

Reference from_sum(const mpq_class& prefactor, const mpq_class& sum, int phase) {
  if (sum == 0) return {0, 0};
  return {phase * sgn(sum), prefactor * sum * sum};
}

// Δ²(a b c) of doubled spins.
mpq_class triangle(long long a, long long b, long long c) {
  mpq_class value(
      factorial((a + b - c) / 2) * factorial((a - b + c) / 2) * factorial((-a + b + c) / 2),
      factorial((a + b + c) / 2 + 1));
  value.canonicalize();
  return value;
}

// Racah's formula: (j1 j2 j3; m1 m2 m3) = (-1)^(j1-j2-m3) Δ(j1 j2 j3) √(Π (j ± m)!) Σ_k (-1)^k /
// (k! (j1+j2-j3-k)! (j1-m1-k)! (j2+m2-k)! (j3-j2+m1+k)! (j3-j1-m2+k)!).
Reference three_j_reference(long long j1, long long j2, long long j3, long long m1, long long m2,
                            long long m3) {
  const long long a = (j1 + j2 - j3) / 2, b = (j1 - m1) / 2, c = (j2 + m2) / 2;
  const long long d = (j3 - j2 + m1) / 2, e = (j3 - j1 - m2) / 2;
  mpq_class sum = 0;
  for (long long k = std::max({0LL, -d, -e}); k <= std::min({a, b, c}); ++k) {
    mpq_class term(k % 2 == 0 ? 1 : -1, factorial(k) * factorial(a - k) * factorial(b - k) *
                                            factorial(c - k) * factorial(d + k) * factorial(e + k));
    term.canonicalize();
    sum += term;
  }
  const mpq_class prefactor = triangle(j1, j2, j3) * factorial((j1 + m1) / 2) *
                              factorial((j1 - m1) / 2) * factorial((j2 + m2) / 2) *
                              factorial((j2 - m2) / 2) * factorial((j3 + m3) / 2) *
                              factorial((j3 - m3) / 2);
  return from_sum(prefactor, sum, std::llabs((j1 - j2 - m3) / 2) % 2 == 0 ? 1 : -1);
}

// Racah's sum Σ_t (-1)^t (t+1)! / (Π (t - α)! Π (β - t)!) of a 6j symbol.
mpq_class racah_reference(long long j1, long long j2, long long j3, long long j4, long long j5,
                          long long j6) {
  const long long alpha[4] = {(j1 + j2 + j3) / 2, (j1 + j5 + j6) / 2, (j4 + j2 + j6) / 2,
                              (j4 + j5 + j3) / 2};
  const long long beta[3] = {(j1 + j2 + j4 + j5) / 2, (j2 + j3 + j5 + j6) / 2,
                             (j3 + j1 + j6 + j4) / 2};
  mpq_class sum = 0;
  for (long long t = *std::max_element(alpha, alpha + 4); t <= *std::min_element(beta, beta + 3);
       ++t) {
    mpz_class down = 1;
    for (long long x : alpha) down *= factorial(t - x);
    for (long long x : beta) down *= factorial(x - t);
    mpq_class term(factorial(t + 1), down);
    term.canonicalize();
    sum += t % 2 == 0 ? term : mpq_class(-term);
  }
  return sum;
}

Reference six_j_reference(long long j1, long long j2, long long j3, long long j4, long long j5,
                          long long j6) {
  return from_sum(
      triangle(j1, j2, j3) * triangle(j1, j5, j6) * triangle(j4, j2, j6) * triangle(j4, j5, j3),
      racah_reference(j1, j2, j3, j4, j5, j6), 1);
}

// Σ_x (-1)^(2x) (2x + 1) {ja jb jab; jcd J x} {jc jd jcd; jb x jbd} {jac jbd J; x ja jc}, each
// 6j symbol as its triangle coefficients' root times Racah's sum: the three coefficients that
// depend on x appear twice, the six others once, under the root of the whole.
Reference nine_j_reference(long long ja, long long jb, long long jab, long long jc, long long jd,
                           long long jcd, long long jac, long long jbd, long long j) {
  mpq_class sum = 0;
  const long long lower =
      std::max({std::llabs(ja - j), std::llabs(jbd - jc), std::llabs(jb - jcd)});
  const long long upper = std::min({ja + j, jbd + jc, jb + jcd});
  for (long long x = lower; x <= upper; x += 2) {
    const mpq_class term =
        mpq_class(static_cast<long>(x + 1)) * triangle(ja, j, x) * triangle(jc, jbd, x) *
        triangle(jb, jcd, x) * racah_reference(jab, jcd, j, x, ja, jb) *
        racah_reference(jc, jd, jcd, jb, x, jbd) * racah_reference(jac, jbd, j, x, ja, jc);
    sum += x % 2 == 0 ? term : mpq_class(-term);
  }
  return from_sum(triangle(ja, jb, jab) * triangle(jc, jd, jcd) * triangle(jac, jbd, j) *
                      triangle(ja, jc, jac) * triangle(jb, jd, jbd) * triangle(jab, jcd, j),
                  sum, 1);
}

// ---- Checks ------------------------------------------------------------------------------------

// The same sign and rational number, and in lowest terms with a positive denominator.
void expect_same(const ExactSquare& square, const Reference& reference, const std::string& label) {
  SCOPED_TRACE(label);
  EXPECT_EQ(square.sign, reference.sign);
  ASSERT_GT(sgn(square.denominator), 0);
  EXPECT_EQ(mpq_class(square.numerator, square.denominator), reference.square);
  EXPECT_EQ(gcd(square.numerator, square.denominator), 1);
}

template <std::size_t n>
std::string label_of(const std::array<int, n>& s) {
  std::string label;
  for (int v : s) label += std::to_string(v) + " ";
  return label;
}

// The Clebsch-Gordan coefficient <j1 m1, j2 m2 | J M> = (-1)^(j1 - j2 + M) √(2J + 1)
// (j1 j2 J; m1 m2 -M).
Reference clebsch_gordan_reference(long long j1, long long m1, long long j2, long long m2,
                                   long long j, long long m) {
  Reference three_j = three_j_reference(j1, j2, j, m1, m2, -m);
  const int phase = std::llabs((j1 - j2 + m) / 2) % 2 == 0 ? 1 : -1;
  return {phase * three_j.sign, three_j.square * static_cast<long>(j + 1)};
}

void check_three_j(const std::array<int, 6>& s) {
  ExactSquare square;
  three_j_square(s[0], s[1], s[2], s[3], s[4], s[5], square);
  expect_same(square, three_j_reference(s[0], s[1], s[2], s[3], s[4], s[5]), "3j " + label_of(s));
  // The same spins as <j1 m1, j2 m2 | j3 -m3>.
  clebsch_gordan_square(s[0], s[3], s[1], s[4], s[2], -s[5], square);
  expect_same(square, clebsch_gordan_reference(s[0], s[3], s[1], s[4], s[2], -s[5]),
              "CG of 3j " + label_of(s));
}

void check_six_j(const std::array<int, 6>& s) {
  ExactSquare square;
  six_j_square(s[0], s[1], s[2], s[3], s[4], s[5], square);
  expect_same(square, six_j_reference(s[0], s[1], s[2], s[3], s[4], s[5]), "6j " + label_of(s));
}

void check_nine_j(const std::array<int, 9>& s) {
  ExactSquare square;
  nine_j_square(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], square);
  expect_same(square, nine_j_reference(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8]),
              "9j " + label_of(s));
}

// ---- Every symbol of small spins ---------------------------------------------------------------

TEST(PrimeFactorised, EverySmallThreeJAndClebschGordanMatchesTheFactorials) {
  constexpr int largest = 9;
  for (int a = 0; a <= largest; ++a)
    for (int b = 0; b <= largest; ++b)
      for (int c = std::abs(a - b); c <= std::min(a + b, largest); c += 2)
        for (int ma = -a; ma <= a; ma += 2)
          for (int mb = -b; mb <= b; mb += 2)
            if (std::abs(ma + mb) <= c) check_three_j({a, b, c, ma, mb, -ma - mb});
}

TEST(PrimeFactorised, EverySmallSixJMatchesTheFactorials) {
  constexpr int largest = 8;
  for (int a = 0; a <= largest; ++a)
    for (int b = 0; b <= largest; ++b)
      for (int c = std::abs(a - b); c <= std::min(a + b, largest); c += 2)
        for (int d = 0; d <= largest; ++d)
          for (int e = 0; e <= largest; ++e)
            for (int f = 0; f <= largest; ++f)
              if (six_j_admissible(a, b, c, d, e, f)) check_six_j({a, b, c, d, e, f});
}

TEST(PrimeFactorised, SmallNineJMatchesTheFactorials) {
  // Every admissible 9j symbol with the doubled spins 0..3 in its first two rows and J to match.
  constexpr int largest = 3;
  for (int a = 0; a <= largest; ++a)
    for (int b = 0; b <= largest; ++b)
      for (int ab = std::abs(a - b); ab <= a + b; ab += 2)
        for (int c = 0; c <= largest; ++c)
          for (int d = 0; d <= largest; ++d)
            for (int cd = std::abs(c - d); cd <= c + d; cd += 2)
              for (int ac = std::abs(a - c); ac <= a + c; ac += 2)
                for (int bd = std::abs(b - d); bd <= b + d; bd += 2)
                  for (int j = std::abs(ac - bd); j <= ac + bd; j += 2)
                    if (triad_holds(ab, cd, j)) check_nine_j({a, b, ab, c, d, cd, ac, bd, j});
}

// ---- Large spins -------------------------------------------------------------------------------

TEST(PrimeFactorised, LargeSymbolsMatchTheFactorials) {
  // Sums of hundreds of terms with 3001! and 4001! among the factorials; stretched and
  // nearly stretched projections, whose sums have one or two terms; a 9j symbol at 2j = 400
  // whose x runs over three values.
  const std::array<int, 6> three_j[] = {
      {2000, 1014, 1764, -160, -48, 208}, {2000, 1334, 1442, 1230, -906, -324},
      {2000, 2000, 2000, 2000, -2000, 0}, {1999, 1001, 1000, -1, 1, 0},
      {1000, 999, 1001, 1000, -999, -1},  {2000, 1998, 2, 2, -2, 0},
      {501, 499, 600, 17, -233, 216}};
  for (const auto& s : three_j) check_three_j(s);
  const std::array<int, 6> six_j[] = {{2000, 1800, 1600, 1900, 1700, 1500},
                                      {2000, 2000, 2000, 2000, 2000, 2000},
                                      {2000, 1000, 1000, 1000, 1000, 2000},
                                      {1999, 1001, 1000, 1500, 1500, 1999},
                                      {700, 300, 500, 650, 450, 550}};
  for (const auto& s : six_j) check_six_j(s);
  const std::array<int, 9> nine_j[] = {{400, 398, 2, 396, 394, 2, 4, 4, 2},
                                       {400, 200, 300, 200, 100, 200, 300, 200, 300},
                                       {101, 51, 100, 49, 100, 99, 100, 101, 99}};
  for (const auto& s : nine_j) check_nine_j(s);
}

// ---- Zeros of the sums -------------------------------------------------------------------------

TEST(PrimeFactorised, SumsThatCancelGiveTheZeroSquare) {
  // Admissible symbols whose sums cancel to zero: found by a scan with exact fractions, and
  // (j1 j2 j3; 0 0 0) with odd j1 + j2 + j3, whose terms cancel in pairs, at large spins too.
  const std::array<int, 6> three_j[] = {
      {4, 3, 3, -2, 1, 1}, {5, 5, 4, 1, 1, -2}, {6, 4, 6, 4, 0, -4}, {2000, 1998, 1000, 0, 0, 0}};
  const std::array<int, 6> six_j[] = {{3, 2, 3, 6, 7, 6}, {4, 3, 5, 10, 9, 9}, {4, 4, 4, 3, 3, 3}};
  const std::array<int, 9> nine_j[] = {{6, 5, 5, 6, 4, 4, 6, 3, 3}, {6, 6, 2, 5, 4, 5, 5, 4, 5}};
  ExactSquare square;
  for (const auto& s : three_j) {
    SCOPED_TRACE(label_of(s));
    three_j_square(s[0], s[1], s[2], s[3], s[4], s[5], square);
    EXPECT_EQ(square.sign, 0);
    EXPECT_EQ(square.numerator, 0);
    EXPECT_EQ(square.denominator, 1);
    clebsch_gordan_square(s[0], s[3], s[1], s[4], s[2], -s[5], square);
    EXPECT_EQ(square.sign, 0);
    EXPECT_EQ(square.numerator, 0);
  }
  for (const auto& s : six_j) {
    SCOPED_TRACE(label_of(s));
    six_j_square(s[0], s[1], s[2], s[3], s[4], s[5], square);
    EXPECT_EQ(square.sign, 0);
    EXPECT_EQ(square.numerator, 0);
    EXPECT_EQ(square.denominator, 1);
  }
  for (const auto& s : nine_j) {
    SCOPED_TRACE(label_of(s));
    nine_j_square(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], square);
    EXPECT_EQ(square.sign, 0);
    EXPECT_EQ(square.numerator, 0);
    EXPECT_EQ(square.denominator, 1);
  }
}

// ---- Values from elsewhere ---------------------------------------------------------------------

// sympy.physics.wigner (wigner_3j, clebsch_gordan, wigner_6j, wigner_9j), computed once: the
// sign of each symbol and its square in lowest terms. Doubled spins; the Clebsch-Gordan
// coefficients as <j1 m1, j2 m2 | J M>.
struct Stored {
  char kind;  // '3' 3j, 'C' Clebsch-Gordan, '6' 6j, '9' 9j
  std::array<int, 9> spins;
  int sign;
  const char* square;
};

const Stored stored[] = {
    {'3', {4, 4, 4, 2, -2, 0}, 1, "1/70"},
    {'3', {9, 7, 4, -3, 5, -2}, -1, "289/9240"},
    {'3', {10, 6, 8, 4, -2, -2}, 1, "128/6435"},
    {'3', {20, 18, 14, -6, 10, -4}, 1, "176/37145"},
    {'C', {9, -3, 7, 5, 4, 2}, -1, "289/1848"},
    {'C', {3, 1, 5, -3, 4, -2}, 1, "1/42"},
    {'C', {5, -5, 3, 3, 2, -2}, -1, "1/2"},
    {'C', {20, 6, 18, -10, 14, -4}, -1, "528/7429"},
    {'6', {4, 4, 4, 4, 4, 4}, -1, "9/4900"},
    {'6', {3, 5, 4, 7, 3, 6}, -1, "3/245"},
    {'6', {10, 8, 6, 4, 8, 6}, -1, "289/63504"},
    {'9', {1, 3, 2, 3, 1, 2, 2, 2, 2}, -1, "1/576"},
    {'9', {4, 2, 4, 2, 4, 4, 4, 4, 4}, 1, "1/22500"},
    {'9', {3, 5, 4, 4, 2, 4, 5, 5, 6}, -1, "1/3858750"},
};

TEST(PrimeFactorised, MatchesStoredSympyValues) {
  for (const Stored& v : stored) {
    const auto& s = v.spins;
    ExactSquare square;
    switch (v.kind) {
      case '3':
        three_j_square(s[0], s[1], s[2], s[3], s[4], s[5], square);
        break;
      case 'C':
        clebsch_gordan_square(s[0], s[1], s[2], s[3], s[4], s[5], square);
        break;
      case '6':
        six_j_square(s[0], s[1], s[2], s[3], s[4], s[5], square);
        break;
      default:
        nine_j_square(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], square);
    }
    expect_same(square, {v.sign, mpq_class(v.square)}, std::string(1, v.kind) + " " + label_of(s));
  }
}

}  // namespace
}  // namespace angmom::kernel

// ---- Whole coupled states ----------------------------------------------------------------------

namespace angmom::kernel {
namespace {

// Every coefficient of the state |j1 j2; J M> from the walk down m1, in both forms, against the
// single coefficients; and the product of each factorised coefficient with the one before it
// against the product of the squares reduced by a gcd.
void check_column(int two_j1, int two_j2, int two_J, int two_M) {
  // A column left longer by a state before: only the squares of this state are its own.
  std::vector<ExactSquare> column(static_cast<std::size_t>(two_j1 + 2));
  std::vector<FactorisedSquare> factors;
  const std::size_t walked = clebsch_gordan_column_factorised(two_j1, two_j2, two_J, two_M, column);
  const int count = primes_up_to((two_j1 + two_j2 + two_J) / 2 + 2);
  clebsch_gordan_column_factors(two_j1, two_j2, two_J, two_M, count, factors);
  const int two_top = std::min(two_j1, two_M + two_j2);
  const int n = (two_top - std::max(-two_j1, two_M - two_j2)) / 2 + 1;
  const std::string state = label_of(std::array<int, 4>{two_j1, two_j2, two_J, two_M});
  ASSERT_EQ(walked, static_cast<std::size_t>(n)) << state;
  ASSERT_EQ(factors.size(), static_cast<std::size_t>(n)) << state;
  // A walk stopped after its first half (as a state of equal spins asks) gives those squares.
  std::vector<ExactSquare> half;
  const std::size_t most = static_cast<std::size_t>(n + 1) / 2;
  ASSERT_EQ(clebsch_gordan_column_factorised(two_j1, two_j2, two_J, two_M, half, most), most)
      << state;
  for (std::size_t i = 0; i < most; ++i) {
    EXPECT_EQ(half[i].numerator, column[i].numerator) << state << " i " << i;
    EXPECT_EQ(half[i].denominator, column[i].denominator) << state << " i " << i;
    EXPECT_EQ(half[i].sign, column[i].sign) << state << " i " << i;
  }
  ExactSquare single, product;
  for (int i = 0; i < n; ++i) {
    const int two_m1 = two_top - 2 * i;
    const std::string term = state + " m1 " + std::to_string(two_m1);
    clebsch_gordan_square(two_j1, two_m1, two_j2, two_M - two_m1, two_J, two_M, single);
    EXPECT_EQ(column[i].sign, single.sign) << term;
    EXPECT_EQ(column[i].numerator, single.numerator) << term;
    EXPECT_EQ(column[i].denominator, single.denominator) << term;
    bool rational = false;
    const FactorisedSquare* alone[] = {&factors[i]};
    multiply_factorised(alone, 1, product, rational);
    EXPECT_EQ(product.sign, single.sign) << term;
    EXPECT_EQ(product.numerator, single.numerator) << term;
    EXPECT_EQ(product.denominator, single.denominator) << term;
    EXPECT_EQ(rational, mpz_perfect_square_p(single.numerator.get_mpz_t()) != 0 &&
                            mpz_perfect_square_p(single.denominator.get_mpz_t()) != 0)
        << term;
    if (i == 0) continue;
    const FactorisedSquare* pair[] = {&factors[i - 1], &factors[i]};
    multiply_factorised(pair, 2, product, rational);
    mpq_class expected(column[i - 1].numerator * column[i].numerator,
                       column[i - 1].denominator * column[i].denominator);
    expected.canonicalize();
    EXPECT_EQ(product.sign, column[i - 1].sign * column[i].sign) << term;
    EXPECT_EQ(product.numerator, expected.get_num()) << term;
    EXPECT_EQ(product.denominator, expected.get_den()) << term;
  }
}

TEST(PrimeFactorisedColumn, EveryStateOfSmallSpinsMatchesTheSingleCoefficients) {
  constexpr int largest = 10;
  for (int a = 0; a <= largest; ++a)
    for (int b = 0; b <= largest; ++b)
      for (int J = std::abs(a - b); J <= a + b; J += 2)
        for (int M = -J; M <= J; M += 2) check_column(a, b, J, M);
}

TEST(PrimeFactorisedColumn, LargeStatesMatchTheSingleCoefficients) {
  // Stretched and middle states at the top of the range, with sums of hundreds of terms, and a
  // state whose recurrence passes through zeros of Racah's sum, (25/2 13/2; 13/2 ...).
  const std::array<int, 4> states[] = {
      {1000, 1000, 2000, 0}, {1000, 1000, 0, 0},     {1000, 999, 1001, 1}, {2000, 1, 1999, -1999},
      {301, 299, 200, -36},  {700, 1300, 1000, 998}, {25, 13, 16, 0},      {25, 13, 14, 2}};
  for (const auto& s : states) check_column(s[0], s[1], s[2], s[3]);
}

// A column cut at `least_bits` (irrational) and `least_rational_bits`: every square left
// unformed has p q of at least that many bits and its root correctly rounded, every other square
// is the exact one; gives how many of the squares were cut.
int check_cut_column(const std::array<int, 4>& s, long long least_bits,
                     long long least_rational_bits) {
  std::vector<ExactSquare> exact, column;
  std::vector<CutSquare> cuts;
  const std::size_t n = clebsch_gordan_column_factorised(s[0], s[1], s[2], s[3], exact);
  const ColumnCut cut{least_bits, least_rational_bits};
  EXPECT_EQ(clebsch_gordan_column_cut(s[0], s[1], s[2], s[3], cut, column, cuts), n);
  int cut_count = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::string term = label_of(s) + " i " + std::to_string(i);
    const ExactSquare& e = exact[i];
    EXPECT_EQ(column[i].sign, e.sign) << term;
    if (!cuts[i].cut) {
      EXPECT_EQ(column[i].numerator, e.numerator) << term;
      EXPECT_EQ(column[i].denominator, e.denominator) << term;
      continue;
    }
    ++cut_count;
    EXPECT_NE(e.sign, 0) << term;
    const bool rational = mpz_perfect_square_p(e.numerator.get_mpz_t()) != 0 &&
                          mpz_perfect_square_p(e.denominator.get_mpz_t()) != 0;
    EXPECT_EQ(cuts[i].rational, rational) << term;
    // p q >= 2^b exactly when p q has more than b bits.
    const mpz_class pq = e.numerator * e.denominator;
    const auto bits = static_cast<long long>(mpz_sizeinbase(pq.get_mpz_t(), 2));
    EXPECT_GT(bits, rational ? least_rational_bits : least_bits) << term;
    EXPECT_EQ(cuts[i].magnitude, nearest_signed_root(1, e.numerator, e.denominator)) << term;
  }
  return cut_count;
}

TEST(PrimeFactorisedColumn, CutSquaresAreLongAndCorrectlyRounded) {
  struct Case {
    std::array<int, 4> state;
    long long least_bits, least_rational_bits;
    int fewest_cut, most_cut;  // of the column's squares
  };
  const Case cases[] = {
      // No bound: every square whose root is certain is cut, nearly all (a root near a midpoint
      // between doubles is formed exactly, about one in a hundred).
      {{200, 200, 200, 0}, 0, 0, 190, 201},
      {{200, 200, 398, 2}, 0, 0, 190, 200},
      {{150, 81, 101, 33}, 0, 0, 75, 82},
      // Bounds about the squares' sizes (p q of some 300 to 800 bits), so that some squares of
      // a column are cut and some not, and the bound of the 60-character line.
      {{200, 200, 200, 0}, 400, 300, 100, 190},
      {{200, 200, 200, 0}, 188, 400, 190, 201},
      {{80, 80, 60, 10}, 188, 400, 1, 150},
      {{301, 299, 200, -36}, 188, 400, 200, 300},
      // Spins whose numbers pass the words: the general path, which cuts nothing.
      {{1000, 999, 1001, 1}, 188, 400, 0, 0},
  };
  for (const Case& c : cases) {
    const int cut = check_cut_column(c.state, c.least_bits, c.least_rational_bits);
    EXPECT_GE(cut, c.fewest_cut) << label_of(c.state);
    EXPECT_LE(cut, c.most_cut) << label_of(c.state);
  }
}

}  // namespace
}  // namespace angmom::kernel
