// The families of families.h: the 3j and 6j symbols over j3 and the coefficients of a coupling by
// a certified recurrence, or from the tables of small symbols, with the single symbols' pipelines
// for every value neither gives.
#include "families.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "double_double.h"
#include "selection_rules.h"
#include "symbol_tables.h"
#include "symbols.h"

namespace angmom::kernel {

namespace {

long long magnitude_of(long long x) { return x < 0 ? -x : x; }

// double_double.h's multiply, divide and square_root, operation for operation (so the same bits),
// forced inline into the recurrence's variants: there the compiler's budget for inlining may run
// out (it did once the split family below was added, costing the whole families 5%), and an
// out-of-line copy, compiled for every processor, calls the C library's fma where the variant
// with fused multiply-add has one instruction.
[[gnu::always_inline]] inline Double2 multiply_inline(const Double2& x, const Double2& y) {
  const Double2 p = two_product(x.hi, y.hi);
  const double cross = std::fma(x.hi, y.lo, x.lo * y.hi);
  return quick_two_sum(p.hi, p.lo + cross);
}
[[gnu::always_inline]] inline Double2 multiply_inline(const Double2& x, double y) {
  const Double2 p = two_product(x.hi, y);
  return quick_two_sum(p.hi, std::fma(x.lo, y, p.lo));
}
[[gnu::always_inline]] inline Double2 add_inline(const Double2& x, const Double2& y) {
  const Double2 s = two_sum(x.hi, y.hi);
  const Double2 t = two_sum(x.lo, y.lo);
  const Double2 u = quick_two_sum(s.hi, s.lo + t.hi);
  return quick_two_sum(u.hi, u.lo + t.lo);
}
[[gnu::always_inline]] inline Double2 divide_inline(const Double2& x, const Double2& y) {
  const double q1 = x.hi / y.hi;
  Double2 r = add_inline(x, negated(multiply_inline(y, q1)));
  const double q2 = r.hi / y.hi;
  r = add_inline(r, negated(multiply_inline(y, q2)));
  const double q3 = r.hi / y.hi;
  const Double2 q = quick_two_sum(q1, q2);
  return add_inline(q, {q3, 0.0});
}
[[gnu::always_inline]] inline Double2 square_root_inline(const Double2& a) {
  const double x = std::sqrt(a.hi);
  const Double2 residual = add_inline(a, negated(two_product(x, x)));
  return quick_two_sum(x, residual.hi / (2 * x));
}

}  // namespace

// ---- Ranges -------------------------------------------------------------------------------------

FamilyRange three_j_family_range(int two_j1, int two_j2, int two_m1, int two_m2) {
  const long long two_low = magnitude_of(static_cast<long long>(two_j1) - two_j2);
  const long long two_high = static_cast<long long>(two_j1) + two_j2;
  const long long two_m = magnitude_of(static_cast<long long>(two_m1) + two_m2);
  long long first = two_low;
  // Below |m1 + m2| the projection -m1 - m2 does not belong to j3; j3 keeps the parity of
  // j1 + j2, so that j1 + j2 + j3 stays whole.
  if (two_m > first) first = two_m + ((two_m - two_low) & 1);
  if (first > two_high) return {static_cast<int>(std::min(first, two_high + 2)), 0};
  return {static_cast<int>(first), static_cast<int>((two_high - first) / 2 + 1)};
}

FamilyRange six_j_family_range(int two_j1, int two_j2, int two_j4, int two_j5) {
  const long long first = std::max(magnitude_of(static_cast<long long>(two_j1) - two_j2),
                                   magnitude_of(static_cast<long long>(two_j4) - two_j5));
  const long long last =
      std::min(static_cast<long long>(two_j1) + two_j2, static_cast<long long>(two_j4) + two_j5);
  // Both triads (j1 j2 j3) and (j4 j5 j3) need j3 of the parity of their sums.
  if (((two_j1 + two_j2 + two_j4 + two_j5) & 1) != 0 || first > last) {
    return {static_cast<int>(first), 0};
  }
  return {static_cast<int>(first), static_cast<int>((last - first) / 2 + 1)};
}

// ---- The 3j family by its recurrence ----------------------------------------------------------
//
// With M = m1 + m2, the coefficients c_J = <j1 m1, j2 m2 | J M> over J = J0 ... J1 (the family's
// range) are the components of the product state |j1 m1> |j2 m2> in the coupled states |J M>:
// a unit vector (the coupled states are orthonormal and span the product state), and an
// eigenvector, for the eigenvalue m1, of the operator J1z in those coupled states. By the
// Wigner-Eckart theorem J1z connects J only to J - 1, J and J + 1, so its matrix T is symmetric
// and tridiagonal, with (in doubled spins, a = 2J(2J + 2), b = 2j1(2j1 + 2), c = 2j2(2j2 + 2))
//   T_JJ - m1 = (2M (a + b - c) - 2a 2m1) / (4a)   (J > 0; -m1 at J = 0, where M = 0), and
//   T_(J-1,J) = √(A B C / (64 (2J)² ((2J)² - 1))),  A = (2J)² - (2M)², B = (2J)² - (2j1 - 2j2)²,
//     C = (2j1 + 2j2 + 2)² - (2J)²,
// positive inside the range, so the recurrence never divides by zero. Its other eigenvalues, the
// other m1' of the product states of this M, lie at least g = 1 from m1: for any vector u = α v
// + w (v the exact unit eigenvector, w orthogonal to it), |w| <= |(T - m1) u| / g. The 6j family
// and the rows of a coupling's table are eigenvectors of such matrices too, with their own gaps
// (below); certified_eigenvector serves all three.
//
// The recurrence in double-double, from J1 down while the solution grows (where it is stable)
// and from J0 up to that point, the two joined there, normalised (in the bound), and signed by a
// component k whose exact sign is known: c_J1 > 0 (the stretched coefficient is positive with the
// Condon-Shortley phase), or a single symbol's. Then, for the vector u as computed:
// - the residual r = (T - m1) u in double-double. T's entries are within 2^-101.3 of their values
//   relative (an exact integer product, a quotient within 3u^2 and its root by scaled_root, u =
//   2^-53; the diagonal one quotient), each product within 7u^2 < 2^-103 and each of the two sums
//   (add_fast) within 2^-104.4 of its operands' magnitudes, at most the sum m_J of the three
//   products' magnitudes: each component within 2^-100.6 m_J, bounded here by 2^-98 m_J,
//   which also covers the plain-double rounding of m_J; below the normal range each operation may
//   lose 2^-1074 more, covered by 2^-1000 per component. So |w| <= W = (|r̃| + 2^-98 |m| + n
//   2^-1000) / g.
// - |u|² as s̃ within (n + 2) 2^-102 s̃ (products within 7u^2, each of the n positive sums within
//   2^-104.4 of the sum so far), so ν = |s̃ - 1| + (n + 2) 2^-102 s̃ bounds ||u|² - 1| and so ||u| -
//   1|.
// - With u = α v + w: α² = |u|² - |w|², so | |u| - |α| | = |w|² / (|u| + |α|) <= W² / |u|; where
//   |u_k| > 2W with the sign of v_k, α > 0 (else |u_k| = sign(v_k)(α v_k + w_k) <= W). Then
//   every component of u - v is within
//   |u - v| <= |1 - |u|| + (|u| - α) + |w| <= δ = ν + W + W² / (1 - ν).
// The 3j symbol is (-1)^(j1 - j2 + M) c_J / √(2J + 1), formed as u_J × (2J + 1)^(-1/2) (the
// root within 2^-102.2, reciprocal_root, from a table) within 2^-100.2 relative with the products
// (the 6j symbol likewise with the weight (2j3 + 1)(2j6 + 1), a coefficient of the table with the
// weight 1; u itself is the computed vector times its normalising factor, certified_eigenvector);
// so each value is certified with the slack δ / √weight (widened by 2^-48 for the rounding of
// δ times the root's high part) and 2^-99 relative, and evaluated as a single symbol where it is
// not (a value within δ of zero, or near a halfway point). Vectors too wide or not finite
// (overflow, which the rescaling below prevents, NaN) leave every value to the single symbol.

namespace {

// The working vectors of one thread, kept for reuse.
struct RecurrenceStorage {
  std::vector<Double2> off_diagonal;  // [i]: T between the i-1-th and the i-th J
  std::vector<Double2> reciprocals;   // [i]: 1 / off_diagonal[i], for the recurrence only
  std::vector<Double2> diagonal;      // T_JJ - m1
  std::vector<Double2> vector;
  std::vector<Double2> lower;  // the solution up from the first J
  std::vector<Double2> roots;  // each value's weight^(-1/2), for the values four at a time
};

// An off-diagonal element t = c √q (q > 0 a double-double, c a power of two) and its reciprocal,
// for the recurrence only, from one root and one quotient: y = fl(1 / fl(√q.hi)) is within
// ε <= 2u of q^(-1/2) (u = 2^-53), and one Newton step y' = y (1 + e/2), e ≈ 1 - q y² formed from
// the exact y² = p.hi + p.lo and q.hi p.hi = r.hi + r.lo (two_product; 1 - r.hi exact, r.hi within
// 4.1u of 1) within 15u² of its value (the roundings of three differences and sums of size at
// most 5u, and the dropped q.lo p.lo), brings y' within 1.5 ε² + ε³ + 7.5u² + 2.1u² (the
// rounding of y e / 2) < 16u² of q^(-1/2) relative; then √q = q y' (the product within 7u²) within
// 23u² of √q. So t is within 23u² plus half of q's own error (3u² for a quotient: 1.5u²) < 2^-101.3
// of its value relative; the reciprocal's accuracy is no part of any bound.
struct OffDiagonal {
  Double2 value, reciprocal;
};
[[gnu::always_inline]] inline OffDiagonal scaled_root(const Double2& q, double power_of_two) {
  const double y = 1 / std::sqrt(q.hi);
  const Double2 p = two_product(y, y);
  const Double2 r = two_product(q.hi, p.hi);
  const double e = ((1 - r.hi) - r.lo) - (q.hi * p.lo + q.lo * p.hi);
  const Double2 inverse_root = quick_two_sum(y, y * e * 0.5);
  const Double2 root = multiply(q, inverse_root);
  return {{root.hi * power_of_two, root.lo * power_of_two},
          {inverse_root.hi / power_of_two, inverse_root.lo / power_of_two}};
}

[[gnu::always_inline]] inline OffDiagonal off_diagonal_element(long long two_j, long long two_m,
                                                               long long two_j1, long long two_j2) {
  const long long j_squared = two_j * two_j;
  const double a = static_cast<double>(j_squared - two_m * two_m);
  const double b = static_cast<double>(j_squared - (two_j1 - two_j2) * (two_j1 - two_j2));
  const double c = static_cast<double>((two_j1 + two_j2 + 2) * (two_j1 + two_j2 + 2) - j_squared);
  // A B < 2^48 exactly, times C (< 2^24) exactly in double-double; the denominator (2J)²((2J)² -
  // 1) < 2^48 exactly; the factor 1/64 under the root is 1/8 outside it, exactly.
  const Double2 numerator = two_product(a * b, c);
  return scaled_root(divide(numerator, static_cast<double>(j_squared * (j_squared - 1))), 0.125);
}

[[gnu::always_inline]] inline Double2 diagonal_element(long long two_j, long long two_m,
                                                       long long two_m1, long long two_j1,
                                                       long long two_j2) {
  if (two_j == 0) return {-0.5 * static_cast<double>(two_m1), 0.0};
  const long long a = two_j * (two_j + 2), b = two_j1 * (two_j1 + 2), c = two_j2 * (two_j2 + 2);
  // Below 2^38 in magnitude and 2^26: exact doubles.
  const long long numerator = two_m * (a + b - c) - 2 * a * two_m1;
  return divide(Double2{static_cast<double>(numerator), 0.0}, static_cast<double>(4 * a));
}

// The 6j family's matrix (see the 6j family below), with 2J the doubled varying j3 and
// P(x) = x (x + 2) = 4 j (j + 1) of a doubled x: the diagonal element less the eigenvalue
//   [P(2J)(-P(2J) + P(a) + P(b)) + P(l2)(P(2J) + P(a) - P(b)) + P(l3)(P(2J) - P(a) + P(b))
//    - 2 P(2J) P(l1)] / (4 P(2J))   (J > 0; (P(a) + P(l2) - P(l1)) / 2 at J = 0, where a = b and
//    l2 = l3),
// each term below 2^51, so the numerator is an exact integer and the quotient within 3u^2; and the
// off-diagonal element between J - 1 and J, √(A B C D / (64 (2J)² ((2J)² - 1))) with A = (2J)² -
// (a - b)², B = (a + b + 2)² - (2J)², C = (2J)² - (l2 - l3)², D = (l2 + l3 + 2)² - (2J)²: A B and
// C D below 2^48 exactly, their product exactly in double-double, the rest as for the 3j family.
[[gnu::always_inline]] inline long long doubled_casimir(long long two_x) {
  return two_x * (two_x + 2);
}

[[gnu::always_inline]] inline Double2 six_j_diagonal(long long two_j, long long a, long long b,
                                                     long long l1, long long l2, long long l3) {
  const long long pj = doubled_casimir(two_j), pa = doubled_casimir(a), pb = doubled_casimir(b);
  const long long p1 = doubled_casimir(l1), p2 = doubled_casimir(l2), p3 = doubled_casimir(l3);
  if (two_j == 0) return {0.5 * static_cast<double>(pa + p2 - p1), 0.0};
  const long long numerator =
      pj * (-pj + pa + pb) + p2 * (pj + pa - pb) + p3 * (pj - pa + pb) - 2 * pj * p1;
  return divide(Double2{static_cast<double>(numerator), 0.0}, static_cast<double>(4 * pj));
}

[[gnu::always_inline]] inline OffDiagonal six_j_off_diagonal(long long two_j, long long a,
                                                             long long b, long long l2,
                                                             long long l3) {
  const long long j_squared = two_j * two_j;
  const double first = static_cast<double>(j_squared - (a - b) * (a - b));
  const double second = static_cast<double>((a + b + 2) * (a + b + 2) - j_squared);
  const double third = static_cast<double>(j_squared - (l2 - l3) * (l2 - l3));
  const double fourth = static_cast<double>((l2 + l3 + 2) * (l2 + l3 + 2) - j_squared);
  const Double2 numerator = two_product(first * second, third * fourth);
  return scaled_root(divide(numerator, static_cast<double>(j_squared * (j_squared - 1))), 0.125);
}

// x + y in eight operations rather than the accurate sum's fourteen: the high parts' sum is exact
// (two_sum); x.lo + y.lo is within u (|x.lo| + |y.lo|) <= u^2 (|x| + |y|)(1 + u) of its value,
// and adding it to the error term s.lo (at most u |s| <= u (|x| + |y|)(1 + u)) rounds by at most
// u (|s.lo| + |x.lo + y.lo|); quick_two_sum is then exact (s.hi is the rounded sum, and the
// term at most of order u s.hi; where s.hi = 0, s.lo = 0 too). So the result is within
// 3u^2 (1 + u)^2 (|x| + |y|) < 2^-104.4 (|x| + |y|) of x + y: relative to the operands'
// magnitudes, not to the sum, which is all the bounds below need.
[[gnu::always_inline]] inline Double2 add_fast(const Double2& x, const Double2& y) {
  const Double2 s = two_sum(x.hi, y.hi);
  return quick_two_sum(s.hi, s.lo + (x.lo + y.lo));
}

// w^(-1/2) for an integer 1 <= w < 2^26 by one Newton step from y = fl(1 / fl(√w)), within
// ε = 2u + u^2 of it relative (u = 2^-53). The residual e* = 1 - w y^2 is formed from the exact
// y^2 = p.hi + p.lo and w p.hi = q.hi + q.lo (two_product, w p.hi exact in two doubles): 1 - q.hi
// is exact (q.hi lies within 4.1u of 1), and the two further roundings, of size at most 4.2u, and
// that of w p.lo (at most u) put e within 10u^2 of e*. The step y (1 + e* / 2) is within
// 1.5 ε^2 + ε^3 < 6.1u^2 of w^(-1/2); using e adds y |e - e*| / 2 <= 5u^2, the rounding of y e / 2
// (about 2u y) 2.1u^2, and quick_two_sum is exact: within 13.2u^2 < 2^-102.2, relative.
[[gnu::always_inline]] inline Double2 reciprocal_root(double w) {
  const double y = 1 / std::sqrt(w);
  const Double2 p = two_product(y, y);
  const Double2 q = two_product(w, p.hi);
  const double residual = ((1 - q.hi) - q.lo) - w * p.lo;
  return quick_two_sum(y, y * residual * 0.5);
}

// (2j + 1)^(-1/2) for every doubled j from 0 to largest_two_j by reciprocal_root, built once at
// the first call (the initialization of a function-local static is safe from several threads;
// 32 kB); a family takes the table once and reads it inline (inverse_root_in), forming the root
// afresh beyond.
const Double2* inverse_roots_of_weights() {
  static const std::vector<Double2> roots = [] {
    std::vector<Double2> table(largest_two_j + 1);
    for (int i = 0; i <= largest_two_j; ++i) {
      table[static_cast<std::size_t>(i)] = reciprocal_root(static_cast<double>(i + 1));
    }
    return table;
  }();
  return roots.data();
}

[[gnu::always_inline]] inline Double2 inverse_root_in(const Double2* roots, long long two_j) {
  return two_j <= largest_two_j ? roots[two_j] : reciprocal_root(static_cast<double>(two_j + 1));
}

[[gnu::always_inline]] inline Double2 scaled(const Double2& x, double power_of_two) {
  return {x.hi * power_of_two, x.lo * power_of_two};
}

// a x + b y for the recurrence's chain: the exact products of the high parts (two_product), their
// exact sum (two_sum), and the rest (the products' errors and the cross terms, within about u^2
// of |a x| + |b y|) added to its low part, left unnormalised: the next step's products need only
// the high part at once. Its inputs may be unnormalised too, their low parts at most of the order
// of u times the magnitudes they came from, so the dropped products of two low parts stay of
// that order u^2.
[[gnu::always_inline]] inline Double2 chain_step(const Double2& a, const Double2& x,
                                                 const Double2& b, const Double2& y) {
  const Double2 p = two_product(a.hi, x.hi);
  const Double2 q = two_product(b.hi, y.hi);
  const Double2 s = two_sum(p.hi, q.hi);
  const double rest =
      (p.lo + std::fma(a.hi, x.lo, a.lo * x.hi)) + (q.lo + std::fma(b.hi, y.lo, b.lo * y.hi));
  return {s.hi, s.lo + rest};
}

// Multiplies entries [from, to) by 2^-500 once the last of them exceeds 2^500, so that no
// partial solution overflows; entries far below the largest may fall below the normal range,
// where their relative accuracy is lost, but each such value is then far inside the bound δ and
// is given by its single symbol.
[[gnu::always_inline]] inline void keep_in_range(std::vector<Double2>& u, std::size_t from,
                                                 std::size_t to, std::size_t last) {
  if (!(std::fabs(u[last].hi) > 0x1p500)) return;
  for (std::size_t i = from; i < to; ++i) u[i] = scaled(u[i], 0x1p-500);
}

// Whether the processor has AVX2 and FMA, asked once.
inline bool avx2_available() {
  static const bool available = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return available;
}

// The sums over the rows of a vector v that its bound takes: |v|² in double-double, and the
// squares of the rows' residuals and of their products' magnitudes in plain doubles.
struct ResidualSums {
  Double2 length = {0.0, 0.0};
  double residual = 0, magnitudes = 0;
};

// Row i (of n) of (T - λ) v and v_i², added to the sums: its products and sums as the bound
// (above) takes them.
[[gnu::always_inline]] inline void residual_row(const Double2* t, const Double2* d,
                                                const Double2* u, std::size_t i, std::size_t n,
                                                ResidualSums& sums) {
  sums.length = add_fast(sums.length, multiply_inline(u[i], u[i]));
  const Double2 below = i > 0 ? multiply_inline(t[i], u[i - 1]) : Double2{0.0, 0.0};
  const Double2 centre = multiply_inline(d[i], u[i]);
  const Double2 above = i + 1 < n ? multiply_inline(t[i + 1], u[i + 1]) : Double2{0.0, 0.0};
  const Double2 r = add_fast(add_fast(below, centre), above);
  const double size = std::fabs(r.hi) + std::fabs(r.lo);
  const double m = std::fabs(below.hi) + std::fabs(centre.hi) + std::fabs(above.hi);
  sums.residual += size * size;
  sums.magnitudes += m * m;
}

// Four double-doubles from four consecutive Double2, as high and low parts in the lane order
// 0, 2, 1, 3 (the same for every array, so element-wise operations pair the right rows).
__attribute__((target("avx2,fma"), always_inline)) inline void load_four(const Double2* from,
                                                                         __m256d& hi, __m256d& lo) {
  const __m256d first = _mm256_loadu_pd(&from[0].hi), second = _mm256_loadu_pd(&from[2].hi);
  hi = _mm256_unpacklo_pd(first, second);
  lo = _mm256_unpackhi_pd(first, second);
}

// multiply and add_fast of double_double.h and above, four lanes at a time, operation for
// operation.
struct Four {
  __m256d hi, lo;
};
__attribute__((target("avx2,fma"), always_inline)) inline Four multiply_four(const Four& x,
                                                                             const Four& y) {
  const __m256d p = _mm256_mul_pd(x.hi, y.hi);
  const __m256d error = _mm256_fmsub_pd(x.hi, y.hi, p);
  const __m256d cross = _mm256_fmadd_pd(x.hi, y.lo, _mm256_mul_pd(x.lo, y.hi));
  const __m256d rest = _mm256_add_pd(error, cross);
  const __m256d hi = _mm256_add_pd(p, rest);
  return {hi, _mm256_sub_pd(rest, _mm256_sub_pd(hi, p))};
}
__attribute__((target("avx2,fma"), always_inline)) inline Four add_fast_four(const Four& x,
                                                                             const Four& y) {
  const __m256d s = _mm256_add_pd(x.hi, y.hi);
  const __m256d bb = _mm256_sub_pd(s, x.hi);
  const __m256d error =
      _mm256_add_pd(_mm256_sub_pd(x.hi, _mm256_sub_pd(s, bb)), _mm256_sub_pd(y.hi, bb));
  const __m256d rest = _mm256_add_pd(error, _mm256_add_pd(x.lo, y.lo));
  const __m256d hi = _mm256_add_pd(s, rest);
  return {hi, _mm256_sub_pd(rest, _mm256_sub_pd(hi, s))};
}

// residual_row for the inner rows from, from + 1, ... (each with both neighbours, from >= 1),
// four at a time while four fit before `to`; gives the first row left. The sums' order differs
// from row by row (four partial sums of |v|², combined at the end), which the bound allows: each
// of its at most n + 5 sums of positive terms is within 2^-104.4 of the sum so far.
__attribute__((target("avx2,fma"))) std::size_t residual_rows_four_by_four(
    const Double2* t, const Double2* d, const Double2* u, std::size_t from, std::size_t to,
    ResidualSums& sums) {
  const __m256d sign = _mm256_set1_pd(-0.0);
  Four length = {_mm256_setzero_pd(), _mm256_setzero_pd()};
  __m256d residual = _mm256_setzero_pd(), magnitudes = _mm256_setzero_pd();
  std::size_t i = from;
  for (; i + 4 <= to; i += 4) {
    Four u_below{}, u_here{}, u_above{}, t_here{}, t_above{}, d_here{};
    load_four(u + i - 1, u_below.hi, u_below.lo);
    load_four(u + i, u_here.hi, u_here.lo);
    load_four(u + i + 1, u_above.hi, u_above.lo);
    load_four(t + i, t_here.hi, t_here.lo);
    load_four(t + i + 1, t_above.hi, t_above.lo);
    load_four(d + i, d_here.hi, d_here.lo);
    length = add_fast_four(length, multiply_four(u_here, u_here));
    const Four below = multiply_four(t_here, u_below);
    const Four centre = multiply_four(d_here, u_here);
    const Four above = multiply_four(t_above, u_above);
    const Four r = add_fast_four(add_fast_four(below, centre), above);
    const __m256d size = _mm256_add_pd(_mm256_andnot_pd(sign, r.hi), _mm256_andnot_pd(sign, r.lo));
    const __m256d m = _mm256_add_pd(
        _mm256_add_pd(_mm256_andnot_pd(sign, below.hi), _mm256_andnot_pd(sign, centre.hi)),
        _mm256_andnot_pd(sign, above.hi));
    residual = _mm256_fmadd_pd(size, size, residual);
    magnitudes = _mm256_fmadd_pd(m, m, magnitudes);
  }
  alignas(32) double hi[4], lo[4], r[4], m[4];
  _mm256_store_pd(hi, length.hi);
  _mm256_store_pd(lo, length.lo);
  _mm256_store_pd(r, residual);
  _mm256_store_pd(m, magnitudes);
  for (int k = 0; k < 4; ++k) {
    sums.length = add_fast(sums.length, Double2{hi[k], lo[k]});
    sums.residual += r[k];
    sums.magnitudes += m[k];
  }
  return i;
}

// The values of the output loop below, four at a time from i = 0 while four fit: each v_i ×
// (f c × w_i^(-1/2)) with its slack as row by row, and certified_nearest's test on the bit
// patterns of the four high parts (their neighbours one bit pattern above and below), operation
// for operation; a value that the test proves is stored, the others left NaN. Gives the first
// value left. `roots` in natural order; `u` read as load_four does, lanes put back in order.
__attribute__((target("avx2,fma"))) std::size_t certified_values_four_by_four(
    const Double2* u, const Double2* roots, std::size_t n, const Double2& f_common,
    double widened_delta, double inverse_f, bool negate, double* values) {
  const __m256d sign = _mm256_set1_pd(-0.0), relative = _mm256_set1_pd(0x1p-99),
                tiny = _mm256_set1_pd(0x1p-1000), half = _mm256_set1_pd(0.5),
                scale = _mm256_set1_pd(inverse_f), delta = _mm256_set1_pd(widened_delta);
  const Four common = {_mm256_set1_pd(f_common.hi), _mm256_set1_pd(f_common.lo)};
  const __m256d flip = negate ? sign : _mm256_setzero_pd();
  const __m256i one = _mm256_set1_epi64x(1);
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    Four v{}, r{};
    load_four(u + i, v.hi, v.lo);
    load_four(roots + i, r.hi, r.lo);
    const Four root = multiply_four(common, r);
    Four value = multiply_four(v, root);
    value.hi = _mm256_xor_pd(value.hi, flip);
    value.lo = _mm256_xor_pd(value.lo, flip);
    // The slack δ (1 + 2^-48) root / f + 2^-1000: the widening applied first, a few u apart.
    const __m256d absolute =
        _mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(delta, root.hi), scale), tiny);
    // certified_nearest: hi = |value.hi|, lo with the sign turned where value.hi < 0.
    const __m256d hi = _mm256_andnot_pd(sign, value.hi);
    const __m256d lo = _mm256_xor_pd(value.lo, _mm256_and_pd(value.hi, sign));
    const __m256d slack = _mm256_add_pd(
        _mm256_mul_pd(relative, _mm256_add_pd(hi, _mm256_andnot_pd(sign, lo))), absolute);
    const __m256i bits = _mm256_castpd_si256(hi);
    const __m256d above = _mm256_castsi256_pd(_mm256_add_epi64(bits, one));
    const __m256d below = _mm256_castsi256_pd(_mm256_sub_epi64(bits, one));
    const __m256d gap_above = _mm256_sub_pd(above, hi), gap_below = _mm256_sub_pd(hi, below);
    const __m256d proved = _mm256_and_pd(
        _mm256_and_pd(
            _mm256_cmp_pd(_mm256_add_pd(lo, slack), _mm256_mul_pd(gap_above, half), _CMP_LT_OQ),
            _mm256_cmp_pd(_mm256_add_pd(_mm256_xor_pd(lo, sign), slack),
                          _mm256_mul_pd(gap_below, half), _CMP_LT_OQ)),
        _mm256_cmp_pd(hi, _mm256_setzero_pd(), _CMP_NEQ_OQ));
    // Lanes 0, 2, 1, 3 back to 0, 1, 2, 3.
    const __m256d ordered = _mm256_permute4x64_pd(value.hi, 0xD8);
    const __m256i mask = _mm256_castpd_si256(_mm256_permute4x64_pd(proved, 0xD8));
    _mm256_maskstore_pd(values + i, mask, ordered);
  }
  return i;
}

