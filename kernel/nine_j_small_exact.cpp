// The exact 9j symbol of small spins in fixed-width integers (nine_j_small_exact.h).
//
// The sum is the GMP path's (prime_factorised.cpp), in the same steps:
//   {ja jb jab; jc jd jcd; jac jbd J} = √(Π_rows,columns Δ²) × Σ_x (-1)^x (x + 1)
//       Δ²(ja J x) Δ²(jc jbd x) Δ²(jb jcd x) R1 R2 R3,
// x doubled, R the Racah sums of {ja J x; jbd jc jac}, {jb jcd x; jc jbd jd} and
// {ja J x; jcd jb jab} (symbol_sums.h). Each Racah sum is G × S: G = Π p^g, g the element-wise
// minimum of its terms' prime exponents, and S an integer, each term the one before times a
// ratio of small integers (an exact division, since every term over G is an integer). Each x
// then contributes the integer (x + 1) S1 S2 S3 times the rational Π p^(e_x), e_x the exponents
// of G1 G2 G3 and the three triangle coefficients; with e the element-wise minimum of e_x over x,
// the sum is Π p^e × Σ_x (x + 1) S1 S2 S3 Π p^(e_x - e), a sum of integers. Its square times
// the six row and column coefficients is the symbol's square, p / q with p the integer sum's
// square times the positive powers, q the negative ones.
//
// Every integer is at most small_exact_words words; each product and sum checks its carry out
// of the top word and declines the symbol where it would be lost, so what is computed is exact.
#include "nine_j_small_exact.h"

#include <gmpxx.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "exact_arithmetic.h"
#include "symbol_sums.h"

