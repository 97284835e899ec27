// The certified 3j symbols and Clebsch-Gordan coefficients at middle spins (three_j_middle.h).
//
// (j1 j2 j3; m1 m2 m3) = (-1)^(j1-j2-m3) B √(Π(j ± m)! / ((J + 1)! a! b! c!)), with J = j1 + j2
// + j3, the triad's a = j1 + j2 - j3, b = j1 - j2 + j3, c = -j1 + j2 + j3, and the integer
//   B = Σ_k (-1)^k C(a, k) C(b, n1 - k) C(c, n2 - k),  n1 = j1 - m1, n2 = j2 + m2,
// over the k of its nonzero terms. The value is formed as B × Π √(j ± m)! × Π 1/√(...)!, eleven
// factors (twelve with the coefficient's √(2J + 1)), with B exact and every other factor read
// from a table in double-double.
//
// Notation: u = 2^-53, the unit roundoff.
#include "three_j_middle.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "constant_roots.h"
#include "double_double.h"

namespace angmom::kernel {

namespace {

using constant_roots::Unsigned128;

// ---- The binomials ------------------------------------------------------------------------------
//
// C(n, k) for 0 <= k <= n <= 64 in a triangle, each exact in 64 bits (C(64, 32) < 2^61), formed
// by the compiler from Pascal's rule. Each row has seven zeros before and after it (the zeros
// between two rows serve both), so that C(n, -7) to C(n, -1) and C(n, n + 1) to C(n, n + 7),
// all 0, are read as well: row n starts at 7 + n(n + 15) / 2, and the triangle holds 2607
// numbers (20.4 kB).
constexpr int binomial_largest_top = middle_largest_two_j_3j;
constexpr int binomial_padding = 7;

constexpr int row_start(int n) { return binomial_padding + n * (n + 1) / 2 + n * binomial_padding; }

constexpr int binomial_count = row_start(binomial_largest_top + 1);

struct BinomialTriangle {
  std::uint64_t c[binomial_count];
};

constexpr BinomialTriangle binomial_triangle() {
  BinomialTriangle t{};
  for (int n = 0; n <= binomial_largest_top; ++n) {
    t.c[row_start(n)] = 1;
    t.c[row_start(n) + n] = 1;
    for (int k = 1; k < n; ++k) {
      t.c[row_start(n) + k] = t.c[row_start(n - 1) + k - 1] + t.c[row_start(n - 1) + k];
    }
  }
  return t;
}

constexpr BinomialTriangle binomials = binomial_triangle();

// The rows' starts, read rather than computed (a product and a shift).
struct RowStarts {
  std::uint16_t at[binomial_largest_top + 1];
};

constexpr RowStarts row_start_table() {
  RowStarts t{};
  for (int n = 0; n <= binomial_largest_top; ++n)
    t.at[n] = static_cast<std::uint16_t>(row_start(n));
  return t;
}

constexpr RowStarts row_starts = row_start_table();

// ---- Roots of factorials ------------------------------------------------------------------------
//
// √(n!), 1/√(n!) and √n in double-double, formed by the compiler (constant_roots.h): each within
// 2^-104.9 of its value relative, its low part at most half an ulp of its high part. The
// arguments: (j ± m)! and a!, b!, c! up to 64!, (J + 1)! up to 97! (J <= 3 × 64 / 2).
constexpr int largest_factorial = 3 * middle_largest_two_j_3j / 2 + 1;
constexpr int largest_weight = middle_largest_two_j_3j + 1;

struct RootTables {
  Double2 factorial[largest_factorial + 1];   // √(n!)
  Double2 reciprocal[largest_factorial + 1];  // 1/√(n!)
  Double2 integer[largest_weight + 1];        // √n (the entry for 0 unused)
};

constexpr RootTables root_tables() {
  RootTables t{};
  for (int n = 0; n <= largest_factorial; ++n) {
    t.factorial[n] = constant_roots::root_of_factorial(n);
    t.reciprocal[n] = constant_roots::root_of_reciprocal_factorial(n);
  }
  for (int n = 1; n <= largest_weight; ++n) t.integer[n] = constant_roots::root_of_integer(n);
  return t;
}

constexpr RootTables roots = root_tables();

// ---- The path -----------------------------------------------------------------------------------
//
// The selection rules, on Regge's square of the symbol (symbol_tables.h): the symbol is
// admissible exactly where its nine entries -j1 + j2 + j3, ..., j1 - m1, ..., j3 + m3 are whole
// numbers >= 0 and the m sum to zero. Formed in 64 bits for any m, and tested at once (an OR of
// their doubles is negative or odd where one of them is), without branches. Each entry is then at
// most 2j <= 64, and J + 1 <= 97.
//
// The sum. Each term is C(a, k) C(b, n1 - k) × C(c, n2 - k): the first product is at most
// C(a + b, n1) = C(2j1, n1) <= C(64, 32) < 2^61 (Vandermonde's identity bounds a product of
// binomials by the binomial of the sums), exact in 64 bits; the whole term at most C(J, n1 + n2
// - k) <= C(96, 48) < 2^93, exact in 128 bits. There are at most min(a, n1, n2) + 1 <= 33 terms,
// so the terms with k - k0 even, and those with k - k0 odd, summed apart, stay below 2^98.1, and
// B = ±(first - second) is exact. The first eight terms k0 to k0 + 7 are always summed, with no
// branch (five in six symbols of random spins at 2j = 60 have at most eight, and a loop whose
// length varies from symbol to symbol costs a mispredicted branch at its end), the rest two a
// step by a loop. A term k beyond the last one, upper = min(a, n1, n2), is 0, and read as such up
// to upper + 7: one of its binomials is C(a, a + i), C(b, -i) or C(c, -i) for some 1 <= i <= 7,
// a zero of the triangle's padding, and its other indices stay within their rows' padding too
// (k >= k0 keeps n1 - k <= b and n2 - k <= c).
//
// B as a double-double: its top bits B >> 46 (below 2^53) and its low 46 bits, each an exact
// double; their sum is normalized exactly by a quick_two_sum (the first is 0 or at least 2^46,
// the second below that). So B is exact.
//
// The product. Each of the other factors is a table entry within 2^-104.9 (the roots above),
// normalized: |lo| at most half an ulp of hi, so at most u |hi|. The products are left
// unnormalized, so that each step waits for its operands' high parts and one fused operation on
// their low parts (multiply_loose below): for x = xh + xl and y = yh + yl with |xl| <= ρx |xh|,
// |yl| <= ρy |yh| and P = |xh yh|, the high part p = fl(xh yh) and its error e = xh yh - p are
// exact together (|e| <= u |p| <= u (1 + u) P); t = fl(xh yl + e) rounds by at most u (ρy + 1.01u)
// P; the low part L = fl(xl yh + t) by at most u (ρx + ρy + 1.01u) (1 + u) P; and xl yl, left
// out, is at most ρx ρy P. So p + L is within
//   E = (u (ρx + ρy) + u max(ρx, ρy) + 2.01u^2 + ρx ρy) P
// of x y, and |L| <= ρ |p| with ρ = (ρx + ρy + u)(1 + 4u). The factors are multiplied pairwise
// (the first two, the next two, ..., then their products: a tree of depth four), every leaf with
// ρ = u; the sum B, normalized and exact, comes last. Summed over the tree, the products' E come
// to 279u^2 for the 3j symbol's ten factors and B, 331u^2 for the coefficient's eleven and B,
// relative to the product of the high parts, which is within (1 + 2^-47) of the value (every ρ
// is at most 23u); with the entries' own errors, 10 or 11 × 2^-104.9, the result lies within
// 2^-97.5 of the exact value relative (to first order; the second-order terms are below
// 2^-190). Its low part is at most 23u times its high part, so a quick_two_sum normalizes it
// exactly.
//
// The sizes: every product of a subset of the factors lies between 2^-600 and 2^600 (the six
// roots above are at most √(192!) < 2^582 together, since Σ(j ± m) = 2J <= 192, the four below
// at least 1/√(97! 96!) > 2^-502, and |B| < 2^99), so no high part leaves the normal range, a
// low part below it would be off by at most 2^-1074, nothing against P, and the result,
// nonzero, is at least 2^-502 in size.
//
// The rounding. The normalized result hi + lo is positive (every factor is, B's sign is taken
// apart), at least 2^-502, and the exact value x lies within 2^-97.5 |x| <= 2^-97.5 (1 + 2^-50)
// hi of it: within 2^-96 hi, which rounds_to_high of double_double.h tests.
constexpr double allowed_error = 0x1p-96;

// The answer where the rounding is not proved: NaN, which no symbol is.
constexpr double not_proved = std::numeric_limits<double>::quiet_NaN();

// x × y, unnormalized, as above.
[[gnu::always_inline]] inline Double2 multiply_loose(const Double2& x, const Double2& y) {
  const double p = x.hi * y.hi;
  const double e = std::fma(x.hi, y.hi, -p);
  return {p, std::fma(x.lo, y.hi, std::fma(x.hi, y.lo, e))};
}

// The product of the factors, pairwise (the first two, then the next two, ..., then their
// products), so that the processor overlaps them.
[[gnu::always_inline]] inline Double2 product(const Double2& a) { return a; }

template <typename... Rest>
[[gnu::always_inline]] inline Double2 product(const Double2& a, const Double2& b,
                                              const Rest&... rest) {
  return product(rest..., multiply_loose(a, b));
}

// The 3j symbol (j1 j2 j3; m1 m2 m3), or for `coefficient` the Clebsch-Gordan coefficient <j1 m1,
// j2 m2 | j3 -m3>: the symbol times (-1)^(j1 - j2 - m3) √(2j3 + 1). Where the rounding is not
// proved, what declined() gives: the next paths' value, or NaN.
template <bool coefficient, typename Declined>
[[gnu::always_inline]] inline double middle_body(int two_j1, int two_j2, int two_j3, long long m1,
                                                 long long m2, long long m3, Declined declined) {
  // The selection rules.
  const long long c2 = -two_j1 + two_j2 + two_j3, b2 = two_j1 - two_j2 + two_j3,
                  a2 = two_j1 + two_j2 - two_j3;
  const long long j1_minus_m1 = two_j1 - m1, j2_minus_m2 = two_j2 - m2, j3_minus_m3 = two_j3 - m3;
  const long long j1_plus_m1 = two_j1 + m1, j2_plus_m2 = two_j2 + m2, j3_plus_m3 = two_j3 + m3;
  const long long either = (m1 + m2 + m3 == 0 ? 0 : -1) | c2 | b2 | a2 | j1_minus_m1 | j2_minus_m2 |
                           j3_minus_m3 | j1_plus_m1 | j2_plus_m2 | j3_plus_m3;
  if (either < 0 || (either & 1) != 0) return 0.0;
  // The halves, whole and at most 64 (in 64 bits, as indices).
  const long long a = a2 >> 1, b = b2 >> 1, c = c2 >> 1;
  const long long n1 = j1_minus_m1 >> 1, n2 = j2_plus_m2 >> 1;
  const long long lower = std::max({0LL, n1 - b, n2 - c});
  const long long upper = std::min({a, n1, n2});

  // The prefactor, independent of the sum, so that the processor forms both at once.
  const Double2* up = roots.factorial;
  const Double2* down = roots.reciprocal;
  const Double2 p1 = up[j1_plus_m1 >> 1], p2 = up[j2_minus_m2 >> 1];
  const Double2 p3 = up[j3_plus_m3 >> 1], p4 = up[j3_minus_m3 >> 1];
  const Double2 q = down[((c2 + b2 + a2) >> 1) + 1];
  Double2 prefactor{};
  if constexpr (coefficient) {
    prefactor = product(p1, down[a], up[n1], down[b], up[n2], down[c], p2, q, p3, p4,
                        roots.integer[two_j3 + 1]);
  } else {
    prefactor = product(p1, down[a], up[n1], down[b], up[n2], down[c], p2, q, p3, p4);
  }

  // The sum: C(a, k0 + i), C(b, n1 - k0 - i) and C(c, n2 - k0 - i) at i.
  const std::uint64_t* start_a = binomials.c + row_starts.at[a];
  const std::uint64_t* start_b = binomials.c + row_starts.at[b];
  const std::uint64_t* start_c = binomials.c + row_starts.at[c];
  const std::uint64_t* row_a = start_a + lower;
  const std::uint64_t* row_b = start_b + n1 - lower;
  const std::uint64_t* row_c = start_c + n2 - lower;
  // The three rows whole, into the cache ahead of their use: for random symbols the triangle's
  // lines are otherwise fetched one by one from memory whenever other work has emptied the
  // caches (measured: 25 to 20 ns a symbol at 2j = 60 after a pass over every symbol to
  // 2j = 40), and reading them costs almost nothing when they are there. A hint only.
  for (int line = 0; line < 9; ++line) {
    __builtin_prefetch(start_a + 8 * line);
    __builtin_prefetch(start_b + 8 * line);
    __builtin_prefetch(start_c + 8 * line);
  }
  auto term = [&](long long i) {
    return static_cast<Unsigned128>(row_a[i] * row_b[-i]) * row_c[-i];
  };
  Unsigned128 first = (term(0) + term(2)) + (term(4) + term(6));
  Unsigned128 second = (term(1) + term(3)) + (term(5) + term(7));
  for (long long i = 8; i <= upper - lower; i += 2) {
    first += term(i);
    second += term(i + 1);
  }
  if (first == second) return 0.0;
  // B = (-1)^k0 (first - second), its magnitude and sign by arithmetic on the difference (exact
  // in 128 bits, both below 2^99), where a comparison would become a branch that random symbols
  // mispredict half the time.
  const Int128 difference = static_cast<Int128>(first) - static_cast<Int128>(second);
  const Int128 below = difference >> 127;  // -1 where first < second, else 0
  const auto magnitude = static_cast<Unsigned128>((difference ^ below) - below);
  const int sum_negative = static_cast<int>((below ^ lower) & 1);
  const Double2 sum =
      quick_two_sum(static_cast<double>(static_cast<std::int64_t>(magnitude >> 46)) * 0x1p46,
                    static_cast<double>(static_cast<std::int64_t>(
                        static_cast<std::uint64_t>(magnitude) & ((std::uint64_t{1} << 46) - 1))));

  // The sign (-1)^(j1 - j2 - m3), that of B, and for the coefficient (-1)^(j1 - j2 - m3) once
  // more: the two cancel.
  const int odd_phase = coefficient ? 0 : static_cast<int>(((two_j1 - two_j2 - m3) >> 1) & 1);
  const int negative = sum_negative ^ odd_phase;
  const Double2 loose = multiply_loose(prefactor, sum);
  const Double2 result = quick_two_sum(loose.hi, loose.lo);
  if (!rounds_to_high(result, allowed_error)) return declined();
  // The sign by a product with ±1, exact (a choice would become a mispredicted branch).
  constexpr double signs[2] = {1.0, -1.0};
  return signs[negative] * result.hi;
}

// Four variants of each: compiled for processors with fused multiply-add instructions, where
// std::fma is one instruction, or without, where it is the C library's (fma is correctly rounded
// either way, so both give the same bits); and handing a declined symbol on to the next paths
// (three_j.cpp), with its arguments still at hand, so that the callers keep nothing across the
// call, or giving NaN (for the tests).
double declined_alone() { return not_proved; }

__attribute__((target("fma"))) double three_j_fma(int two_j1, int two_j2, int two_j3, int two_m1,
                                                  int two_m2, int two_m3) {
  return middle_body<false>(two_j1, two_j2, two_j3, two_m1, two_m2, two_m3, [=] {
    return three_j_after_middle(two_j1, two_j2, two_j3, two_m1, two_m2, two_m3);
  });
}
double three_j_plain(int two_j1, int two_j2, int two_j3, int two_m1, int two_m2, int two_m3) {
  return middle_body<false>(two_j1, two_j2, two_j3, two_m1, two_m2, two_m3, [=] {
    return three_j_after_middle(two_j1, two_j2, two_j3, two_m1, two_m2, two_m3);
  });
}
__attribute__((target("fma"))) double three_j_fma_alone(int two_j1, int two_j2, int two_j3,
                                                        int two_m1, int two_m2, int two_m3) {
  return middle_body<false>(two_j1, two_j2, two_j3, two_m1, two_m2, two_m3, declined_alone);
}

__attribute__((target("fma"))) double clebsch_gordan_fma(int two_j1, int two_m1, int two_j2,
                                                         int two_m2, int two_j, int two_m) {
  return middle_body<true>(
      two_j1, two_j2, two_j, two_m1, two_m2, -static_cast<long long>(two_m),
      [=] { return clebsch_gordan_after_middle(two_j1, two_m1, two_j2, two_m2, two_j, two_m); });
}
double clebsch_gordan_plain(int two_j1, int two_m1, int two_j2, int two_m2, int two_j, int two_m) {
  return middle_body<true>(
      two_j1, two_j2, two_j, two_m1, two_m2, -static_cast<long long>(two_m),
      [=] { return clebsch_gordan_after_middle(two_j1, two_m1, two_j2, two_m2, two_j, two_m); });
}
__attribute__((target("fma"))) double clebsch_gordan_fma_alone(int two_j1, int two_m1, int two_j2,
                                                               int two_m2, int two_j, int two_m) {
  return middle_body<true>(two_j1, two_j2, two_j, two_m1, two_m2, -static_cast<long long>(two_m),
                           declined_alone);
}

}  // namespace

double three_j_middle_plain(int two_j1, int two_j2, int two_j3, int two_m1, int two_m2,
                            int two_m3) {
  return middle_body<false>(two_j1, two_j2, two_j3, two_m1, two_m2, two_m3, declined_alone);
}

double clebsch_gordan_middle_plain(int two_j1, int two_m1, int two_j2, int two_m2, int two_j,
                                   int two_m) {
  return middle_body<true>(two_j1, two_j2, two_j, two_m1, two_m2, -static_cast<long long>(two_m),
                           declined_alone);
}

double three_j_middle(int two_j1, int two_j2, int two_j3, int two_m1, int two_m2, int two_m3) {
  return __builtin_cpu_supports("fma")
             ? three_j_fma_alone(two_j1, two_j2, two_j3, two_m1, two_m2, two_m3)
             : three_j_middle_plain(two_j1, two_j2, two_j3, two_m1, two_m2, two_m3);
}

double clebsch_gordan_middle(int two_j1, int two_m1, int two_j2, int two_m2, int two_j, int two_m) {
  return __builtin_cpu_supports("fma")
             ? clebsch_gordan_fma_alone(two_j1, two_m1, two_j2, two_m2, two_j, two_m)
             : clebsch_gordan_middle_plain(two_j1, two_m1, two_j2, two_m2, two_j, two_m);
}

// The processor chooses at the first call, which goes through a resolver that stores the
// chosen variant for every later call: a relaxed atomic pointer, which any thread may store (all
// store the same) and the calls read with one plain load, where a function-local static would
// test its guard and save registers for its initialization on every call.
namespace {

using ThreeJVariant = double (*)(int, int, int, int, int, int);

double three_j_resolve(int two_j1, int two_j2, int two_j3, int two_m1, int two_m2, int two_m3);
double clebsch_gordan_resolve(int two_j1, int two_m1, int two_j2, int two_m2, int two_j, int two_m);

std::atomic<ThreeJVariant> three_j_variant{three_j_resolve};
std::atomic<ThreeJVariant> clebsch_gordan_variant{clebsch_gordan_resolve};

double three_j_resolve(int two_j1, int two_j2, int two_j3, int two_m1, int two_m2, int two_m3) {
  const ThreeJVariant chosen = __builtin_cpu_supports("fma") ? three_j_fma : three_j_plain;
  three_j_variant.store(chosen, std::memory_order_relaxed);
  return chosen(two_j1, two_j2, two_j3, two_m1, two_m2, two_m3);
}

double clebsch_gordan_resolve(int two_j1, int two_m1, int two_j2, int two_m2, int two_j,
                              int two_m) {
  const ThreeJVariant chosen =
      __builtin_cpu_supports("fma") ? clebsch_gordan_fma : clebsch_gordan_plain;
  clebsch_gordan_variant.store(chosen, std::memory_order_relaxed);
  return chosen(two_j1, two_m1, two_j2, two_m2, two_j, two_m);
}

}  // namespace

double three_j_middle_rounded(int two_j1, int two_j2, int two_j3, int two_m1, int two_m2,
                              int two_m3) {
  return three_j_variant.load(std::memory_order_relaxed)(two_j1, two_j2, two_j3, two_m1, two_m2,
                                                         two_m3);
}

double clebsch_gordan_middle_rounded(int two_j1, int two_m1, int two_j2, int two_m2, int two_j,
                                     int two_m) {
  return clebsch_gordan_variant.load(std::memory_order_relaxed)(two_j1, two_m1, two_j2, two_m2,
                                                                two_j, two_m);
}

}  // namespace angmom::kernel