// The eigenvector u of the symmetric tridiagonal matrix held in `storage` (n diagonal elements
// less the eigenvalue, d, and off-diagonal elements t[1] .. t[n-1] with their reciprocals), by
// the recurrence, and each certified value sign × u_i / √weight(i) into values[i], the others
// left NaN. `gap` is a lower bound on the distance from the eigenvalue to the matrix's others;
// `exact_sign(k)` gives the exact sign of the k-th component: k = `preferred` where that component
// is above twice the bound W below, else the largest. `with_fma`: called from the variant with
// fused multiply-add, which may take the inner rows four at a time.
// Inlined into the variants below, with and without fused multiply-add instructions.
// The recurrence down from the last index while the solution grows, to index `lowest` at the
// least: u_(n-1) = 1 and t_i u_(i-1) = -(d_i u_i + t_(i+1) u_(i+1)), each step
// u_(i-1) = a u_i + b u_(i+1) with a = -d_i / t_i and b = -t_(i+1) / t_i formed from the
// reciprocals (off the chain of dependent operations) and left unnormalised by chain_step, so
// that the chain waits on two products and a sum of the high parts only. The components from the
// joining point on are normalised once, after the recurrence. Gives the joining point, the
// lowest index reached.
[[gnu::always_inline]] inline std::size_t recur_down_while_growing(RecurrenceStorage& storage,
                                                                   std::size_t n,
                                                                   std::size_t lowest) {
  const std::vector<Double2>& t = storage.off_diagonal;
  const std::vector<Double2>& d = storage.diagonal;
  const std::vector<Double2>& inverse = storage.reciprocals;
  std::vector<Double2>& u = storage.vector;
  u[n - 1] = {1.0, 0.0};
  std::size_t join = n - 1;
  for (std::size_t i = n - 1; i > lowest; --i) {
    const Double2 above = i + 1 < n ? u[i + 1] : Double2{0.0, 0.0};
    const Double2 a = negated(multiply_inline(d[i], inverse[i]));
    const Double2 b = negated(multiply_inline(t[i + 1], inverse[i]));
    const Double2 next = chain_step(a, u[i], b, above);
    if (std::fabs(next.hi) <= std::fabs(u[i].hi)) break;
    u[i - 1] = next;
    join = i - 1;
    keep_in_range(u, join, n, join);
  }
  for (std::size_t i = join; i < n; ++i) u[i] = two_sum(u[i].hi, u[i].lo);
  return join;
}

template <typename ExactSign, typename InverseRoot>
[[gnu::always_inline]] inline void certified_eigenvector(RecurrenceStorage& storage, std::size_t n,
                                                         double gap, std::size_t preferred,
                                                         ExactSign exact_sign,
                                                         const Double2& common,
                                                         InverseRoot inverse_root, bool negate,
                                                         double* values, bool with_fma) {
  std::vector<Double2>& t = storage.off_diagonal;
  std::vector<Double2>& d = storage.diagonal;
  std::vector<Double2>& u = storage.vector;
  std::vector<Double2>& inverse = storage.reciprocals;
  u.resize(n);
  t[0] = t[n] = {0.0, 0.0};

  // The recurrence's accuracy is no part of the bound, which is proved below on the vector as
  // computed. Down from the last index while the solution grows.
  const std::size_t join = recur_down_while_growing(storage, n, 0);
  // Up from the first index to the joining point; scaled to agree there below.
  Double2 factor = {1.0, 0.0};
  std::vector<Double2>& lower = storage.lower;
  if (join > 0) {
    lower.resize(join + 1);
    lower[0] = {1.0, 0.0};
    for (std::size_t i = 0; i < join; ++i) {
      // t_(i+1) u_(i+1) = -(d_i u_i + t_i u_(i-1)).
      const Double2 below = i > 0 ? lower[i - 1] : Double2{0.0, 0.0};
      const Double2 a = negated(multiply_inline(d[i], inverse[i + 1]));
      const Double2 b = negated(multiply_inline(t[i], inverse[i + 1]));
      lower[i + 1] = chain_step(a, lower[i], b, below);
      keep_in_range(lower, 0, i + 2, i + 1);
    }
    for (std::size_t i = 0; i <= join; ++i) lower[i] = two_sum(lower[i].hi, lower[i].lo);
    factor = divide_inline(u[join], lower[join]);
  }

  // The vector v as computed, left unnormalised (each component of v is the double-double held,
  // whatever its rounding): the lower part scaled, then its square |v|² and residual in one pass
  // over the rows, the inner rows four at a time where the processor allows.
  if (join > 0) {
    for (std::size_t i = 0; i < join; ++i) u[i] = multiply_inline(lower[i], factor);
  }
  std::size_t largest = 0;
  for (std::size_t i = 1; i < n; ++i) {
    if (std::fabs(u[i].hi) > std::fabs(u[largest].hi)) largest = i;
  }
  ResidualSums sums;
  residual_row(t.data(), d.data(), u.data(), 0, n, sums);
  std::size_t row = 1;
  if (with_fma && avx2_available() && n > 2) {
    row = residual_rows_four_by_four(t.data(), d.data(), u.data(), 1, n - 1, sums);
  }
  for (; row < n; ++row) residual_row(t.data(), d.data(), u.data(), row, n, sums);
  const Double2 length = sums.length;
  const double residual = sums.residual, magnitudes = sums.magnitudes;
  if (!(length.hi > 0) || !std::isfinite(length.hi) || !std::isfinite(residual) ||
      !std::isfinite(magnitudes)) {
    return;
  }
  // The unit vector u = f v for the double-double f ≈ |v|^-1 as computed (a real multiple of v,
  // not rounded): |u|² = f² |v|², and |v|² is within (n + 2) 2^-102 s̃ of s̃ (above); f² s̃ - 1 is
  // formed within 2^-100 (three products within 7u^2 each, on numbers near 1, and an exact
  // difference), so ν = |f² s̃ - 1| + 2^-100 + (n + 2) 2^-102 f² s̃ bounds ||u|² - 1|. The
  // residual of u is f times that of v, so the bound W on v's residual (as proved above for the
  // normalised vector: the components' errors, 2^-98 m, are relative to them, and v's largest
  // component is at least 1, v[n - 1] = 1 or the larger one the recurrence grew to, so f <= 1
  // keeps the absolute term below n 2^-1000) becomes f W.
  const Double2 f = divide_inline(Double2{1.0, 0.0}, square_root_inline(length));
  const Double2 f_squared_length = multiply_inline(multiply_inline(f, f), length);
  const double count = static_cast<double>(n);
  const double slack = 1 + 0x1p-40;  // the plain sums and roots of n <= 2001 terms, within n u
  const double w = f.hi * (1 + 0x1p-50) *
                   (std::sqrt(residual) + 0x1p-98 * std::sqrt(magnitudes) + count * 0x1p-1000) /
                   gap * slack * slack;
  const double nu = (std::fabs((f_squared_length.hi - 1) + f_squared_length.lo) + 0x1p-100 +
                     (count + 2) * 0x1p-102 * f_squared_length.hi) *
                    slack;
  // The component whose exact sign turns u, above 2W, so that α > 0 once u has its sign.
  auto size_of = [&](std::size_t i) { return std::fabs(u[i].hi) * f.hi * (1 - 0x1p-50); };
  const std::size_t k = preferred < n && size_of(preferred) > 2 * w ? preferred : largest;
  if (!(nu < 0.5) || !(size_of(k) > 2 * w)) return;
  const int sign = exact_sign(k);
  if (sign == 0) return;
  if ((u[k].hi < 0) != (sign < 0)) negate = !negate;
  const double delta = (nu + w + w * w / (1 - nu)) * slack;

  // Each value f v_i c / √w_i, as v_i × ((f × c) × w_i^(-1/2)), c the common factor of the
  // weights' roots: the roots within 2^-102.2 each (reciprocal_root, or two of them and their
  // product), the three products within 7u^2 each, together below 2^-100.2 relative, inside the
  // test's 2^-99.
  const Double2 f_common = multiply_inline(f, common);
  // δ bounds the unit vector's components, so a value's slack is δ c / √w_i, formed as δ times
  // the root (f c / √w_i) over f (plain roundings, a few u, within the widening 2^-48).
  const double inverse_f = 1 / f.hi;
  std::size_t i = 0;
  if (with_fma && avx2_available()) {
    std::vector<Double2>& roots = storage.roots;
    roots.resize(n);
    for (std::size_t at = 0; at < n; ++at) roots[at] = inverse_root(at);
    i = certified_values_four_by_four(u.data(), roots.data(), n, f_common, delta * (1 + 0x1p-48),
                                      inverse_f, negate, values);
  }
  for (; i < n; ++i) {
    const Double2 root = multiply_inline(f_common, inverse_root(i));
    Double2 value = multiply_inline(u[i], root);
    if (negate) value = negated(value);
    const double absolute = delta * root.hi * inverse_f * (1 + 0x1p-48) + 0x1p-1000;
    double rounded = 0;
    if (certified_nearest(value, 0x1p-99, absolute, rounded)) values[i] = rounded;
  }
}

// The matrix elements of the 3j and 6j families from exact doubles, element by element: the
// diagonal ones n_i / e_i (divide) and the off-diagonal ones √(a_i b_i / c_i) / 8 with their
// reciprocals (two_product, divide, scaled_root), for i < n; element 0's off-diagonal inputs
// are placeholders (1, 1, 1), its value unused.
struct ElementInputs {
  std::vector<double> factor_a, factor_b, denominator;           // a_i, b_i, c_i
  std::vector<double> diagonal_numerator, diagonal_denominator;  // n_i, e_i
  void resize(std::size_t n) {
    for (auto* v : {&factor_a, &factor_b, &denominator, &diagonal_numerator, &diagonal_denominator})
      v->resize(n);
  }
};

[[gnu::always_inline]] inline void elements_one_by_one(const ElementInputs& in, std::size_t n,
                                                       RecurrenceStorage& storage) {
  for (std::size_t i = 0; i < n; ++i) {
    storage.diagonal[i] =
        divide(Double2{in.diagonal_numerator[i], 0.0}, in.diagonal_denominator[i]);
    const OffDiagonal element =
        scaled_root(divide(two_product(in.factor_a[i], in.factor_b[i]), in.denominator[i]), 0.125);
    storage.off_diagonal[i] = element.value;
    storage.reciprocals[i] = element.reciprocal;
  }
}

// Stores the high and the low parts of four double-doubles into four consecutive Double2.
__attribute__((target("avx2,fma"), always_inline)) inline void store_four(Double2* to, __m256d hi,
                                                                          __m256d lo) {
  const __m256d first = _mm256_unpacklo_pd(hi, lo), second = _mm256_unpackhi_pd(hi, lo);
  _mm256_storeu_pd(&to[0].hi, _mm256_permute2f128_pd(first, second, 0x20));
  _mm256_storeu_pd(&to[2].hi, _mm256_permute2f128_pd(first, second, 0x31));
}

// The root r of q = q_hi + q_lo in double-double, four lanes at a time, with the reciprocal root
// w it goes through: scaled_root's operations (double_double.h) lane by lane, so the same bits.
// y = 1/√q_hi, w = y + y (1 - q y²) / 2 (one Newton step, y² and q_hi y² exact by fused
// multiply-adds), r = q w.
struct RootFour {
  __m256d hi, lo, reciprocal_hi, reciprocal_lo;
};
__attribute__((target("avx2,fma"), always_inline)) inline RootFour root_four(__m256d q_hi,
                                                                             __m256d q_lo) {
  const __m256d one = _mm256_set1_pd(1.0), half = _mm256_set1_pd(0.5);
  const __m256d y = _mm256_div_pd(one, _mm256_sqrt_pd(q_hi));
  const __m256d yy_hi = _mm256_mul_pd(y, y);
  const __m256d yy_lo = _mm256_fmsub_pd(y, y, yy_hi);
  const __m256d s_hi = _mm256_mul_pd(q_hi, yy_hi);
  const __m256d s_lo = _mm256_fmsub_pd(q_hi, yy_hi, s_hi);
  const __m256d e =
      _mm256_sub_pd(_mm256_sub_pd(_mm256_sub_pd(one, s_hi), s_lo),
                    _mm256_add_pd(_mm256_mul_pd(q_hi, yy_lo), _mm256_mul_pd(q_lo, yy_hi)));
  const __m256d correction = _mm256_mul_pd(_mm256_mul_pd(y, e), half);
  const __m256d w_hi = _mm256_add_pd(y, correction);
  const __m256d w_lo = _mm256_sub_pd(correction, _mm256_sub_pd(w_hi, y));
  const __m256d m_hi = _mm256_mul_pd(q_hi, w_hi);
  const __m256d m_lo = _mm256_fmsub_pd(q_hi, w_hi, m_hi);
  const __m256d cross = _mm256_fmadd_pd(q_hi, w_lo, _mm256_mul_pd(q_lo, w_hi));
  const __m256d root_hi = _mm256_add_pd(m_hi, _mm256_add_pd(m_lo, cross));
  const __m256d root_lo = _mm256_sub_pd(_mm256_add_pd(m_lo, cross), _mm256_sub_pd(root_hi, m_hi));
  return {root_hi, root_lo, w_hi, w_lo};
}

