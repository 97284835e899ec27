// The exact squares of the 3j, 6j and 9j symbols from factorials kept as prime exponents
// (prime_factorised.h states the method, the range and the threads).
#include "prime_factorised.h"

#include <gmp.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "symbol_sums.h"

namespace angmom::kernel {

namespace {

static_assert(sizeof(unsigned long) == 8, "GMP's unsigned long arguments carry 64-bit words");

// ---- The primes --------------------------------------------------------------------------------

__extension__ typedef unsigned __int128 Unsigned128;

// The inverse of an odd d modulo 2^64 by Newton's iteration x <- x (2 - d x), which doubles the
// number of right bits at each step; 3d XOR 2 is d's inverse to 5 bits (checked over the 16 odd
// residues modulo 32), so four steps give 80.
constexpr std::uint64_t inverse_modulo_word(std::uint64_t d) {
  std::uint64_t x = (3 * d) ^ 2;
  for (int step = 0; step < 4; ++step) x *= 2 - d * x;
  return x;
}

// Hensel's division of the n words of s (lowest first) by an odd d whose inverse modulo 2^64
// is `inverse`, from the lowest word up: gives c with s - c 2^(64 n) = d Q and 0 <= c <= d,
// and writes the words of Q into `quotient` (which may be s itself, or null for none). As 2 is
// prime to d, d divides s exactly when d divides c, and then c = 0 and Q = s / d (Q <= s / d
// leaves no room for c = d). Each word costs two multiplications and no division.
inline std::uint64_t hensel_divide(const std::uint64_t* s, int n, std::uint64_t d,
                                   std::uint64_t inverse, std::uint64_t* quotient) {
  std::uint64_t c = 0;
  for (int k = 0; k < n; ++k) {
    // s_k - c = x - borrow 2^64, x = q d - h 2^64 with q = x / d modulo 2^64: the next word
    // owes h + borrow.
    const std::uint64_t word = s[k];
    const std::uint64_t x = word - c;
    const std::uint64_t borrow = word < c ? 1 : 0;
    const std::uint64_t q = x * inverse;
    if (quotient != nullptr) quotient[k] = q;
    c = static_cast<std::uint64_t>((static_cast<Unsigned128>(q) * d) >> 64) + borrow;
  }
  return c;
}

// The distinct prime factors of a number: their indices among the primes and their exponents.
struct Factorisation {
  std::uint8_t count;
  std::uint8_t exponent[5];
  std::uint16_t index[5];
};

// The primes up to the largest factorial (1028 of them below 8192), each with what the routines
// below need of it, and the factorisations of the integers up to it: about 170 kB in all.
struct Primes {
  std::vector<std::uint32_t> prime;
  // ceil(2^32 / p): for 0 <= n <= 8192 and p <= 8192, floor(n / p) = floor(n r / 2^32). With
  // r = (2^32 + d) / p, 0 <= d < p, and n = q p + s, 0 <= s < p:
  //   n r / 2^32 = q + (s + n d / 2^32) / p,
  // and n d / 2^32 < n p / 2^32 < 2^-6, so s + n d / 2^32 < p and the floor is q.
  std::vector<std::uint64_t> reciprocal;
  // For an odd p: its inverse modulo 2^64, and floor((2^64 - 1) / p). A word n is a multiple
  // of p exactly when n × inverse (mod 2^64) is at most that bound, since multiplying by the
  // inverse maps the multiples k p (k <= the bound) onto 0 .. bound, one to one.
  std::vector<std::uint64_t> inverse, multiple_bound;
  // The largest power of p within 64 bits, and its exponent.
  std::vector<std::uint64_t> word_power;
  std::vector<int> word_exponent;
  // log2 p, within an ulp or so, and in units of 2^-32 rounded down (less one, for the ulp of
  // the double it comes from: below log2 p × 2^32, exactly summed).
  std::vector<double> log2_prime;
  std::vector<std::int64_t> log2_below;
  // For 1 <= n <= the largest factorial: n's prime factors and their exponents, at most five
  // distinct ones (2·3·5·7·11·13 > 8192), so that a number is taken apart by independent loads
  // rather than by a chain of divisions.
  std::vector<Factorisation> factors;
  // For 0 <= n <= the largest factorial: the number of primes up to n.
  std::vector<std::uint16_t> count_upto;
  // The odd primes among the first 128 in groups of consecutive ones whose product is within a
  // word: each group's product, its inverse modulo 2^64 and its primes as a mask of indices;
  // the group of each prime (index 0, the prime 2, in group 0 with no bit).
  std::vector<std::uint64_t> group_product, group_inverse;
  std::vector<Unsigned128> group_mask;
  std::vector<int> group_of;
};

const Primes& primes() {
  static const Primes table = [] {
    Primes t;
    const auto top = static_cast<std::size_t>(prime_factorised_largest_factorial);
    t.factors.assign(top + 1, Factorisation{0, {}, {}});
    t.count_upto.assign(top + 1, 0);
    for (std::size_t n = 2; n <= top; ++n) {
      if (t.factors[n].count == 0) {  // a prime, which no smaller prime divides
        const auto index = static_cast<std::uint16_t>(t.prime.size());
        const auto p = static_cast<std::uint32_t>(n);
        t.prime.push_back(p);
        t.reciprocal.push_back(((std::uint64_t{1} << 32) + p - 1) / p);
        t.inverse.push_back(p % 2 != 0 ? inverse_modulo_word(p) : 0);
        t.multiple_bound.push_back(std::numeric_limits<std::uint64_t>::max() / p);
        std::uint64_t power = p;
        int exponent = 1;
        for (std::uint64_t next = 0; !__builtin_mul_overflow(power, std::uint64_t{p}, &next);) {
          power = next;
          ++exponent;
        }
        t.word_power.push_back(power);
        t.log2_prime.push_back(std::log2(static_cast<double>(p)));
        t.log2_below.push_back(static_cast<std::int64_t>(std::floor(t.log2_prime.back() * 0x1p32)) -
                               1);
        t.word_exponent.push_back(exponent);
        // The exponent of p in each of its multiples m = k p, with no division: one more than
        // in k where p divides k (then k, below m, has p last among its primes already), else 1.
        std::size_t k = 1;
        for (std::size_t m = n; m <= top; m += n, ++k) {
          const Factorisation& below = t.factors[k];
          const int last = below.count - 1;
          const bool again = last >= 0 && below.index[last] == index;
          Factorisation& f = t.factors[m];
          f.index[f.count] = index;
          f.exponent[f.count] = static_cast<std::uint8_t>(again ? below.exponent[last] + 1 : 1);
          ++f.count;
        }
      }
      t.count_upto[n] = static_cast<std::uint16_t>(t.prime.size());
    }
    const std::size_t grouped = std::min<std::size_t>(128, t.prime.size());
    t.group_of.assign(t.prime.size(), -1);
    t.group_of[0] = 0;
    for (std::size_t i = 1; i < grouped; ++i) {
      std::uint64_t grown = 0;
      if (t.group_product.empty() ||
          __builtin_mul_overflow(t.group_product.back(), t.prime[i], &grown)) {
        t.group_product.push_back(t.prime[i]);
        t.group_mask.push_back(0);
      } else {
        t.group_product.back() = grown;
      }
      t.group_mask.back() |= Unsigned128{1} << i;
      t.group_of[i] = static_cast<int>(t.group_product.size()) - 1;
    }
    for (const std::uint64_t product : t.group_product)
      t.group_inverse.push_back(inverse_modulo_word(product));
    return t;
  }();
  return table;
}

// floor(n / p_i) for 0 <= n <= the largest factorial, by the reciprocal (exact, as shown above).
inline std::uint32_t quotient(std::uint32_t n, std::uint64_t reciprocal) {
  return static_cast<std::uint32_t>((n * reciprocal) >> 32);
}

// The number of primes up to n.
inline int prime_count(const Primes& t, long long n) {
  assert(n <= prime_factorised_largest_factorial);
  return n < 2 ? 0 : t.count_upto[static_cast<std::size_t>(n)];
}

// exponents[i] += sign × (the exponent of p_i in n!), by Legendre's formula
// Σ_k floor(n / p^k), each quotient from the one before: floor(floor(n / p^k) / p) =
// floor(n / p^(k+1)).
void add_factorial(int* exponents, long long n, int sign, const Primes& t) {
  const int count = prime_count(t, n);
  const auto whole = static_cast<std::uint32_t>(n);
  for (int i = 0; i < count; ++i) {
    const auto index = static_cast<std::size_t>(i);
    const std::uint32_t p = t.prime[index];
    const std::uint64_t reciprocal = t.reciprocal[index];
    std::uint32_t q = whole;
    int exponent = 0;
    do {  // p <= n, so the first quotient is at least 1
      q = quotient(q, reciprocal);
      exponent += static_cast<int>(q);
    } while (q >= p);
    exponents[i] += sign * exponent;
  }
}

// exponents += sign × the exponents of n, 1 <= n <= the largest factorial.
void add_integer(int* exponents, long long n, int sign, const Primes& t) {
  assert(n >= 1 && n <= prime_factorised_largest_factorial);
  const Factorisation& f = t.factors[static_cast<std::size_t>(n)];
  for (int i = 0; i < f.count; ++i) exponents[f.index[i]] += sign * f.exponent[i];
}

// exponents -= the exponents of n, lowest kept as the element-wise minimum of itself and
// exponents: only the exponents that fall can make a new minimum.
void remove_integer(int* exponents, int* lowest, long long n, const Primes& t) {
  assert(n >= 1 && n <= prime_factorised_largest_factorial);
  const Factorisation& f = t.factors[static_cast<std::size_t>(n)];
  for (int i = 0; i < f.count; ++i) {
    const std::uint16_t index = f.index[i];
    exponents[index] -= f.exponent[i];
    lowest[index] = std::min(lowest[index], exponents[index]);
  }
}

// ---- The working numbers of each thread
// ----------------------------------------------------------

struct Workspace {
  // Exponent vectors: of the first term of a sum, of the term under way, of the first term
  // relative to the common factor, of a square.
  std::vector<int> first, current, shift, square;
  // The 9j symbol's: the common factor of one inner sum, and each term's exponents, x by x.
  std::vector<int> inner, terms;
  // Words of 64 bits whose product is a product of prime powers, and its product tree.
  std::vector<mp_limb_t> words;
  std::vector<mpz_class> tree;
  // A term, a sum, a product of prime powers; the 9j symbol's sum, inner sum and its terms'
  // integer factors, x by x.
  mpz_class term, sum, power, outer_sum, inner_sum;
  std::vector<mpz_class> integers;
  // A coupled state's walk over m1: the exponents of the factorials, of the square under way,
  // Racah's integers at m1 + 1, m1 and m1 - 1, and the one being reduced.
  std::vector<int> column, column_square;
  mpz_class above, at, below, reduced;
  // The odd primes of a square's denominator and of its numerator, by index.
  std::vector<int> denominator_primes, numerator_primes;
};

Workspace& workspace() {
  thread_local Workspace w;
  return w;
}

// Sets `vector` to `count` zeros, keeping its memory.
void clear(std::vector<int>& vector, int count) {
  vector.assign(static_cast<std::size_t>(count), 0);
}

// ---- Products of prime powers ------------------------------------------------------------------

// result = Π p_i^(direction × e_i) over the i < count with direction × e_i > 0 (direction +1 or
// -1): the odd primes' powers packed into 64-bit words (whole word powers first, then the rest
// multiplied into a word until the next factor would overflow it), the words multiplied by a
// balanced product tree, so that every multiplication is of two numbers of about the same
// size, and the power of 2 shifted in last.
void power_product(mpz_ptr result, const int* exponents, int count, int direction, const Primes& t,
                   Workspace& w) {
  std::vector<mp_limb_t>& words = w.words;
  words.clear();
  std::uint64_t word = 1;
  for (int i = 1; i < count; ++i) {
    int k = direction * exponents[i];
    if (k <= 0) continue;
    const auto index = static_cast<std::size_t>(i);
    const int whole = t.word_exponent[index];
    for (; k >= whole; k -= whole) words.push_back(t.word_power[index]);
    const std::uint64_t p = t.prime[index];
    const std::uint64_t limit = std::numeric_limits<std::uint64_t>::max() / p;
    for (; k > 0; --k) {
      if (word > limit) {
        words.push_back(word);
        word = p;
      } else {
        word *= p;
      }
    }
  }
  if (word > 1) words.push_back(word);

  const std::size_t n = words.size();
  if (n <= 1) {
    mpz_set_ui(result, n == 0 ? 1 : words[0]);
  } else {
    const std::size_t leaves = (n + 1) / 2;
    if (w.tree.size() < leaves) w.tree.resize(leaves);
    for (std::size_t j = 0; j < leaves; ++j) {
      mpz_ptr leaf = w.tree[j].get_mpz_t();
      mpz_set_ui(leaf, words[2 * j]);
      if (2 * j + 1 < n) mpz_mul_ui(leaf, leaf, words[2 * j + 1]);
    }
    for (std::size_t stride = 1; stride < leaves; stride *= 2) {
      for (std::size_t j = 0; j + stride < leaves; j += 2 * stride) {
        mpz_mul(w.tree[j].get_mpz_t(), w.tree[j].get_mpz_t(), w.tree[j + stride].get_mpz_t());
      }
    }
    mpz_swap(result, w.tree[0].get_mpz_t());
  }
  const int two = count > 0 ? direction * exponents[0] : 0;
  if (two > 0) mpz_mul_2exp(result, result, static_cast<mp_bitcnt_t>(two));
}

// ---- Single sums -------------------------------------------------------------------------------

// The hypergeometric sum Σ_i t_i of `terms` terms, t_{i+1} = -t_i Π up / Π down with the four
// factors of each side from ratio(i, up, down) (each from 1 to the largest factorial; 1 where
// unused), and `first` the exponents of t_0 (which is taken positive): sets `lowest` to the
// element-wise minimum of the terms' exponents, G = Π p^lowest, and `sum` to the integer
// Σ_i t_i / G.
//
// The minimum is found first, term by term in exponent space: each step adds the exponents of
// the four factors up and subtracts those of the four down. Then t_0 / G is formed from its
// exponents, and each t_{i+1} / G from t_i / G, times the product of the factors up and
// divided exactly by that of those down (each product below 8192^4 = 2^52, one word): exact,
// since t_{i+1} / G is an integer.
template <typename Ratio>
void single_sum(long long terms, int count, const std::vector<int>& first, Ratio ratio, int* lowest,
                mpz_ptr sum, const Primes& t, Workspace& w) {
  std::vector<int>& current = w.current;
  current.assign(first.begin(), first.begin() + count);
  std::copy(first.begin(), first.begin() + count, lowest);
  long long up[4], down[4];
  for (long long i = 0; i + 1 < terms; ++i) {
    ratio(i, up, down);
    for (long long factor : up) add_integer(current.data(), factor, 1, t);
    for (long long factor : down) remove_integer(current.data(), lowest, factor, t);
  }

  std::vector<int>& shift = w.shift;
  shift.resize(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    shift[static_cast<std::size_t>(i)] = first[static_cast<std::size_t>(i)] - lowest[i];
  }
  mpz_ptr term = w.term.get_mpz_t();
  power_product(term, shift.data(), count, 1, t, w);
  mpz_set(sum, term);
  for (long long i = 0; i + 1 < terms; ++i) {
    ratio(i, up, down);
    const auto up_product = static_cast<unsigned long>(up[0] * up[1] * up[2] * up[3]);
    const auto down_product = static_cast<unsigned long>(down[0] * down[1] * down[2] * down[3]);
    mpz_mul_ui(term, term, up_product);
    mpz_divexact_ui(term, term, down_product);
    // t_{i+1} has the sign (-1)^(i+1).
    if (i % 2 == 0) {
      mpz_sub(sum, sum, term);
    } else {
      mpz_add(sum, sum, term);
    }
  }
}

// The exponents of Δ²(a b c) = (a+b-c)! (a-b+c)! (-a+b+c)! / (a+b+c+1)! added to `exponents`,
// from doubled spins of an admissible triad.
void add_triangle(int* exponents, long long two_a, long long two_b, long long two_c,
                  const Primes& t) {
  add_factorial(exponents, (two_a + two_b - two_c) / 2, 1, t);
  add_factorial(exponents, (two_a - two_b + two_c) / 2, 1, t);
  add_factorial(exponents, (-two_a + two_b + two_c) / 2, 1, t);
  add_factorial(exponents, (two_a + two_b + two_c) / 2 + 1, -1, t);
}

// Racah's sum of a 6j symbol (symbol_sums.h) with a nonempty range of t, as G × sum: the
// exponents of G into `lowest` (its first `count` entries; count at least the number of primes
// up to t_max + 1), the integer `sum` with the sign of the sum.
//
// The first term (-1)^t (t+1)! / (Π (t - α)! Π (β - t)!) at the lowest t, each term the one
// before times -(t + 2) Π (β - t) / Π (t + 1 - α), each factor from 1 to t_max + 1.
void racah_sum(const SixJSum& racah, int count, int* lowest, mpz_ptr sum, const Primes& t,
               Workspace& w) {
  const long long lower = racah.t.lower, upper = racah.t.upper;
  const long long* alpha = racah.alpha;
  const long long* beta = racah.beta;
  clear(w.first, count);
  add_factorial(w.first.data(), lower + 1, 1, t);
  for (int i = 0; i < 4; ++i) add_factorial(w.first.data(), lower - alpha[i], -1, t);
  for (int i = 0; i < 3; ++i) add_factorial(w.first.data(), beta[i] - lower, -1, t);
  single_sum(
      upper - lower + 1, count, w.first,
      [&](long long i, long long* up, long long* down) {
        const long long at = lower + i;
        up[0] = at + 2;
        for (int k = 0; k < 3; ++k) up[k + 1] = beta[k] - at;
        for (int k = 0; k < 4; ++k) down[k] = at + 1 - alpha[k];
      },
      lowest, sum, t, w);
  if (lower % 2 != 0) mpz_neg(sum, sum);
}

// ---- The square --------------------------------------------------------------------------------

// Moves the primes p_i of s (i < count with take(i)) into the exponents: while take(i) holds
// and p_i divides s, s becomes s / p_i and exponents[i] grows by 2 (s² loses p_i²).
// Divisibility is tested a word at a time: s modulo a product of primes within 64 bits, then
// that residue modulo each of them; most primes divide no s, and cost one residue each.
template <typename Take>
void strip_primes(mpz_ptr s, int* exponents, int count, const Primes& t, Take take) {
  // The powers of 2 at once: as many as s has trailing zero bits and take(0) allows.
  if (count > 0 && take(0)) {
    const mp_bitcnt_t zeros = mpz_scan1(s, 0);
    mp_bitcnt_t moved = 0;
    while (moved < zeros && take(0)) {
      exponents[0] += 2;
      ++moved;
    }
    if (moved > 0) mpz_tdiv_q_2exp(s, s, moved);
  }
  int group[8];
  int members = 0;
  std::uint64_t modulus = 1;
  // A group's primes that divide s (and are still taken) all leave it by one exact division by
  // their product, which is within the word; only they are tested again, the next round's
  // residue modulo their product, until none divides.
  auto strip = [&] {
    while (members > 0) {
      const unsigned long residue = mpz_fdiv_ui(s, modulus);
      std::uint64_t divisor = 1;
      int dividing = 0;
      for (int m = 0; m < members; ++m) {
        const auto index = static_cast<std::size_t>(group[m]);
        const unsigned long p = t.prime[index];
        if (residue % p != 0 || !take(group[m])) continue;
        exponents[index] += 2;
        divisor *= p;
        group[dividing++] = group[m];
      }
      if (divisor > 1) mpz_divexact_ui(s, s, divisor);
      members = dividing;
      modulus = divisor;
    }
    modulus = 1;
  };
  for (int i = 1; i < count; ++i) {
    if (!take(i)) continue;
    const std::uint64_t p = t.prime[static_cast<std::size_t>(i)];
    std::uint64_t grown = 0;
    if (members == 8 || __builtin_mul_overflow(modulus, p, &grown)) {
      strip();
      grown = p;
    }
    group[members++] = i;
    modulus = grown;
  }
  strip();
}

// ---- Numbers of a few words -------------------------------------------------------------------

// The squares of middle spins have numbers of a few words: there the primes are stripped and
// the parts multiplied out in fixed arrays of words, with no GMP call but the multiplications
// by a word, and no product tree (which pays only for numbers of many words).
constexpr int widest_stripped = 8;  // the words of S that strip_primes_in_words takes
constexpr int widest_product = 48;  // the words of a part that products_in_words forms

// As strip_primes, for S of n <= widest_stripped words (lowest first, n >= 1, S > 0), in place,
// over the odd primes whose indices are listed (their exponents negative) and the prime 2 where
// its exponent is negative; gives S's new number of words. Divisibility is tested a group at a
// time: one Hensel division by the group's product m (within a word) leaves c with
// S ≡ c 2^(64n) modulo m, and p of the group divides S exactly when p divides the word c.
int strip_primes_in_words(std::uint64_t* s, int n, int* exponents, const int* listed,
                          int listed_count, const Primes& t) {
  if (exponents[0] < 0) {
    int zeros = 0;
    while (s[zeros / 64] == 0) zeros += 64;
    zeros += __builtin_ctzll(s[zeros / 64]);
    // Each 2 taken out of S adds 2 to the exponent, while it is negative.
    const int moved = std::min(zeros, (1 - exponents[0]) / 2);
    exponents[0] += 2 * moved;
    const int words = moved / 64, bits = moved % 64;
    for (int k = 0; k + words < n; ++k) {
      const std::uint64_t low = s[k + words];
      const std::uint64_t high = k + words + 1 < n ? s[k + words + 1] : 0;
      s[k] = bits == 0 ? low : (low >> bits) | (high << (64 - bits));
    }
    n -= words;
    while (n > 1 && s[n - 1] == 0) --n;
  }
  int group[8];
  int members = 0;
  std::uint64_t modulus = 1;
  auto strip = [&] {
    while (members > 0) {
      const std::uint64_t c = hensel_divide(s, n, modulus, inverse_modulo_word(modulus), nullptr);
      std::uint64_t divisor = 1;
      int dividing = 0;
      for (int m = 0; m < members; ++m) {
        const auto index = static_cast<std::size_t>(group[m]);
        if (c * t.inverse[index] > t.multiple_bound[index] || exponents[index] >= 0) continue;
        exponents[index] += 2;
        divisor *= t.prime[index];
        group[dividing++] = group[m];
      }
      if (divisor > 1) {
        hensel_divide(s, n, divisor, inverse_modulo_word(divisor), s);
        while (n > 1 && s[n - 1] == 0) --n;
      }
      members = dividing;
      modulus = divisor;
    }
    modulus = 1;
  };
  for (int l = 0; l < listed_count; ++l) {
    const int i = listed[l];
    const std::uint64_t p = t.prime[static_cast<std::size_t>(i)];
    std::uint64_t grown = 0;
    if (members == 8 || __builtin_mul_overflow(modulus, p, &grown)) {
      strip();
      grown = p;
    }
    group[members++] = i;
    modulus = grown;
  }
  strip();
  return n;
}

// words[0, size) *= factor; false, with words unchanged in meaning, where the product would
// pass widest_product words.
inline bool multiply_in_words(std::uint64_t* words, int& size, std::uint64_t factor) {
  std::uint64_t carry = 0;
  for (int k = 0; k < size; ++k) {
    const Unsigned128 product = static_cast<Unsigned128>(words[k]) * factor + carry;
    words[k] = static_cast<std::uint64_t>(product);
    carry = static_cast<std::uint64_t>(product >> 64);
  }
  if (carry == 0) return true;
  if (size == widest_product) return false;
  words[size++] = carry;
  return true;
}

// part = root² × 2^two × Π p_i^(direction × e_i) over the listed odd primes i (direction × e_i
// > 0 for each), into an array of widest_product words, then into `part`; root has root_size
// words (0 for a root of 1). The powers are packed into words before they multiply the part,
// so that most primes cost one multiplication of a word. Gives false, `part` untouched, where
// the part would pass widest_product words.
bool part_in_words(mpz_ptr part, const std::uint64_t* root, int root_size, const int* listed,
                   int listed_count, const int* exponents, int direction, int two,
                   const Primes& t) {
  std::uint64_t words[widest_product + 1];
  int size = 1;
  words[0] = 1;
  if (root_size > 0) {
    if (2 * root_size > widest_product) return false;
    mpn_sqr(reinterpret_cast<mp_limb_t*>(words), reinterpret_cast<const mp_limb_t*>(root),
            root_size);
    size = 2 * root_size;
    while (size > 1 && words[size - 1] == 0) --size;
  }
  std::uint64_t word = 1;
  for (int l = 0; l < listed_count; ++l) {
    const auto index = static_cast<std::size_t>(listed[l]);
    int k = direction * exponents[index];
    const int whole = t.word_exponent[index];
    for (; k >= whole; k -= whole) {
      if (!multiply_in_words(words, size, t.word_power[index])) return false;
    }
    if (k == 0) continue;
    const std::uint64_t p = t.prime[index];
    std::uint64_t power = p;  // p^k, within a word as k < whole
    for (int more = 1; more < k; ++more) power *= p;
    std::uint64_t grown = 0;
    if (__builtin_mul_overflow(word, power, &grown)) {
      if (!multiply_in_words(words, size, word)) return false;
      word = power;
    } else {
      word = grown;
    }
  }
  if (word > 1 && !multiply_in_words(words, size, word)) return false;
  // The power of 2: whole words of zeros below, and a shift.
  int zero_words = 0;
  if (two > 0) {
    zero_words = two / 64;
    const int bits = two % 64;
    if (bits > 0) {
      const std::uint64_t out = words[size - 1] >> (64 - bits);
      for (int k = size - 1; k > 0; --k)
        words[k] = (words[k] << bits) | (words[k - 1] >> (64 - bits));
      words[0] <<= bits;
      if (out != 0) words[size++] = out;
    }
    if (size + zero_words > widest_product) return false;
  }
  const int total = size + zero_words;
  mp_limb_t* limbs = mpz_limbs_write(part, total);
  for (int k = 0; k < zero_words; ++k) limbs[k] = 0;
  for (int k = 0; k < size; ++k) limbs[zero_words + k] = words[k];
  mpz_limbs_finish(part, total);
  return true;
}

// The odd primes (indices from 1) whose exponents are below 0 into `below`, and above 0 into
// `above`, in one pass; gives their numbers.
void sort_primes(const int* exponents, int count, std::vector<int>& below, std::vector<int>& above,
                 int& below_count, int& above_count) {
  if (below.size() < static_cast<std::size_t>(count)) {
    below.resize(static_cast<std::size_t>(count));
    above.resize(static_cast<std::size_t>(count));
  }
  int* low = below.data();
  int* high = above.data();
  int lows = 0, highs = 0;
  for (int i = 1; i < count; ++i) {
    const int e = exponents[i];
    low[lows] = i;
    high[highs] = i;
    lows += e < 0 ? 1 : 0;
    highs += e > 0 ? 1 : 0;
  }
  below_count = lows;
  above_count = highs;
}

// numerator = root² × Π p_i^e_i (e_i > 0), denominator = Π p_i^-e_i (e_i < 0), each within
// widest_product words, the odd primes of each listed; false, both untouched, otherwise.
bool square_in_words(mpz_ptr numerator, mpz_ptr denominator, const std::uint64_t* root,
                     int root_size, const int* exponents, const int* above, int above_count,
                     const int* below, int below_count, const Primes& t) {
  thread_local mpz_class spare;  // the numerator, until the denominator is known to fit
  const int two = exponents[0];
  if (!part_in_words(spare.get_mpz_t(), root, root_size, above, above_count, exponents, 1, two,
                     t)) {
    return false;
  }
  if (!part_in_words(denominator, nullptr, 0, below, below_count, exponents, -1, -two, t)) {
    return false;
  }
  mpz_swap(numerator, spare.get_mpz_t());
  return true;
}

// Sets `result` to sign × S² × Π p_i^e_i (`exponents`, `count` of them), in lowest terms: where
// a prime of the denominator (e_i < 0) divides S, S / p times p² is moved out of S² into the
// exponent, while it divides and e_i < 0. Afterwards no prime of the denominator divides the
// numerator.
void set_square(int sign, mpz_ptr s, std::vector<int>& exponents, int count, const Primes& t,
                Workspace& w, ExactSquare& result) {
  if (mpz_sgn(s) == 0) {
    set_zero(result);
    return;
  }
  int* e = exponents.data();
  result.sign = sign * mpz_sgn(s);
  const int n = static_cast<int>(mpz_size(s));
  if (n <= widest_stripped && count > 0) {
    std::uint64_t root[widest_stripped];
    for (int k = 0; k < n; ++k) root[k] = mpz_getlimbn(s, k);
    int below_count = 0, above_count = 0;
    sort_primes(e, count, w.denominator_primes, w.numerator_primes, below_count, above_count);
    int* below = w.denominator_primes.data();
    int* above = w.numerator_primes.data();
    const int size = strip_primes_in_words(root, n, e, below, below_count, t);
    // A prime of the denominator stripped to an exponent of 1 joins the numerator's.
    int still_below = 0;
    for (int l = 0; l < below_count; ++l) {
      const int i = below[l];
      if (e[i] < 0) below[still_below++] = i;
      if (e[i] > 0) above[above_count++] = i;
    }
    if (square_in_words(result.numerator.get_mpz_t(), result.denominator.get_mpz_t(), root, size, e,
                        above, above_count, below, still_below, t)) {
      return;
    }
    // Too large to multiply out in words: S as stripped, the rest as below.
    mp_limb_t* limbs = mpz_limbs_write(s, size);
    for (int k = 0; k < size; ++k) limbs[k] = root[k];
    mpz_limbs_finish(s, size);
  } else {
    strip_primes(s, e, count, t, [e](int i) { return e[i] < 0; });
  }

  mpz_ptr numerator = result.numerator.get_mpz_t();
  mpz_ptr power = w.power.get_mpz_t();
  power_product(power, exponents.data(), count, 1, t, w);
  mpz_mul(numerator, s, s);
  mpz_mul(numerator, numerator, power);
  power_product(result.denominator.get_mpz_t(), exponents.data(), count, -1, t, w);
}

// ---- Whole coupled states ----------------------------------------------------------------------

// The step of a walk that keeps only the exponents.
struct ExponentStep {
  int* exponents;
  const Primes& t;
  void operator()(const long long gained[2], const long long lost[2]) const {
    add_integer(exponents, gained[0], 1, t);
    add_integer(exponents, gained[1], 1, t);
    add_integer(exponents, lost[0], -1, t);
    add_integer(exponents, lost[1], -1, t);
  }
};

__extension__ typedef __int128 Signed128;

// Whether |x| < 2^95, and x as a signed 128-bit integer where it is.
inline bool below_2_to_95(mpz_srcptr x) {
  const std::size_t size = mpz_size(x);
  return size < 2 || (size == 2 && mpz_getlimbn(x, 1) < (mp_limb_t{1} << 31));
}
inline Signed128 signed_value(mpz_srcptr x) {
  const auto magnitude = static_cast<Signed128>(
      (static_cast<Unsigned128>(mpz_getlimbn(x, 1)) << 64) | mpz_getlimbn(x, 0));
  return mpz_sgn(x) < 0 ? -magnitude : magnitude;
}

// Walks the coupled state |j1 j2; J M> from the top m1 down (prime_factorised.h gives the
// recurrence): visit(i, I, exponents) at m1 = top - i, with Racah's integer I(m1) and the
// exponents of (2J+1) Π / ((j1+j2+J+1)! a! b! c!) in w.column (which the caller has cleared,
// as many zeros as the primes it needs); between two visits, step(gained, lost) with the two
// integers that Π gains and the two it loses, whose exponents the step adds to w.column (as
// ExponentStep does). Visits the first `most` m1 at most; gives the number of m1.
template <typename Visit, typename Step>
long long walk_column(long long two_j1, long long two_j2, long long two_J, long long two_M,
                      const Primes& t, Workspace& w, Visit visit, Step step,
                      long long most = std::numeric_limits<long long>::max()) {
  const long long a = (two_j1 + two_j2 - two_J) / 2, b = (two_J + two_j1 - two_j2) / 2,
                  c = (two_J - two_j1 + two_j2) / 2;
  const long long two_top = std::min(two_j1, two_M + two_j2);
  const long long n = (two_top - std::max(-two_j1, two_M - two_j2)) / 2 + 1;
  // At the top: j1 ± m1 and j2 ± m2.
  long long p1 = (two_j1 + two_top) / 2, q1 = (two_j1 - two_top) / 2;
  long long p2 = (two_j2 + two_M - two_top) / 2, q2 = (two_j2 - two_M + two_top) / 2;
  int* e = w.column.data();
  add_integer(e, two_J + 1, 1, t);
  for (long long n_factorial : {(two_j1 + two_j2 + two_J) / 2 + 1, a, b, c}) {
    add_factorial(e, n_factorial, -1, t);
  }
  for (long long n_factorial : {p1, q1, p2, q2, (two_J + two_M) / 2, (two_J - two_M) / 2}) {
    add_factorial(e, n_factorial, 1, t);
  }
  mpz_ptr above = w.above.get_mpz_t(), at = w.at.get_mpz_t(), below = w.below.get_mpz_t();
  mpz_set_ui(above, 0);
  mpz_bin_uiui(at, static_cast<unsigned long>(b), static_cast<unsigned long>(q1));
  mpz_bin_uiui(below, static_cast<unsigned long>(c), static_cast<unsigned long>(p2));
  mpz_mul(at, at, below);
  const long long diagonal = two_J * (two_J + 2) - two_j1 * (two_j1 + 2) - two_j2 * (two_j2 + 2);
  const long long last = std::min(n, most);
  for (long long i = 0;; ++i) {
    visit(i, at, w.column);
    if (i + 1 >= last) break;
    // One step down, m1 to m1 - 1 and m2 to m2 + 1: below = (4λ at - 4u above) / 4d, each
    // factor below 2^24 and λ's 4 × 2000² in magnitude.
    const long long two_m1 = two_top - 2 * i, two_m2 = two_M - two_m1;
    const long long lambda4 = diagonal - 2 * two_m1 * two_m2;
    const long long upper = 4 * (p1 + 1) * (q2 + 1), lower = 4 * (q1 + 1) * (p2 + 1);
    if (below_2_to_95(at) && below_2_to_95(above)) {
      // Numbers below 2^95 (most of a walk's at spins up to some 50): each product below
      // 2^120 and their difference below 2^121, in one signed 128-bit integer.
      const Signed128 sum = static_cast<Signed128>(lambda4) * signed_value(at) -
                            static_cast<Signed128>(upper) * signed_value(above);
      const Unsigned128 magnitude =
          sum < 0 ? Unsigned128{0} - static_cast<Unsigned128>(sum) : static_cast<Unsigned128>(sum);
      const Unsigned128 quotient = magnitude / static_cast<std::uint64_t>(lower);
      const auto low = static_cast<mp_limb_t>(quotient);
      const auto high = static_cast<mp_limb_t>(quotient >> 64);
      const mp_size_t size = high != 0 ? 2 : low != 0 ? 1 : 0;
      mp_limb_t* limbs = mpz_limbs_write(below, 2);
      limbs[0] = low;
      limbs[1] = high;
      mpz_limbs_finish(below, sum < 0 ? -size : size);
    } else {
      mpz_mul_si(below, at, static_cast<long>(lambda4));
      mpz_submul_ui(below, above, static_cast<unsigned long>(upper));
      mpz_divexact_ui(below, below, static_cast<unsigned long>(lower));
    }
    mpz_swap(above, at);
    mpz_swap(at, below);
    // Π gains (j1 - m1 + 1)(j2 + m2 + 1) and loses (j1 + m1)(j2 - m2).
    const long long gained[2] = {q1 + 1, p2 + 1}, lost[2] = {p1, q2};
    step(gained, lost);
    --p1, ++q1, ++p2, --q2;
  }
  return n;
}

// ---- A root from leading words -----------------------------------------------------------------

// The bit length of the n >= 1 words of x (lowest first, the top word nonzero).
inline long long bit_length(const std::uint64_t* x, int n) {
  return 64LL * n - __builtin_clzll(x[n - 1]);
}

// A positive number as m 2^shift with m's top bit (bit 127) set, never above the number and
// within a relative 2^-127 of it per operation that formed it: a column's products of prime
// powers followed from term to term, with no number of many words.
struct Approximation {
  Unsigned128 m = Unsigned128{1} << 127;
  long long shift = -127;
  // The n >= 1 words of x (lowest first, the top word nonzero), truncated to 128 bits.
  void set(const std::uint64_t* x, int n) {
    const int zeros = __builtin_clzll(x[n - 1]);
    const Unsigned128 top = (static_cast<Unsigned128>(x[n - 1]) << 64) | (n > 1 ? x[n - 2] : 0);
    const std::uint64_t next = n > 2 ? x[n - 3] : 0;
    m = zeros == 0 ? top : (top << zeros) | (next >> (64 - zeros));
    shift = 64LL * (n - 2) - zeros;
  }
  // Times f >= 1: the 192-bit product truncated to its leading 128 bits.
  void times(std::uint64_t f) {
    const Unsigned128 low = static_cast<Unsigned128>(static_cast<std::uint64_t>(m)) * f;
    const Unsigned128 high =
        static_cast<Unsigned128>(static_cast<std::uint64_t>(m >> 64)) * f + (low >> 64);
    // high >= 2^63, as m's top word is.
    const auto high_top = static_cast<std::uint64_t>(high >> 64);
    const int zeros = high_top == 0 ? 64 : __builtin_clzll(high_top);
    const auto low_word = static_cast<std::uint64_t>(low);
    m = zeros == 0 ? high : (high << zeros) | (zeros == 64 ? low_word : low_word >> (64 - zeros));
    shift += 64 - zeros;
  }
};

// The double nearest to √(S² 2^two × gained / lost), for S of s_size words (the top one
// nonzero) and two approximations from below of the products gained and lost, each within a
// relative 2^-115 (a column's few thousand operations of 2^-127 each), into `root`, where it
// is certain; false otherwise.
//
// Each number is its leading 64 bits times a power of 2, within a relative 2^-63 (and
// 2^-115) below it: S's exact, x = lead × 2^shift + r with r < 2^shift <= x 2^-63 where x has
// more than 64 bits. The square m = lead_S² lead_gained / lead_lost is formed by three
// operations in extended precision (64 bits, each within a relative 2^-64), and its root by one
// more. So the computed root w (times 2^K) is within e^ε of the exact root v, where ε is half of
// (4 × 1.0001 × 2^-63 + 3 × 2^-64) for the square plus 2^-64 for its root, and second-order
// terms: ε < 6.6 × 2^-64 < 2^-61, so |v - w| < 1.0001 × 2^-61 w. w rounds to the double r (to
// nearest, ties to even), and w - r is exact (Sterbenz: r / 2 <= w <= 2r). v rounds to r as
// well where |w - r| + 2^-60 r stays below the distance from r to the midpoint on w's side:
// ulp(r) / 2 above, and below ulp(r) / 2 too unless r is a power of 2, where the doubles below
// are twice as dense (ulp(r) / 4). Since 2^-60 r is more than twice |v - w|, the extended
// sum's rounding cannot make a wrong case pass, and a v at a midpoint is never kept. The
// scaling by 2^K is exact while the double is normal: a root below 2^-960 is left to the exact
// path.
bool root_from_approximations(const std::uint64_t* s, int s_size, int two,
                              const Approximation& gained, const Approximation& lost,
                              double& root) {
  if constexpr (std::numeric_limits<long double>::digits < 64) {
    return false;  // no extended precision: the exact path
  } else {
    const std::uint64_t top = s[s_size - 1];
    const int zeros = __builtin_clzll(top);
    std::uint64_t lead = top;
    long long s_shift = 0;
    if (s_size > 1) {
      s_shift = 64LL * (s_size - 1) - zeros;
      if (zeros != 0) lead = (top << zeros) | (s[s_size - 2] >> (64 - zeros));
    }
    const auto lead_s = static_cast<long double>(lead);
    const auto lead_gained = static_cast<long double>(static_cast<std::uint64_t>(gained.m >> 64));
    const auto lead_lost = static_cast<long double>(static_cast<std::uint64_t>(lost.m >> 64));
    long double m = lead_s * lead_s * lead_gained / lead_lost;
    long long scale = 2 * s_shift + two + gained.shift - lost.shift;
    if (scale % 2 != 0) {
      m *= 2;  // exact
      --scale;
    }
    const long double w = __builtin_sqrtl(m);
    const auto r = static_cast<double>(w);
    const long double off = w - static_cast<long double>(r);
    std::uint64_t bits = 0;
    std::memcpy(&bits, &r, sizeof bits);
    const int biased = static_cast<int>(bits >> 52);  // r is positive: no sign bit
    if (biased == 0 || biased == 0x7ff) return false;
    // ulp(r) = 2^(biased - 1075); the half-distances to the midpoints, powers of 2.
    const bool power_of_two = (bits & ((std::uint64_t{1} << 52) - 1)) == 0;
    const std::uint64_t binade_bits = static_cast<std::uint64_t>(biased) << 52;
    double binade = 0;  // 2^(biased - 1023), the power of 2 at or below r
    std::memcpy(&binade, &binade_bits, sizeof binade);
    const long double half_up = static_cast<long double>(binade) * 0x1p-53L;
    const long double half_down = power_of_two && off < 0 ? half_up / 2 : half_up;
    const long double slack = static_cast<long double>(r) * 0x1p-60L;
    if ((off < 0 ? -off : off) + slack >= half_down) return false;
    // r × 2^(scale / 2), normal and above 2^-960.
    const long long exponent = biased + scale / 2;
    if (exponent < 1023 - 960 || exponent > 1023) return false;
    bits += static_cast<std::uint64_t>(scale / 2) << 52;
    std::memcpy(&root, &bits, sizeof root);
    return true;
  }
}

// ---- A column in words
// ---------------------------------------------------------------------------

// The column of a state of middle spins, its parts carried from term to term: the exponents of
// (2J+1) Π / ((j1+j2+J+1)! a! b! c!) change by four small integers a step, so the products of
// its odd primes above 0 (`up`) and below 0 (`down`) are kept as numbers of words, multiplied
// and divided by the primes that change; a term then strips from S only the primes of `down`
// that divide it (the set of primes below 0 is kept as a mask), divides `down` by them and
// multiplies S², `up` and the power of 2. For primes below the 128th, S within widest_root and
// parts within widest_product words: gives false where a state is larger, for the general path.
constexpr int widest_root = 16;

struct ColumnParts {
  std::uint64_t up[widest_product + 1], down[widest_product + 1];
  int up_size = 1, down_size = 1;
  Unsigned128 below = 0;  // bit i: the exponent of the odd prime p_i is below 0
  Unsigned128 odd = 0;    // bit i: the exponent of p_i (2 included) is odd
  // For a cut column: up / down as gained / lost, followed from term to term; log2 of up from
  // below in units of 2^-32; whether up and down are kept exactly (they are built afresh from
  // the exponents where a term needs them after terms that did not).
  Approximation gained, lost;
  std::int64_t up_log = 0;
  bool exact = true;
  // The square before was formed and far below the bound (log2(p q) is within some 4 of the
  // bound found after the strip): the next is formed without a try, as the sizes change little
  // from term to term, and gained and lost are not followed.
  bool far_below = false;
  // The squares cut in a row: the words are given up only after several, so that a column
  // about the bound does not build them afresh term after term.
  int cut_run = 0;
  bool fits = true;
};

// part *= Π of the pending factors (in one word until it would overflow).
struct WordProduct {
  std::uint64_t word = 1;
  std::uint64_t* part;
  int* size;
  bool* fits;
  void times(std::uint64_t factor) {
    std::uint64_t grown = 0;
    if (__builtin_mul_overflow(word, factor, &grown)) {
      flush();
      word = factor;
    } else {
      word = grown;
    }
  }
  void flush() {
    if (word > 1 && !multiply_in_words(part, *size, word)) *fits = false;
    word = 1;
  }
};

// part /= Π of the pending factors, each division exact (the whole quotient is an integer).
struct WordQuotient {
  std::uint64_t word = 1;
  std::uint64_t* part;
  int* size;
  // The inverse of `word` modulo 2^64, the product of its factors' inverses: no Newton
  // iteration at the division, whose dependent multiplications cost more than the factors'.
  std::uint64_t inverse = 1;
  // Divides by `factor`, an odd number whose inverse modulo 2^64 is `factor_inverse`.
  void over(std::uint64_t factor, std::uint64_t factor_inverse) {
    std::uint64_t grown = 0;
    if (__builtin_mul_overflow(word, factor, &grown)) {
      flush();
      word = factor;
      inverse = factor_inverse;
    } else {
      word = grown;
      inverse *= factor_inverse;
    }
  }
  void flush() {
    if (word > 1) {
      hensel_divide(part, *size, word, inverse, part);
      // A quotient by one word is at most one word shorter.
      if (*size > 1 && part[*size - 1] == 0) --*size;
    }
    word = 1;
    inverse = 1;
  }
};

// f(i) for each bit i set in `bits`, from the lowest up.
template <typename F>
inline void for_each_bit(Unsigned128 bits, F f) {
  for (auto low = static_cast<std::uint64_t>(bits); low != 0; low &= low - 1) {
    f(__builtin_ctzll(low));
  }
  for (auto high = static_cast<std::uint64_t>(bits >> 64); high != 0; high &= high - 1) {
    f(64 + __builtin_ctzll(high));
  }
}

// p^k for k >= 0, within a word. Most exponents a step changes are 1 or 2.
inline std::uint64_t small_power(std::uint64_t p, int k) {
  if (k <= 2) return k == 2 ? p * p : k == 1 ? p : 1;
  std::uint64_t power = p * p;
  for (k -= 2; k > 0; --k) power *= p;
  return power;
}

// With `cutting` (then `cut` and `cuts`, as large as the column), a square that
// clebsch_gordan_column_cut may leave unformed is left so; the bookkeeping this needs is left
// out otherwise.
template <bool cutting>
bool column_in_words(long long two_j1, long long two_j2, long long two_J, long long two_M,
                     int count, const Primes& t, Workspace& w, std::vector<ExactSquare>& column,
                     long long most, const ColumnCut* cut, std::vector<CutSquare>* cuts) {
  if (count < 1 || count > 128) return false;
  thread_local ColumnParts parts;
  ColumnParts& c = parts;
  clear(w.column, count);
  int* e = w.column.data();
  bool started = false;
  // The parts from the exponents at the top.
  // The parts as words from the exponents, and their approximations from them.
  auto build = [&] {
    c.up[0] = c.down[0] = 1;
    c.up_size = c.down_size = 1;
    WordProduct up{1, c.up, &c.up_size, &c.fits}, down{1, c.down, &c.down_size, &c.fits};
    for (int i = 1; i < count; ++i) {
      const auto index = static_cast<std::size_t>(i);
      const int k = e[i];
      if (k == 0) continue;
      WordProduct& part = k > 0 ? up : down;
      const int whole = t.word_exponent[index];
      int left = k > 0 ? k : -k;
      for (; left >= whole; left -= whole) part.times(t.word_power[index]);
      if (left > 0) part.times(small_power(t.prime[index], left));
    }
    up.flush();
    down.flush();
    c.exact = true;
    if (cutting && c.fits) {
      c.gained.set(c.up, c.up_size);
      c.lost.set(c.down, c.down_size);
    }
  };
  auto start = [&] {
    c.below = 0;
    c.odd = 0;
    c.up_log = 0;
    c.far_below = false;
    c.cut_run = 0;
    c.fits = true;
    for (int i = 0; i < count; ++i) {
      if (i > 0 && e[i] < 0) c.below |= Unsigned128{1} << i;
      if constexpr (cutting) {
        if (e[i] % 2 != 0) c.odd |= Unsigned128{1} << i;
        if (i > 0 && e[i] > 0) c.up_log += e[i] * t.log2_below[static_cast<std::size_t>(i)];
      }
    }
    build();
  };
  // One step: the exponents of the four integers, and the parts' factors, multiplications
  // before divisions so that every division is exact.
  auto step = [&](const long long gained[2], const long long lost[2]) {
    struct Change {
      int index, up, down;  // the changes of the prime's exponents in `up` and in `down`
    };
    Change changes[20];
    int changed = 0;
    auto change = [&](long long n, int sign) {
      const Factorisation& f = t.factors[static_cast<std::size_t>(n)];
      for (int k = 0; k < f.count; ++k) {
        const int i = f.index[k];
        const int before = e[i], after = before + sign * f.exponent[k];
        e[i] = after;
        const Unsigned128 bit = Unsigned128{1} << i;
        // The exponent's parity flips with an odd change, its sign bit with a crossing of 0.
        if constexpr (cutting) {
          if (f.exponent[k] % 2 != 0) c.odd ^= bit;
        }
        if (i == 0) continue;
        if ((after < 0) != (before < 0)) c.below ^= bit;
        const int up_change = std::max(after, 0) - std::max(before, 0);
        if constexpr (cutting) {
          c.up_log += up_change * t.log2_below[static_cast<std::size_t>(i)];
        }
        changes[changed++] = {i, up_change, std::max(-after, 0) - std::max(-before, 0)};
      }
    };
    change(gained[0], 1);
    change(gained[1], 1);
    change(lost[0], -1);
    change(lost[1], -1);
    if (cutting && !c.far_below) {
      // up / down gains the odd parts of the integers gained and loses those of the lost.
      const auto odd_part = [](long long n) {
        return static_cast<std::uint64_t>(n) >> __builtin_ctzll(static_cast<std::uint64_t>(n));
      };
      c.gained.times(odd_part(gained[0]) * odd_part(gained[1]));
      c.lost.times(odd_part(lost[0]) * odd_part(lost[1]));
    }
    if (!c.exact) return;
    WordProduct up{1, c.up, &c.up_size, &c.fits}, down{1, c.down, &c.down_size, &c.fits};
    for (int k = 0; k < changed; ++k) {
      const std::uint64_t p = t.prime[static_cast<std::size_t>(changes[k].index)];
      if (changes[k].up > 0) up.times(small_power(p, changes[k].up));
      if (changes[k].down > 0) down.times(small_power(p, changes[k].down));
    }
    up.flush();
    down.flush();
    WordQuotient up_over{1, c.up, &c.up_size}, down_over{1, c.down, &c.down_size};
    for (int k = 0; k < changed; ++k) {
      const std::uint64_t p = t.prime[static_cast<std::size_t>(changes[k].index)];
      const std::uint64_t inverse = t.inverse[static_cast<std::size_t>(changes[k].index)];
      if (changes[k].up < 0) {
        up_over.over(small_power(p, -changes[k].up), small_power(inverse, -changes[k].up));
      }
      if (changes[k].down < 0) {
        down_over.over(small_power(p, -changes[k].down), small_power(inverse, -changes[k].down));
      }
    }
    up_over.flush();
    down_over.flush();
  };
  // A term: S stripped of the primes of `down` that divide it, and the square multiplied out.
  auto visit = [&](long long i, mpz_srcptr integer, const std::vector<int>&) {
    if (!started) {
      start();
      started = true;
    }
    ExactSquare& result = column[static_cast<std::size_t>(i)];
    const int sign = mpz_sgn(integer);
    int n = static_cast<int>(mpz_size(integer));
    if (sign == 0) {
      set_zero(result);
      if (cutting) (*cuts)[static_cast<std::size_t>(i)].cut = false;
      return;
    }
    if (n > widest_root || !c.fits) {
      c.fits = false;
      return;
    }
    std::uint64_t root[widest_root];
    for (int k = 0; k < n; ++k) root[k] = mpz_getlimbn(integer, k);
    bool root_known = false, root_tried = false;  // a cut column's root, in its entry
    const int groups = t.group_of[static_cast<std::size_t>(count - 1)] + 1;
    if (cutting) {
      CutSquare& entry = (*cuts)[static_cast<std::size_t>(i)];
      entry.rational = c.odd == 0;
      entry.cut = false;
    }
    if (cutting && !c.far_below) {
      // First without the strip: the primes of D that divide no S stay whole in q, so that
      // q >= Q, their part, times 2^-two' (two' = two + 2 v2(S), the final power of 2 where it
      // is negative); p >= U 2^two' (positive) as S² C >= 1; and p q = v² q² for the root v.
      // So log2(p q) >= max(log2 U + log2 Q + |two'|, 2 log2 Q + 2 max(-two', 0) + 2 log2 v),
      // with log2 v >= the exponent of the rounded root less 2^-50 (v rounds to r), and the
      // logarithms of U and Q sums of the primes' logarithms rounded down in units of 2^-32,
      // exact as integers; 10^-6 is taken off for the rounding of the doubles (some 10^-12 at
      // sizes below 10^4 bits).
      CutSquare& entry = (*cuts)[static_cast<std::size_t>(i)];
      const long long bound = entry.rational ? cut->least_rational_bits : cut->least_bits;
      const long long two_final = e[0] + 2 * static_cast<long long>(mpz_scan1(integer, 0));
      root_known = root_from_approximations(root, n, e[0], c.gained, c.lost, entry.magnitude);
      root_tried = true;
      const double numerator_log2 =
          static_cast<double>(c.up_log) * 0x1p-32 + static_cast<double>(std::max(two_final, 0LL));
      std::uint64_t bits = 0;
      std::memcpy(&bits, &entry.magnitude, sizeof bits);
      const int root_exponent = static_cast<int>(bits >> 52) - 1023;  // 2^that <= r < twice
      // p q = p² / v² first, with no test of S at all.
      if (root_known &&
          2 * numerator_log2 - 2 * (root_exponent + 1) - 1e-6 >= static_cast<double>(bound)) {
        entry.cut = true;
        result.sign = sign;
        c.exact = ++c.cut_run < 8;
        return;
      }
      // Then Q a group of primes at a time, until the bounds are reached.
      const double log2_v = root_exponent - 0x1p-50;
      const double q_two = static_cast<double>(std::max(-two_final, 0LL));
      const double least = std::min(static_cast<double>(bound) - numerator_log2 - q_two,
                                    static_cast<double>(bound) / 2 - log2_v - q_two);  // of log2 Q
      std::int64_t whole_log = 0;  // log2 Q from below, in units of 2^-32
      // The groups of the largest primes first: each of their primes divides S the least often
      // (one S in p) and is mostly whole in D, so that a few groups reach the bound.
      for (int g = groups - 1; root_known && g >= 0; --g) {
        const Unsigned128 members = c.below & t.group_mask[static_cast<std::size_t>(g)];
        if (members == 0) continue;
        const auto gi = static_cast<std::size_t>(g);
        const std::uint64_t residue =
            hensel_divide(root, n, t.group_product[gi], t.group_inverse[gi], nullptr);
        for_each_bit(members, [&](int index) {
          const auto ii = static_cast<std::size_t>(index);
          if (residue * t.inverse[ii] > t.multiple_bound[ii]) {
            whole_log -= e[index] * t.log2_below[ii];
          }
        });
        // log2(p q) >= max(log2 U + log2 Q + |two'|, 2 log2 Q + 2 max(-two', 0) + 2 log2 v).
        if (static_cast<double>(whole_log) * 0x1p-32 >= least + 1e-6) {
          entry.cut = true;
          result.sign = sign;
          c.exact = ++c.cut_run < 8;
          return;
        }
      }
      // The exact path needs the parts as words.
      if (!c.exact) {
        build();
        if (!c.fits) return;
      }
    }
    int two = e[0];
    if (two < 0) {
      int zeros = 0;
      while (root[zeros / 64] == 0) zeros += 64;
      zeros += __builtin_ctzll(root[zeros / 64]);
      const int moved = std::min(zeros, (1 - two) / 2);
      two += 2 * moved;
      const int words = moved / 64, bits = moved % 64;
      for (int k = 0; k + words < n; ++k) {
        const std::uint64_t low = root[k + words];
        const std::uint64_t high = k + words + 1 < n ? root[k + words + 1] : 0;
        root[k] = bits == 0 ? low : (low >> bits) | (high << (64 - bits));
      }
      n -= words;
      while (n > 1 && root[n - 1] == 0) --n;
    }
    // The denominator: `down` less the primes that leave S, a group of primes at a time; for
    // a cut column, log2 of the powers removed and of the primes crossed.
    std::uint64_t denominator[widest_product + 2];
    int denominator_size = c.down_size;
    std::copy(c.down, c.down + c.down_size, denominator);
    WordQuotient removed{1, denominator, &denominator_size};
    double removed_log2 = 0, crossed_log2 = 0;
    // The primes whose exponents went from -1 to 1, the numerator's, packed into words.
    std::uint64_t crossed[widest_product];
    int crossed_words = 0;
    std::uint64_t crossing = 1;
    // A prime of `down` that divides S leaves it while its exponent stays below 0.
    for (int g = 0; g < groups && c.below != 0; ++g) {
      const Unsigned128 members = c.below & t.group_mask[static_cast<std::size_t>(g)];
      if (members == 0) continue;
      const auto gi = static_cast<std::size_t>(g);
      const std::uint64_t residue =
          hensel_divide(root, n, t.group_product[gi], t.group_inverse[gi], nullptr);
      for_each_bit(members, [&](int index) {
        const auto ii = static_cast<std::size_t>(index);
        if (residue * t.inverse[ii] > t.multiple_bound[ii]) return;
        const std::uint64_t p = t.prime[ii];
        const int before = e[index];
        int after = before;
        do {
          hensel_divide(root, n, p, t.inverse[ii], root);
          if (n > 1 && root[n - 1] == 0) --n;  // at most one word shorter
          after += 2;
        } while (after < 0 && hensel_divide(root, n, p, t.inverse[ii], nullptr) == 0);
        const int leaving = std::min(after, 0) - before;
        removed.over(small_power(p, leaving), small_power(t.inverse[ii], leaving));
        if (cutting) removed_log2 += leaving * t.log2_prime[ii];
        if (after > 0) {
          if (cutting) crossed_log2 += t.log2_prime[ii];
          std::uint64_t grown = 0;
          if (__builtin_mul_overflow(crossing, p, &grown)) {
            crossed[crossed_words++] = crossing;
            crossing = p;
          } else {
            crossing = grown;
          }
        }
      });
    }
    if (cutting) {
      // In lowest terms p = S² U C 2^two and q = D / R 2^-two (the 2 in one of them), S as
      // stripped, C the crossed primes and R the removed powers: log2(p q) from S's, U's and
      // D's bit lengths (log2 x lies in [length - 1, length)) and the logarithms of C and R,
      // sums of at most 128 logarithms below 13 each, within 10^-10 where 0.01 is taken off.
      CutSquare& entry = (*cuts)[static_cast<std::size_t>(i)];
      const double least =
          static_cast<double>(2 * (bit_length(root, n) - 1) + bit_length(c.up, c.up_size) - 1 +
                              bit_length(c.down, c.down_size) - 1 + std::abs(two)) +
          crossed_log2 - removed_log2 - 0.01;
      const long long bound = entry.rational ? cut->least_rational_bits : cut->least_bits;
      // Past a square far below the bound the approximations were not followed.
      const bool was_far_below = c.far_below;
      c.far_below = least + 8 < static_cast<double>(bound);
      if (was_far_below && !c.far_below) {
        c.gained.set(c.up, c.up_size);
        c.lost.set(c.down, c.down_size);
      }
      if (least >= static_cast<double>(bound) && !root_tried) {
        root_known = root_from_approximations(
            reinterpret_cast<const std::uint64_t*>(mpz_limbs_read(integer)),
            static_cast<int>(mpz_size(integer)), e[0], c.gained, c.lost, entry.magnitude);
      }
      entry.cut = root_known && least >= static_cast<double>(bound);
      c.cut_run = entry.cut ? c.cut_run + 1 : 0;
      if (entry.cut) {
        result.sign = sign;
        return;
      }
    }
    removed.flush();
    if (crossing > 1) crossed[crossed_words++] = crossing;
    // The numerator: S² × up × the crossed primes, and the power of 2 of each part.
    std::uint64_t square[2 * widest_root];
    mpn_sqr(reinterpret_cast<mp_limb_t*>(square), reinterpret_cast<const mp_limb_t*>(root), n);
    int square_size = 2 * n;
    while (square_size > 1 && square[square_size - 1] == 0) --square_size;
    std::uint64_t numerator[2 * widest_root + widest_product + 2];
    int numerator_size = square_size + c.up_size;
    const mp_limb_t* larger = reinterpret_cast<const mp_limb_t*>(square);
    const mp_limb_t* smaller = reinterpret_cast<const mp_limb_t*>(c.up);
    int larger_size = square_size, smaller_size = c.up_size;
    if (larger_size < smaller_size) {
      std::swap(larger, smaller);
      std::swap(larger_size, smaller_size);
    }
    mpn_mul(reinterpret_cast<mp_limb_t*>(numerator), larger, larger_size, smaller, smaller_size);
    while (numerator_size > 1 && numerator[numerator_size - 1] == 0) --numerator_size;
    for (int word = 0; word < crossed_words; ++word) {
      if (numerator_size == 2 * widest_root + widest_product + 1) {
        c.fits = false;
        return;
      }
      std::uint64_t carry = 0;
      for (int k = 0; k < numerator_size; ++k) {
        const Unsigned128 product = static_cast<Unsigned128>(numerator[k]) * crossed[word] + carry;
        numerator[k] = static_cast<std::uint64_t>(product);
        carry = static_cast<std::uint64_t>(product >> 64);
      }
      if (carry != 0) numerator[numerator_size++] = carry;
    }
    // Writes words × 2^shift into `part`.
    auto write = [](mpz_ptr part, const std::uint64_t* words, int size, int shift) {
      const int zero_words = shift / 64, bits = shift % 64;
      const int total = size + zero_words + 1;
      mp_limb_t* limbs = mpz_limbs_write(part, total);
      for (int k = 0; k < zero_words; ++k) limbs[k] = 0;
      limbs[total - 1] = 0;
      if (bits == 0) {
        for (int k = 0; k < size; ++k) limbs[zero_words + k] = words[k];
      } else {
        limbs[total - 1] = mpn_lshift(limbs + zero_words, reinterpret_cast<const mp_limb_t*>(words),
                                      size, static_cast<unsigned>(bits));
      }
      mpz_limbs_finish(part, total);
    };
    result.sign = sign;
    write(result.numerator.get_mpz_t(), numerator, numerator_size, std::max(two, 0));
    write(result.denominator.get_mpz_t(), denominator, denominator_size, std::max(-two, 0));
  };
  walk_column(
      two_j1, two_j2, two_J, two_M, t, w, visit,
      [&](const long long gained[2], const long long lost[2]) {
        if (c.fits) step(gained, lost);
      },
      most);
  return c.fits;
}

}  // namespace

// ---- The symbols -------------------------------------------------------------------------------

void three_j_square_factorised(long long two_j1, long long two_j2, long long two_j3,
                               long long two_m1, long long two_m2, long long two_m3,
                               long long weight, int sign, ExactSquare& result) {
  const SumRange range = three_j_sum_range(two_j1, two_j2, two_j3, two_m3);
  const long long lower = range.lower / 2, upper = range.upper / 2;
  if (lower > upper) {
    set_zero(result);
    return;
  }
  const Primes& t = primes();
  Workspace& w = workspace();

  // Racah's single sum in spins, k from lower to upper: the terms A! B! / (k! C! D! E!) with A
  // and C, D falling and B, E rising; each term is the one before times
  // -B(k+1) C(k) D(k) / (A(k) (k+1) E(k+1)), each factor from 1 to J = j1 + j2 + j3.
  const long long a0 = (two_j2 + two_j3 + two_m1) / 2, b0 = (two_j1 - two_m1) / 2,
                  c0 = (two_j3 - two_j1 + two_j2) / 2;
  const long long d0 = (two_j3 - two_m3) / 2, e0 = (two_j1 - two_j2 + two_m3) / 2;
  const long long largest = std::max((two_j1 + two_j2 + two_j3) / 2 + 1, weight);
  const int count = prime_count(t, largest);
  clear(w.first, count);
  int* first = w.first.data();
  add_factorial(first, a0 - lower, 1, t);
  add_factorial(first, b0 + lower, 1, t);
  add_factorial(first, lower, -1, t);
  add_factorial(first, c0 - lower, -1, t);
  add_factorial(first, d0 - lower, -1, t);
  add_factorial(first, e0 + lower, -1, t);
  clear(w.square, count);
  mpz_ptr sum = w.sum.get_mpz_t();
  single_sum(
      upper - lower + 1, count, w.first,
      [&](long long i, long long* up, long long* down) {
        const long long k = lower + i;
        up[0] = b0 + k + 1;
        up[1] = c0 - k;
        up[2] = d0 - k;
        up[3] = 1;
        down[0] = a0 - k;
        down[1] = k + 1;
        down[2] = e0 + k + 1;
        down[3] = 1;
      },
      w.square.data(), sum, t, w);

  // The square: weight × (G S)² × (j1-j2+j3)! (-j1+j2+j3)! (j1+j2-j3)! (j3-m3)! (j3+m3)! /
  // ((J+1)! (j1-m1)! (j1+m1)! (j2-m2)! (j2+m2)!), G² as twice the common exponents.
  int* square = w.square.data();
  for (int i = 0; i < count; ++i) square[i] *= 2;
  for (long long n :
       {(two_j1 - two_j2 + two_j3) / 2, (-two_j1 + two_j2 + two_j3) / 2,
        (two_j1 + two_j2 - two_j3) / 2, (two_j3 - two_m3) / 2, (two_j3 + two_m3) / 2}) {
    add_factorial(square, n, 1, t);
  }
  for (long long n : {(two_j1 + two_j2 + two_j3) / 2 + 1, (two_j1 - two_m1) / 2,
                      (two_j1 + two_m1) / 2, (two_j2 - two_m2) / 2, (two_j2 + two_m2) / 2}) {
    add_factorial(square, n, -1, t);
  }
  add_integer(square, weight, 1, t);
  // The sign: (-1)^(j1 - j2 - m3) of the prefactor, (-1)^(k + j2 + m2) of the first term.
  const bool odd =
      (((two_j1 - two_j2 - two_m3) / 2) + ((2 * lower + two_j2 + two_m2) / 2)) % 2 != 0;
  set_square(odd ? -sign : sign, sum, w.square, count, t, w, result);
}

void six_j_square_factorised(long long two_j1, long long two_j2, long long two_j3, long long two_j4,
                             long long two_j5, long long two_j6, ExactSquare& result) {
  const SixJSum racah = six_j_sum(two_j1, two_j2, two_j3, two_j4, two_j5, two_j6);
  if (racah.t.lower > racah.t.upper) {
    set_zero(result);
    return;
  }
  const Primes& t = primes();
  Workspace& w = workspace();
  // Every factorial, of the sum and of the triangle coefficients (whose a + b + c + 1 is an
  // α + 1), is at most (t_max + 1)!.
  const int count = prime_count(t, racah.t.upper + 1);
  clear(w.square, count);
  mpz_ptr sum = w.sum.get_mpz_t();
  racah_sum(racah, count, w.square.data(), sum, t, w);
  // The square: (G S)² Δ²(j1 j2 j3) Δ²(j1 j5 j6) Δ²(j4 j2 j6) Δ²(j4 j5 j3).
  int* square = w.square.data();
  for (int i = 0; i < count; ++i) square[i] *= 2;
  add_triangle(square, two_j1, two_j2, two_j3, t);
  add_triangle(square, two_j1, two_j5, two_j6, t);
  add_triangle(square, two_j4, two_j2, two_j6, t);
  add_triangle(square, two_j4, two_j5, two_j3, t);
  set_square(1, sum, w.square, count, t, w, result);
}

void nine_j_square_factorised(long long two_ja, long long two_jb, long long two_jab,
                              long long two_jc, long long two_jd, long long two_jcd,
                              long long two_jac, long long two_jbd, long long two_j,
                              ExactSquare& result) {
  const Primes& t = primes();
  Workspace& w = workspace();
  const auto [lower, upper] = nine_j_sum_range(two_ja, two_jb, two_jc, two_jcd, two_jbd, two_j);

  // The sum over x (doubled) of (-1)^x (x + 1) Δ²(ja J x) Δ²(jc jbd x) Δ²(jb jcd x) R1 R2 R3,
  // with Racah's sums R of {ja J x; jbd jc jac}, {jb jcd x; jc jbd jd} and {ja J x; jcd jb jab}.
  // A term whose Racah sums include an empty one is zero. The largest factorial of all: each
  // sum's (t_max + 1)!, and the six row and column coefficients'.
  auto inner_sums = [&](long long x, SixJSum* inner) {
    inner[0] = six_j_sum(two_ja, two_j, x, two_jbd, two_jc, two_jac);
    inner[1] = six_j_sum(two_jb, two_jcd, x, two_jc, two_jbd, two_jd);
    inner[2] = six_j_sum(two_ja, two_j, x, two_jcd, two_jb, two_jab);
    return inner[0].t.lower <= inner[0].t.upper && inner[1].t.lower <= inner[1].t.upper &&
           inner[2].t.lower <= inner[2].t.upper;
  };
  const long long rows[6][3] = {{two_ja, two_jb, two_jab}, {two_jc, two_jd, two_jcd},
                                {two_jac, two_jbd, two_j}, {two_ja, two_jc, two_jac},
                                {two_jb, two_jd, two_jbd}, {two_jab, two_jcd, two_j}};
  long long largest = 1;
  for (const long long* row : rows) largest = std::max(largest, (row[0] + row[1] + row[2]) / 2 + 1);
  SixJSum inner[3];
  for (long long x = lower; x <= upper; x += 2) {
    if (!inner_sums(x, inner)) continue;
    for (const SixJSum& s : inner) largest = std::max(largest, s.t.upper + 1);
  }
  const int count = prime_count(t, largest);
  const auto width = static_cast<std::size_t>(count);

  // Each term as an integer (-1)^x (x + 1) S1 S2 S3 and the exponents of its rational factor
  // G1 G2 G3 Δ² Δ² Δ², x by x; the common exponents over x in `lowest`.
  const long long values = upper >= lower ? (upper - lower) / 2 + 1 : 0;
  if (w.integers.size() < static_cast<std::size_t>(values)) {
    w.integers.resize(static_cast<std::size_t>(values));
  }
  w.terms.assign(static_cast<std::size_t>(values) * width, 0);
  w.inner.resize(width);
  std::vector<int>& lowest = w.square;
  lowest.assign(width, std::numeric_limits<int>::max());
  std::vector<bool> present(static_cast<std::size_t>(values), false);
  mpz_ptr inner_sum = w.inner_sum.get_mpz_t();
  bool any = false;
  for (long long v = 0; v < values; ++v) {
    const long long x = lower + 2 * v;
    if (!inner_sums(x, inner)) continue;
    mpz_ptr integer = w.integers[static_cast<std::size_t>(v)].get_mpz_t();
    int* exponents = w.terms.data() + static_cast<std::size_t>(v) * width;
    mpz_set_ui(integer, static_cast<unsigned long>(x + 1));
    if (x % 2 != 0) mpz_neg(integer, integer);
    for (const SixJSum& s : inner) {
      racah_sum(s, count, w.inner.data(), inner_sum, t, w);
      mpz_mul(integer, integer, inner_sum);
      for (std::size_t i = 0; i < width; ++i) exponents[i] += w.inner[i];
    }
    if (mpz_sgn(integer) == 0) continue;
    add_triangle(exponents, two_ja, two_j, x, t);
    add_triangle(exponents, two_jc, two_jbd, x, t);
    add_triangle(exponents, two_jb, two_jcd, x, t);
    for (std::size_t i = 0; i < width; ++i) lowest[i] = std::min(lowest[i], exponents[i]);
    present[static_cast<std::size_t>(v)] = true;
    any = true;
  }
  if (!any) {
    set_zero(result);
    return;
  }

  // The sum of the terms over their common factor, each term an integer.
  mpz_ptr sum = w.outer_sum.get_mpz_t();
  mpz_ptr power = w.power.get_mpz_t();
  mpz_set_ui(sum, 0);
  for (long long v = 0; v < values; ++v) {
    if (!present[static_cast<std::size_t>(v)]) continue;
    int* exponents = w.terms.data() + static_cast<std::size_t>(v) * width;
    for (std::size_t i = 0; i < width; ++i) exponents[i] -= lowest[i];
    power_product(power, exponents, count, 1, t, w);
    mpz_addmul(sum, w.integers[static_cast<std::size_t>(v)].get_mpz_t(), power);
  }

  // The square: (G sum)² times the six row and column coefficients.
  for (std::size_t i = 0; i < width; ++i) lowest[i] *= 2;
  for (const long long* row : rows) add_triangle(lowest.data(), row[0], row[1], row[2], t);
  set_square(1, sum, lowest, count, t, w, result);
}

// ---- Whole coupled states, for the expansions ------------------------------------------------

int primes_up_to(long long n) { return prime_count(primes(), n); }

namespace {

// clebsch_gordan_column_factorised, and with `cut` clebsch_gordan_column_cut.
std::size_t column_factorised(long long two_j1, long long two_j2, long long two_J, long long two_M,
                              std::vector<ExactSquare>& column, std::size_t most,
                              const ColumnCut* cut, std::vector<CutSquare>* cuts) {
  const Primes& t = primes();
  Workspace& w = workspace();
  const int count = prime_count(t, std::max((two_j1 + two_j2 + two_J) / 2 + 1, two_J + 1));
  const long long whole =
      (std::min(two_j1, two_M + two_j2) - std::max(-two_j1, two_M - two_j2)) / 2 + 1;
  const long long n = static_cast<long long>(std::min(static_cast<std::size_t>(whole), most));
  if (column.size() < static_cast<std::size_t>(n)) column.resize(static_cast<std::size_t>(n));
  if (cut != nullptr
          ? column_in_words<true>(two_j1, two_j2, two_J, two_M, count, t, w, column, n, cut, cuts)
          : column_in_words<false>(two_j1, two_j2, two_J, two_M, count, t, w, column, n, nullptr,
                                   nullptr)) {
    return static_cast<std::size_t>(n);
  }
  // The general path forms every square.
  if (cuts != nullptr) {
    for (long long i = 0; i < n; ++i) (*cuts)[static_cast<std::size_t>(i)].cut = false;
  }
  clear(w.column, count);
  walk_column(
      two_j1, two_j2, two_J, two_M, t, w,
      [&](long long i, mpz_srcptr integer, const std::vector<int>& exponents) {
        mpz_set(w.reduced.get_mpz_t(), integer);
        w.column_square.assign(exponents.begin(), exponents.end());
        set_square(1, w.reduced.get_mpz_t(), w.column_square, count, t, w,
                   column[static_cast<std::size_t>(i)]);
      },
      ExponentStep{w.column.data(), t}, n);
  return static_cast<std::size_t>(n);
}

}  // namespace

std::size_t clebsch_gordan_column_factorised(long long two_j1, long long two_j2, long long two_J,
                                             long long two_M, std::vector<ExactSquare>& column,
                                             std::size_t most) {
  return column_factorised(two_j1, two_j2, two_J, two_M, column, most, nullptr, nullptr);
}

std::size_t clebsch_gordan_column_cut(long long two_j1, long long two_j2, long long two_J,
                                      long long two_M, const ColumnCut& cut,
                                      std::vector<ExactSquare>& column,
                                      std::vector<CutSquare>& cuts, std::size_t most) {
  const long long whole =
      (std::min(two_j1, two_M + two_j2) - std::max(-two_j1, two_M - two_j2)) / 2 + 1;
  const std::size_t n = std::min(static_cast<std::size_t>(whole), most);
  if (cuts.size() < n) cuts.resize(n);
  return column_factorised(two_j1, two_j2, two_J, two_M, column, most, &cut, &cuts);
}

void clebsch_gordan_column_factors(long long two_j1, long long two_j2, long long two_J,
                                   long long two_M, int prime_count,
                                   std::vector<FactorisedSquare>& column) {
  const Primes& t = primes();
  Workspace& w = workspace();
  const long long n =
      (std::min(two_j1, two_M + two_j2) - std::max(-two_j1, two_M - two_j2)) / 2 + 1;
  column.resize(static_cast<std::size_t>(n));
  clear(w.column, prime_count);
  walk_column(
      two_j1, two_j2, two_J, two_M, t, w,
      [&](long long i, mpz_srcptr integer, const std::vector<int>& exponents) {
        FactorisedSquare& square = column[static_cast<std::size_t>(i)];
        square.exponents.assign(exponents.begin(), exponents.end());
        square.sign = mpz_sgn(integer);
        mpz_ptr residual = square.residual.get_mpz_t();
        mpz_abs(residual, integer);
        if (square.sign == 0) return;
        strip_primes(residual, square.exponents.data(), prime_count, t, [](int) { return true; });
      },
      ExponentStep{w.column.data(), t});
}

void multiply_factorised(const FactorisedSquare* const factors[], int count, ExactSquare& result,
                         bool& rational_root) {
  rational_root = true;
  int sign = 1;
  for (int f = 0; f < count; ++f) sign *= factors[f]->sign;
  if (sign == 0) {
    set_zero(result);
    return;
  }
  const Primes& t = primes();
  Workspace& w = workspace();
  const int primes_count = static_cast<int>(factors[0]->exponents.size());
  std::vector<int>& e = w.column_square;
  e.resize(static_cast<std::size_t>(primes_count));
  int* sum = e.data();
  const int* first = factors[0]->exponents.data();
  for (int i = 0; i < primes_count; ++i) sum[i] = first[i];
  bool residuals_one = mpz_cmp_ui(factors[0]->residual.get_mpz_t(), 1) == 0;
  for (int f = 1; f < count; ++f) {
    const std::vector<int>& more = factors[f]->exponents;
    assert(static_cast<int>(more.size()) == primes_count);
    const int* add = more.data();
    for (int i = 0; i < primes_count; ++i) sum[i] += add[i];
    residuals_one = residuals_one && mpz_cmp_ui(factors[f]->residual.get_mpz_t(), 1) == 0;
  }
  int odd = 0;
  for (int i = 0; i < primes_count; ++i) odd |= sum[i];
  rational_root = (odd & 1) == 0;
  result.sign = sign;
  mpz_ptr numerator = result.numerator.get_mpz_t();
  // Small spins: the residuals 1 and both parts within a word, multiplied out directly, a
  // power of a prime at a time, as long as no product overflows (the flag of each
  // multiplication says so).
  if (residuals_one) {
    std::uint64_t up = 1, down = 1;
    bool fits = true;
    for (int i = 0; fits && i < primes_count; ++i) {
      const int k = sum[i];
      if (k == 0) continue;
      const auto index = static_cast<std::size_t>(i);
      const int magnitude = k > 0 ? k : -k;
      if (magnitude > t.word_exponent[index]) {
        fits = false;
        break;
      }
      const std::uint64_t p = t.prime[index];
      std::uint64_t power = p;
      for (int more = 1; more < magnitude; ++more) power *= p;  // p^k within a word
      std::uint64_t& part = k > 0 ? up : down;
      fits = !__builtin_mul_overflow(part, power, &part);
    }
    if (fits) {
      mpz_set_ui(numerator, up);
      mpz_set_ui(result.denominator.get_mpz_t(), down);
      return;
    }
  }
  mpz_ptr residual = w.reduced.get_mpz_t();
  mpz_set(residual, factors[0]->residual.get_mpz_t());
  for (int f = 1; f < count; ++f) mpz_mul(residual, residual, factors[f]->residual.get_mpz_t());
  power_product(w.power.get_mpz_t(), e.data(), primes_count, 1, t, w);
  mpz_mul(numerator, residual, residual);
  mpz_mul(numerator, numerator, w.power.get_mpz_t());
  power_product(result.denominator.get_mpz_t(), e.data(), primes_count, -1, t, w);
}

}  // namespace angmom::kernel