namespace angmom::kernel {

namespace {

using Word = std::uint64_t;
__extension__ typedef unsigned __int128 Wide;

// ---- Factorials as prime exponents, every n! up to 127! ----------------------------------------

constexpr int largest_factorial = 127;
constexpr int prime_total = 31;
// Exponent vectors are carried at a fixed width of 32 (the last lane always 0) as 16-bit
// integers, so that each sum of vectors is a few vector instructions. Every exponent stays well
// within 16 bits: a factorial's is at most 120 (of 2 in 127!), a Racah term's a sum of eight
// factorials' (at most 960 in size), each x's exponents three Racah sums' common factors and
// three triangles' twelve factorials (at most 4320), and the square's twice that plus the six row
// and column triangles' 24 factorials (at most 11520 < 2^15).
constexpr int lanes = 32;
using Exponent = std::int16_t;
constexpr int primes[prime_total] = {2,  3,  5,  7,   11,  13,  17,  19,  23, 29, 31,
                                     37, 41, 43, 47,  53,  59,  61,  67,  71, 73, 79,
                                     83, 89, 97, 101, 103, 107, 109, 113, 127};

struct Tables {
  // The exponent of primes[i] in n! (Legendre's formula; at most 120, of 2 in 127!), and the
  // number of primes up to n.
  Exponent factorial[largest_factorial + 1][lanes];
  std::uint8_t primes_up_to[largest_factorial + 1];
  // The factorisation of n: at most three distinct primes, since 2 × 3 × 5 × 7 > 127.
  std::uint8_t factor_count[largest_factorial + 1];
  std::uint8_t factor_index[largest_factorial + 1][3];
  std::uint8_t factor_exponent[largest_factorial + 1][3];
};

constexpr Tables make_tables() {
  Tables t{};
  for (int n = 0; n <= largest_factorial; ++n) {
    int count = 0;
    for (int i = 0; i < prime_total; ++i) {
      if (primes[i] <= n) count = i + 1;
      int exponent = 0;
      for (int q = n / primes[i]; q > 0; q /= primes[i]) exponent += q;
      t.factorial[n][i] = static_cast<Exponent>(exponent);
    }
    t.primes_up_to[n] = static_cast<std::uint8_t>(count);
    int rest = n, k = 0;
    for (int i = 0; i < prime_total && rest > 1; ++i) {
      int exponent = 0;
      for (; rest % primes[i] == 0; rest /= primes[i]) ++exponent;
      if (exponent > 0) {
        t.factor_index[n][k] = static_cast<std::uint8_t>(i);
        t.factor_exponent[n][k] = static_cast<std::uint8_t>(exponent);
        ++k;
      }
    }
    t.factor_count[n] = static_cast<std::uint8_t>(k);
  }
  return t;
}

constexpr Tables tables = make_tables();

// The exponents of Δ²(a b c) = (a+b-c)! (a-b+c)! (-a+b+c)! / (a+b+c+1)! added to `exponents`,
// every lane in one pass (`exponents` is never the constant table, which the compiler cannot see
// without being told).
inline void add_triangle(Exponent* __restrict exponents, long long two_a, long long two_b,
                         long long two_c) {
  const Exponent* f0 = tables.factorial[(two_a + two_b - two_c) / 2];
  const Exponent* f1 = tables.factorial[(two_a - two_b + two_c) / 2];
  const Exponent* f2 = tables.factorial[(-two_a + two_b + two_c) / 2];
  const Exponent* f3 = tables.factorial[(two_a + two_b + two_c) / 2 + 1];
  for (int i = 0; i < lanes; ++i) {
    exponents[i] = static_cast<Exponent>(exponents[i] + f0[i] + f1[i] + f2[i] - f3[i]);
  }
}

// ---- Natural numbers of at most small_exact_words words --------------------------------------

// Σ word[i] 2^(64 i) over i < size, word[size - 1] nonzero (size 0 for zero).
struct Natural {
  int size;
  Word word[small_exact_words];
};

inline void set_word(Natural& n, Word w) {
  n.size = w != 0 ? 1 : 0;
  n.word[0] = w;
}

inline void normalize(Natural& n) {
  while (n.size > 0 && n.word[n.size - 1] == 0) --n.size;
}

// n × f for f >= 1; false where the product outgrows the width.
inline bool multiply_word(Natural& n, Word f) {
  Word carry = 0;
  for (int i = 0; i < n.size; ++i) {
    const Wide p = static_cast<Wide>(n.word[i]) * f + carry;
    n.word[i] = static_cast<Word>(p);
    carry = static_cast<Word>(p >> 64);
  }
  if (carry == 0) return true;
  if (n.size == small_exact_words) return false;
  n.word[n.size++] = carry;
  return true;
}

// n / d for 1 <= d that divides n: the power of 2 shifted out, then the odd part's quotient word
// by word from the bottom by its inverse modulo 2^64 (Hensel's division, exact when d divides
// n: each quotient word is the one whose product with d matches the remainder's lowest word).
inline void divide_exactly(Natural& n, Word d) {
  const int shift = __builtin_ctzll(d);
  d >>= shift;
  if (shift > 0) {
    for (int i = 0; i < n.size; ++i) {
      const Word above = i + 1 < n.size ? n.word[i + 1] : 0;
      n.word[i] = (n.word[i] >> shift) | (above << (64 - shift));
    }
    normalize(n);
  }
  if (d == 1) return;
  Word inverse = d;  // d × d = 1 modulo 8 for odd d; each Newton step doubles the bits
  for (int k = 0; k < 5; ++k) inverse *= 2 - d * inverse;
  Word borrow = 0;
  for (int i = 0; i < n.size; ++i) {
    const Word s = n.word[i];
    const Word rest = s - borrow;
    borrow = s < borrow ? 1 : 0;
    const Word q = rest * inverse;
    n.word[i] = q;
    borrow += static_cast<Word>((static_cast<Wide>(q) * d) >> 64);
  }
  normalize(n);
}

// out = a × b (out neither a nor b); false where the sizes would outgrow the width.
inline bool multiply(const Natural& a, const Natural& b, Natural& out) {
  if (a.size == 0 || b.size == 0) {
    out.size = 0;
    return true;
  }
  if (a.size + b.size > small_exact_words) return false;
  std::fill(out.word, out.word + a.size + b.size, 0);
  for (int i = 0; i < a.size; ++i) {
    Word carry = 0;
    for (int j = 0; j < b.size; ++j) {
      // At most (2^64 - 1)² + 2 (2^64 - 1) = 2^128 - 1.
      const Wide p = static_cast<Wide>(a.word[i]) * b.word[j] + out.word[i + j] + carry;
      out.word[i + j] = static_cast<Word>(p);
      carry = static_cast<Word>(p >> 64);
    }
    out.word[i + b.size] = carry;
  }
  out.size = a.size + b.size;
  normalize(out);
  return true;
}

// a += b; false where the sum outgrows the width.
inline bool add(Natural& a, const Natural& b) {
  const int size = std::max(a.size, b.size);
  for (int i = a.size; i < size; ++i) a.word[i] = 0;
  Word carry = 0;
  for (int i = 0; i < size; ++i) {
    const Wide s = static_cast<Wide>(a.word[i]) + (i < b.size ? b.word[i] : 0) + carry;
    a.word[i] = static_cast<Word>(s);
    carry = static_cast<Word>(s >> 64);
  }
  a.size = size;
  if (carry == 0) return true;
  if (size == small_exact_words) return false;
  a.word[a.size++] = carry;
  return true;
}

inline int compare(const Natural& a, const Natural& b) {
  if (a.size != b.size) return a.size < b.size ? -1 : 1;
  for (int i = a.size - 1; i >= 0; --i) {
    if (a.word[i] != b.word[i]) return a.word[i] < b.word[i] ? -1 : 1;
  }
  return 0;
}

// a -= b for a >= b.
inline void subtract(Natural& a, const Natural& b) {
  Word borrow = 0;
  for (int i = 0; i < a.size; ++i) {
    const Word take = i < b.size ? b.word[i] : 0;
    const Word d = a.word[i] - take;
    const Word next = (a.word[i] < take || d < borrow) ? 1 : 0;
    a.word[i] = d - borrow;
    borrow = next;
  }
  normalize(a);
}

// The signed difference plus - minus: into plus its magnitude, and whether it is negative.
inline bool difference(Natural& plus, Natural& minus) {
  if (compare(plus, minus) >= 0) {
    subtract(plus, minus);
    return false;
  }
  subtract(minus, plus);
  plus = minus;
  return true;
}

// n × 2^k for k >= 0; false where the product outgrows the width.
inline bool shift_left(Natural& n, int k) {
  if (n.size == 0 || k == 0) return true;
  const int words = k / 64, bits = k % 64;
  const Word top = bits == 0 ? 0 : n.word[n.size - 1] >> (64 - bits);
  const int size = n.size + words + (top != 0 ? 1 : 0);
  if (size > small_exact_words) return false;
  if (top != 0) n.word[size - 1] = top;
  // From the top down, so that each word is read before it is overwritten.
  for (int i = n.size - 1; i >= 0; --i) {
    const Word below = bits == 0 || i == 0 ? 0 : n.word[i - 1] >> (64 - bits);
    n.word[i + words] = bits == 0 ? n.word[i] : (n.word[i] << bits) | below;
  }
  for (int i = 0; i < words; ++i) n.word[i] = 0;
  n.size = size;
  return true;
}

// n × Π p_i^(direction × e_i) over the i < count with direction × e_i > 0: the odd primes
// packed into a word until the next would overflow it, the power of 2 shifted in last; false
// where the product outgrows the width.
bool multiply_powers(Natural& n, const Exponent* exponents, int count, int direction) {
  Word word = 1;
  for (int i = 1; i < count; ++i) {
    const auto p = static_cast<Word>(primes[i]);
    for (int k = direction * exponents[i]; k > 0; --k) {
      Word next = 0;
      if (__builtin_mul_overflow(word, p, &next)) {
        if (!multiply_word(n, word)) return false;
        word = p;
      } else {
        word = next;
      }
    }
  }
  if (word != 1 && !multiply_word(n, word)) return false;
  return count == 0 || direction * exponents[0] <= 0 || shift_left(n, direction * exponents[0]);
}

// ---- Racah's sum -------------------------------------------------------------------------------

// Racah's sum of a 6j symbol with a nonempty range of t as G × S: the exponents of G into
// `lowest` (count at least the number of primes up to t_max + 1, for the integers), |S| into
// `sum`, and whether S is negative; false where an integer outgrows the width.
//
// The first term (-1)^t (t+1)! / (Π (t - α)! Π (β - t)!) at the lowest t, each term the one
// before times -(t + 2) Π (β - t) / Π (t + 1 - α), each factor from 1 to t_max + 1 <= 126, each
// product of four below 2^28.
bool racah_sum(const SixJSum& racah, int count, Exponent* lowest, Natural& sum, bool& negative) {
  const long long lower = racah.t.lower, upper = racah.t.upper;
  const long long* alpha = racah.alpha;
  const long long* beta = racah.beta;
  Exponent first[lanes], current[lanes];
  {
    const Exponent* up = tables.factorial[lower + 1];
    const Exponent* a0 = tables.factorial[lower - alpha[0]];
    const Exponent* a1 = tables.factorial[lower - alpha[1]];
    const Exponent* a2 = tables.factorial[lower - alpha[2]];
    const Exponent* a3 = tables.factorial[lower - alpha[3]];
    const Exponent* b0 = tables.factorial[beta[0] - lower];
    const Exponent* b1 = tables.factorial[beta[1] - lower];
    const Exponent* b2 = tables.factorial[beta[2] - lower];
    for (int i = 0; i < lanes; ++i) {
      first[i] =
          static_cast<Exponent>(up[i] - a0[i] - a1[i] - a2[i] - a3[i] - b0[i] - b1[i] - b2[i]);
    }
  }
  for (int i = 0; i < lanes; ++i) current[i] = lowest[i] = first[i];
  auto add_integer = [&](long long n, int sign) {
    for (int k = 0; k < tables.factor_count[n]; ++k) {
      const int i = tables.factor_index[n][k];
      current[i] = static_cast<Exponent>(current[i] + sign * tables.factor_exponent[n][k]);
      lowest[i] = std::min(lowest[i], current[i]);
    }
  };
  for (long long t = lower; t < upper; ++t) {
    add_integer(t + 2, 1);
    for (int k = 0; k < 3; ++k) add_integer(beta[k] - t, 1);
    for (int k = 0; k < 4; ++k) add_integer(t + 1 - alpha[k], -1);
  }

  for (int i = 0; i < lanes; ++i) first[i] = static_cast<Exponent>(first[i] - lowest[i]);
  Natural term, minus;
  set_word(term, 1);
  set_word(minus, 0);
  if (!multiply_powers(term, first, count, 1)) return false;
  sum = term;
  for (long long t = lower; t < upper; ++t) {
    const auto up = static_cast<Word>((t + 2) * (beta[0] - t) * (beta[1] - t) * (beta[2] - t));
    const auto down = static_cast<Word>((t + 1 - alpha[0]) * (t + 1 - alpha[1]) *
                                        (t + 1 - alpha[2]) * (t + 1 - alpha[3]));
    if (!multiply_word(term, up)) return false;
    divide_exactly(term, down);
    // The term at t + 1 has the sign (-1)^(t + 1 - lower) relative to the first.
    if (!add((t - lower) % 2 == 0 ? minus : sum, term)) return false;
  }
  negative = difference(sum, minus);
  if (lower % 2 != 0) negative = !negative;
  return true;
}

}  // namespace

bool nine_j_small_exact(int two_ja, int two_jb, int two_jab, int two_jc, int two_jd, int two_jcd,
                        int two_jac, int two_jbd, int two_j, double& value) {
  const int largest_two_j =
      std::max({two_ja, two_jb, two_jab, two_jc, two_jd, two_jcd, two_jac, two_jbd, two_j});
  if (largest_two_j > small_exact_largest_two_j_9j) return false;
  const auto [lower, upper] = nine_j_sum_range(two_ja, two_jb, two_jc, two_jcd, two_jbd, two_j);
  const long long rows[6][3] = {{two_ja, two_jb, two_jab}, {two_jc, two_jd, two_jcd},
                                {two_jac, two_jbd, two_j}, {two_ja, two_jc, two_jac},
                                {two_jb, two_jd, two_jbd}, {two_jab, two_jcd, two_j}};
  auto inner_sums = [&](long long x, SixJSum* inner) {
    inner[0] = six_j_sum(two_ja, two_j, x, two_jbd, two_jc, two_jac);
    inner[1] = six_j_sum(two_jb, two_jcd, x, two_jc, two_jbd, two_jd);
    inner[2] = six_j_sum(two_ja, two_j, x, two_jcd, two_jb, two_jab);
    return inner[0].t.lower <= inner[0].t.upper && inner[1].t.lower <= inner[1].t.upper &&
           inner[2].t.lower <= inner[2].t.upper;
  };
  // Every factorial is below 127! (nine_j_small_exact.h), so the primes up to 127 suffice; only
  // those up to the largest of this symbol are carried.
  long long largest = 1;
  for (const long long* row : rows) largest = std::max(largest, (row[0] + row[1] + row[2]) / 2 + 1);
  SixJSum inner[3];
  for (long long x = lower; x <= upper; x += 2) {
    if (!inner_sums(x, inner)) continue;
    for (const SixJSum& s : inner) largest = std::max(largest, s.t.upper + 1);
  }
  const int count = tables.primes_up_to[largest];

  // Each x's integer (x + 1) |S1 S2 S3|, its sign and its exponents e_x; e in `lowest`.
  constexpr int most_values = small_exact_largest_two_j_9j + 1;
  Natural integers[most_values];
  Exponent exponents[most_values][lanes];
  bool negative[most_values], present[most_values];
  Exponent lowest[lanes];
  for (int i = 0; i < lanes; ++i) lowest[i] = std::numeric_limits<Exponent>::max();
  const long long values = upper >= lower ? (upper - lower) / 2 + 1 : 0;
  bool any = false;
  for (long long v = 0; v < values; ++v) {
    const long long x = lower + 2 * v;
    present[v] = false;
    if (!inner_sums(x, inner)) continue;
    Exponent* e = exponents[v];
    for (int i = 0; i < lanes; ++i) e[i] = 0;
    Natural product, next;
    set_word(product, static_cast<Word>(x + 1));
    bool sign = x % 2 != 0, zero = false;
    for (const SixJSum& s : inner) {
      Exponent g[lanes];
      Natural racah;
      bool racah_negative = false;
      if (!racah_sum(s, count, g, racah, racah_negative)) return false;
      if (racah.size == 0) {
        zero = true;
        break;
      }
      if (!multiply(product, racah, next)) return false;
      product = next;
      sign = sign != racah_negative;
      for (int i = 0; i < lanes; ++i) e[i] = static_cast<Exponent>(e[i] + g[i]);
    }
    if (zero) continue;
    add_triangle(e, two_ja, two_j, x);
    add_triangle(e, two_jc, two_jbd, x);
    add_triangle(e, two_jb, two_jcd, x);
    for (int i = 0; i < lanes; ++i) lowest[i] = std::min(lowest[i], e[i]);
    integers[v] = product;
    negative[v] = sign;
    present[v] = true;
    any = true;
  }
  if (!any) {
    value = 0.0;
    return true;
  }

  // The integer sum over the common factor.
  Natural plus, minus;
  set_word(plus, 0);
  set_word(minus, 0);
  for (long long v = 0; v < values; ++v) {
    if (!present[v]) continue;
    Exponent* e = exponents[v];
    for (int i = 0; i < lanes; ++i) e[i] = static_cast<Exponent>(e[i] - lowest[i]);
    Natural power, term;
    set_word(power, 1);
    if (!multiply_powers(power, e, count, 1) || !multiply(integers[v], power, term) ||
        !add(negative[v] ? minus : plus, term)) {
      return false;
    }
  }
  const bool sum_negative = difference(plus, minus);
  if (plus.size == 0) {  // a zero that no symmetry explains, decided exactly
    value = 0.0;
    return true;
  }

  // The square: the sum's square times the common factor's and the six row and column
  // coefficients' primes, positive powers above, negative below.
  for (int i = 0; i < lanes; ++i) lowest[i] = static_cast<Exponent>(2 * lowest[i]);
  for (const long long* row : rows) add_triangle(lowest, row[0], row[1], row[2]);
  Natural numerator, denominator;
  set_word(denominator, 1);
  if (!multiply(plus, plus, numerator) || !multiply_powers(numerator, lowest, count, 1) ||
      !multiply_powers(denominator, lowest, count, -1)) {
    return false;
  }
  thread_local mpz_class p, q;
  mpz_import(p.get_mpz_t(), static_cast<std::size_t>(numerator.size), -1, sizeof(Word), 0, 0,
             numerator.word);
  mpz_import(q.get_mpz_t(), static_cast<std::size_t>(denominator.size), -1, sizeof(Word), 0, 0,
             denominator.word);
  value = nearest_signed_root(sum_negative ? -1 : 1, p, q);
  return true;
}

}  // namespace angmom::kernel