// The same operations four elements at a time in AVX2 registers, for processors that have them
// (with FMA): each operation is the same correctly rounded one as in elements_one_by_one, so the
// bits are the same; the elements are independent, and the divisions and roots, the setup's
// cost, overlap four to an instruction.
__attribute__((target("avx2,fma"))) void elements_four_by_four(const ElementInputs& in,
                                                               std::size_t n,
                                                               RecurrenceStorage& storage) {
  const std::size_t whole = n / 4 * 4;
  const __m256d eighth = _mm256_set1_pd(0.125), zero = _mm256_setzero_pd();
  for (std::size_t i = 0; i < whole; i += 4) {
    // divide(Double2{n, 0}, e)
    const __m256d num = _mm256_loadu_pd(&in.diagonal_numerator[i]);
    const __m256d den = _mm256_loadu_pd(&in.diagonal_denominator[i]);
    const __m256d q1 = _mm256_div_pd(num, den);
    const __m256d p_hi = _mm256_mul_pd(q1, den);
    const __m256d p_lo = _mm256_fmsub_pd(q1, den, p_hi);
    const __m256d remainder = _mm256_add_pd(_mm256_sub_pd(_mm256_sub_pd(num, p_hi), p_lo), zero);
    const __m256d q2 = _mm256_div_pd(remainder, den);
    const __m256d d_hi = _mm256_add_pd(q1, q2);
    const __m256d d_lo = _mm256_sub_pd(q2, _mm256_sub_pd(d_hi, q1));
    store_four(&storage.diagonal[i], d_hi, d_lo);
    // divide(two_product(a, b), c)
    const __m256d a = _mm256_loadu_pd(&in.factor_a[i]);
    const __m256d b = _mm256_loadu_pd(&in.factor_b[i]);
    const __m256d c = _mm256_loadu_pd(&in.denominator[i]);
    const __m256d x_hi = _mm256_mul_pd(a, b);
    const __m256d x_lo = _mm256_fmsub_pd(a, b, x_hi);
    const __m256d r1 = _mm256_div_pd(x_hi, c);
    const __m256d rp_hi = _mm256_mul_pd(r1, c);
    const __m256d rp_lo = _mm256_fmsub_pd(r1, c, rp_hi);
    const __m256d rest = _mm256_add_pd(_mm256_sub_pd(_mm256_sub_pd(x_hi, rp_hi), rp_lo), x_lo);
    const __m256d r2 = _mm256_div_pd(rest, c);
    const __m256d q_hi = _mm256_add_pd(r1, r2);
    const __m256d q_lo = _mm256_sub_pd(r2, _mm256_sub_pd(q_hi, r1));
    // scaled_root(q, 1/8)
    const RootFour root = root_four(q_hi, q_lo);
    const __m256d root_hi = root.hi, root_lo = root.lo, w_hi = root.reciprocal_hi,
                  w_lo = root.reciprocal_lo;
    store_four(&storage.off_diagonal[i], _mm256_mul_pd(root_hi, eighth),
               _mm256_mul_pd(root_lo, eighth));
    store_four(&storage.reciprocals[i], _mm256_div_pd(w_hi, eighth), _mm256_div_pd(w_lo, eighth));
  }
  for (std::size_t i = whole; i < n; ++i) {
    storage.diagonal[i] =
        divide(Double2{in.diagonal_numerator[i], 0.0}, in.diagonal_denominator[i]);
    const OffDiagonal element =
        scaled_root(divide(two_product(in.factor_a[i], in.factor_b[i]), in.denominator[i]), 0.125);
    storage.off_diagonal[i] = element.value;
    storage.reciprocals[i] = element.reciprocal;
  }
}

// The elements, four by four where the processor has AVX2 and the caller is the variant with
// fused multiply-add, else one by one.
[[gnu::always_inline]] inline void matrix_elements(const ElementInputs& in, std::size_t n,
                                                   RecurrenceStorage& storage, bool with_fma) {
  if (with_fma && avx2_available()) {
    elements_four_by_four(in, n, storage);
    return;
  }
  elements_one_by_one(in, n, storage);
}

// ---- Leaner passes for the 3j family and a coupling's rows ------------------------------------
//
// The same vectors, residuals and bounds as certified_eigenvector and the element routines above,
// with less work a value: the matrix elements' exact integer inputs formed in AVX2 registers from
// the index (every intermediate an integer below 2^53, so exact in doubles and equal to the
// integer arithmetic's value), the reciprocals of the off-diagonal elements scaled by a product
// with the power of two rather than a quotient (both exact, the same bits), the largest component
// looked for only where the stretched one is too small to give the sign, the weights' roots read
// from their table in place, and every value written, NaN where its rounding is not proved, with
// the number of those given back, so that the caller looks for them only where there are some.

// The 3j family's elements for the rows 2J = two_j0, two_j0 + 2, ... (m of them) into `storage`,
// as three_j_body's inputs and elements_four_by_four give them, four at a time from the row
// `from` while four fit; gives the first row left. Row 0 (2J = two_j0, local index 0) takes the
// placeholders (1, 1, 1) for its unused off-diagonal element; at 2J = 0 the diagonal's
// denominator is 1, its element replaced by the caller.
struct ThreeJElementSpins {
  double two_m, two_m1, b_less_c, difference_squared, sum_squared;
};

__attribute__((target("avx2,fma"))) std::size_t three_j_elements_four_by_four(
    long long two_j0, std::size_t m, const ThreeJElementSpins& spins, RecurrenceStorage& storage) {
  const __m256d one = _mm256_set1_pd(1.0), eighth = _mm256_set1_pd(0.125),
                eight = _mm256_set1_pd(8.0), two = _mm256_set1_pd(2.0), four = _mm256_set1_pd(4.0),
                zero = _mm256_setzero_pd();
  const __m256d two_m = _mm256_set1_pd(spins.two_m), two_m1 = _mm256_set1_pd(spins.two_m1),
                b_less_c = _mm256_set1_pd(spins.b_less_c),
                m_squared = _mm256_set1_pd(spins.two_m * spins.two_m),
                difference_squared = _mm256_set1_pd(spins.difference_squared),
                sum_squared = _mm256_set1_pd(spins.sum_squared);
  const __m256d steps = _mm256_set_pd(6.0, 4.0, 2.0, 0.0);
  std::size_t i = 0;
  for (; i + 4 <= m; i += 4) {
    // 2J of the four rows, below 2^13; a = 2J (2J + 2) < 2^26; the numerator's terms below 2^40.
    const __m256d two_j = _mm256_add_pd(
        _mm256_set1_pd(static_cast<double>(two_j0 + 2 * static_cast<long long>(i))), steps);
    const __m256d a = _mm256_mul_pd(two_j, _mm256_add_pd(two_j, two)),
                  j_squared = _mm256_mul_pd(two_j, two_j);
    const __m256d num = _mm256_sub_pd(_mm256_mul_pd(two_m, _mm256_add_pd(a, b_less_c)),
                                      _mm256_mul_pd(_mm256_mul_pd(two, a), two_m1));
    const __m256d is_zero = _mm256_cmp_pd(two_j, zero, _CMP_EQ_OQ);
    const __m256d den = _mm256_blendv_pd(_mm256_mul_pd(four, a), one, is_zero);
    // divide(Double2{n, 0}, e)
    const __m256d q1 = _mm256_div_pd(num, den);
    const __m256d p_hi = _mm256_mul_pd(q1, den);
    const __m256d p_lo = _mm256_fmsub_pd(q1, den, p_hi);
    const __m256d remainder = _mm256_add_pd(_mm256_sub_pd(_mm256_sub_pd(num, p_hi), p_lo), zero);
    const __m256d q2 = _mm256_div_pd(remainder, den);
    const __m256d d_hi = _mm256_add_pd(q1, q2);
    const __m256d d_lo = _mm256_sub_pd(q2, _mm256_sub_pd(d_hi, q1));
    store_four(&storage.diagonal[i], d_hi, d_lo);
    // The off-diagonal inputs (A B, C, (2J)²((2J)² - 1)), each factor below 2^26 and each product
    // below 2^52; the placeholders at local row 0.
    const __m256d placeholder =
        i == 0 ? _mm256_castsi256_pd(_mm256_set_epi64x(0, 0, 0, -1)) : _mm256_setzero_pd();
    const __m256d a_in =
        _mm256_blendv_pd(_mm256_mul_pd(_mm256_sub_pd(j_squared, m_squared),
                                       _mm256_sub_pd(j_squared, difference_squared)),
                         one, placeholder);
    const __m256d b_in = _mm256_blendv_pd(_mm256_sub_pd(sum_squared, j_squared), one, placeholder);
    const __m256d c =
        _mm256_blendv_pd(_mm256_mul_pd(j_squared, _mm256_sub_pd(j_squared, one)), one, placeholder);
    // divide(two_product(a, b), c)
    const __m256d x_hi = _mm256_mul_pd(a_in, b_in);
    const __m256d x_lo = _mm256_fmsub_pd(a_in, b_in, x_hi);
    const __m256d r1 = _mm256_div_pd(x_hi, c);
    const __m256d rp_hi = _mm256_mul_pd(r1, c);
    const __m256d rp_lo = _mm256_fmsub_pd(r1, c, rp_hi);
    const __m256d rest = _mm256_add_pd(_mm256_sub_pd(_mm256_sub_pd(x_hi, rp_hi), rp_lo), x_lo);
    const __m256d r2 = _mm256_div_pd(rest, c);
    const __m256d q_hi = _mm256_add_pd(r1, r2);
    const __m256d q_lo = _mm256_sub_pd(r2, _mm256_sub_pd(q_hi, r1));
    // scaled_root(q, 1/8)
    const RootFour root = root_four(q_hi, q_lo);
    const __m256d root_hi = root.hi, root_lo = root.lo, w_hi = root.reciprocal_hi,
                  w_lo = root.reciprocal_lo;
    store_four(&storage.off_diagonal[i], _mm256_mul_pd(root_hi, eighth),
               _mm256_mul_pd(root_lo, eighth));
    store_four(&storage.reciprocals[i], _mm256_mul_pd(w_hi, eight), _mm256_mul_pd(w_lo, eight));
  }
  return i;
}

// Whether the processor has AVX-512 (F and DQ) besides AVX2 and FMA, asked once. There, eight
// lanes' divisions and roots take the time of four's (measured: one vdivpd every 0.88 ns, on
// four lanes or on eight).
inline bool avx512_available() {
  static const bool available =
      avx2_available() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
  return available;
}

// Eight double-doubles from eight consecutive Double2, in natural lane order, and back.
__attribute__((target("avx512f"), always_inline)) inline void load_eight(const Double2* from,
                                                                         __m512d& hi, __m512d& lo) {
  const __m512d first = _mm512_loadu_pd(&from[0].hi), second = _mm512_loadu_pd(&from[4].hi);
  hi = _mm512_permutex2var_pd(first, _mm512_set_epi64(14, 12, 10, 8, 6, 4, 2, 0), second);
  lo = _mm512_permutex2var_pd(first, _mm512_set_epi64(15, 13, 11, 9, 7, 5, 3, 1), second);
}
__attribute__((target("avx512f"), always_inline)) inline void store_eight(Double2* to, __m512d hi,
                                                                          __m512d lo) {
  _mm512_storeu_pd(&to[0].hi,
                   _mm512_permutex2var_pd(hi, _mm512_set_epi64(11, 3, 10, 2, 9, 1, 8, 0), lo));
  _mm512_storeu_pd(&to[4].hi,
                   _mm512_permutex2var_pd(hi, _mm512_set_epi64(15, 7, 14, 6, 13, 5, 12, 4), lo));
}

// The root r of q = q_hi + q_lo in double-double, eight lanes at a time, with the reciprocal root
// w it goes through: scaled_root's operations (double_double.h) lane by lane, so the same bits. y
// = 1/√q_hi, w = y + y (1 - q y²) / 2 (one Newton step, y² and q_hi y² exact by fused
// multiply-adds), r = q w. (The root through its masked form with every lane taken: GCC 12 warns
// of an uninitialised register in the plain one.)
struct RootEight {
  __m512d hi, lo, reciprocal_hi, reciprocal_lo;
};
__attribute__((target("avx512f"), always_inline)) inline RootEight root_eight(__m512d q_hi,
                                                                              __m512d q_lo) {
  const __m512d one = _mm512_set1_pd(1.0), half = _mm512_set1_pd(0.5);
  const __m512d y = _mm512_div_pd(one, _mm512_mask_sqrt_pd(q_hi, 0xFF, q_hi));
  const __m512d yy_hi = _mm512_mul_pd(y, y);
  const __m512d yy_lo = _mm512_fmsub_pd(y, y, yy_hi);
  const __m512d s_hi = _mm512_mul_pd(q_hi, yy_hi);
  const __m512d s_lo = _mm512_fmsub_pd(q_hi, yy_hi, s_hi);
  const __m512d e =
      _mm512_sub_pd(_mm512_sub_pd(_mm512_sub_pd(one, s_hi), s_lo),
                    _mm512_add_pd(_mm512_mul_pd(q_hi, yy_lo), _mm512_mul_pd(q_lo, yy_hi)));
  const __m512d correction = _mm512_mul_pd(_mm512_mul_pd(y, e), half);
  const __m512d w_hi = _mm512_add_pd(y, correction);
  const __m512d w_lo = _mm512_sub_pd(correction, _mm512_sub_pd(w_hi, y));
  const __m512d m_hi = _mm512_mul_pd(q_hi, w_hi);
  const __m512d m_lo = _mm512_fmsub_pd(q_hi, w_hi, m_hi);
  const __m512d cross = _mm512_fmadd_pd(q_hi, w_lo, _mm512_mul_pd(q_lo, w_hi));
  const __m512d root_hi = _mm512_add_pd(m_hi, _mm512_add_pd(m_lo, cross));
  const __m512d root_lo = _mm512_sub_pd(_mm512_add_pd(m_lo, cross), _mm512_sub_pd(root_hi, m_hi));
  return {root_hi, root_lo, w_hi, w_lo};
}

// The room a pass eight lanes wide writes for m elements: m rounded up to a multiple of eight.
inline std::size_t padded(std::size_t m) { return (m + 7) / 8 * 8; }

// three_j_elements_four_by_four eight lanes at a time, operation for operation (so the same
// bits), over every row: the lanes past m (written into the padding) take the placeholders.
__attribute__((target("avx512f,avx512dq,avx2,fma"))) void three_j_elements_eight_by_eight(
    long long two_j0, std::size_t m, const ThreeJElementSpins& spins, RecurrenceStorage& storage) {
  const __m512d one = _mm512_set1_pd(1.0), eighth = _mm512_set1_pd(0.125),
                eight = _mm512_set1_pd(8.0), two = _mm512_set1_pd(2.0), four = _mm512_set1_pd(4.0),
                zero = _mm512_setzero_pd();
  const __m512d two_m = _mm512_set1_pd(spins.two_m), two_m1 = _mm512_set1_pd(spins.two_m1),
                b_less_c = _mm512_set1_pd(spins.b_less_c),
                m_squared = _mm512_set1_pd(spins.two_m * spins.two_m),
                difference_squared = _mm512_set1_pd(spins.difference_squared),
                sum_squared = _mm512_set1_pd(spins.sum_squared);
  const __m512d steps = _mm512_set_pd(14.0, 12.0, 10.0, 8.0, 6.0, 4.0, 2.0, 0.0);
  for (std::size_t i = 0; i < m; i += 8) {
    const __m512d two_j = _mm512_add_pd(
        _mm512_set1_pd(static_cast<double>(two_j0 + 2 * static_cast<long long>(i))), steps);
    const __m512d a = _mm512_mul_pd(two_j, _mm512_add_pd(two_j, two)),
                  j_squared = _mm512_mul_pd(two_j, two_j);
    const __m512d num = _mm512_sub_pd(_mm512_mul_pd(two_m, _mm512_add_pd(a, b_less_c)),
                                      _mm512_mul_pd(_mm512_mul_pd(two, a), two_m1));
    const __mmask8 is_zero = _mm512_cmp_pd_mask(two_j, zero, _CMP_EQ_OQ);
    const __m512d den = _mm512_mask_blend_pd(is_zero, _mm512_mul_pd(four, a), one);
    const __m512d q1 = _mm512_div_pd(num, den);
    const __m512d p_hi = _mm512_mul_pd(q1, den);
    const __m512d p_lo = _mm512_fmsub_pd(q1, den, p_hi);
    const __m512d remainder = _mm512_add_pd(_mm512_sub_pd(_mm512_sub_pd(num, p_hi), p_lo), zero);
    const __m512d q2 = _mm512_div_pd(remainder, den);
    const __m512d d_hi = _mm512_add_pd(q1, q2);
    const __m512d d_lo = _mm512_sub_pd(q2, _mm512_sub_pd(d_hi, q1));
    store_eight(&storage.diagonal[i], d_hi, d_lo);
    // The placeholders: local row 0, and the lanes past m.
    const unsigned past = m - i >= 8 ? 0u : (0xFFu << (m - i)) & 0xFFu;
    const auto placeholder = static_cast<__mmask8>((i == 0 ? 1u : 0u) | past);
    const __m512d a_in =
        _mm512_mask_blend_pd(placeholder,
                             _mm512_mul_pd(_mm512_sub_pd(j_squared, m_squared),
                                           _mm512_sub_pd(j_squared, difference_squared)),
                             one);
    const __m512d b_in =
        _mm512_mask_blend_pd(placeholder, _mm512_sub_pd(sum_squared, j_squared), one);
    const __m512d c = _mm512_mask_blend_pd(
        placeholder, _mm512_mul_pd(j_squared, _mm512_sub_pd(j_squared, one)), one);
    const __m512d x_hi = _mm512_mul_pd(a_in, b_in);
    const __m512d x_lo = _mm512_fmsub_pd(a_in, b_in, x_hi);
    const __m512d r1 = _mm512_div_pd(x_hi, c);
    const __m512d rp_hi = _mm512_mul_pd(r1, c);
    const __m512d rp_lo = _mm512_fmsub_pd(r1, c, rp_hi);
    const __m512d rest = _mm512_add_pd(_mm512_sub_pd(_mm512_sub_pd(x_hi, rp_hi), rp_lo), x_lo);
    const __m512d r2 = _mm512_div_pd(rest, c);
    const __m512d q_hi = _mm512_add_pd(r1, r2);
    const __m512d q_lo = _mm512_sub_pd(r2, _mm512_sub_pd(q_hi, r1));
    // (The root through its masked form, every lane taken: GCC 12 warns of the plain form's
    // undefined source operand.)
    const RootEight root = root_eight(q_hi, q_lo);
    const __m512d root_hi = root.hi, root_lo = root.lo, w_hi = root.reciprocal_hi,
                  w_lo = root.reciprocal_lo;
    store_eight(&storage.off_diagonal[i], _mm512_mul_pd(root_hi, eighth),
                _mm512_mul_pd(root_lo, eighth));
    store_eight(&storage.reciprocals[i], _mm512_mul_pd(w_hi, eight), _mm512_mul_pd(w_lo, eight));
  }
}

// The 3j family's elements of rows `from` ... m - 1 one by one, as elements_one_by_one takes them.
inline void three_j_elements_one_by_one(long long two_j0, std::size_t from, std::size_t m,
                                        const ThreeJElementSpins& spins,
                                        RecurrenceStorage& storage) {
  for (std::size_t k = from; k < m; ++k) {
    const double two_j = static_cast<double>(two_j0 + 2 * static_cast<long long>(k));
    const double a = two_j * (two_j + 2), j_squared = two_j * two_j;
    const double num = spins.two_m * (a + spins.b_less_c) - 2 * a * spins.two_m1;
    storage.diagonal[k] = divide(Double2{num, 0.0}, two_j == 0 ? 1.0 : 4 * a);
    const bool placeholder = k == 0;
    const double a_in = placeholder ? 1.0
                                    : (j_squared - spins.two_m * spins.two_m) *
                                          (j_squared - spins.difference_squared);
    const double b_in = placeholder ? 1.0 : spins.sum_squared - j_squared;
    const double c = placeholder ? 1.0 : j_squared * (j_squared - 1);
    const OffDiagonal element = scaled_root(divide(two_product(a_in, b_in), c), 0.125);
    storage.off_diagonal[k] = element.value;
    storage.reciprocals[k] = element.reciprocal;
  }
}

// The 3j family's matrix for rows 2J = two_j0 + 2k, k < m, of j1 j2 m1 m2: every input an
// integer below 2^53 in doubles (above).
[[gnu::always_inline]] inline void three_j_elements(long long two_j0, std::size_t m, int two_j1,
                                                    int two_j2, int two_m1, int two_m2,
                                                    RecurrenceStorage& storage, bool with_fma) {
  const long long b = static_cast<long long>(two_j1) * (two_j1 + 2),
                  c = static_cast<long long>(two_j2) * (two_j2 + 2);
  const long long difference = static_cast<long long>(two_j1) - two_j2,
                  sum = static_cast<long long>(two_j1) + two_j2 + 2;
  const ThreeJElementSpins spins = {static_cast<double>(static_cast<long long>(two_m1) + two_m2),
                                    static_cast<double>(two_m1), static_cast<double>(b - c),
                                    static_cast<double>(difference * difference),
                                    static_cast<double>(sum * sum)};
  if (with_fma && avx512_available()) {
    // Room for the padding (the off-diagonal elements have m + 1 already).
    const std::size_t room = padded(m);
    if (storage.diagonal.size() < room) storage.diagonal.resize(room);
    if (storage.off_diagonal.size() < room) storage.off_diagonal.resize(room);
    if (storage.reciprocals.size() < room) storage.reciprocals.resize(room);
    three_j_elements_eight_by_eight(two_j0, m, spins, storage);
    return;
  }
  std::size_t from = 0;
  if (with_fma && avx2_available()) from = three_j_elements_four_by_four(two_j0, m, spins, storage);
  three_j_elements_one_by_one(two_j0, from, m, spins, storage);
}

// The weights' roots of a family: every weight 1 (`table` null: a coupling's coefficients), or
// (2J + 1)^(-1/2) for 2J = two_first + 2i (the 3j family), from the table of
// inverse_roots_of_weights where it reaches.
struct WeightRoots {
  const Double2* table;
  long long two_first;
};

// Four entries of the table, 2J = two_j, two_j + 2, two_j + 4, two_j + 6, in load_four's lanes.
__attribute__((target("avx2,fma"), always_inline)) inline void load_four_strided(const Double2* at,
                                                                                 __m256d& hi,
                                                                                 __m256d& lo) {
  const __m256d first = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(&at[0].hi)),
                                             _mm_loadu_pd(&at[2].hi), 1);
  const __m256d second = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(&at[4].hi)),
                                              _mm_loadu_pd(&at[6].hi), 1);
  hi = _mm256_unpacklo_pd(first, second);
  lo = _mm256_unpackhi_pd(first, second);
}

// certified_values_four_by_four with the roots read in place (or none), each value not proved
// written as NaN and counted in `unproved`; values i < `limit` only, four at a time while four
// fit. Gives the first value left.
__attribute__((target("avx2,fma"))) std::size_t certified_values_in_place(
    const Double2* u, std::size_t limit, const Double2& f_common, double widened_delta,
    double inverse_f, bool negate, WeightRoots weights, double* values, std::size_t& unproved) {
  const __m256d sign = _mm256_set1_pd(-0.0), relative = _mm256_set1_pd(0x1p-99),
                tiny = _mm256_set1_pd(0x1p-1000), half = _mm256_set1_pd(0.5),
                scale = _mm256_set1_pd(inverse_f), delta = _mm256_set1_pd(widened_delta),
                not_proved = _mm256_set1_pd(std::numeric_limits<double>::quiet_NaN());
  const Four common = {_mm256_set1_pd(f_common.hi), _mm256_set1_pd(f_common.lo)};
  const __m256d flip = negate ? sign : _mm256_setzero_pd();
  const __m256i one = _mm256_set1_epi64x(1);
  std::size_t i = 0;
  for (; i + 4 <= limit; i += 4) {
    Four v{}, root = common;
    load_four(u + i, v.hi, v.lo);
    if (weights.table != nullptr) {
      Four r{};
      load_four_strided(weights.table + weights.two_first + 2 * static_cast<long long>(i), r.hi,
                        r.lo);
      root = multiply_four(common, r);
    }
    Four value = multiply_four(v, root);
    value.hi = _mm256_xor_pd(value.hi, flip);
    value.lo = _mm256_xor_pd(value.lo, flip);
    const __m256d absolute =
        _mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(delta, root.hi), scale), tiny);
    const __m256d hi = _mm256_andnot_pd(sign, value.hi);
    const __m256d lo = _mm256_xor_pd(value.lo, _mm256_and_pd(value.hi, sign));
    const __m256d slack = _mm256_add_pd(
        _mm256_mul_pd(relative, _mm256_add_pd(hi, _mm256_andnot_pd(sign, lo))), absolute);
    const __m256i bits = _mm256_castpd_si256(hi);
    const __m256d above = _mm256_castsi256_pd(_mm256_add_epi64(bits, one));
    const __m256d below = _mm256_castsi256_pd(_mm256_sub_epi64(bits, one));
    const __m256d gap_above = _mm256_sub_pd(above, hi), gap_below = _mm256_sub_pd(hi, below);
    const __m256d proved = _mm256_and_pd(
        _mm256_and_pd(
            _mm256_cmp_pd(_mm256_add_pd(lo, slack), _mm256_mul_pd(gap_above, half), _CMP_LT_OQ),
            _mm256_cmp_pd(_mm256_add_pd(_mm256_xor_pd(lo, sign), slack),
                          _mm256_mul_pd(gap_below, half), _CMP_LT_OQ)),
        _mm256_cmp_pd(hi, _mm256_setzero_pd(), _CMP_NEQ_OQ));
    const __m256d ordered = _mm256_permute4x64_pd(value.hi, 0xD8);
    const __m256d mask = _mm256_permute4x64_pd(proved, 0xD8);
    _mm256_storeu_pd(values + i, _mm256_blendv_pd(not_proved, ordered, mask));
    unproved += static_cast<std::size_t>(
        4 - __builtin_popcount(static_cast<unsigned>(_mm256_movemask_pd(mask))));
  }
  return i;
}

// multiply_four and add_fast_four eight lanes at a time, operation for operation.
struct Eight {
  __m512d hi, lo;
};
__attribute__((target("avx512f,avx512dq,avx2,fma"), always_inline)) inline Eight multiply_eight(
    const Eight& x, const Eight& y) {
  const __m512d p = _mm512_mul_pd(x.hi, y.hi);
  const __m512d error = _mm512_fmsub_pd(x.hi, y.hi, p);
  const __m512d cross = _mm512_fmadd_pd(x.hi, y.lo, _mm512_mul_pd(x.lo, y.hi));
  const __m512d rest = _mm512_add_pd(error, cross);
  const __m512d hi = _mm512_add_pd(p, rest);
  return {hi, _mm512_sub_pd(rest, _mm512_sub_pd(hi, p))};
}
__attribute__((target("avx512f,avx512dq,avx2,fma"), always_inline)) inline Eight add_fast_eight(
    const Eight& x, const Eight& y) {
  const __m512d s = _mm512_add_pd(x.hi, y.hi);
  const __m512d bb = _mm512_sub_pd(s, x.hi);
  const __m512d error =
      _mm512_add_pd(_mm512_sub_pd(x.hi, _mm512_sub_pd(s, bb)), _mm512_sub_pd(y.hi, bb));
  const __m512d rest = _mm512_add_pd(error, _mm512_add_pd(x.lo, y.lo));
  const __m512d hi = _mm512_add_pd(s, rest);
  return {hi, _mm512_sub_pd(rest, _mm512_sub_pd(hi, s))};
}

// The rows 1 ... m - 1 of a residual, each with both neighbours (t[m] = 0), eight at a time, the
// lanes past the last row masked out of the sums; only the sums of the residuals' and the
// products' squares (the split family's bound takes no |v|²), each within the bound's roundings
// as residual_row's. `u`, `t` and `d` are grown, if need be, to m + 9 entries, so that every load
// stays inside them (what the masked lanes read is never used).
__attribute__((target("avx512f,avx512dq,avx2,fma"))) void split_residual_eight_by_eight(
    std::vector<Double2>& t, std::vector<Double2>& d, std::vector<Double2>& u, std::size_t m,
    ResidualSums& sums) {
  if (u.size() < m + 9) u.resize(m + 9);
  if (t.size() < m + 9) t.resize(m + 9);
  if (d.size() < m + 9) d.resize(m + 9);
  __m512d residual = _mm512_setzero_pd(), magnitudes = _mm512_setzero_pd();
  for (std::size_t i = 1; i < m; i += 8) {
    const auto valid = static_cast<__mmask8>(m - i >= 8 ? 0xFFu : (1u << (m - i)) - 1);
    Eight u_below{}, u_here{}, u_above{}, t_here{}, t_above{}, d_here{};
    load_eight(u.data() + i - 1, u_below.hi, u_below.lo);
    load_eight(u.data() + i, u_here.hi, u_here.lo);
    load_eight(u.data() + i + 1, u_above.hi, u_above.lo);
    load_eight(t.data() + i, t_here.hi, t_here.lo);
    load_eight(t.data() + i + 1, t_above.hi, t_above.lo);
    load_eight(d.data() + i, d_here.hi, d_here.lo);
    const Eight below = multiply_eight(t_here, u_below);
    const Eight centre = multiply_eight(d_here, u_here);
    const Eight above = multiply_eight(t_above, u_above);
    const Eight r = add_fast_eight(add_fast_eight(below, centre), above);
    const __m512d size =
        _mm512_maskz_mov_pd(valid, _mm512_add_pd(_mm512_abs_pd(r.hi), _mm512_abs_pd(r.lo)));
    const __m512d mag = _mm512_maskz_mov_pd(
        valid, _mm512_add_pd(_mm512_add_pd(_mm512_abs_pd(below.hi), _mm512_abs_pd(centre.hi)),
                             _mm512_abs_pd(above.hi)));
    residual = _mm512_fmadd_pd(size, size, residual);
    magnitudes = _mm512_fmadd_pd(mag, mag, magnitudes);
  }
  // (Through memory: GCC 12 warns of _mm512_reduce_add_pd's undefined operand.)
  alignas(64) double r[8], q[8];
  _mm512_store_pd(r, residual);
  _mm512_store_pd(q, magnitudes);
  for (int k = 0; k < 8; ++k) {
    sums.residual += r[k];
    sums.magnitudes += q[k];
  }
}

// The rows 1 ... n - 1 of a residual and of |v|² (t[n] = 0), eight at a time, the lanes past the
// last row masked out of the sums (an exact zero added), each row as residual_row takes it and
// eight partial sums of each kind combined at the end (any order of these sums of positive terms
// is within the bound's 2^-104.4 a sum); `u`, `t` and `d` are grown, if need be, to n + 9 entries,
// so that every load stays inside them (what the masked lanes read is never used).
__attribute__((target("avx512f,avx512dq,avx2,fma"))) void residual_rows_masked(
    std::vector<Double2>& t, std::vector<Double2>& d, std::vector<Double2>& u, std::size_t n,
    ResidualSums& sums) {
  if (u.size() < n + 9) u.resize(n + 9);
  if (t.size() < n + 9) t.resize(n + 9);
  if (d.size() < n + 9) d.resize(n + 9);
  Eight length = {_mm512_setzero_pd(), _mm512_setzero_pd()};
  __m512d residual = _mm512_setzero_pd(), magnitudes = _mm512_setzero_pd();
  for (std::size_t i = 1; i < n; i += 8) {
    const auto valid = static_cast<__mmask8>(n - i >= 8 ? 0xFFu : (1u << (n - i)) - 1);
    Eight u_below{}, u_here{}, u_above{}, t_here{}, t_above{}, d_here{};
    load_eight(u.data() + i - 1, u_below.hi, u_below.lo);
    load_eight(u.data() + i, u_here.hi, u_here.lo);
    load_eight(u.data() + i + 1, u_above.hi, u_above.lo);
    load_eight(t.data() + i, t_here.hi, t_here.lo);
    load_eight(t.data() + i + 1, t_above.hi, t_above.lo);
    load_eight(d.data() + i, d_here.hi, d_here.lo);
    Eight square = multiply_eight(u_here, u_here);
    square.hi = _mm512_maskz_mov_pd(valid, square.hi);
    square.lo = _mm512_maskz_mov_pd(valid, square.lo);
    length = add_fast_eight(length, square);
    const Eight below = multiply_eight(t_here, u_below);
    const Eight centre = multiply_eight(d_here, u_here);
    const Eight above = multiply_eight(t_above, u_above);
    const Eight r = add_fast_eight(add_fast_eight(below, centre), above);
    const __m512d size =
        _mm512_maskz_mov_pd(valid, _mm512_add_pd(_mm512_abs_pd(r.hi), _mm512_abs_pd(r.lo)));
    const __m512d mag = _mm512_maskz_mov_pd(
        valid, _mm512_add_pd(_mm512_add_pd(_mm512_abs_pd(below.hi), _mm512_abs_pd(centre.hi)),
                             _mm512_abs_pd(above.hi)));
    residual = _mm512_fmadd_pd(size, size, residual);
    magnitudes = _mm512_fmadd_pd(mag, mag, magnitudes);
  }
  alignas(64) double hi[8], lo[8], r[8], q[8];
  _mm512_store_pd(hi, length.hi);
  _mm512_store_pd(lo, length.lo);
  _mm512_store_pd(r, residual);
  _mm512_store_pd(q, magnitudes);
  for (int k = 0; k < 8; ++k) {
    sums.length = add_fast(sums.length, Double2{hi[k], lo[k]});
    sums.residual += r[k];
    sums.magnitudes += q[k];
  }
}

// Grows a working vector to `size` entries at least, never shrinking it: the passes eight lanes
// wide pad the vectors past a family's end, and a vector shrunk and grown again at every call
// would fill that padding afresh each time. Every pass reads and writes by its own count.
template <typename T>
[[gnu::always_inline]] inline void grow_to(std::vector<T>& v, std::size_t size) {
  if (v.size() < size) v.resize(size);
}

// The chains' coefficients formed ahead, eight rows at a time, each as the loops below form it
// (negated(multiply_inline(...)), operation for operation, so the same bits): down the vector
// a_i = -d_i / t_i and b_i = -t_(i+1) / t_i, up it a'_i = -d_i / t_(i+1) and b'_i = -t_i / t_(i+1),
// from the reciprocals, for i < n (those a loop never reads are formed from the padding, finite).
// The chains then wait on their own steps only, with fewer values live in registers.
struct ChainCoefficients {
  std::vector<Double2> down_a, down_b, up_a, up_b;
};

// -x, both parts' signs turned.
__attribute__((target("avx512f,avx512dq,avx2,fma"), always_inline)) inline Eight negate(
    const Eight& x) {
  const __m512i sign = _mm512_set1_epi64(static_cast<long long>(0x8000000000000000ULL));
  return {_mm512_castsi512_pd(_mm512_xor_si512(_mm512_castpd_si512(x.hi), sign)),
          _mm512_castsi512_pd(_mm512_xor_si512(_mm512_castpd_si512(x.lo), sign))};
}

// `n` rows; `with_down`: the coefficients down the vector too.
__attribute__((target("avx512f,avx512dq,avx2,fma"))) void chain_coefficients_eight_by_eight(
    RecurrenceStorage& storage, std::size_t n, bool with_down, ChainCoefficients& c) {
  const std::size_t room = padded(n) + 1;
  for (auto* v : {&storage.diagonal, &storage.off_diagonal, &storage.reciprocals})
    if (v->size() < room) v->resize(room);
  for (auto* v : {&c.down_a, &c.down_b, &c.up_a, &c.up_b})
    if (v->size() < room) v->resize(room);
  const Double2* t = storage.off_diagonal.data();
  const Double2* d = storage.diagonal.data();
  const Double2* inverse = storage.reciprocals.data();
  for (std::size_t i = 0; i < n; i += 8) {
    Eight d_here{}, t_here{}, t_above{}, inverse_here{}, inverse_above{};
    load_eight(d + i, d_here.hi, d_here.lo);
    load_eight(t + i, t_here.hi, t_here.lo);
    load_eight(t + i + 1, t_above.hi, t_above.lo);
    load_eight(inverse + i, inverse_here.hi, inverse_here.lo);
    load_eight(inverse + i + 1, inverse_above.hi, inverse_above.lo);
    if (with_down) {
      const Eight down_a = negate(multiply_eight(d_here, inverse_here));
      const Eight down_b = negate(multiply_eight(t_above, inverse_here));
      store_eight(&c.down_a[i], down_a.hi, down_a.lo);
      store_eight(&c.down_b[i], down_b.hi, down_b.lo);
    }
    const Eight up_a = negate(multiply_eight(d_here, inverse_above));
    const Eight up_b = negate(multiply_eight(t_here, inverse_above));
    store_eight(&c.up_a[i], up_a.hi, up_a.lo);
    store_eight(&c.up_b[i], up_b.hi, up_b.lo);
  }
}

// x with the sign bits of `bits` turned.
__attribute__((target("avx512f,avx512dq,avx2,fma"), always_inline)) inline __m512d flipped(
    __m512d x, __m512i bits) {
  return _mm512_castsi512_pd(_mm512_xor_si512(_mm512_castpd_si512(x), bits));
}

// Eight entries of the roots' table, 2J = two_j, two_j + 2, ..., two_j + 14, from the sixteen from
// `at` on (four loads and four permutations: gathers measured slower).
__attribute__((target("avx512f,avx512dq,avx2,fma"), always_inline)) inline void load_eight_strided(
    const Double2* at, __m512d& hi, __m512d& lo) {
  const __m512i evens = _mm512_set_epi64(13, 9, 5, 1, 12, 8, 4, 0);
  const __m512d first =
      _mm512_permutex2var_pd(_mm512_loadu_pd(&at[0].hi), evens, _mm512_loadu_pd(&at[4].hi));
  const __m512d second =
      _mm512_permutex2var_pd(_mm512_loadu_pd(&at[8].hi), evens, _mm512_loadu_pd(&at[12].hi));
  hi = _mm512_permutex2var_pd(first, _mm512_set_epi64(11, 10, 9, 8, 3, 2, 1, 0), second);
  lo = _mm512_permutex2var_pd(first, _mm512_set_epi64(15, 14, 13, 12, 7, 6, 5, 4), second);
}

// certified_values_in_place eight lanes at a time, operation for operation; the table's roots
// eight at a time while the sixteen entries they are read from lie inside it.
__attribute__((target("avx512f,avx512dq,avx2,fma"))) std::size_t certified_values_eight_by_eight(
    const Double2* u, std::size_t limit, const Double2& f_common, double widened_delta,
    double inverse_f, bool negate, WeightRoots weights, double* values, std::size_t& unproved) {
  const __m512d relative = _mm512_set1_pd(0x1p-99), tiny = _mm512_set1_pd(0x1p-1000),
                half = _mm512_set1_pd(0.5), scale = _mm512_set1_pd(inverse_f),
                delta = _mm512_set1_pd(widened_delta),
                not_proved = _mm512_set1_pd(std::numeric_limits<double>::quiet_NaN());
  const __m512i sign = _mm512_set1_epi64(static_cast<long long>(0x8000000000000000ULL));
  const Eight common = {_mm512_set1_pd(f_common.hi), _mm512_set1_pd(f_common.lo)};
  const __m512i flip = negate ? sign : _mm512_setzero_si512();
  const __m512i one = _mm512_set1_epi64(1);
  std::size_t i = 0;
  for (; i + 8 <= limit; i += 8) {
    Eight v{}, root = common;
    load_eight(u + i, v.hi, v.lo);
    if (weights.table != nullptr) {
      const long long two_j = weights.two_first + 2 * static_cast<long long>(i);
      if (two_j + 15 > largest_two_j) break;
      Eight r{};
      load_eight_strided(weights.table + two_j, r.hi, r.lo);
      root = multiply_eight(common, r);
    }
    Eight value = multiply_eight(v, root);
    value.hi = flipped(value.hi, flip);
    value.lo = flipped(value.lo, flip);
    const __m512d absolute =
        _mm512_add_pd(_mm512_mul_pd(_mm512_mul_pd(delta, root.hi), scale), tiny);
    const __m512d hi = _mm512_abs_pd(value.hi);
    const __m512d lo = flipped(value.lo, _mm512_and_si512(_mm512_castpd_si512(value.hi), sign));
    const __m512d slack =
        _mm512_add_pd(_mm512_mul_pd(relative, _mm512_add_pd(hi, _mm512_abs_pd(lo))), absolute);
    const __m512i bits = _mm512_castpd_si512(hi);
    const __m512d above = _mm512_castsi512_pd(_mm512_add_epi64(bits, one));
    const __m512d below = _mm512_castsi512_pd(_mm512_sub_epi64(bits, one));
    const __m512d gap_above = _mm512_sub_pd(above, hi), gap_below = _mm512_sub_pd(hi, below);
    const __mmask8 proved =
        _mm512_cmp_pd_mask(_mm512_add_pd(lo, slack), _mm512_mul_pd(gap_above, half), _CMP_LT_OQ) &
        _mm512_cmp_pd_mask(_mm512_add_pd(flipped(lo, sign), slack), _mm512_mul_pd(gap_below, half),
                           _CMP_LT_OQ) &
        _mm512_cmp_pd_mask(hi, _mm512_setzero_pd(), _CMP_NEQ_OQ);
    _mm512_storeu_pd(values + i, _mm512_mask_blend_pd(proved, not_proved, value.hi));
    unproved += static_cast<std::size_t>(8 - __builtin_popcount(static_cast<unsigned>(proved)));
  }
  return i;
}

// Each value f u_i c / √w_i of the vector u held, certified with the slack δ c / √w_i and 2^-99
// relative, as certified_eigenvector's last pass takes it; NaN where that is not proved. Gives
// the number of those.
[[gnu::always_inline]] inline std::size_t certify_values(const Double2* u, std::size_t n,
                                                         const Double2& f_common, double delta,
                                                         double inverse_f, bool negate,
                                                         WeightRoots weights, double* values,
                                                         bool with_fma) {
  std::size_t unproved = 0, i = 0;
  auto root_of = [&](std::size_t at) {
    return weights.table == nullptr
               ? f_common
               : multiply_inline(
                     f_common, inverse_root_in(weights.table,
                                               weights.two_first + 2 * static_cast<long long>(at)));
  };
  if (with_fma && avx2_available()) {
    // The table's entries reach 2J = largest_two_j; beyond, the roots are formed one by one.
    std::size_t limit = n;
    if (weights.table != nullptr) {
      const long long reach =
          weights.two_first > largest_two_j ? 0 : (largest_two_j - weights.two_first) / 2 + 1;
      limit = static_cast<std::size_t>(std::min<long long>(reach, static_cast<long long>(n)));
    }
    if (avx512_available()) {
      i = certified_values_eight_by_eight(u, limit, f_common, delta * (1 + 0x1p-48), inverse_f,
                                          negate, weights, values, unproved);
    }
    const WeightRoots rest = {weights.table, weights.two_first + 2 * static_cast<long long>(i)};
    i += certified_values_in_place(u + i, limit - i, f_common, delta * (1 + 0x1p-48), inverse_f,
                                   negate, rest, values + i, unproved);
  }
  for (; i < n; ++i) {
    const Double2 root = root_of(i);
    Double2 value = multiply_inline(u[i], root);
    if (negate) value = negated(value);
    const double absolute = delta * root.hi * inverse_f * (1 + 0x1p-48) + 0x1p-1000;
    double rounded = 0;
    if (certified_nearest(value, 0x1p-99, absolute, rounded)) {
      values[i] = rounded;
    } else {
      values[i] = std::numeric_limits<double>::quiet_NaN();
      ++unproved;
    }
  }
  return unproved;
}

// chain_step with its low part's sums in another order: the terms that wait on x.lo (the
// previous step's last result) added last, so that a step waits on one fused multiply-add and
// one sum of the step before rather than on three sums; the same terms, rounded differently, as
// accurate (the recurrence's accuracy is no part of any bound).
[[gnu::always_inline]] inline Double2 chain_step_short(const Double2& a, const Double2& x,
                                                       const Double2& b, const Double2& y) {
  const Double2 p = two_product(a.hi, x.hi);
  const Double2 q = two_product(b.hi, y.hi);
  const Double2 s = two_sum(p.hi, q.hi);
  const double early = (p.lo + q.lo) + std::fma(b.hi, y.lo, b.lo * y.hi);
  const double late = std::fma(a.hi, x.lo, a.lo * x.hi);
  return {s.hi, (s.lo + early) + late};
}

// recur_down_while_growing with the chain's last two values kept in registers rather than read
// back from the vector just written (the chain waits on every step, and a store with the load
// after it adds to each step's latency), and its steps by chain_step_short.
[[gnu::always_inline]] inline std::size_t recur_down_in_registers(
    RecurrenceStorage& storage, std::size_t n, std::size_t lowest,
    const ChainCoefficients* ahead = nullptr) {
  const Double2* t = storage.off_diagonal.data();
  const Double2* d = storage.diagonal.data();
  const Double2* inverse = storage.reciprocals.data();
  Double2* u = storage.vector.data();
  Double2 here = {1.0, 0.0}, above = {0.0, 0.0};
  u[n - 1] = here;
  std::size_t join = n - 1;
  for (std::size_t i = n - 1; i > lowest; --i) {
    const Double2 a =
        ahead != nullptr ? ahead->down_a[i] : negated(multiply_inline(d[i], inverse[i]));
    const Double2 b =
        ahead != nullptr ? ahead->down_b[i] : negated(multiply_inline(t[i + 1], inverse[i]));
    const Double2 next = chain_step_short(a, here, b, above);
    if (std::fabs(next.hi) <= std::fabs(here.hi)) break;
    u[i - 1] = next;
    join = i - 1;
    above = here;
    here = next;
    // keep_in_range(u, join, n, join).
    if (std::fabs(next.hi) > 0x1p500) {
      for (std::size_t k = join; k < n; ++k) u[k] = scaled(u[k], 0x1p-500);
      here = scaled(here, 0x1p-500);
      above = scaled(above, 0x1p-500);
    }
  }
  for (std::size_t i = join; i < n; ++i) u[i] = two_sum(u[i].hi, u[i].lo);
  return join;
}

// The recurrence up, lower[k + 1] from lower[k] and lower[k - 1] (0 below index 0) for k = from
// ... to - 1, t_(k+1) u_(k+1) = -(d_k u_k + t_k u_(k-1)), as the loops of certified_eigenvector
// take it, its last two values kept in registers and its steps by chain_step_short; `rescale`:
// keep_in_range's rescaling of lower[0 .. k + 1] after each step.
[[gnu::always_inline]] inline void recur_up_in_registers(const RecurrenceStorage& storage,
                                                         Double2* lower, std::size_t from,
                                                         std::size_t to, bool rescale,
                                                         const ChainCoefficients* ahead = nullptr) {
  const Double2* t = storage.off_diagonal.data();
  const Double2* d = storage.diagonal.data();
  const Double2* inverse = storage.reciprocals.data();
  Double2 here = lower[from], below = from > 0 ? lower[from - 1] : Double2{0.0, 0.0};
  for (std::size_t k = from; k < to; ++k) {
    const Double2 a =
        ahead != nullptr ? ahead->up_a[k] : negated(multiply_inline(d[k], inverse[k + 1]));
    const Double2 b =
        ahead != nullptr ? ahead->up_b[k] : negated(multiply_inline(t[k], inverse[k + 1]));
    const Double2 next = chain_step_short(a, here, b, below);
    lower[k + 1] = next;
    below = here;
    here = next;
    if (rescale && std::fabs(next.hi) > 0x1p500) {
      for (std::size_t i = 0; i < k + 2; ++i) lower[i] = scaled(lower[i], 0x1p-500);
      here = scaled(here, 0x1p-500);
      below = scaled(below, 0x1p-500);
    }
  }
}

// certified_eigenvector's vector, bound and values, for a family whose last component's exact
// sign is known cheaply (the stretched one): the sign from component n - 1 where it is above twice
// the bound W, else from the largest. The lower part is scaled to the joining point straight from
// the recurrence's unnormalised values (the product is normalised; the vector held is what the
// bound is proved on, whatever its rounding). Every value is written, NaN where not proved; gives
// the number of those (n where no bound is proved).
template <typename ExactSign>
//
// `mirror` (a coupling's row with j1 = j2, whose coefficients at m1 and M - m1 are equal up to the
// phase mirror = (-1)^(j1 + j2 - J), exactly, as are its matrix elements at i and n - 1 - i): the
// recurrence runs up from the first index to the middle only, the vector held is that half and
// its mirror image times the phase (the middle component 0 where the phase is -1), its residual
// and bound are proved on the whole, and only the first half's values are certified, the others
// their mirror images times the phase, as the exact coefficients are.
[[gnu::always_inline]] inline std::size_t lean_eigenvector(
    RecurrenceStorage& storage, std::size_t n, double gap, ExactSign exact_sign,
    const Double2& common, WeightRoots weights, bool negate, double* values, bool with_fma,
    int mirror = 0) {
  std::vector<Double2>& t = storage.off_diagonal;
  std::vector<Double2>& d = storage.diagonal;
  std::vector<Double2>& u = storage.vector;
  grow_to(u, n);
  t[0] = t[n] = {0.0, 0.0};
  thread_local ChainCoefficients coefficients;
  const ChainCoefficients* ahead = nullptr;
  if (with_fma && avx512_available()) {
    // A mirrored row climbs to its middle only.
    if (mirror != 0) {
      chain_coefficients_eight_by_eight(storage, (n - 1) / 2 + 1, false, coefficients);
    } else {
      chain_coefficients_eight_by_eight(storage, n, true, coefficients);
    }
    ahead = &coefficients;
  }
  auto fail = [&] {
    std::fill(values, values + n, std::numeric_limits<double>::quiet_NaN());
    return n;
  };

  const std::size_t middle = (n - 1) / 2;
  if (mirror != 0) {
    std::vector<Double2>& lower = storage.lower;
    grow_to(lower, middle + 1);
    lower[0] = {1.0, 0.0};
    recur_up_in_registers(storage, lower.data(), 0, middle, true, ahead);
    const double phase = mirror < 0 ? -1.0 : 1.0;
    for (std::size_t i = 0; i <= middle; ++i) {
      u[i] = two_sum(lower[i].hi, lower[i].lo);
      u[n - 1 - i] = {u[i].hi * phase, u[i].lo * phase};
    }
    if (mirror < 0 && n % 2 == 1) u[middle] = {0.0, 0.0};
  }
  const std::size_t join = mirror != 0 ? n - 1 : recur_down_in_registers(storage, n, 0, ahead);
  if (mirror == 0 && join > 0) {
    std::vector<Double2>& lower = storage.lower;
    grow_to(lower, join + 1);
    lower[0] = {1.0, 0.0};
    recur_up_in_registers(storage, lower.data(), 0, join, true, ahead);
    const Double2 factor = divide_inline(u[join], two_sum(lower[join].hi, lower[join].lo));
    for (std::size_t i = 0; i < join; ++i) u[i] = multiply_inline(lower[i], factor);
  }

  ResidualSums sums;
  residual_row(t.data(), d.data(), u.data(), 0, n, sums);
  if (with_fma && avx512_available()) {
    residual_rows_masked(t, d, u, n, sums);
  } else {
    std::size_t row = 1;
    if (with_fma && avx2_available() && n > 2) {
      row = residual_rows_four_by_four(t.data(), d.data(), u.data(), 1, n - 1, sums);
    }
    for (; row < n; ++row) residual_row(t.data(), d.data(), u.data(), row, n, sums);
  }
  const Double2 length = sums.length;
  const double residual = sums.residual, magnitudes = sums.magnitudes;
  if (!(length.hi > 0) || !std::isfinite(length.hi) || !std::isfinite(residual) ||
      !std::isfinite(magnitudes)) {
    return fail();
  }
  // As in certified_eigenvector.
  const Double2 f = divide_inline(Double2{1.0, 0.0}, square_root_inline(length));
  const Double2 f_squared_length = multiply_inline(multiply_inline(f, f), length);
  const double count = static_cast<double>(n);
  const double slack = 1 + 0x1p-40;
  const double w = f.hi * (1 + 0x1p-50) *
                   (std::sqrt(residual) + 0x1p-98 * std::sqrt(magnitudes) + count * 0x1p-1000) /
                   gap * slack * slack;
  const double nu = (std::fabs((f_squared_length.hi - 1) + f_squared_length.lo) + 0x1p-100 +
                     (count + 2) * 0x1p-102 * f_squared_length.hi) *
                    slack;
  auto size_of = [&](std::size_t i) { return std::fabs(u[i].hi) * f.hi * (1 - 0x1p-50); };
  std::size_t k = n - 1;
  if (!(size_of(k) > 2 * w)) {
    for (std::size_t i = 0; i < n; ++i) {
      if (std::fabs(u[i].hi) > std::fabs(u[k].hi)) k = i;
    }
  }
  if (!(nu < 0.5) || !(size_of(k) > 2 * w)) return fail();
  const int sign = exact_sign(k);
  if (sign == 0) return fail();
  if ((u[k].hi < 0) != (sign < 0)) negate = !negate;
  const double delta = (nu + w + w * w / (1 - nu)) * slack;
  if (mirror == 0) {
    return certify_values(u.data(), n, multiply_inline(f, common), delta, 1 / f.hi, negate, weights,
                          values, with_fma);
  }
  // The first half's values, the others their mirror images (NaN stays NaN).
  const std::size_t half = middle + 1, rest = n - half;
  const std::size_t unproved = certify_values(u.data(), half, multiply_inline(f, common), delta,
                                              1 / f.hi, negate, weights, values, with_fma);
  const double phase = mirror < 0 ? -1.0 : 1.0;
  std::size_t mirrored = 0;
  for (std::size_t i = 0; i < rest; ++i) {
    values[n - 1 - i] = values[i] * phase;
    mirrored += std::isnan(values[i]) ? 1 : 0;
  }
  return unproved + mirrored;
}

// The 3j family's matrix, J1z - m1 among the coupled states, and its eigenvector; every value
// written, NaN where not proved, and the number of those given.
[[gnu::always_inline]] inline std::size_t three_j_body(int two_j1, int two_j2, int two_m1,
                                                       int two_m2, FamilyRange range,
                                                       double* values, bool with_fma) {
  const auto n = static_cast<std::size_t>(range.count);
  const long long two_m = static_cast<long long>(two_m1) + two_m2;
  thread_local RecurrenceStorage storage;
  grow_to(storage.off_diagonal, n + 1);
  grow_to(storage.reciprocals, n + 1);
  grow_to(storage.diagonal, n);
  auto two_j_of = [&](std::size_t i) { return range.two_first + 2 * static_cast<long long>(i); };
  three_j_elements(range.two_first, n, two_j1, two_j2, two_m1, two_m2, storage, with_fma);
  if (two_j_of(0) == 0) storage.diagonal[0] = diagonal_element(0, two_m, two_m1, two_j1, two_j2);
  // The stretched coefficient c_(j1+j2) is positive; the values are signed by (-1)^(j1-j2+M).
  auto exact_sign = [&](std::size_t k) {
    if (k == n - 1) return 1;
    const double single = three_j_rounded(two_j1, two_j2, static_cast<int>(two_j_of(k)), two_m1,
                                          two_m2, static_cast<int>(-two_m));
    const bool odd = ((two_j1 - two_j2 + two_m) / 2) % 2 != 0;
    return single == 0 ? 0 : ((single < 0) != odd ? -1 : 1);
  };
  return lean_eigenvector(storage, n, 1.0, exact_sign, Double2{1.0, 0.0},
                          WeightRoots{inverse_roots_of_weights(), range.two_first},
                          ((two_j1 - two_j2 + two_m) / 2) % 2 != 0, values, with_fma);
}

// Two variants, as the certified paths of the single symbols have: one compiled for processors
// with fused multiply-add instructions, where std::fma is one instruction, one without, where it
// is the C library's; both give the same bits. The processor chooses once, at the first call.
__attribute__((target("fma"))) std::size_t three_j_fma(int two_j1, int two_j2, int two_m1,
                                                       int two_m2, FamilyRange range,
                                                       double* values) {
  return three_j_body(two_j1, two_j2, two_m1, two_m2, range, values, true);
}
std::size_t three_j_plain(int two_j1, int two_j2, int two_m1, int two_m2, FamilyRange range,
                          double* values) {
  return three_j_body(two_j1, two_j2, two_m1, two_m2, range, values, false);
}

// Every value of the family, NaN where not proved; gives the number of those.
std::size_t three_j_by_recurrence(int two_j1, int two_j2, int two_m1, int two_m2, FamilyRange range,
                                  double* values) {
  static const auto chosen = __builtin_cpu_supports("fma") ? three_j_fma : three_j_plain;
  return chosen(two_j1, two_j2, two_m1, two_m2, range, values);
}

// ---- The 3j family past the table, from the table's last values -------------------------------
//
// The working vectors of the part past the table, shared by its two phases on one thread.
struct SplitWork {
  RecurrenceStorage storage;
  ChainCoefficients coefficients;
};
SplitWork& split_work() {
  thread_local SplitWork work;
  return work;
}

// The first phase: the matrix elements of the rows past the table and the chains' coefficients,
// which need nothing of the walk. Taken before the walk, their divisions and roots (bound by the
// divider's throughput) overlap the walk's integer work and loads in the processor's window.
[[gnu::always_inline]] inline void three_j_split_elements_body(int two_j1, int two_j2, int two_m1,
                                                               int two_m2, FamilyRange range,
                                                               int held, bool with_fma) {
  const auto n = static_cast<std::size_t>(range.count);
  const auto h = static_cast<std::size_t>(held);
  // Local index k is the family's index base + k, as in three_j_split_body.
  const std::size_t base = h - 2, m = n - base;
  RecurrenceStorage& storage = split_work().storage;
  grow_to(storage.off_diagonal, m + 1);
  grow_to(storage.reciprocals, m + 1);
  grow_to(storage.diagonal, m);
  // The elements of the rows from local 1 on, as for the whole family (local 0 a placeholder; no
  // 2J of local k >= 1 is 0, as base + k >= 1).
  three_j_elements(range.two_first + 2 * static_cast<long long>(base), m, two_j1, two_j2, two_m1,
                   two_m2, storage, with_fma);
  grow_to(storage.vector, m);
  storage.off_diagonal[0] = storage.off_diagonal[m] = {0.0, 0.0};
  if (with_fma && avx512_available()) {
    chain_coefficients_eight_by_eight(storage, m, true, split_work().coefficients);
  }
}

// A family whose leading h >= 2 values the table holds (j1 + j2 + j3 <= 60) and whose others lie
// beyond it takes the first h from the walk and only the n - h others from the recurrence, on the
// rows h - 1 ... n - 1 of the matrix T - m1 of the 3j family above, started from the table's two
// last values. The table gives the 3j symbols x_i to within 2^-76.9 relative (the double and its
// rest, three_j_tabulated_precise, the walk giving the last two's rests); the unit eigenvector c' =
// (-1)^(j1 - j2 + M) c has the components c'_i = √(2J + 1) x_i, so its components i < h are known,
// and those two, held as y_i = x̃_i (2J + 1) (2J + 1)^(-1/2) (the root within 2^-102.2, the two
// products within 2^-100 each), are within 2^-76.8 < ε = 2^-76 of c'_i relative. The components i
// >= h are the recurrence's, joined to y_(h-2), y_(h-1) as the whole family's recurrence is joined
// to its lower part (down from the last index while the solution grows, up from the table's values
// to that point, and scaled to agree there); whatever their rounding, call them u_i.
//
// The bound. Let u' be the vector with u'_i = c'_i (exact) for i < h and u_i beyond: u' = α c' + w
// with w orthogonal to c', so |w| <= |(T - m1) u'| / g (g = 1, above). The rows i <= h - 2 of
// (T - m1) u' touch only components i + 1 <= h - 1, the exact ones, and vanish. The rows h - 1
// ... n - 1 are computed with y_(h-2), y_(h-1) for c'_(h-2), c'_(h-1): within the rounding bound of
// the whole family's residual (2^-98 m_J a row, 2^-1000 below the normal range) and the
// difference E = ε (|t_(h-1) y_(h-2)| + |d_(h-1) y_(h-1)| + |t_h y_(h-1)|) of the two exact
// components, so |w| <= W = (|r̃| + 2^-98 |m| + n 2^-1000 + E) / g, with a slack for the plain
// roundings of these sums. On the components i < h, u'_i = c'_i: (1 - α) c'_i = w_i, so
// |1 - α| |c'_T| <= |w| <= W, where |c'_T|² = Σ_(i<h) (2J + 1) x_i² >= (1 - 2^-52) s̃ for the sum s̃
// of the doubles' squares (the doubles within 2^-53 of x_i relative), computed within (h + 2) u
// of itself (h <= 61). So for i >= h, |u_i - c'_i| <= |1 - α| |c'_i| + |w_i| <= δ = W (1 + 1 /
// |c'_T|) (|c'_i| <= 1), and x_i = u_i (2J + 1)^(-1/2) is certified with the slack δ (2J +
// 1)^(-1/2) and 2^-99 relative, as the whole family's values are. No sign is needed: the exact
// components fix both the scale and the sign. A value that the bound does not prove (tiny
// against δ, near a halfway point), or every value beyond where a sum is not finite or the
// table's last two values are both zero, is left NaN for its single symbol.
//
// The second phase, after the walk and three_j_split_elements_body with the same arguments.
[[gnu::always_inline]] inline std::size_t three_j_split_body(FamilyRange range, int held,
                                                             const double* last_rests,
                                                             double* values, bool with_fma) {
  const auto n = static_cast<std::size_t>(range.count);
  const auto h = static_cast<std::size_t>(held);
  // Every value beyond the table NaN where no bound is proved.
  auto fail = [&] {
    std::fill(values + h, values + n, std::numeric_limits<double>::quiet_NaN());
    return n - h;
  };
  // Local index k is the family's index base + k; rows 1 ... m - 1 are the rows h - 1 ... n - 1.
  const std::size_t base = h - 2, m = n - base;
  auto two_j_of = [&](std::size_t k) {
    return range.two_first + 2 * static_cast<long long>(base + k);
  };
  const Double2* roots = inverse_roots_of_weights();
  // The walk's last two values with their rests (three_j_family_tabulated_precise), each as
  // three_j_tabulated_precise gives it.
  Double2 y[2];
  for (std::size_t k = 0; k < 2; ++k) {
    const long long two_j = two_j_of(k);
    const Double2 precise = {values[base + k], last_rests[k]};
    y[k] = multiply_inline(multiply_inline(precise, static_cast<double>(two_j + 1)),
                           inverse_root_in(roots, two_j));
  }
  if (y[0].hi == 0 && y[1].hi == 0) return fail();
  // |c'_T|² from the walk's doubles, in four partial sums (the bound holds for any order of the
  // sums of these positive terms), held in registers (indexed by i % 4 they went through memory,
  // each sum waiting on a store), and formed before the chains, whose latency this work fills.
  double known_0 = 0, known_1 = 0, known_2 = 0, known_3 = 0;
  auto term = [&](std::size_t i) {
    const double weight = static_cast<double>(range.two_first + 2 * static_cast<long long>(i) + 1);
    return values[i] * values[i] * weight;
  };
  std::size_t i = 0;
  for (; i + 4 <= h; i += 4) {
    known_0 += term(i);
    known_1 += term(i + 1);
    known_2 += term(i + 2);
    known_3 += term(i + 3);
  }
  for (; i < h; ++i) known_0 += term(i);
  const double known = (known_0 + known_1) + (known_2 + known_3);
  const double known_root = std::sqrt(known) * (1 - 0x1p-40);
  // (Far above the range where the squares' roundings below the normal range would matter.)
  if (!(known_root > 0x1p-400)) return fail();

  // The elements and the chains' coefficients: the first phase's.
  SplitWork& work = split_work();
  RecurrenceStorage& storage = work.storage;
  std::vector<Double2>& t = storage.off_diagonal;
  std::vector<Double2>& d = storage.diagonal;
  std::vector<Double2>& u = storage.vector;
  const ChainCoefficients* ahead = with_fma && avx512_available() ? &work.coefficients : nullptr;

  // Down from the last index while the solution grows, at most to local 2; then up from the
  // table's values to the joining point.
  const std::size_t join = recur_down_in_registers(storage, m, 2, ahead);
  std::vector<Double2>& lower = storage.lower;
  grow_to(lower, join + 1);
  lower[0] = y[0];
  lower[1] = y[1];
  recur_up_in_registers(storage, lower.data(), 1, join, false, ahead);
  // The lower part normalised as it is copied; the upper part scaled to agree at the join.
  u[0] = lower[0];
  u[1] = lower[1];
  for (std::size_t k = 2; k < join; ++k) u[k] = two_sum(lower[k].hi, lower[k].lo);
  const Double2 joined = join >= 2 ? two_sum(lower[join].hi, lower[join].lo) : lower[join];
  if (joined.hi == 0) return fail();
  const Double2 factor = divide_inline(joined, u[join]);
  for (std::size_t k = join; k < m; ++k) u[k] = multiply_inline(u[k], factor);

  // The residual of the rows local 1 ... m - 1, the inner ones four at a time where the processor
  // allows (their sums of squares of u, unused here, cost nothing apart).
  ResidualSums sums;
  if (with_fma && avx512_available()) {
    split_residual_eight_by_eight(t, d, u, m, sums);
  } else {
    std::size_t row = 1;
    residual_row(t.data(), d.data(), u.data(), row++, m, sums);
    if (with_fma && avx2_available() && m > 3) {
      row = residual_rows_four_by_four(t.data(), d.data(), u.data(), 2, m - 1, sums);
    }
    for (; row < m; ++row) residual_row(t.data(), d.data(), u.data(), row, m, sums);
  }
  if (!std::isfinite(sums.residual) || !std::isfinite(sums.magnitudes)) return fail();
  const double slack = 1 + 0x1p-40;
  const double exact_terms =
      0x1p-76 * slack *
      (std::fabs(t[1].hi * y[0].hi) + std::fabs(d[1].hi * y[1].hi) + std::fabs(t[2].hi * y[1].hi));
  const double w = (std::sqrt(sums.residual) + 0x1p-98 * std::sqrt(sums.magnitudes) +
                    static_cast<double>(n) * 0x1p-1000 + exact_terms) *
                   slack * slack;
  const double delta = w * (1 + 1 / known_root) * slack * slack;
  if (!std::isfinite(delta)) return fail();

  // The values beyond the table, local 2 ... m - 1, as the whole family's.
  return certify_values(u.data() + 2, m - 2, Double2{1.0, 0.0}, delta, 1.0, false,
                        WeightRoots{roots, two_j_of(2)}, values + h, with_fma);
}

__attribute__((target("fma"))) std::size_t three_j_split_fma(FamilyRange range, int held,
                                                             const double* last_rests,
                                                             double* values) {
  return three_j_split_body(range, held, last_rests, values, true);
}
std::size_t three_j_split_plain(FamilyRange range, int held, const double* last_rests,
                                double* values) {
  return three_j_split_body(range, held, last_rests, values, false);
}

__attribute__((target("fma"))) void three_j_split_elements_fma(int two_j1, int two_j2, int two_m1,
                                                               int two_m2, FamilyRange range,
                                                               int held) {
  three_j_split_elements_body(two_j1, two_j2, two_m1, two_m2, range, held, true);
}
void three_j_split_elements_plain(int two_j1, int two_j2, int two_m1, int two_m2, FamilyRange range,
                                  int held) {
  three_j_split_elements_body(two_j1, two_j2, two_m1, two_m2, range, held, false);
}

// The first phase of the values past the table of a family whose first `held` >= 2 values the
// walk gives and whose last two or more lie beyond it: taken on the same thread before
// three_j_beyond_table with the same arguments (before the walk, to overlap it).
void three_j_prepare_beyond_table(int two_j1, int two_j2, int two_m1, int two_m2, FamilyRange range,
                                  int held) {
  static const auto chosen =
      __builtin_cpu_supports("fma") ? three_j_split_elements_fma : three_j_split_elements_plain;
  chosen(two_j1, two_j2, two_m1, two_m2, range, held);
}

// The values past the table of a family whose first `held` >= 2 values the walk has given (with
// the rests of the last two), NaN where not proved; gives the number of those.
// (After three_j_prepare_beyond_table.)
std::size_t three_j_beyond_table(FamilyRange range, int held, const double* last_rests,
                                 double* values) {
  static const auto chosen =
      __builtin_cpu_supports("fma") ? three_j_split_fma : three_j_split_plain;
  return chosen(range, held, last_rests, values);
}

// The 6j family {j1 j2 j3; j4 j5 j6} over j3. With the triads (j1 j5 j6) and (j4 j2 j6), the
// vector g_j3 = √((2j3 + 1)(2j6 + 1)) {j1 j2 j3; j4 j5 j6} is, up to one sign, a column of the
// orthogonal recoupling between ((j1 j2) j3, j4) j5 and (j1, (j2 j4) j6) j5: a unit vector, and
// the eigenvector, for the eigenvalue 2 j6 (j6 + 1), of the symmetric tridiagonal matrix of
// Schulten and Gordon's recurrence in j3 (with their j1 -> j3, j2 j3 -> j1 j2 and l1 l2 l3 -> j6
// j4 j5) made symmetric by the factor √(2j3 + 1): the elements of six_j_diagonal and
// six_j_off_diagonal. Its other eigenvalues 2 j6' (j6' + 1) for the other admissible j6' lie at
// least 4 j6 away (4 at j6 = 0), so the bound takes the gap max(2 × 2j6, 2). The sign: that of
// the single symbol at the largest component.
[[gnu::always_inline]] inline void six_j_body(int two_j1, int two_j2, int two_j4, int two_j5,
                                              int two_j6, FamilyRange range, double* values,
                                              bool with_fma) {
  const auto n = static_cast<std::size_t>(range.count);
  thread_local RecurrenceStorage storage;
  thread_local ElementInputs inputs;
  storage.off_diagonal.resize(n + 1);
  storage.reciprocals.resize(n + 1);
  storage.diagonal.resize(n);
  inputs.resize(n);
  auto two_j_of = [&](std::size_t i) { return range.two_first + 2 * static_cast<long long>(i); };
  // The inputs of six_j_diagonal and six_j_off_diagonal (a, b = j1, j2; l1, l2, l3 = j6, j4, j5),
  // exact doubles.
  const long long a = two_j1, b = two_j2, l2 = two_j4, l3 = two_j5;
  const long long pa = doubled_casimir(a), pb = doubled_casimir(b), p1 = doubled_casimir(two_j6),
                  p2 = doubled_casimir(l2), p3 = doubled_casimir(l3);
  for (std::size_t i = 0; i < n; ++i) {
    const long long two_j = two_j_of(i);
    const long long pj = doubled_casimir(two_j);
    inputs.diagonal_numerator[i] = static_cast<double>(pj * (-pj + pa + pb) + p2 * (pj + pa - pb) +
                                                       p3 * (pj - pa + pb) - 2 * pj * p1);
    inputs.diagonal_denominator[i] = two_j == 0 ? 1.0 : static_cast<double>(4 * pj);
    const long long j_squared = two_j * two_j;
    if (i > 0) {
      inputs.factor_a[i] = static_cast<double>(j_squared - (a - b) * (a - b)) *
                           static_cast<double>((a + b + 2) * (a + b + 2) - j_squared);
      inputs.factor_b[i] = static_cast<double>(j_squared - (l2 - l3) * (l2 - l3)) *
                           static_cast<double>((l2 + l3 + 2) * (l2 + l3 + 2) - j_squared);
      inputs.denominator[i] = static_cast<double>(j_squared * (j_squared - 1));
    } else {
      inputs.factor_a[i] = inputs.factor_b[i] = inputs.denominator[i] = 1.0;
    }
  }
  matrix_elements(inputs, n, storage, with_fma);
  if (two_j_of(0) == 0) {
    storage.diagonal[0] = six_j_diagonal(0, two_j1, two_j2, two_j6, two_j4, two_j5);
  }
  auto exact_sign = [&](std::size_t k) {
    const double single =
        six_j_rounded(two_j1, two_j2, static_cast<int>(two_j_of(k)), two_j4, two_j5, two_j6);
    return single == 0 ? 0 : (single < 0 ? -1 : 1);
  };
  // The weight (2j3 + 1)(2j6 + 1): the root of 2j6 + 1 is common to the family.
  const Double2* roots = inverse_roots_of_weights();
  auto inverse_root = [&](std::size_t i) { return inverse_root_in(roots, two_j_of(i)); };
  const double gap = two_j6 > 0 ? 2.0 * two_j6 : 2.0;
  // The sign from the table of small symbols where it holds the family's symbols up to some j3:
  // the last of those, where it is large enough; else the largest component.
  std::size_t preferred = n;
  if (std::max({two_j1, two_j2, two_j4, two_j5, two_j6}) <= tabulated_largest_two_j_6j &&
      range.two_first <= tabulated_largest_two_j_6j) {
    preferred = static_cast<std::size_t>((tabulated_largest_two_j_6j - range.two_first) / 2);
  }
  certified_eigenvector(storage, n, gap, preferred, exact_sign, inverse_root_in(roots, two_j6),
                        inverse_root, false, values, with_fma);
}

// ---- The 6j family's recurrence with AVX2 and FMA ---------------------------------------------
//
// The same matrix, vector and bound as six_j_body and certified_eigenvector, with the passes cut
// where the processor has AVX2 and FMA:
// - the elements' exact integer inputs formed in doubles beside the elements themselves, four j3 at
//   a time (eight with AVX-512; every product and sum of those integers stays below 2^53, so each
//   is exact and the same integer as six_j_body's), each quotient from one reciprocal (proved
//   below), and the rest by the operations of elements_four_by_four (a reciprocal's division by 1/8
//   is its product with 8, the same double);
// - the recurrences' coefficients four rows at a time, and the two chains, down from the last j3
//   and up from the first, side by side until they meet (recur_both_ways: each is the other's
//   independent chain of dependent operations, so the processor overlaps them), their components
//   held in registers, each step's low part formed by fused multiply-adds in an order that waits
//   on the last component's low part for one fused multiply-add and one sum only
//   (chain_step_gathered; the recurrence's accuracy is no part of the bound);
// - the vector's normalisation and every row of its residual four at a time, the last rows with
//   zero rows past the matrix;
// - the sign from the last component, j3 = min(j1 + j2, j4 + j5), where one of the triads (j1 j2
//   j3) and (j4 j5 j3) is stretched: the symbol's equal under the exchange of the rows in two
//   columns, {j4 j5 j3; j1 j2 j6}, brings that triad to the top, and with j3 = j1 + j2 the triad
//   sum j4 + j5 + j3 equals the pair sum β = j1 + j2 + j4 + j5. Every α is at most every β (the
//   triads hold), so that α is the largest, that β the smallest, and Racah's sum has the one term
//   z = j1 + j2 + j4 + j5, of sign (-1)^z, times positive triangle coefficients. No single symbol
//   is evaluated for the sign unless that component is within twice the bound W of zero.

// chain_step with the cross terms gathered first: the same terms, the low part of x last.
[[gnu::always_inline]] inline Double2 chain_step_gathered(const Double2& a, const Double2& x,
                                                          const Double2& b, const Double2& y) {
  const Double2 p = two_product(a.hi, x.hi);
  const Double2 q = two_product(b.hi, y.hi);
  const Double2 s = two_sum(p.hi, q.hi);
  const double known = (p.lo + q.lo) + std::fma(b.hi, y.lo, b.lo * y.hi);
  return {s.hi, s.lo + std::fma(a.hi, x.lo, std::fma(a.lo, x.hi, known))};
}

// The exact integer inputs of the 6j family's elements that do not depend on j3, as doubles.
struct SixJConstants {
  double pa, pb, p1, p2, p3;  // P(a), P(b), P(l1), P(l2), P(l3)
  double ab_minus, ab_plus;   // (a - b)², (a + b + 2)²
  double l_minus, l_plus;     // (l2 - l3)², (l2 + l3 + 2)²
};

// The quotients of the elements from one reciprocal each, in place of divide's two divisions. For
// exact doubles x = x_hi + x_lo (x_lo = 0 for the diagonal, else two_product's exact rest) and an
// integer 1 <= c < 2^48: r = fl(1/c) = (1 + ε0)/c, q1 = fl(x_hi r) within (2u + u^2) of x_hi/c
// relative (u = 2^-53). The remainder x_hi - q1 c is exact in one fused multiply-add: it is a
// multiple of the smaller of the ulps of x_hi and q1 (c an integer), and at most (2u + u^2) |x_hi|,
// so at most 2.01c < 2^50 of those ulps. Its sum with x_lo, rounded, times r, rounded, is q2,
// within (3u + 3u^2 + u^3) of (x - q1 c)/c = q - q1 relative, which is itself at most (3u +
// u^2)(1 + u) |q| (x_lo at most u |x_hi|): so q1 + q2 (quick_two_sum, exact, |q2| << |q1|) is
// within 9.1u^2 of q = x/c, and within (2u + u^2)^2 < 4.01u^2 where x_lo = 0. With these, an
// off-diagonal element is within 23u^2 + 4.55u^2 < 2^-101.2 of its value (scaled_root) and a
// diagonal one within 4.01u^2, and a row of the residual within 2^-101.2 + 2^-103 + 2 × 2^-104.4 <
// 2^-100.6 of the magnitudes m_J, as the bound (above) takes it.
//
// The elements of rows i = 0 ... n - 1 (n rounded up to four; the rows past n are computed and not
// used, so storage holds that many), from the exact inputs of six_j_diagonal and
// six_j_off_diagonal: the diagonal element n_i / e_i, the off-diagonal one √(A B C D / ((2J)²
// ((2J)² - 1))) / 8 and its reciprocal (two_product, the quotient above, scaled_root). Row 0's
// off-diagonal inputs are the placeholders (1, 1, 1), its diagonal denominator 1 where 2J = 0 (the
// caller sets that element).
__attribute__((target("avx2,fma"))) void six_j_elements_avx2(const SixJConstants& k,
                                                             long long two_first, std::size_t n,
                                                             RecurrenceStorage& storage) {
  const __m256d one = _mm256_set1_pd(1.0), two = _mm256_set1_pd(2.0), four = _mm256_set1_pd(4.0),
                eighth = _mm256_set1_pd(0.125), eight = _mm256_set1_pd(8.0),
                zero = _mm256_setzero_pd();
  const __m256d pa = _mm256_set1_pd(k.pa), pb = _mm256_set1_pd(k.pb), p1 = _mm256_set1_pd(k.p1),
                p2 = _mm256_set1_pd(k.p2), p3 = _mm256_set1_pd(k.p3);
  const __m256d ab_minus = _mm256_set1_pd(k.ab_minus), ab_plus = _mm256_set1_pd(k.ab_plus),
                l_minus = _mm256_set1_pd(k.l_minus), l_plus = _mm256_set1_pd(k.l_plus);
  const __m256d pa_plus_pb = _mm256_add_pd(pa, pb), pa_minus_pb = _mm256_sub_pd(pa, pb);
  const __m256d steps = _mm256_set_pd(6.0, 4.0, 2.0, 0.0);
  // The lanes of row 0 that take the placeholders.
  const __m256d first_lane = _mm256_castsi256_pd(_mm256_set_epi64x(0, 0, 0, -1));
  for (std::size_t i = 0; i < n; i += 4) {
    const __m256d x = _mm256_add_pd(
        _mm256_set1_pd(static_cast<double>(two_first + 2 * static_cast<long long>(i))), steps);
    // P(2J) = 2J (2J + 2) and the diagonal's numerator, exact integers below 2^51.
    const __m256d pj = _mm256_mul_pd(x, _mm256_add_pd(x, two));
    const __m256d num = _mm256_sub_pd(
        _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(pj, _mm256_sub_pd(pa_plus_pb, pj)),
                                    _mm256_mul_pd(p2, _mm256_add_pd(pj, pa_minus_pb))),
                      _mm256_mul_pd(p3, _mm256_sub_pd(pj, pa_minus_pb))),
        _mm256_mul_pd(_mm256_mul_pd(two, pj), p1));
    const __m256d den =
        _mm256_blendv_pd(_mm256_mul_pd(four, pj), one, _mm256_cmp_pd(pj, zero, _CMP_EQ_OQ));
    // A B and C D below 2^48, (2J)² ((2J)² - 1) below 2^48: exact.
    const __m256d jsq = _mm256_mul_pd(x, x);
    __m256d a = _mm256_mul_pd(_mm256_sub_pd(jsq, ab_minus), _mm256_sub_pd(ab_plus, jsq));
    __m256d b = _mm256_mul_pd(_mm256_sub_pd(jsq, l_minus), _mm256_sub_pd(l_plus, jsq));
    __m256d c = _mm256_mul_pd(jsq, _mm256_sub_pd(jsq, one));
    if (i == 0) {
      a = _mm256_blendv_pd(a, one, first_lane);
      b = _mm256_blendv_pd(b, one, first_lane);
      c = _mm256_blendv_pd(c, one, first_lane);
    }
    // n / e and (A B C D) / ((2J)² ((2J)² - 1)) each from one reciprocal (the quotients from one
    // reciprocal, above).
    const __m256d den_inverse = _mm256_div_pd(one, den);
    const __m256d q1 = _mm256_mul_pd(num, den_inverse);
    const __m256d remainder = _mm256_fnmadd_pd(q1, den, num);
    const __m256d q2 = _mm256_mul_pd(remainder, den_inverse);
    const __m256d d_hi = _mm256_add_pd(q1, q2);
    const __m256d d_lo = _mm256_sub_pd(q2, _mm256_sub_pd(d_hi, q1));
    store_four(&storage.diagonal[i], d_hi, d_lo);
    const __m256d x_hi = _mm256_mul_pd(a, b);
    const __m256d x_lo = _mm256_fmsub_pd(a, b, x_hi);
    const __m256d c_inverse = _mm256_div_pd(one, c);
    const __m256d r1 = _mm256_mul_pd(x_hi, c_inverse);
    const __m256d rest = _mm256_add_pd(_mm256_fnmadd_pd(r1, c, x_hi), x_lo);
    const __m256d r2 = _mm256_mul_pd(rest, c_inverse);
    const __m256d q_hi = _mm256_add_pd(r1, r2);
    const __m256d q_lo = _mm256_sub_pd(r2, _mm256_sub_pd(q_hi, r1));
    // scaled_root(q, 1/8)
    const RootFour root = root_four(q_hi, q_lo);
    const __m256d root_hi = root.hi, root_lo = root.lo, w_hi = root.reciprocal_hi,
                  w_lo = root.reciprocal_lo;
    store_four(&storage.off_diagonal[i], _mm256_mul_pd(root_hi, eighth),
               _mm256_mul_pd(root_lo, eighth));
    store_four(&storage.reciprocals[i], _mm256_mul_pd(w_hi, eight), _mm256_mul_pd(w_lo, eight));
  }
}

// six_j_elements_avx2 eight rows at a time where the processor has AVX-512 (n rounded up to
// eight): the same operations lane by lane, so the same bits (the square root in its masked form
// with every lane set, as GCC 12 warns of an uninitialised register in the plain one).
__attribute__((target("avx512f,avx2,fma"))) void six_j_elements_avx512(const SixJConstants& k,
                                                                       long long two_first,
                                                                       std::size_t n,
                                                                       RecurrenceStorage& storage) {
  const __m512d one = _mm512_set1_pd(1.0), two = _mm512_set1_pd(2.0), four = _mm512_set1_pd(4.0),
                eighth = _mm512_set1_pd(0.125), eight = _mm512_set1_pd(8.0),
                zero = _mm512_setzero_pd();
  const __m512d pa = _mm512_set1_pd(k.pa), pb = _mm512_set1_pd(k.pb), p1 = _mm512_set1_pd(k.p1),
                p2 = _mm512_set1_pd(k.p2), p3 = _mm512_set1_pd(k.p3);
  const __m512d ab_minus = _mm512_set1_pd(k.ab_minus), ab_plus = _mm512_set1_pd(k.ab_plus),
                l_minus = _mm512_set1_pd(k.l_minus), l_plus = _mm512_set1_pd(k.l_plus);
  const __m512d pa_plus_pb = _mm512_add_pd(pa, pb), pa_minus_pb = _mm512_sub_pd(pa, pb);
  const __m512d steps = _mm512_set_pd(14.0, 12.0, 10.0, 8.0, 6.0, 4.0, 2.0, 0.0);
  // The lanes of row 0 that take the placeholders.
  for (std::size_t i = 0; i < n; i += 8) {
    const __m512d x = _mm512_add_pd(
        _mm512_set1_pd(static_cast<double>(two_first + 2 * static_cast<long long>(i))), steps);
    // P(2J) = 2J (2J + 2) and the diagonal's numerator, exact integers below 2^51.
    const __m512d pj = _mm512_mul_pd(x, _mm512_add_pd(x, two));
    const __m512d num = _mm512_sub_pd(
        _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(pj, _mm512_sub_pd(pa_plus_pb, pj)),
                                    _mm512_mul_pd(p2, _mm512_add_pd(pj, pa_minus_pb))),
                      _mm512_mul_pd(p3, _mm512_sub_pd(pj, pa_minus_pb))),
        _mm512_mul_pd(_mm512_mul_pd(two, pj), p1));
    const __m512d den = _mm512_mask_blend_pd(_mm512_cmp_pd_mask(pj, zero, _CMP_EQ_OQ),
                                             _mm512_mul_pd(four, pj), one);
    // A B and C D below 2^48, (2J)² ((2J)² - 1) below 2^48: exact.
    const __m512d jsq = _mm512_mul_pd(x, x);
    __m512d a = _mm512_mul_pd(_mm512_sub_pd(jsq, ab_minus), _mm512_sub_pd(ab_plus, jsq));
    __m512d b = _mm512_mul_pd(_mm512_sub_pd(jsq, l_minus), _mm512_sub_pd(l_plus, jsq));
    __m512d c = _mm512_mul_pd(jsq, _mm512_sub_pd(jsq, one));
    if (i == 0) {
      a = _mm512_mask_blend_pd(1, a, one);
      b = _mm512_mask_blend_pd(1, b, one);
      c = _mm512_mask_blend_pd(1, c, one);
    }
    // n / e and (A B C D) / ((2J)² ((2J)² - 1)) each from one reciprocal (the quotients from one
    // reciprocal, above).
    const __m512d den_inverse = _mm512_div_pd(one, den);
    const __m512d q1 = _mm512_mul_pd(num, den_inverse);
    const __m512d remainder = _mm512_fnmadd_pd(q1, den, num);
    const __m512d q2 = _mm512_mul_pd(remainder, den_inverse);
    const __m512d d_hi = _mm512_add_pd(q1, q2);
    const __m512d d_lo = _mm512_sub_pd(q2, _mm512_sub_pd(d_hi, q1));
    store_eight(&storage.diagonal[i], d_hi, d_lo);
    const __m512d x_hi = _mm512_mul_pd(a, b);
    const __m512d x_lo = _mm512_fmsub_pd(a, b, x_hi);
    const __m512d c_inverse = _mm512_div_pd(one, c);
    const __m512d r1 = _mm512_mul_pd(x_hi, c_inverse);
    const __m512d rest = _mm512_add_pd(_mm512_fnmadd_pd(r1, c, x_hi), x_lo);
    const __m512d r2 = _mm512_mul_pd(rest, c_inverse);
    const __m512d q_hi = _mm512_add_pd(r1, r2);
    const __m512d q_lo = _mm512_sub_pd(r2, _mm512_sub_pd(q_hi, r1));
    // scaled_root(q, 1/8)
    const RootEight root = root_eight(q_hi, q_lo);
    const __m512d root_hi = root.hi, root_lo = root.lo, w_hi = root.reciprocal_hi,
                  w_lo = root.reciprocal_lo;
    store_eight(&storage.off_diagonal[i], _mm512_mul_pd(root_hi, eighth),
                _mm512_mul_pd(root_lo, eighth));
    store_eight(&storage.reciprocals[i], _mm512_mul_pd(w_hi, eight), _mm512_mul_pd(w_lo, eight));
  }
}

// The recurrences' coefficients of every row, four rows at a time: down, u_(i-1) = a_i u_i + b_i
// u_(i+1) with a_i = -d_i / t_i and b_i = -t_(i+1) / t_i; up, u_(k+1) = a'_k u_k + b'_k u_(k-1)
// with a'_k = -d_k / t_(k+1) and b'_k = -t_k / t_(k+1); each quotient the product with the
// reciprocal (multiply_four), as recur_down_while_growing forms them.
struct RecurrenceCoefficients {
  std::vector<Double2> down_a, down_b, up_a, up_b;
};
__attribute__((target("avx2,fma"), always_inline)) inline void store_four_negated(Double2* to,
                                                                                  const Four& v) {
  const __m256d sign = _mm256_set1_pd(-0.0);
  const __m256d hi = _mm256_xor_pd(v.hi, sign), lo = _mm256_xor_pd(v.lo, sign);
  // load_four's lanes 0, 2, 1, 3 back in place.
  _mm256_storeu_pd(&to[0].hi, _mm256_unpacklo_pd(hi, lo));
  _mm256_storeu_pd(&to[2].hi, _mm256_unpackhi_pd(hi, lo));
}
__attribute__((target("avx2,fma"))) void recurrence_coefficients_four_by_four(
    const RecurrenceStorage& storage, std::size_t n, RecurrenceCoefficients& c) {
  const Double2* t = storage.off_diagonal.data();
  const Double2* d = storage.diagonal.data();
  const Double2* inverse = storage.reciprocals.data();
  for (std::size_t i = 0; i < n; i += 4) {
    Four t_here{}, t_above{}, d_here{}, inverse_here{}, inverse_above{};
    load_four(t + i, t_here.hi, t_here.lo);
    load_four(t + i + 1, t_above.hi, t_above.lo);
    load_four(d + i, d_here.hi, d_here.lo);
    load_four(inverse + i, inverse_here.hi, inverse_here.lo);
    load_four(inverse + i + 1, inverse_above.hi, inverse_above.lo);
    store_four_negated(&c.down_a[i], multiply_four(d_here, inverse_here));
    store_four_negated(&c.down_b[i], multiply_four(t_above, inverse_here));
    store_four_negated(&c.up_a[i], multiply_four(d_here, inverse_above));
    store_four_negated(&c.up_b[i], multiply_four(t_here, inverse_above));
  }
}

// The two recurrences of certified_eigenvector side by side, to a joining point: into u the
// components from it on (down from u_(n-1) = 1), into lower those up from lower_0 = 1 to at least
// it, each left unnormalised; gives the joining point. Both rescale by 2^-500 as keep_in_range
// does. Each recurrence is stable where it runs towards growing solutions: out of the classically
// forbidden region at its start (the 6j symbols decay towards the ends of the range of j3 that
// lie outside the classical one, and oscillate inside it), and through the oscillating middle. The
// two chains take one step each in turn until they meet; there they are joined where each has
// passed its first local maximum (so neither has entered the other's forbidden region). Where the
// down chain has not, it goes on while it grows and the up chain to its end, as
// certified_eigenvector joins them; where the up chain has not, the join is the down chain's
// first local maximum, as there. The recurrence's accuracy is no part of the bound.
__attribute__((target("avx2,fma"))) std::size_t recur_both_ways(RecurrenceStorage& storage,
                                                                const RecurrenceCoefficients& c,
                                                                std::size_t n) {
  Double2* u = storage.vector.data();
  Double2* lower = storage.lower.data();
  // Down: x = u_i, y = u_(i+1); the first i where the down chain stopped growing (n for none).
  std::size_t i = n - 1, down_peak = n;
  Double2 x = {1.0, 0.0}, y = {0.0, 0.0};
  u[i] = x;
  // Up: lx = lower_k, ly = lower_(k-1).
  std::size_t k = 0;
  bool up_peaked = false;
  Double2 lx = {1.0, 0.0}, ly = {0.0, 0.0};
  lower[0] = lx;
  auto next_down = [&] { return chain_step_gathered(c.down_a[i], x, c.down_b[i], y); };
  auto advance_down = [&](const Double2& next) {
    y = x;
    x = next;
    u[--i] = next;
    if (std::fabs(next.hi) > 0x1p500) {
      for (std::size_t at = i; at < n; ++at) u[at] = scaled(u[at], 0x1p-500);
      x = u[i];
      y = u[i + 1];
    }
  };
  auto step_up = [&] {
    const Double2 next = chain_step_gathered(c.up_a[k], lx, c.up_b[k], ly);
    if (!(std::fabs(next.hi) > std::fabs(lx.hi))) up_peaked = true;
    ly = lx;
    lx = next;
    lower[++k] = next;
    if (std::fabs(next.hi) > 0x1p500) {
      for (std::size_t at = 0; at <= k; ++at) lower[at] = scaled(lower[at], 0x1p-500);
      lx = lower[k];
      ly = lower[k - 1];
    }
  };
  while (k + 1 < i) {
    const Double2 next = next_down();
    if (down_peak == n && !(std::fabs(next.hi) > std::fabs(x.hi))) down_peak = i;
    advance_down(next);
    step_up();
  }
  std::size_t join = i;
  if (down_peak == n) {
    while (join > 0) {
      const Double2 next = next_down();
      if (!(std::fabs(next.hi) > std::fabs(x.hi))) break;
      advance_down(next);
      join = i;
    }
  } else if (!up_peaked) {
    join = down_peak;
  }
  while (k < join) step_up();
  return join;
}

// x_i = two_sum(x_i.hi, x_i.lo) for i < count, four at a time, and each then times `factor` as
// multiply does it where `scale`, into to_i (the same operations as two_sum and multiply_inline,
// lane by lane).
__attribute__((target("avx2,fma"))) void normalised_four_by_four(const Double2* from, Double2* to,
                                                                 std::size_t count,
                                                                 const Double2& factor,
                                                                 bool scale) {
  const Four f = {_mm256_set1_pd(factor.hi), _mm256_set1_pd(factor.lo)};
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    Four x{};
    load_four(from + i, x.hi, x.lo);
    const __m256d s = _mm256_add_pd(x.hi, x.lo);
    const __m256d bb = _mm256_sub_pd(s, x.hi);
    const __m256d error =
        _mm256_add_pd(_mm256_sub_pd(x.hi, _mm256_sub_pd(s, bb)), _mm256_sub_pd(x.lo, bb));
    Four v = {s, error};
    if (scale) v = multiply_four(v, f);
    // load_four's lanes 0, 2, 1, 3 back in place.
    _mm256_storeu_pd(&to[i].hi, _mm256_unpacklo_pd(v.hi, v.lo));
    _mm256_storeu_pd(&to[i + 2].hi, _mm256_unpackhi_pd(v.hi, v.lo));
  }
  for (; i < count; ++i) {
    const Double2 v = two_sum(from[i].hi, from[i].lo);
    to[i] = scale ? multiply_inline(v, factor) : v;
  }
}

// certified_eigenvector's bound and values for the vector from recur_both_ways: the same
// operations from the joining point on.
template <typename ExactSign>
__attribute__((target("avx2,fma"), always_inline)) inline void certify_joined(
    RecurrenceStorage& storage, std::size_t n, std::size_t join, double gap, std::size_t preferred,
    int preferred_sign, ExactSign exact_sign, const Double2& common, const Double2* weight_roots,
    double* values) {
  std::vector<Double2>& t = storage.off_diagonal;
  std::vector<Double2>& d = storage.diagonal;
  std::vector<Double2>& u = storage.vector;
  std::vector<Double2>& lower = storage.lower;
  // The upper part normalised; the lower part normalised and scaled to agree at the joining point.
  normalised_four_by_four(u.data() + join, u.data() + join, n - join, Double2{1.0, 0.0}, false);
  if (join > 0) {
    const Double2 factor = divide_inline(u[join], two_sum(lower[join].hi, lower[join].lo));
    normalised_four_by_four(lower.data(), u.data(), join, factor, true);
  }
  ResidualSums sums;
  residual_row(t.data(), d.data(), u.data(), 0, n, sums);
  // Rows 1 ... n - 1 four at a time, the last group filled with the zero rows past n - 1 (the
  // storage holds them: six_j_avx2), which add exact zeros to every sum.
  const std::size_t row =
      residual_rows_four_by_four(t.data(), d.data(), u.data(), 1, 1 + (n - 1 + 3) / 4 * 4, sums);
  for (std::size_t r = row; r < n; ++r) residual_row(t.data(), d.data(), u.data(), r, n, sums);
  const Double2 length = sums.length;
  const double residual = sums.residual, magnitudes = sums.magnitudes;
  if (!(length.hi > 0) || !std::isfinite(length.hi) || !std::isfinite(residual) ||
      !std::isfinite(magnitudes)) {
    return;
  }
  // As certified_eigenvector: f ≈ |v|^-1, ν and W, the component that signs the vector, δ.
  const Double2 f = divide_inline(Double2{1.0, 0.0}, square_root_inline(length));
  const Double2 f_squared_length = multiply_inline(multiply_inline(f, f), length);
  const double count = static_cast<double>(n);
  const double slack = 1 + 0x1p-40;
  const double w = f.hi * (1 + 0x1p-50) *
                   (std::sqrt(residual) + 0x1p-98 * std::sqrt(magnitudes) + count * 0x1p-1000) /
                   gap * slack * slack;
  const double nu = (std::fabs((f_squared_length.hi - 1) + f_squared_length.lo) + 0x1p-100 +
                     (count + 2) * 0x1p-102 * f_squared_length.hi) *
                    slack;
  auto size_of = [&](std::size_t i) { return std::fabs(u[i].hi) * f.hi * (1 - 0x1p-50); };
  const bool by_preferred = size_of(preferred) > 2 * w;
  // Else the largest component, looked for only then.
  std::size_t k = preferred;
  if (!by_preferred) {
    k = 0;
    for (std::size_t i = 1; i < n; ++i) {
      if (std::fabs(u[i].hi) > std::fabs(u[k].hi)) k = i;
    }
  }
  if (!(nu < 0.5) || !(size_of(k) > 2 * w)) return;
  const int sign = by_preferred ? preferred_sign : exact_sign(k);
  if (sign == 0) return;
  const bool negate = (u[k].hi < 0) != (sign < 0);
  const double delta = (nu + w + w * w / (1 - nu)) * slack;
  const Double2 f_common = multiply_inline(f, common);
  const double inverse_f = 1 / f.hi;
  const std::size_t i = certified_values_four_by_four(
      u.data(), weight_roots, n, f_common, delta * (1 + 0x1p-48), inverse_f, negate, values);
  for (std::size_t at = i; at < n; ++at) {
    const Double2 root = multiply_inline(f_common, weight_roots[at]);
    Double2 value = multiply_inline(u[at], root);
    if (negate) value = negated(value);
    const double absolute = delta * root.hi * inverse_f * (1 + 0x1p-48) + 0x1p-1000;
    double rounded = 0;
    if (certified_nearest(value, 0x1p-99, absolute, rounded)) values[at] = rounded;
  }
}

// The 6j family by the recurrence where the processor has AVX2 and FMA: six_j_body's matrix,
// vector and bound by the passes above.
__attribute__((target("avx2,fma"))) void six_j_avx2(int two_j1, int two_j2, int two_j4, int two_j5,
                                                    int two_j6, FamilyRange range, double* values) {
  const auto n = static_cast<std::size_t>(range.count);
  // n rounded up to the elements' eight lanes (AVX-512) or four.
  const std::size_t padded = (n + 7) / 8 * 8;
  thread_local RecurrenceStorage storage;
  // Room past the n rows for the rows formed four at a time: zeros past the last (below).
  storage.off_diagonal.resize(padded + 8);
  storage.reciprocals.resize(padded + 8);
  storage.diagonal.resize(padded + 8);
  storage.vector.resize(padded + 8);
  storage.lower.resize(n);
  storage.roots.resize(n);
  const long long a = two_j1, b = two_j2, l2 = two_j4, l3 = two_j5;
  const SixJConstants constants = {
      static_cast<double>(doubled_casimir(a)),           static_cast<double>(doubled_casimir(b)),
      static_cast<double>(doubled_casimir(two_j6)),      static_cast<double>(doubled_casimir(l2)),
      static_cast<double>(doubled_casimir(l3)),          static_cast<double>((a - b) * (a - b)),
      static_cast<double>((a + b + 2) * (a + b + 2)),    static_cast<double>((l2 - l3) * (l2 - l3)),
      static_cast<double>((l2 + l3 + 2) * (l2 + l3 + 2))};
  static const bool wide = __builtin_cpu_supports("avx512f");
  if (wide) {
    six_j_elements_avx512(constants, range.two_first, n, storage);
  } else {
    six_j_elements_avx2(constants, range.two_first, n, storage);
  }
  if (range.two_first == 0) {
    storage.diagonal[0] = six_j_diagonal(0, two_j1, two_j2, two_j6, two_j4, two_j5);
  }
  storage.off_diagonal[0] = {0.0, 0.0};
  // t_n = 0 closes the matrix; the rows past it are zeros, as are the components past u_(n-1), so
  // that those rows add nothing to the residual's sums.
  for (std::size_t i = n; i < padded + 8; ++i) {
    storage.off_diagonal[i] = storage.diagonal[i] = storage.vector[i] = {0.0, 0.0};
  }
  thread_local RecurrenceCoefficients coefficients;
  for (auto* v :
       {&coefficients.down_a, &coefficients.down_b, &coefficients.up_a, &coefficients.up_b}) {
    v->resize(padded);
  }
  recurrence_coefficients_four_by_four(storage, n, coefficients);
  const std::size_t join = recur_both_ways(storage, coefficients, n);
  // The weights' roots: (2j3 + 1)^(-1/2) from the table, (2j6 + 1)^(-1/2) common.
  const Double2* table = inverse_roots_of_weights();
  Double2* roots = storage.roots.data();
  if (range.two_first + 2 * (range.count - 1) <= largest_two_j) {
    const Double2* from = table + range.two_first;
    for (std::size_t i = 0; i < n; ++i) roots[i] = from[2 * i];
  } else {
    for (std::size_t i = 0; i < n; ++i) {
      roots[i] = inverse_root_in(table, range.two_first + 2 * static_cast<long long>(i));
    }
  }
  auto exact_sign = [&](std::size_t k) {
    const double single = six_j_rounded(two_j1, two_j2, range.two_first + 2 * static_cast<int>(k),
                                        two_j4, two_j5, two_j6);
    return single == 0 ? 0 : (single < 0 ? -1 : 1);
  };
  // The last component's sign, (-1)^(j1 + j2 + j4 + j5) (above).
  const int top_sign = ((two_j1 + two_j2 + two_j4 + two_j5) / 2) % 2 != 0 ? -1 : 1;
  const double gap = two_j6 > 0 ? 2.0 * two_j6 : 2.0;
  certify_joined(storage, n, join, gap, n - 1, top_sign, exact_sign, inverse_root_in(table, two_j6),
                 roots, values);
}

__attribute__((target("fma"))) void six_j_fma(int two_j1, int two_j2, int two_j4, int two_j5,
                                              int two_j6, FamilyRange range, double* values) {
  six_j_body(two_j1, two_j2, two_j4, two_j5, two_j6, range, values, true);
}
void six_j_plain(int two_j1, int two_j2, int two_j4, int two_j5, int two_j6, FamilyRange range,
                 double* values) {
  six_j_body(two_j1, two_j2, two_j4, two_j5, two_j6, range, values, false);
}

void six_j_by_recurrence(int two_j1, int two_j2, int two_j4, int two_j5, int two_j6,
                         FamilyRange range, double* values) {
  static const auto chosen = avx2_available()                ? six_j_avx2
                             : __builtin_cpu_supports("fma") ? six_j_fma
                                                             : six_j_plain;
  chosen(two_j1, two_j2, two_j4, two_j5, two_j6, range, values);
}

// A coupling row's elements four at a time from i = 0 while four fit, as coupling_row_body and
// scaled_root forms them: the diagonal [P(j1) + P(j2) + 2 (2m1)(2m2) - P(J)] / 4,
// P(x) = 2x (2x + 2), and the radicand between m1 - 1 and m1, each factor below 2^13, each
// product of two below 2^26 and the whole below 2^52, so every one an exact integer in doubles
// (row 0's radicand, unused, the placeholder 1); the roots operation for operation as there, the
// reciprocal scaled by a product with 4 (exact, the same bits). Gives the first element left.
struct CouplingRowSpins {
  double two_j1, two_j2, two_m, two_lowest, casimirs;
};

__attribute__((target("avx2,fma"))) std::size_t coupling_elements_four_by_four(
    const CouplingRowSpins& spins, std::size_t n, RecurrenceStorage& storage) {
  const __m256d one = _mm256_set1_pd(1.0), quarter = _mm256_set1_pd(0.25),
                four = _mm256_set1_pd(4.0), two = _mm256_set1_pd(2.0), zero = _mm256_setzero_pd();
  const __m256d t1 = _mm256_set1_pd(spins.two_j1), t2 = _mm256_set1_pd(spins.two_j2),
                two_m = _mm256_set1_pd(spins.two_m), casimirs = _mm256_set1_pd(spins.casimirs);
  const __m256d steps = _mm256_set_pd(6.0, 4.0, 2.0, 0.0);
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m256d m1 =
        _mm256_add_pd(_mm256_set1_pd(spins.two_lowest + 2.0 * static_cast<double>(i)), steps);
    const __m256d m2 = _mm256_sub_pd(two_m, m1);
    const __m256d diagonal =
        _mm256_mul_pd(quarter, _mm256_add_pd(casimirs, _mm256_mul_pd(two, _mm256_mul_pd(m1, m2))));
    store_four(&storage.diagonal[i], diagonal, zero);
    const __m256d below = _mm256_sub_pd(m1, two), above = _mm256_add_pd(m2, two);
    const __m256d product = _mm256_mul_pd(
        _mm256_mul_pd(_mm256_sub_pd(t1, below), _mm256_add_pd(_mm256_add_pd(t1, below), two)),
        _mm256_mul_pd(_mm256_add_pd(t2, above), _mm256_add_pd(_mm256_sub_pd(t2, above), two)));
    const __m256d placeholder =
        i == 0 ? _mm256_castsi256_pd(_mm256_set_epi64x(0, 0, 0, -1)) : _mm256_setzero_pd();
    const __m256d q_hi = _mm256_blendv_pd(product, one, placeholder);
    // (q's low part is 0: with it the products that take it are +0, and the sums the same.)
    const RootFour root = root_four(q_hi, zero);
    const __m256d root_hi = root.hi, root_lo = root.lo, w_hi = root.reciprocal_hi,
                  w_lo = root.reciprocal_lo;
    store_four(&storage.off_diagonal[i], _mm256_mul_pd(root_hi, quarter),
               _mm256_mul_pd(root_lo, quarter));
    store_four(&storage.reciprocals[i], _mm256_mul_pd(w_hi, four), _mm256_mul_pd(w_lo, four));
  }
  return i;
}

// coupling_elements_four_by_four eight lanes at a time, operation for operation (the same
// bits), over every element: the lanes past n (into the padding) take the placeholder 1.
__attribute__((target("avx512f,avx512dq,avx2,fma"))) void coupling_elements_eight_by_eight(
    const CouplingRowSpins& spins, std::size_t n, RecurrenceStorage& storage) {
  const __m512d one = _mm512_set1_pd(1.0), quarter = _mm512_set1_pd(0.25),
                four = _mm512_set1_pd(4.0), two = _mm512_set1_pd(2.0), zero = _mm512_setzero_pd();
  const __m512d t1 = _mm512_set1_pd(spins.two_j1), t2 = _mm512_set1_pd(spins.two_j2),
                two_m = _mm512_set1_pd(spins.two_m), casimirs = _mm512_set1_pd(spins.casimirs);
  const __m512d steps = _mm512_set_pd(14.0, 12.0, 10.0, 8.0, 6.0, 4.0, 2.0, 0.0);
  for (std::size_t i = 0; i < n; i += 8) {
    const __m512d m1 =
        _mm512_add_pd(_mm512_set1_pd(spins.two_lowest + 2.0 * static_cast<double>(i)), steps);
    const __m512d m2 = _mm512_sub_pd(two_m, m1);
    const __m512d diagonal =
        _mm512_mul_pd(quarter, _mm512_add_pd(casimirs, _mm512_mul_pd(two, _mm512_mul_pd(m1, m2))));
    store_eight(&storage.diagonal[i], diagonal, zero);
    const __m512d below = _mm512_sub_pd(m1, two), above = _mm512_add_pd(m2, two);
    const __m512d product = _mm512_mul_pd(
        _mm512_mul_pd(_mm512_sub_pd(t1, below), _mm512_add_pd(_mm512_add_pd(t1, below), two)),
        _mm512_mul_pd(_mm512_add_pd(t2, above), _mm512_add_pd(_mm512_sub_pd(t2, above), two)));
    const unsigned past = n - i >= 8 ? 0u : (0xFFu << (n - i)) & 0xFFu;
    const auto placeholder = static_cast<__mmask8>((i == 0 ? 1u : 0u) | past);
    const __m512d q_hi = _mm512_mask_blend_pd(placeholder, product, one);
    // (The root through its masked form: see three_j_elements_eight_by_eight.)
    // (q's low part is 0: with it the products that take it are +0, and the sums the same.)
    const RootEight root = root_eight(q_hi, zero);
    const __m512d root_hi = root.hi, root_lo = root.lo, w_hi = root.reciprocal_hi,
                  w_lo = root.reciprocal_lo;
    store_eight(&storage.off_diagonal[i], _mm512_mul_pd(root_hi, quarter),
                _mm512_mul_pd(root_lo, quarter));
    store_eight(&storage.reciprocals[i], _mm512_mul_pd(w_hi, four), _mm512_mul_pd(w_lo, four));
  }
}

// One row M of a coupling's table. The coefficients <j1 m1, j2 M-m1 | J M> over m1 are the
// eigenvector, for the eigenvalue J(J + 1), of J² = J1² + J2² + 2 J1z J2z + J1+ J2- + J1- J2+
// among the product states of that M: symmetric and tridiagonal, with (doubled spins, m2 = M - m1)
//   diagonal less the eigenvalue  [2j1(2j1 + 2) + 2j2(2j2 + 2) + 2 (2m1)(2m2) - 2J(2J + 2)] / 4,
//   between m1 and m1 + 1          √((2j1 - 2m1)(2j1 + 2m1 + 2)(2j2 + 2m2)(2j2 - 2m2 + 2)) / 4,
// the first an exact double, the second the root of an exact integer below 2^48 (within 3u^2).
// Its other eigenvalues J'(J' + 1) lie at least 2J (J > 0) or 2 (J = 0) away: the gap
// max(2J, 1). The coefficient at m1 = j1 is positive (Condon and Shortley's phase); where the
// row does not reach m1 = j1, a single coefficient gives the sign. The coefficients are the
// components themselves (weight 1). Every value is written, NaN where not proved; gives the
// number of those.
[[gnu::always_inline]] inline std::size_t coupling_row_body(int two_j1, int two_j2, int two_j,
                                                            int two_m, int two_lowest, int length,
                                                            double* values, bool with_fma) {
  const auto n = static_cast<std::size_t>(length);
  thread_local RecurrenceStorage storage;
  grow_to(storage.off_diagonal, n + 1);
  grow_to(storage.reciprocals, n + 1);
  grow_to(storage.diagonal, n);
  const long long t1 = two_j1, t2 = two_j2, tj = two_j;
  const long long casimirs = t1 * (t1 + 2) + t2 * (t2 + 2) - tj * (tj + 2);
  auto two_m1_of = [&](std::size_t i) { return two_lowest + 2 * static_cast<long long>(i); };
  std::size_t from = 0;
  const CouplingRowSpins spins = {static_cast<double>(two_j1), static_cast<double>(two_j2),
                                  static_cast<double>(two_m), static_cast<double>(two_lowest),
                                  static_cast<double>(casimirs)};
  if (with_fma && avx512_available()) {
    // Room for the padding (the off-diagonal elements have n + 1 already).
    const std::size_t room = padded(n);
    if (storage.diagonal.size() < room) storage.diagonal.resize(room);
    if (storage.off_diagonal.size() < room) storage.off_diagonal.resize(room);
    if (storage.reciprocals.size() < room) storage.reciprocals.resize(room);
    coupling_elements_eight_by_eight(spins, n, storage);
    from = n;
  } else if (with_fma && avx2_available()) {
    from = coupling_elements_four_by_four(spins, n, storage);
  }
  for (std::size_t i = from; i < n; ++i) {
    const long long m1 = two_m1_of(i), m2 = two_m - m1;
    storage.diagonal[i] = {0.25 * static_cast<double>(casimirs + 2 * m1 * m2), 0.0};
    if (i > 0) {
      // Between the i-1-th m1 and the i-th.
      const long long below = m1 - 2, above = m2 + 2;
      const double product = static_cast<double>((t1 - below) * (t1 + below + 2)) *
                             static_cast<double>((t2 + above) * (t2 - above + 2));
      const OffDiagonal element = scaled_root(Double2{product, 0.0}, 0.25);
      storage.off_diagonal[i] = element.value;
      storage.reciprocals[i] = element.reciprocal;
    }
  }
  auto exact_sign = [&](std::size_t k) {
    if (k == n - 1 && two_m1_of(k) == two_j1) return 1;
    const int two_m1 = static_cast<int>(two_m1_of(k));
    const double single =
        clebsch_gordan_rounded(two_j1, two_m1, two_j2, two_m - two_m1, two_j, two_m);
    return single == 0 ? 0 : (single < 0 ? -1 : 1);
  };
  const double gap = two_j > 0 ? static_cast<double>(two_j) : 1.0;
  // Where j1 = j2, <j1 m1, j1 m2 | J M> = (-1)^(2j1 - J) <j1 m2, j1 m1 | J M>: the row is its own
  // mirror image up to that phase (lean_eigenvector), unless no bound is proved that way (then
  // the whole row as any other).
  if (two_j1 == two_j2 && n >= 3) {
    const int phase = ((two_j1 + two_j2 - two_j) / 2) % 2 != 0 ? -1 : 1;
    const std::size_t unproved =
        lean_eigenvector(storage, n, gap, exact_sign, Double2{1.0, 0.0}, WeightRoots{nullptr, 0},
                         false, values, with_fma, phase);
    if (unproved < n) return unproved;
  }
  return lean_eigenvector(storage, n, gap, exact_sign, Double2{1.0, 0.0}, WeightRoots{nullptr, 0},
                          false, values, with_fma);
}

__attribute__((target("fma"))) std::size_t coupling_row_fma(int two_j1, int two_j2, int two_j,
                                                            int two_m, int two_lowest, int length,
                                                            double* values) {
  return coupling_row_body(two_j1, two_j2, two_j, two_m, two_lowest, length, values, true);
}
std::size_t coupling_row_plain(int two_j1, int two_j2, int two_j, int two_m, int two_lowest,
                               int length, double* values) {
  return coupling_row_body(two_j1, two_j2, two_j, two_m, two_lowest, length, values, false);
}

// A row's values, NaN where not proved; gives the number of those.
std::size_t coupling_row_by_recurrence(int two_j1, int two_j2, int two_j, int two_m, int two_lowest,
                                       int length, double* values) {
  static const auto chosen = __builtin_cpu_supports("fma") ? coupling_row_fma : coupling_row_plain;
  return chosen(two_j1, two_j2, two_j, two_m, two_lowest, length, values);
}

// A 6j family whose fixed spins all stay within the 6j table (every 2j <= 20) is read from it
// and from the families' table beyond it (six_j_family_tabulated), some 4 ns a value. Where the
// tables are empty (the suite's programs), single symbols take 30-45 ns (middle path, every
// 2j <= 100), 100-350 ns (2j <= 200) and microseconds (exact), the recurrence about 21-26 ns a
// value. So a family that the table partly holds (its fixed spins within it, the first j3 too)
// is taken symbol by symbol unless more than three fifths of it lies beyond the table: the
// break-even, 6 h + 35 (n - h) = 25 n, is near two thirds of the n values beyond it.
constexpr int recurrence_smallest_two_j_6j = 21;

// The number of a 6j family's leading values that the table holds.
int six_j_family_held(int two_j1, int two_j2, int two_j4, int two_j5, int two_j6,
                      FamilyRange range) {
  if (std::max({two_j1, two_j2, two_j4, two_j5, two_j6}) > tabulated_largest_two_j_6j ||
      range.two_first > tabulated_largest_two_j_6j) {
    return 0;
  }
  return std::min((tabulated_largest_two_j_6j - range.two_first) / 2 + 1, range.count);
}

// A 3j family whose symbols all have j1 + j2 + j3 <= 60 comes from the table by one walk along it,
// some 4 ns a value; beyond, single symbols take 50-100 ns (binomial path, every 2j <= 40),
// 100-350 ns (2j <= 300) and tens of microseconds (exact, 2j > 300), the recurrence about 12-19 ns
// a value over the whole family (50 ns without FMA). So the recurrence is taken where more than a
// third of the family lies beyond the table (the break-even, 4 h + 75 (n - h) = 19 n, is near a
// fifth of the n values beyond it; a third keeps a margin for the recurrence's fixed costs and
// for processors without FMA, where it lies near two thirds). That choice remains for families
// with fewer than two values in the table; the others take the walk and, past the table, the
// recurrence from its last two values (three_j_beyond_table), which costs the recurrence's price
// for those values only (measured at 2j1 = 2j2 = 40, m1 = 6: 13 ns a value over the family of 41,
// against 21 by the whole family's recurrence; 10.5 ns since the elements are eight lanes wide).
// The number of a family's leading values with j1 + j2 + j3 <= 60.
int three_j_family_held(int two_j1, int two_j2, FamilyRange range) {
  const long long two_last_held = 2LL * three_j_largest_sum - two_j1 - two_j2;
  const long long held =
      two_last_held < range.two_first ? 0 : (two_last_held - range.two_first) / 2 + 1;
  return static_cast<int>(std::min<long long>(held, range.count));
}

bool three_j_family_by_recurrence(int two_j1, int two_j2, FamilyRange range) {
  if (range.count < 3) return false;
  return 3 * (range.count - three_j_family_held(two_j1, two_j2, range)) > range.count;
}

// The rows of a coupling's table come from the table of 3j symbols where j1 + j2 + J <= 60, by
// one walk each (mirrored for M < 0), and by the recurrence beyond: there single coefficients
// take 20-500 ns and the recurrence some 4-8 ns a value (about half that where j1 = j2, whose rows
// are their own mirror images).
bool coupling_by_recurrence(int two_j1, int two_j2, int two_j) {
  return static_cast<long long>(two_j1) + two_j2 + two_j > 2LL * three_j_largest_sum;
}

}  // namespace

void three_j_family_rounded(int two_j1, int two_j2, int two_m1, int two_m2, double* values) {
  const FamilyRange range = three_j_family_range(two_j1, two_j2, two_m1, two_m2);
  if (range.count == 0) return;
  const long long two_m3 = -(static_cast<long long>(two_m1) + two_m2);
  // Projections that do not belong to their spins make every symbol zero.
  if (!projection_holds(two_j1, two_m1) || !projection_holds(two_j2, two_m2)) {
    std::fill(values, values + range.count, 0.0);
    return;
  }
  // `from`: the first value the table has not given; `written`: whether the recurrence has
  // written every value from there (NaN where not proved), `unproved` of them NaN.
  int from = 0;
  bool written = false;
  std::size_t unproved = 0;
  if (three_j_family_by_recurrence(two_j1, two_j2, range) &&
      three_j_family_held(two_j1, two_j2, range) < 2) {
    unproved = three_j_by_recurrence(two_j1, two_j2, two_m1, two_m2, range, values);
    written = true;
  } else {
    // The leading values that the table holds, by one walk along it, and where two or more lie
    // beyond it, those by the recurrence from the table's last two.
    // (With the rests of the last two only where the recurrence takes them: the plain walk is
    // the faster.)
    // The recurrence's elements are formed before the walk, which they do not need, so that the
    // processor overlaps the two (three_j_prepare_beyond_table).
    double last_rests[2] = {0, 0};
    const int held = three_j_family_held(two_j1, two_j2, range);
    const bool split = held >= 2 && range.count - held >= 2;
    if (split) three_j_prepare_beyond_table(two_j1, two_j2, two_m1, two_m2, range, held);
    from = split ? three_j_family_tabulated_precise(two_j1, two_j2, two_m1, two_m2, range.two_first,
                                                    range.count, values, last_rests)
                 : three_j_family_tabulated(two_j1, two_j2, two_m1, two_m2, range.two_first,
                                            range.count, values);
    // (The walk gives `held`, or 0 where the table is empty.)
    if (split && from == held) {
      unproved = three_j_beyond_table(range, from, last_rests, values);
      written = true;
    }
  }
  if (written && unproved == 0) return;
  // Every value the recurrence or the table has not given, as a single symbol.
  for (int i = from; i < range.count; ++i) {
    if (!written || std::isnan(values[i])) {
      values[i] = three_j_rounded(two_j1, two_j2, range.two_first + 2 * i, two_m1, two_m2,
                                  static_cast<int>(two_m3));
    }
  }
}

// ---- The 6j family and the coupling's coefficients --------------------------------------------

void six_j_family_rounded(int two_j1, int two_j2, int two_j4, int two_j5, int two_j6,
                          double* values) {
  const FamilyRange range = six_j_family_range(two_j1, two_j2, two_j4, two_j5);
  if (range.count == 0) return;
  // Triads with j6 that fail make every symbol zero.
  if (!triad_holds(two_j1, two_j5, two_j6) || !triad_holds(two_j4, two_j2, two_j6)) {
    std::fill(values, values + range.count, 0.0);
    return;
  }
  // A family whose five fixed spins the 6j table's bound holds, read from the tables whole.
  const int from = six_j_family_tabulated(two_j1, two_j2, two_j4, two_j5, two_j6, range.two_first,
                                          range.count, values);
  if (from == range.count) return;
  std::fill(values + from, values + range.count, std::numeric_limits<double>::quiet_NaN());
  const int largest =
      std::max({two_j1, two_j2, two_j4, two_j5, two_j6, range.two_first + 2 * (range.count - 1)});
  const int beyond = range.count - six_j_family_held(two_j1, two_j2, two_j4, two_j5, two_j6, range);
  if (from == 0 && range.count >= 3 && largest >= recurrence_smallest_two_j_6j &&
      5 * beyond > 3 * range.count) {
    six_j_by_recurrence(two_j1, two_j2, two_j4, two_j5, two_j6, range, values);
  }
  // Every value the tables or the recurrence have not given, as a single symbol.
  for (int i = from; i < range.count; ++i) {
    if (std::isnan(values[i])) {
      values[i] = six_j_rounded(two_j1, two_j2, range.two_first + 2 * i, two_j4, two_j5, two_j6);
    }
  }
}

int clebsch_gordan_row_length(int two_j1, int two_j2, int two_j, int two_m) {
  if (!triad_holds(two_j1, two_j2, two_j)) return 0;
  const long long lowest =
      std::max(-static_cast<long long>(two_j1), static_cast<long long>(two_m) - two_j2);
  const long long highest =
      std::min(static_cast<long long>(two_j1), static_cast<long long>(two_m) + two_j2);
  return highest < lowest ? 0 : static_cast<int>((highest - lowest) / 2 + 1);
}

std::size_t clebsch_gordan_table_count(int two_j1, int two_j2, int two_j) {
  std::size_t count = 0;
  for (int two_m = -two_j; two_m <= two_j; two_m += 2) {
    count += static_cast<std::size_t>(clebsch_gordan_row_length(two_j1, two_j2, two_j, two_m));
  }
  return count;
}

void clebsch_gordan_table_rounded(int two_j1, int two_j2, int two_j, double* values) {
  if (!triad_holds(two_j1, two_j2, two_j)) return;
  const bool recurrence = coupling_by_recurrence(two_j1, two_j2, two_j);
  // The rows' places, M = -J ... J; a row and its mirror -M have the same length.
  thread_local std::vector<std::size_t> starts;
  starts.assign(static_cast<std::size_t>(two_j) + 2, 0);
  for (int k = 0; k <= two_j; ++k) {
    starts[static_cast<std::size_t>(k) + 1] =
        starts[static_cast<std::size_t>(k)] +
        static_cast<std::size_t>(clebsch_gordan_row_length(two_j1, two_j2, two_j, -two_j + 2 * k));
  }
  // The rows M >= 0, by the recurrence or the table, each coefficient neither gives as a single
  // one.
  for (int two_m = two_j % 2; two_m <= two_j; two_m += 2) {
    const int lowest = std::max(-two_j1, two_m - two_j2);
    const int length = clebsch_gordan_row_length(two_j1, two_j2, two_j, two_m);
    double* row = values + starts[static_cast<std::size_t>((two_m + two_j) / 2)];
    if (recurrence && length >= 3) {
      // Every value written, NaN where not proved.
      if (coupling_row_by_recurrence(two_j1, two_j2, two_j, two_m, lowest, length, row) == 0) {
        continue;
      }
    } else {
      std::fill(row, row + length, std::numeric_limits<double>::quiet_NaN());
      clebsch_gordan_row_tabulated(two_j1, two_j2, two_j, two_m, lowest, length, row);
    }
    for (int k = 0; k < length; ++k) {
      const int two_m1 = lowest + 2 * k;
      if (std::isnan(row[k])) {
        row[k] = clebsch_gordan_rounded(two_j1, two_m1, two_j2, two_m - two_m1, two_j, two_m);
      }
    }
  }
  // The rows M < 0 mirror them: <j1 -m1, j2 -m2 | J -M> = (-1)^(j1 + j2 - J) <j1 m1, j2 m2 | J M>,
  // exactly, so their correctly rounded values are the same doubles or their negations, and the
  // row of -M over m1 is that of M over -m1, reversed. A zero (+0.0 from a selection rule, or a
  // value below the subnormal range with its sign) is taken as a single coefficient.
  // The copy times ±1 (exact), then the zeros looked for apart: both loops vectorise.
  const double phase = ((two_j1 + two_j2 - two_j) / 2) % 2 != 0 ? -1.0 : 1.0;
  for (int two_m = -two_j; two_m < 0; two_m += 2) {
    const int lowest = std::max(-two_j1, two_m - two_j2);
    const auto length =
        static_cast<std::size_t>(starts[static_cast<std::size_t>((two_m + two_j) / 2) + 1] -
                                 starts[static_cast<std::size_t>((two_m + two_j) / 2)]);
    double* row = values + starts[static_cast<std::size_t>((two_m + two_j) / 2)];
    const double* mirror = values + starts[static_cast<std::size_t>((two_j - two_m) / 2)];
    for (std::size_t k = 0; k < length; ++k) row[k] = mirror[length - 1 - k] * phase;
    bool zero = false;
    for (std::size_t k = 0; k < length; ++k) zero |= row[k] == 0;
    if (!zero) continue;
    for (std::size_t k = 0; k < length; ++k) {
      if (row[k] == 0) {
        const int two_m1 = lowest + 2 * static_cast<int>(k);
        row[k] = clebsch_gordan_rounded(two_j1, two_m1, two_j2, two_m - two_m1, two_j, two_m);
      }
    }
  }
}

}  // namespace angmom::kernel
