// The exact coefficients of the expansions' terms from walks over whole coupled states.
#include "exact_coefficients.h"

#include <gmp.h>
#include <sys/mman.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "exact_arithmetic.h"
#include "prime_factorised.h"
#include "symbols.h"

namespace kernel = angmom::kernel;

namespace {

__extension__ typedef unsigned __int128 Unsigned128;

constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The four digits of y < 10^4 at `at`, zeros in front.
inline void put_four_digits(char* at, std::uint32_t y) {
  const std::uint32_t high = y / 100, low = y % 100;
  std::memcpy(at, digit_pairs + 2 * high, 2);
  std::memcpy(at + 2, digit_pairs + 2 * low, 2);
}

// Writes `value` in decimal ending just before `end`, `width` digits at least (zeros in front);
// gives where the digits start. Eight digits at a time while more remain: one division of the
// word by 10^8, then two of 32-bit numbers split in four digits and in pairs, which halves the
// dependent divisions of the pair-by-pair loop (most squares' digits are chunks of 19).
inline char* put_digits_before(char* end, std::uint64_t value, int width) {
  char* at = end;
  constexpr std::uint64_t eight = 100000000;
  while (value >= eight) {
    const std::uint64_t rest = value / eight;
    const auto digits = static_cast<std::uint32_t>(value - rest * eight);
    at -= 8;
    put_four_digits(at, digits / 10000);
    put_four_digits(at + 4, digits % 10000);
    value = rest;
  }
  auto small = static_cast<std::uint32_t>(value);
  while (small >= 100) {
    const std::uint32_t pair = (small % 100) * 2;
    small /= 100;
    at -= 2;
    at[0] = digit_pairs[pair];
    at[1] = digit_pairs[pair + 1];
  }
  if (small >= 10) {
    at -= 2;
    at[0] = digit_pairs[small * 2];
    at[1] = digit_pairs[small * 2 + 1];
  } else {
    *--at = static_cast<char>('0' + small);
  }
  while (end - at < width) *--at = '0';
  return at;
}

// (high 2^64 + low) / d, and the remainder, for high < d: one division of two words by one.
inline std::uint64_t divide_words(std::uint64_t high, std::uint64_t low, std::uint64_t d,
                                  std::uint64_t& remainder) {
#if defined(__x86_64__)
  std::uint64_t quotient = 0;
  __asm__("divq %4" : "=a"(quotient), "=d"(remainder) : "a"(low), "d"(high), "rm"(d) : "cc");
  return quotient;
#else
  const Unsigned128 whole = (static_cast<Unsigned128>(high) << 64) | low;
  remainder = static_cast<std::uint64_t>(whole % d);
  return static_cast<std::uint64_t>(whole / d);
#endif
}

// The widest number whose digits set_decimal writes itself; GMP's conversion takes larger ones.
constexpr int widest_decimal = 4;

// The decimal digits of `number` into `text`. A number of at most widest_decimal words, as most
// squares of small and middle spins are, goes by chunks of 19 digits, each the remainder of one
// sweep of divisions of its words by 10^19 (one machine division a word), each chunk written
// two digits at a time: several times cheaper than GMP's conversion at these sizes.
void set_decimal(std::string& text, mpz_srcptr number) {
  int n = static_cast<int>(mpz_size(number));
  if (n > widest_decimal) {
    text.resize(mpz_sizeinbase(number, 10) + 2);
    mpz_get_str(text.data(), 10, number);
    text.resize(std::strlen(text.c_str()));
    return;
  }
  constexpr std::uint64_t chunk = 10000000000000000000ull;  // 10^19
  std::uint64_t words[widest_decimal] = {};
  for (int k = 0; k < n; ++k) words[k] = mpz_getlimbn(number, k);
  char digits[20 * (widest_decimal + 1)];
  char* const end = digits + sizeof digits;
  char* at = end;
  while (n > 1 || words[0] >= chunk) {
    std::uint64_t remainder = 0;
    for (int k = n - 1; k >= 0; --k) words[k] = divide_words(remainder, words[k], chunk, remainder);
    if (words[n - 1] == 0) --n;
    at = put_digits_before(at, remainder, 19);
  }
  at = put_digits_before(at, n == 0 ? 0 : words[0], 1);
  const auto size = static_cast<std::size_t>(end - at);
  reserve_copy_room(text, size);
  text.assign(at, size);
}

// The decimal digits of a word into `text`, as set_decimal writes them.
void set_word_decimal(std::string& text, std::uint64_t value) {
  char digits[24];
  char* const end = digits + sizeof digits;
  char* const at = put_digits_before(end, value, 1);
  const auto size = static_cast<std::size_t>(end - at);
  reserve_copy_room(text, size);
  text.assign(at, size);
}

// The integer square root of a word: the double's root, within one of it (the double of x is
// within a relative 2^-53 of it and its root within 2^-52 of √x < 2^32, so within 2^-20 of
// the root before its rounding), corrected in exact 128-bit products.
std::uint64_t word_root(std::uint64_t x) {
  auto r = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(x)));
  while (static_cast<Unsigned128>(r) * r > x) --r;
  while (static_cast<Unsigned128>(r + 1) * (r + 1) <= x) ++r;
  return r;
}

// The sign of p/q - (m 2^e)^2 for 0 < p, q < 2^64, 0 < m < 2^55 and 0 <= -2e <= 190: of
// p 2^(-2e) - q m², both below 2^256, in four words each.
int compare_with_word_square(std::uint64_t p, std::uint64_t q, std::uint64_t m, int e) {
  const Unsigned128 m2 = static_cast<Unsigned128>(m) * m;  // below 2^110
  const Unsigned128 low = static_cast<Unsigned128>(q) * static_cast<std::uint64_t>(m2);
  const Unsigned128 high = static_cast<Unsigned128>(q) * static_cast<std::uint64_t>(m2 >> 64) +
                           static_cast<std::uint64_t>(low >> 64);  // below 2^110: no carry
  const std::uint64_t right[4] = {static_cast<std::uint64_t>(low), static_cast<std::uint64_t>(high),
                                  static_cast<std::uint64_t>(high >> 64), 0};
  std::uint64_t left[4] = {0, 0, 0, 0};
  const int shift = -2 * e, word = shift / 64, bit = shift % 64;
  left[word] = p << bit;
  if (bit != 0) left[word + 1] = p >> (64 - bit);
  for (int k = 3; k >= 0; --k) {
    if (left[k] != right[k]) return left[k] < right[k] ? -1 : 1;
  }
  return 0;
}

// √(p/q) correctly rounded, halfway cases to even, for 0 < p <= q < 2^64, or NaN where it is
// not found within a few steps (never: see below), for the kernel's rounding to take over.
// The root lies in [2^-32, 1]. The double's estimate √(fl(p) / fl(q)) carries four roundings
// of at most 2^-53 each, the root's error halved under the root: within (3/2 + 1) 2^-53 of
// the root relatively, less than three units in its last place, since a unit is more than
// 2^-53 of any double it belongs to. Each step compares the root exactly with the midpoints
// next to the current double, m 2^e with m = 2X ± 1 (or 4X - 1 below a power of two) for
// the double X 2^f, 2^52 <= X < 2^53, f >= -86: so -2e <= 2 (2 - f) <= 176, within the
// comparison's range; the double whose midpoints enclose the root is the nearest.
double word_nearest_root(std::uint64_t p, std::uint64_t q) {
  double x = std::sqrt(static_cast<double>(p) / static_cast<double>(q));
  for (int step = 0; step < 8; ++step) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    const auto biased = static_cast<int>(bits >> 52);  // the sign bit is 0
    const std::uint64_t X = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const int f = biased - 1075;
    if (biased == 0 || f < -86) break;  // never: the root is at least 2^-32
    const int above = compare_with_word_square(p, q, 2 * X + 1, f - 1);
    const bool power_of_two = X == (std::uint64_t{1} << 52);
    const int below = power_of_two ? compare_with_word_square(p, q, 4 * X - 1, f - 2)
                                   : compare_with_word_square(p, q, 2 * X - 1, f - 1);
    if (above > 0) {
      ++bits;  // the next double up
    } else if (below < 0) {
      --bits;
    } else if (above == 0) {
      if ((X & 1) != 0) ++bits;  // halfway: to the even significand
    } else if (below == 0) {
      if ((X & 1) != 0) --bits;
    } else {
      return x;
    }
    std::memcpy(&x, &bits, sizeof x);
    if (above == 0 || below == 0) return x;
  }
  return std::nan("");
}

// The texts of a square in lowest terms (moved in), and whether it is the square of a fraction
// (known, or to be tested when `known` is false).
void set_texts(kernel::ExactSquare& square, bool rational, bool known, mpz_ptr root,
               std::size_t longest_form, ExactSquareTexts& texts) {
  texts.magnitude_text.clear();
  texts.latex_magnitude.clear();
  texts.latex_approximation.clear();
  texts.latex_width = -1;
  texts.text_is_long[0] = texts.text_is_long[1] = -1;
  mpz_swap(texts.p.get_mpz_t(), square.numerator.get_mpz_t());
  mpz_swap(texts.q.get_mpz_t(), square.denominator.get_mpz_t());
  mpz_srcptr p = texts.p.get_mpz_t(), q = texts.q.get_mpz_t();
  if (!known) rational = mpz_perfect_square_p(p) != 0 && mpz_perfect_square_p(q) != 0;
  texts.rational_root = rational;
  // mpz_sizeinbase gives the number of digits or one more: a form whose digits are more than
  // longest_form even so is long. "√(p/q)" has four characters besides its digits, "a/b" one
  // (the roots have at least half the digits of p and q, less one, rounded up).
  const std::size_t p_size = mpz_sizeinbase(p, 10), q_size = mpz_sizeinbase(q, 10);
  const std::size_t fewest =
      rational ? (p_size - 1 + 1) / 2 + (q_size - 1 + 1) / 2 : p_size - 1 + q_size - 1 + 4;
  texts.long_form = fewest > longest_form;
  if (texts.long_form) {
    texts.p_digits.clear();
    texts.q_digits.clear();
    texts.root_p.clear();
    texts.root_q.clear();
    return;
  }
  set_decimal(texts.p_digits, p);
  set_decimal(texts.q_digits, q);
  if (rational) {
    mpz_sqrt(root, p);
    set_decimal(texts.root_p, root);
    mpz_sqrt(root, q);
    set_decimal(texts.root_q, root);
  } else {
    texts.root_p.clear();
    texts.root_q.clear();
  }
  const std::size_t characters =
      rational ? texts.root_p.size() + (texts.root_q == "1" ? 0 : 1 + texts.root_q.size())
               : texts.p_digits.size() + texts.q_digits.size() + 4;
  texts.long_form = characters > longest_form;
}

// The texts of a square whose form is certainly longer than the line (long_form), left
// unformed: no digits, and 0/1 for its numbers.
void set_cut_texts(bool rational, ExactSquareTexts& texts) {
  texts.magnitude_text.clear();
  texts.latex_magnitude.clear();
  texts.latex_approximation.clear();
  texts.latex_width = -1;
  texts.text_is_long[0] = texts.text_is_long[1] = -1;
  mpz_set_ui(texts.p.get_mpz_t(), 0);
  mpz_set_ui(texts.q.get_mpz_t(), 1);
  texts.p_digits.clear();
  texts.q_digits.clear();
  texts.root_p.clear();
  texts.root_q.clear();
  texts.rational_root = rational;
  texts.long_form = true;
}

// The factors of a term, each as j1, m1, j2, J, M (doubled), from the typed spins `j` in ket
// order, the coupled momenta `c` and the projections `m`.
// Three momenta: <jA mA, jB mB | jAB mAB> <jAB mAB, jC mC | J M>.
inline void three_factors(const int j[], const int c[], const int m[], int f[][5]) {
  const int mAB = m[0] + m[1];
  const int rows[][5] = {{j[0], m[0], j[1], c[0], mAB}, {c[0], mAB, j[2], c[1], c[2]}};
  std::memcpy(f, rows, sizeof rows);
}
// Four in series: <j1 m1, j2 m2 | j12 m12> <j12 m12, j3 m3 | j123 m123> <j123 m123, j4 m4 | J M>.
inline void four_serial_factors(const int j[], const int c[], const int m[], int f[][5]) {
  const int m12 = m[0] + m[1], m123 = m12 + m[2];
  const int rows[][5] = {
      {j[0], m[0], j[1], c[0], m12}, {c[0], m12, j[2], c[1], m123}, {c[1], m123, j[3], c[2], c[3]}};
  std::memcpy(f, rows, sizeof rows);
}
// Four in pairs: <j1 m1, j2 m2 | j12 m12> <j3 m3, j4 m4 | j34 m34> <j12 m12, j34 m34 | J M>.
inline void four_pair_factors(const int j[], const int c[], const int m[], int f[][5]) {
  const int m12 = m[0] + m[1], m34 = m[2] + m[3];
  const int rows[][5] = {
      {j[0], m[0], j[1], c[0], m12}, {j[2], m[2], j[3], c[1], m34}, {c[0], m12, c[1], c[2], c[3]}};
  std::memcpy(f, rows, sizeof rows);
}

// The phase of a product's mirror image, Π (-1)^(j1 + j2 - J) over its couplings (each factor
// as j1, m1, j2, J, M, doubled).
inline int mirror_phase(const int factors[][5], int count) {
  int odd = 0;
  for (int f = 0; f < count; ++f) odd += (factors[f][0] + factors[f][2] - factors[f][3]) / 2;
  return odd % 2 == 0 ? 1 : -1;
}

// An allocator whose arrays of 512 kB and more are blocks of whole 2 MB advised to the kernel as
// huge pages: the table of a run's products grows to megabytes, and its first touch a 4 kB page
// at a time (a fault each) cost more than clearing a huge page (measured: 2 MB in 4 kB pages,
// 0.7 ms; as one huge page, 0.1 ms). Smaller arrays come from operator new.
template <typename T>
struct LargePageAllocator {
  using value_type = T;
  static constexpr std::size_t large = std::size_t{512} << 10, block = std::size_t{2} << 20;
  LargePageAllocator() = default;
  template <typename U>
  explicit LargePageAllocator(const LargePageAllocator<U>&) {}
  T* allocate(std::size_t n) {
    const std::size_t bytes = n * sizeof(T);
    if (bytes < large) return static_cast<T*>(::operator new(bytes));
    const std::size_t whole = (bytes + block - 1) / block * block;
    void* memory = std::aligned_alloc(block, whole);
    if (memory == nullptr) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    madvise(memory, whole, MADV_HUGEPAGE);  // advice only: no error matters
#endif
    return static_cast<T*>(memory);
  }
  void deallocate(T* memory, std::size_t n) {
    if (n * sizeof(T) < large) {
      ::operator delete(memory);
    } else {
      std::free(memory);
    }
  }
  template <typename U>
  bool operator==(const LargePageAllocator<U>&) const {
    return true;
  }
  template <typename U>
  bool operator!=(const LargePageAllocator<U>&) const {
    return false;
  }
};

// A column's key: the doubled j1, j2, J and M (M offset to be positive), 12 bits each.
inline std::uint64_t column_key(int two_j1, int two_j2, int two_J, int two_M) {
  return (static_cast<std::uint64_t>(two_j1) << 36) | (static_cast<std::uint64_t>(two_j2) << 24) |
         (static_cast<std::uint64_t>(two_J) << 12) | static_cast<std::uint64_t>(two_M + 2048);
}

}  // namespace

struct ExactCoefficients::Store {
  ExpansionScheme scheme;
  int two_j[4] = {};
  std::size_t longest_form = 0;
  std::size_t kept_bytes_bound = 0;
  ExactSquareTexts product_texts;
  kernel::ExactSquare square;
  mpz_class root;

  // Two momenta: the coefficients of the states of one J with M >= 0, texts and all, by M; a
  // state of M < 0 reads the column of -M backwards.
  struct Kept {
    ExactCoefficient coefficient;
    ExactSquareTexts texts;
  };
  // A column's objects outlive its J (kept_size[i] of them are the current J's, 0 for a column
  // not yet walked), so that their strings and numbers keep their memory from state to state.
  int kept_two_J = -1;
  std::vector<std::vector<Kept>> kept;
  std::vector<std::size_t> kept_size;
  std::size_t kept_column_bytes = 0;
  std::vector<Kept> spare;  // the column of spare_two_M where no more are kept
  int spare_two_M = -1;
  std::vector<kernel::ExactSquare> walk;
  std::size_t last_walk_size = 0;  // the squares of the last walk
  // Where the forms are cut past longest_form: the sizes of p q past which a form is certainly
  // long (two_momenta_cut), and which squares of the last walk were left unformed.
  bool cutting = false;
  kernel::ColumnCut cut;
  std::vector<kernel::CutSquare> cuts;

  // Three and four momenta: every column of factors met, factorised over the same primes.
  int prime_count = 0;
  int used_words = 1;  // the key's words that hold the run's primes (ExponentKey below)
  // Each factor also as its part of a product's key (ExponentKey below): its exponents as
  // 16-bit lanes, four to a word, each offset by lane_offset to be positive, and its residual
  // as a word. Exponents of at most 8000 in magnitude give lanes below 2^14, so that the sum
  // of three factors' words is lane by lane the sum of their exponents, with no carry from
  // lane to lane: a product's key is a sum of eight words a factor. The key's hash is linear
  // in those words (Σ word × a fixed odd number, modulo 2^64), so that each factor's share is
  // summed once and the product's is the sum of its factors'.
  static constexpr int exponent_key_primes = 32;
  static constexpr int key_words = exponent_key_primes / 4;
  static constexpr std::uint64_t lane_offset = 8192;
  static constexpr std::uint64_t hash_factors[key_words + 1] = {
      0x9e3779b97f4a7c15ull, 0xbf58476d1ce4e5b9ull, 0x94d049bb133111ebull,
      0xd6e8feb86659fd93ull, 0xa0761d6478bd642full, 0xe7037ed1a0b428dbull,
      0x8ebc6af09c88c6e3ull, 0x589965cc75374cc3ull, 0x1d8e4e27c47d124full};
  struct PackedFactor {
    std::uint64_t words[key_words];
    std::uint64_t hash;      // Σ words[k] × hash_factors[k]
    std::uint64_t residual;  // 0 where the residual is wider than a word
    bool keyed;              // the exponents fit the lanes and the residual a word
  };
  struct Column {
    std::vector<kernel::FactorisedSquare> squares;
    std::vector<PackedFactor> packed;  // empty where the primes are more than the lanes
  };
  std::unordered_map<std::uint64_t, Column> columns;
  std::size_t kept_bytes = 0;
  struct LastColumn {
    std::uint64_t key = 0;
    const Column* column = nullptr;  // the column of |M|
    int two_top = 0;                 // the m1 of its first square
    bool mirrored = false;           // M < 0: the column read at -m1
    int phase = 1;                   // and its sign, (-1)^(j1 + j2 - J) where mirrored
  };
  LastColumn last_columns[3];  // by the factor's place in the product
  // The columns of one coupling (j1, j2, J) found so far, by M, for each factor's place: the
  // column of a factor changes from term to term where its M does (the first coupling's mAB
  // of three momenta changes with every term), and the coupling itself only from state to
  // state, so that a column met again in the state is found by an index, not a hash lookup.
  struct Family {
    std::uint64_t key = ~std::uint64_t{0};  // column_key's j1, j2 and J
    int two_J = 0;
    std::vector<LastColumn> by_M;  // at (M + J), doubled and halved; column null: not found yet
  };
  Family families[3];
  // The products' texts and rounded magnitudes by their squares p/q of one word each: the
  // products of a run repeat (add_four_pair 3 3 3 3 has some 9,500 distinct values among
  // 296,000 terms), and a square met again costs a lookup instead of its digits, its root and
  // its shortest text. Counted in kept_bytes; it starts afresh with the columns.
  struct SquareKey {
    std::uint64_t p, q;
    bool operator==(const SquareKey& other) const { return p == other.p && q == other.q; }
  };
  struct SquareHash {
    std::size_t operator()(const SquareKey& key) const {
      return static_cast<std::size_t>((key.p * 0x9e3779b97f4a7c15ull) ^ key.q);
    }
  };
  struct KnownProduct {
    double magnitude = 0;
    ExactSquareTexts texts;
  };
  std::unordered_map<SquareKey, KnownProduct, SquareHash> known_products;
  kernel::ExactSquare inserted_square;
  // The same products found before they are multiplied out: a product's square is fixed by the
  // sum of its factors' exponents and the product of their residuals, so where the primes are
  // few (up to exponent_key_primes of them, typed spins adding up to about 50) and the
  // residuals' product fits in a word, these key its texts and magnitude, and a product met
  // again costs a sum of a few small vectors and a lookup, with no number formed at all. The
  // key is compared whole (in the words that hold the run's primes, the rest being the same in
  // every key of the run): no two products share an entry.
  struct ExponentKey {
    std::uint64_t words[key_words];  // the factors' words summed
    std::uint64_t residual;          // the residuals' product
  };
  // The square of a product that is new, from its key alone where both its parts fit a word:
  // the key's lanes are the sums of `count` factors' exponents, each offset by lane_offset, and
  // its residual the product of theirs, prime to all those primes; so p = residual² Π p_k^e_k
  // over e_k > 0 and q = Π p_k^-e_k over e_k < 0 are in lowest terms, and p/q is the square of
  // a fraction where every exponent is even. Each multiplication's flag says whether it stayed
  // within the word; false where one did not (the general path then takes the product).
  // The powers p^k of the key's primes within a word (0 past it), for k < 64, set once (the
  // initialization of a function-local static is safe from several threads).
  struct PrimePowers {
    static constexpr int most = 64;
    std::uint64_t of[exponent_key_primes][most] = {};
  };
  static const PrimePowers& prime_powers() {
    static const PrimePowers powers = [] {
      constexpr std::uint64_t primes[exponent_key_primes] = {
          2,  3,  5,  7,  11, 13, 17, 19, 23, 29,  31,  37,  41,  43,  47,  53,
          59, 61, 67, 71, 73, 79, 83, 89, 97, 101, 103, 107, 109, 113, 127, 131};
      PrimePowers table;
      for (int i = 0; i < exponent_key_primes; ++i) {
        std::uint64_t power = 1;
        for (int k = 0; k < PrimePowers::most; ++k) {
          table.of[i][k] = power;
          if (power == 0 || __builtin_mul_overflow(power, primes[i], &power)) power = 0;
        }
      }
      return table;
    }();
    return powers;
  }
  static bool word_square(const ExponentKey& key, int count, int words, std::uint64_t& up,
                          std::uint64_t& down, bool& rational) {
    const PrimePowers& powers = prime_powers();
    const auto offset = static_cast<int>(lane_offset) * count;
    if (__builtin_mul_overflow(key.residual, key.residual, &up)) return false;
    down = 1;
    int odd = 0;
    for (int w = 0; w < words; ++w) {
      const std::uint64_t word = key.words[w];
      if (word == lane_offset * static_cast<std::uint64_t>(count) * 0x0001000100010001ull)
        continue;  // four exponents 0
      for (int lane = 0; lane < 4; ++lane) {
        const int e = static_cast<int>((word >> (16 * lane)) & 0xffff) - offset;
        if (e == 0) continue;
        odd |= e;
        const int magnitude = e > 0 ? e : -e;
        if (magnitude >= PrimePowers::most) return false;  // p^64 passes a word
        const std::uint64_t power = powers.of[4 * w + lane][magnitude];
        std::uint64_t& part = e > 0 ? up : down;
        if (power == 0 || __builtin_mul_overflow(part, power, &part)) return false;
      }
    }
    rational = (odd & 1) == 0;
    return true;
  }
  // The texts of such a square, as set_texts writes them for any: no form of parts within a
  // word, "√(p/q)" of at most 20 + 20 + 4 characters, is longer than longest_word_form, so
  // with a bound at least as large every digit is written.
  static constexpr std::size_t longest_word_form = 44;
  struct KeyedProduct;
  static void set_word_texts(std::uint64_t up, std::uint64_t down, bool rational,
                             KeyedProduct& product) {
    ExactSquareTexts& texts = product.product.texts;
    // The fresh numbers hold nothing yet: each is cleared and set to read its word, p and q
    // being at least 1.
    product.parts[0] = up;
    product.parts[1] = down;
    mpz_clear(texts.p.get_mpz_t());
    mpz_clear(texts.q.get_mpz_t());
    mpz_roinit_n(texts.p.get_mpz_t(), &product.parts[0], 1);
    mpz_roinit_n(texts.q.get_mpz_t(), &product.parts[1], 1);
    product.borrowed = true;
    texts.rational_root = rational;
    texts.long_form = false;
    set_word_decimal(texts.p_digits, up);
    set_word_decimal(texts.q_digits, down);
    if (rational) {
      set_word_decimal(texts.root_p, word_root(up));
      set_word_decimal(texts.root_q, word_root(down));
    }
  }
  // The hash of a key from the sum of its factors' linear shares: mixed, so that its low
  // bits, which pick the slot, depend on every bit.
  static std::uint64_t mixed_hash(std::uint64_t shares, std::uint64_t residual) {
    std::uint64_t h = shares + residual * hash_factors[key_words];
    h ^= h >> 31;
    h *= 0xbf58476d1ce4e5b9ull;
    return h ^ (h >> 29);
  }
  // The keyed products (at stable addresses) and an open-addressed table of them by their
  // keys' hashes, at most half full: a lookup is a probe or two, the whole key compared only
  // where the hashes agree.
  struct KeyedProduct {
    // Each member initialised by its own constructor: a value-initialised record (`{key, {}}`)
    // was first cleared whole, some 400 bytes a new product.
    explicit KeyedProduct(const ExponentKey& product_key) : key(product_key) {}
    ExponentKey key;
    KnownProduct product;
    // A square of word-sized parts keeps them here, its texts' p and q reading them in place
    // (GMP's read-only integers, mpz_roinit_n), so that a new product allocates no memory for
    // its numbers; such numbers are made ordinary integers again before they are destroyed.
    bool borrowed = false;
    mp_limb_t parts[2] = {0, 0};
    std::uint64_t hash = 0;  // the key's, to find its slot again (restart_keyed)
  };
  // Held in blocks of 2 MB, each advised to the kernel as a candidate for a huge page: a run
  // of four momenta keeps all of its products, up to tens of thousands, and their first touch
  // page by page (a fault each 4 kB) cost as much as a fifth of the run.
  static constexpr std::size_t block_bytes = std::size_t{2} << 20;
  static constexpr std::size_t per_block = block_bytes / sizeof(KeyedProduct);
  std::vector<KeyedProduct*> blocks;
  std::size_t keyed_count = 0;  // over all blocks, the last one filled to keyed_count % per_block
  // The records constructed, keyed_count of them in use: past a restart (restart_keyed) the
  // others are used again, their strings keeping their memory.
  std::size_t constructed_count = 0;
  std::size_t keyed_bytes = 0;  // the part of kept_bytes that the records in use count
  KeyedProduct* new_keyed(const ExponentKey& key) {
    if (keyed_count < constructed_count) {
      KeyedProduct& product = blocks[keyed_count / per_block][keyed_count % per_block];
      ++keyed_count;
      reuse(product, key);
      return &product;
    }
    if (keyed_count == blocks.size() * per_block) {
      void* block = std::aligned_alloc(block_bytes, block_bytes);
      if (block == nullptr) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
      madvise(block, block_bytes, MADV_HUGEPAGE);  // advice only: no error matters
#endif
      blocks.push_back(static_cast<KeyedProduct*>(block));
    }
    KeyedProduct* product = new (blocks.back() + keyed_count % per_block) KeyedProduct(key);
    ++keyed_count;
    constructed_count = keyed_count;
    return product;
  }
  // A record used before, made as a new one of the key: ordinary numbers (as clear_keyed makes
  // them), no texts and nothing of a printer's.
  static void reuse(KeyedProduct& product, const ExponentKey& key) {
    product.key = key;
    product.product.magnitude = 0;
    ExactSquareTexts& texts = product.product.texts;
    if (product.borrowed) {
      mpz_init(texts.p.get_mpz_t());
      mpz_init(texts.q.get_mpz_t());
      product.borrowed = false;
    }
    texts.p_digits.clear();
    texts.q_digits.clear();
    texts.root_p.clear();
    texts.root_q.clear();
    texts.rational_root = false;
    texts.long_form = false;
    texts.magnitude_text.clear();
    texts.latex_magnitude.clear();
    texts.latex_approximation.clear();
    texts.latex_width = -1;
    texts.latex_approximation_size = 0;
    texts.text_is_long[0] = texts.text_is_long[1] = -1;
  }
  // Forgets every keyed product, keeping the records for the next ones: their slots emptied
  // one by one (or the table whole where most of it is full), their bytes no longer counted.
  void restart_keyed() {
    if (8 * keyed_count >= slots.size()) {
      std::fill(slots.begin(), slots.end(), Slot{});
    } else {
      const std::size_t mask = slots.size() - 1;
      for (std::size_t k = 0; k < keyed_count; ++k) {
        const KeyedProduct* product = &blocks[k / per_block][k % per_block];
        std::size_t i = product->hash & mask;
        while (slots[i].product != product) i = (i + 1) & mask;
        slots[i] = Slot{};
      }
    }
    keyed_count = 0;
    kept_bytes -= keyed_bytes;
    keyed_bytes = 0;
  }
  void clear_keyed() {
    for (std::size_t i = 0; i < constructed_count; ++i) {
      KeyedProduct& product = blocks[i / per_block][i % per_block];
      if (product.borrowed) {
        // Read-only numbers are never cleared: each becomes an ordinary 0 for its destructor.
        mpz_init(product.product.texts.p.get_mpz_t());
        mpz_init(product.product.texts.q.get_mpz_t());
      }
      product.~KeyedProduct();
    }
    for (KeyedProduct* block : blocks) std::free(block);
    blocks.clear();
    keyed_count = constructed_count = 0;
    keyed_bytes = 0;
  }
  ~Store() { clear_keyed(); }
  struct Slot {
    std::uint64_t hash = 0;
    const KeyedProduct* product = nullptr;
  };
  using Slots = std::vector<Slot, LargePageAllocator<Slot>>;
  Slots slots = Slots(1024);
  // Whether two keys of this store's products are the same: the words past used_words hold
  // the exponents of no prime of the run, the same in every key.
  bool same_key(const ExponentKey& a, const ExponentKey& b) const {
    std::uint64_t differ = a.residual ^ b.residual;
    for (int w = 0; w < used_words; ++w) differ |= a.words[w] ^ b.words[w];
    return differ == 0;
  }
  const KeyedProduct* find_keyed(const ExponentKey& key, std::uint64_t h) const {
    const std::size_t mask = slots.size() - 1;
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
      const Slot& slot = slots[i];
      if (slot.product == nullptr) return nullptr;
      if (slot.hash == h && same_key(slot.product->key, key)) return slot.product;
    }
  }
  void insert_keyed(KeyedProduct* product, std::uint64_t h) {
    product->hash = h;
    if (2 * (keyed_count + 1) > slots.size()) {
      Slots grown(2 * slots.size());
      slots.swap(grown);
      for (const Slot& slot : grown) {
        if (slot.product != nullptr) place(slot);
      }
    }
    place({h, product});
  }
  void place(const Slot& slot) {
    const std::size_t mask = slots.size() - 1;
    std::size_t i = slot.hash & mask;
    while (slots[i].product != nullptr) i = (i + 1) & mask;
    slots[i] = slot;
  }
  // The product 0 (a factor of 0), the same for every term that has it.
  bool have_zero = false;
  ExactCoefficient zero;
  ExactSquareTexts zero_texts;

  // The coefficient of m1 in the state |j1 j2; J M>: from the state's column as the last call
  // found it, while J and M stay the same (every term of a state in turn), else as
  // state_column finds it.
  ExactCoefficient two_momenta(int two_J, int two_M, int two_m1) {
    if (two_J != last_two_J || two_M != last_two_M) [[unlikely]] {
      state_column(two_J, two_M);
    }
    ExactCoefficient c = last_column[(last_top + last_direction * two_m1) >> 1].coefficient;
    if (last_flips && c.sign != 0) {
      c.sign = -c.sign;
      c.value = -c.value;
    }
    return c;
  }
  // The column of |j1 j2; J |M|>, walked where it is not kept, into the last_ fields.
  __attribute__((noinline)) void state_column(int two_J, int two_M);
  // The current state's: its J and M, its column, where m1 lies in it ((last_top +
  // last_direction × m1) / 2) and whether its signs flip (a mirror image of odd phase). Set
  // afresh at every change of state, before which no walk moves the column.
  int last_two_J = -1, last_two_M = 0;
  const Kept* last_column = nullptr;
  int last_top = 0, last_direction = -1;
  bool last_flips = false;
  // The factor's square and its packed key (nullptr where it has none); the factor is
  // `phase` (1 or -1) times the square's signed root. Consecutive terms mostly take a factor
  // from the same column as the term before (the last coupling's column is the state's own):
  // each factor's place remembers its last column, and only a new one is looked up.
  const kernel::FactorisedSquare& factor(int slot, const PackedFactor*& packed, int& phase,
                                         int two_j1, int two_m1, int two_j2, int two_J, int two_M) {
    const std::uint64_t key = column_key(two_j1, two_j2, two_J, two_M);
    LastColumn& last = last_columns[slot];
    if (last.column == nullptr || last.key != key) [[unlikely]] {
      family_column(families[slot], last, key, two_j1, two_j2, two_J, two_M);
    }
    phase = last.phase;
    const auto index = static_cast<std::size_t>(
        (last.mirrored ? last.two_top + two_m1 : last.two_top - two_m1) / 2);
    packed = last.column->packed.empty() ? nullptr : &last.column->packed[index];
    return last.column->squares[index];
  }
  // The column of the key into `last`, from the family of its coupling where it was found
  // before in it (a family of another coupling starts afresh).
  __attribute__((noinline)) void family_column(Family& family, LastColumn& last, std::uint64_t key,
                                               int two_j1, int two_j2, int two_J, int two_M) {
    const std::uint64_t family_key = key >> 12;
    if (family.key != family_key) {
      family.key = family_key;
      family.two_J = two_J;
      family.by_M.assign(static_cast<std::size_t>(two_J + 1), LastColumn{});
    }
    // Every term's |M| is at most J; any other M is looked up, not kept.
    if (two_M < -two_J || two_M > two_J) {
      find_column(last, key, two_j1, two_j2, two_J, two_M);
      return;
    }
    LastColumn& known = family.by_M[static_cast<std::size_t>((two_M + two_J) / 2)];
    if (known.column == nullptr) find_column(known, key, two_j1, two_j2, two_J, two_M);
    last = known;
  }
  // The column of the key (two_M as in it) into `last`, walked where it is new.
  __attribute__((noinline)) void find_column(LastColumn& last, std::uint64_t key, int two_j1,
                                             int two_j2, int two_J, int two_M);
  // The product of `count` factors, each as j1, m1, j2, J, M (doubled).
  template <int count>
  ExactCoefficient product(const int factors[][5]);

  // Three and four momenta: the state of -M from the state of M. Every factor of a term of
  // |... J -M> is the mirror image of the factor of the term with every projection negated in
  // |... J M>, <j1 -m1, j2 -m2 | J -M> = (-1)^(j1+j2-J) <j1 m1, j2 m2 | J M>, so the term is
  // that term's times the phase of all its couplings, and its texts are that term's own. The
  // generators list a state's terms in ascending order of their projections, so the image of
  // the i-th of n terms is the (n-1-i)-th: a state of M > 0 keeps its terms' coefficients,
  // and the state of -M (later within the same couplings) reads them backwards, each checked
  // to have the negated projections (any other term is evaluated as it comes).
  struct MirrorTerm {
    ExactCoefficient coefficient;
    int two_m[4];  // the projections
  };
  struct Mirrors {
    std::uint64_t couplings = ~std::uint64_t{0};  // the coupled momenta but M, packed
    int state[4] = {-1, -1, -1, -1};              // the coupled momenta, M last
    std::vector<std::vector<MirrorTerm>> by_M;    // by M > 0, the state's terms
    std::vector<char> complete;                   // whether all of them are kept
    std::vector<MirrorTerm>* terms = nullptr;     // the current state's, kept or read
    bool keeping = false, reading = false;
    std::size_t next = 0;  // reading: the terms not yet read
    int phase = 1;         // reading: the phase of the mirror image
    // The terms kept for the current couplings, and the most kept at once (a sixteenth of the
    // store's bound): past it a state keeps no more, and its image is evaluated as it comes.
    std::size_t kept_terms = 0, most_terms = 0;
  } mirrors;
  // Four projections or coupled momenta, doubled, in 16 bits each.
  static std::uint64_t packed(const int two[], int count, int sign) {
    std::uint64_t word = 0;
    for (int i = 0; i < count; ++i)
      word = (word << 16) | (static_cast<std::uint64_t>(sign * two[i] + 8192) & 0xffff);
    return word;
  }
  // The current state's bookkeeping where `two_coupled` (`coupled_count` of them, M last)
  // begins a new state whose couplings' mirror phase is `phase`.
  void begin_state(const int two_coupled[], int coupled_count, int phase);
  bool same_state(const int two_coupled[], int coupled_count) const {
    bool same = true;
    for (int i = 0; i < coupled_count; ++i) same = same && two_coupled[i] == mirrors.state[i];
    return same;
  }
  // The term of the current state with the projections `two_m` from its mirror image, where
  // the state reads one and the image is this term's; false otherwise.
  template <int m_count>
  bool read_mirror(const int two_m[], ExactCoefficient& c);
  // The term's product of `count` factors, kept for the mirror image where the state keeps it.
  template <int count, int m_count>
  ExactCoefficient kept_product(const int factors[][5], const int two_m[]);

  // Equal spins coupled first: <j m2, j m1 | J M> = (-1)^(2j-J) <j m1, j m2 | J M>, and the
  // other couplings see m1 and m2 only through m1 + m2, so the term of (m2, m1, ...) is the
  // term of (m1, m2, ...) of the same state times (-1)^(2j - j12); so for the second pair of
  // add_four_pair, m3 and m4 with j3 = j4, by (-1)^(2j3 - j34). A state's terms are kept in a
  // grid by their first projections (the last is fixed by M), stamped with the state, and a
  // term whose exchanged image is in the grid takes its coefficient from there.
  struct ExchangeTerm {
    ExactCoefficient coefficient;
    std::uint64_t stamp = 0;
  };
  struct Exchanges {
    bool first = false, second = false;  // m1 with m2; m3 with m4 (four_pair only)
    int sizes[3] = {1, 1, 1};            // 2j + 1 of the grid's projections
    int offsets[3] = {0, 0, 0};          // 2j of each, 0 for a projection not in the grid
    std::size_t strides[3] = {0, 0, 0};  // 0 likewise
    std::vector<ExchangeTerm> grid;      // empty where the exchanges serve nothing
    std::uint64_t stamp = 1;             // the current state's
    int phase_first = 1, phase_second = 1;
  } exchanges;
  // The grid's place of the projections m_a, m_b (and m_c for four momenta) of the ket's first
  // three momenta, or -1 outside it.
  std::size_t grid_place(int two_a, int two_b, int two_c) const {
    const Exchanges& x = exchanges;
    // m + j, doubled and halved: each term's |m| <= j, so the sums are not negative.
    auto at = [&](int i, int two_m) {
      return (static_cast<std::size_t>(two_m + x.offsets[i]) >> 1) * x.strides[i];
    };
    return at(0, two_a) + at(1, two_b) + at(2, two_c);
  }
  template <int count, int m_count>
  ExactCoefficient exchanged_product(const int factors[][5], const int two_m[]);
};

template <int count, int m_count>
ExactCoefficient ExactCoefficients::Store::exchanged_product(const int factors[][5],
                                                             const int two_m[]) {
  Exchanges& x = exchanges;
  if (x.grid.empty()) return product<count>(factors);
  const int* m = two_m;
  // The images (m2, m1, ...), (m1, m2, m4, m3) and (m2, m1, m4, m3), with their phases.
  auto taken = [&](std::size_t place, int phase, ExactCoefficient& c) {
    const ExchangeTerm& t = x.grid[place];
    if (t.stamp != x.stamp) return false;
    c = t.coefficient;
    if (phase < 0 && c.sign != 0) {
      c.sign = -c.sign;
      c.value = -c.value;
    }
    return true;
  };
  ExactCoefficient c;
  const int third = m_count == 4 ? m[2] : 0, fourth = m_count == 4 ? m[3] : 0;
  // The generators list a state's terms in ascending projections, m1 first: an image came
  // before this term, and is looked for, where its first projection that differs is smaller
  // (in any other order an image is evaluated again, as any term not found is).
  const bool first_before = x.first && m[1] < m[0];
  if (first_before && taken(grid_place(m[1], m[0], third), x.phase_first, c)) return c;
  if (m_count == 4 && x.second && third != fourth) {
    if (fourth < third && taken(grid_place(m[0], m[1], fourth), x.phase_second, c)) return c;
    if (first_before && taken(grid_place(m[1], m[0], fourth), x.phase_first * x.phase_second, c))
      return c;
  }
  c = product<count>(factors);
  // The texts of a product kept nowhere else last only until the next term.
  if (c.square != &product_texts) x.grid[grid_place(m[0], m[1], third)] = {c, x.stamp};
  return c;
}

void ExactCoefficients::Store::begin_state(const int two_coupled[], int coupled_count, int phase) {
  Mirrors& r = mirrors;
  // The state before, kept whole unless its keeping stopped.
  if (r.keeping) r.complete[static_cast<std::size_t>(r.terms - r.by_M.data())] = 1;
  r.keeping = r.reading = false;
  std::copy(two_coupled, two_coupled + coupled_count, r.state);
  ++exchanges.stamp;
  exchanges.phase_first = ((two_j[0] + two_j[1] - two_coupled[0]) / 2) % 2 == 0 ? 1 : -1;
  exchanges.phase_second = ((two_j[2] + two_j[3] - two_coupled[1]) / 2) % 2 == 0 ? 1 : -1;
  const std::uint64_t couplings = packed(two_coupled, coupled_count - 1, 1);
  const int two_J = two_coupled[coupled_count - 2], two_M = two_coupled[coupled_count - 1];
  if (couplings != r.couplings) {
    r.couplings = couplings;
    // Three momenta: the products of one coupling (jAB, J) are mostly its own (add_three_12
    // 6 6 6: 37,469 distinct products in 127 couplings, 6,956 found again within their
    // coupling and 3,073 in a later one), so each coupling starts the keyed products afresh
    // in the records of the one before: they stay in the caches, and a new product writes
    // its texts into strings that have their memory, where keeping all of them cost a new
    // record and its strings' allocations each, and the first touch of 15 MB. For four
    // momenta most of the products found again are another coupling's (add_four_pair
    // 3 3 3 3: 25,210 of 31,203), and all are kept.
    if (scheme == ExpansionScheme::three) restart_keyed();
    r.kept_terms = 0;
    // The lists keep their memory for the next couplings unless they hold more than the bound
    // together (lists of several couplings' largest states).
    std::size_t room = 0;
    for (const std::vector<MirrorTerm>& terms : r.by_M) room += terms.capacity();
    if (room > r.most_terms) r.by_M.clear();
    const auto size = static_cast<std::size_t>(two_J / 2 + 1);
    if (r.by_M.size() < size) r.by_M.resize(size);
    r.complete.assign(size, 0);
  }
  if (two_M == 0 || std::abs(two_M) > two_J) return;
  const auto index = static_cast<std::size_t>(std::abs(two_M) / 2);
  r.terms = &r.by_M[index];
  if (two_M > 0) {
    r.terms->clear();
    r.complete[index] = 0;
    r.keeping = true;
  } else if (r.complete[index] != 0) {
    r.reading = true;
    r.next = r.terms->size();
    r.phase = phase;
  }
}

template <int m_count>
bool ExactCoefficients::Store::read_mirror(const int two_m[], ExactCoefficient& c) {
  Mirrors& r = mirrors;
  if (!r.reading) return false;
  if (r.next != 0) {
    const MirrorTerm& image = (*r.terms)[r.next - 1];
    bool negated = true;
    for (int i = 0; i < m_count; ++i) negated = negated && image.two_m[i] == -two_m[i];
    if (negated) {
      --r.next;
      c = image.coefficient;
      if (r.phase < 0 && c.sign != 0) {
        c.sign = -c.sign;
        c.value = -c.value;
      }
      return true;
    }
  }
  r.reading = false;
  return false;
}

template <int count, int m_count>
ExactCoefficient ExactCoefficients::Store::kept_product(const int factors[][5], const int two_m[]) {
  Mirrors& r = mirrors;
  const ExactCoefficient c = exchanged_product<count, m_count>(factors, two_m);
  if (r.keeping) {
    // The texts of a product kept nowhere else last only until the next term.
    if (c.square == &product_texts || r.kept_terms == r.most_terms) {
      r.keeping = false;
    } else {
      ++r.kept_terms;
      MirrorTerm& entry = r.terms->emplace_back();
      entry.coefficient = c;
      std::copy(two_m, two_m + m_count, entry.two_m);
    }
  }
  return c;
}

double nearest_root_of_square(int sign, const mpz_class& p, const mpz_class& q) {
#if defined(__x86_64__) && LDBL_MANT_DIG == 64
  mpz_srcptr p_number = p.get_mpz_t(), q_number = q.get_mpz_t();
  // x = top 2^exponent (1 - δ) with top its leading 64 bits and 0 <= δ < 2^-63.
  auto leading = [](mpz_srcptr x, long& exponent) {
    const auto n = static_cast<long>(mpz_size(x));
    const std::uint64_t high = mpz_getlimbn(x, n - 1);
    const int zeros = __builtin_clzll(high);
    std::uint64_t top = high;
    if (zeros > 0) {
      top <<= zeros;
      if (n > 1) top |= mpz_getlimbn(x, n - 2) >> (64 - zeros);
    }
    exponent = 64 * (n - 1) - zeros;
    return top;
  };
  long p_exponent = 0, q_exponent = 0;
  const std::uint64_t p_top = leading(p_number, p_exponent);
  const std::uint64_t q_top = leading(q_number, q_exponent);
  long exponent = p_exponent - q_exponent;
  // The quotient within (1/2, 2), times 2 where the exponent is odd, so that it halves.
  long double ratio = static_cast<long double>(p_top) / static_cast<long double>(q_top);
  if (exponent % 2 != 0) {
    ratio *= 2;
    exponent -= 1;
  }
  if (exponent / 2 > -1000 && exponent / 2 < 1000) {
    // Each cut and rounding of p, q, the quotient and its root is within 2^-63 of the value;
    // the root's error, within 3.5 × 2^-64 of itself, is less than 4 units of its 64th bit.
    const long double root = std::sqrt(ratio);
    // The x87 format keeps its 64 bits of significand, the leading one among them, in its
    // first 8 bytes.
    std::uint64_t bits = 0;
    std::memcpy(&bits, &root, sizeof bits);
    const auto past = static_cast<int>(bits & 0x7ff);  // the bits past the double's 53
    if (past < 1024 - 8 || past > 1024 + 8) {
      // 2^(exponent / 2), a normal double, exactly.
      const std::uint64_t power_bits = static_cast<std::uint64_t>(1023 + exponent / 2) << 52;
      double power = 0;
      std::memcpy(&power, &power_bits, sizeof power);
      const double nearest = static_cast<double>(root) * power;
      return sign < 0 ? -nearest : nearest;
    }
  }
#endif
  return kernel::nearest_signed_root(sign, p, q);
}

ExactCoefficients::ExactCoefficients(ExpansionScheme scheme, const int two_ket[],
                                     std::size_t longest_form, std::size_t kept_bytes)
    : store_(std::make_unique<Store>()) {
  Store& s = *store_;
  s.scheme = scheme;
  s.longest_form = longest_form;
  s.kept_bytes_bound = kept_bytes;
  const int count = scheme == ExpansionScheme::two ? 2 : scheme == ExpansionScheme::three ? 3 : 4;
  int sum = 0;
  for (int i = 0; i < count; ++i) {
    s.two_j[i] = two_ket[i];
    sum += two_ket[i];
  }
  // Every factor's j1 + j2 + J + 1 stays within the typed spins' sum, doubled, plus one.
  s.prime_count = kernel::primes_up_to(sum + 1);
  // Cut only where most forms are long: typed spins adding up to 90 and more (measured: a cut
  // column's bookkeeping costs more than it saves at j1 + j2 = 80, where about one form in six
  // is long, and saves a third at 120).
  if (scheme == ExpansionScheme::two && longest_form < 1000000 && sum >= 180) {
    // With L = log10(p q) (p and q in lowest terms) and d(x) = floor(log10 x) + 1 > log10 x
    // digits: "√(p/q)" has d(p) + d(q) + 4 > L + 4 characters, more than longest_form once
    // L >= longest_form - 4; "a/b" (a² = p, b² = q) has d(a) + 1 + d(b) > L / 2 + 1 and "a"
    // (b = 1) d(a) > L / 2, more than longest_form once L >= 2 longest_form. A bound of p q
    // of `bits` bits gives L >= bits log10 2, so bits >= x / log10 2 suffices: rounded up, and
    // one more for the rounding of the product.
    const double form = static_cast<double>(longest_form);
    const double bits_per_digit = 3.3219280948873623;  // 1 / log10 2
    s.cut.least_bits =
        static_cast<long long>(std::ceil(std::max(form - 4, 0.0) * bits_per_digit)) + 1;
    s.cut.least_rational_bits = static_cast<long long>(std::ceil(2 * form * bits_per_digit)) + 1;
    s.cutting = true;
  }
  s.used_words = std::max(1, (std::min(s.prime_count, Store::exponent_key_primes) + 3) / 4);
  s.mirrors.most_terms = kept_bytes / 16 / sizeof(Store::MirrorTerm);
  // The exchanges' grid where some pair coupled first has equal spins and the grid is small
  // (2^12 terms of 32 bytes at most, within a core's second-level cache: typed spins up to
  // about 7 for four momenta, 31 for three).
  if (scheme != ExpansionScheme::two) {
    Store::Exchanges& x = s.exchanges;
    x.first = two_ket[0] == two_ket[1];
    x.second = scheme == ExpansionScheme::four_pair && two_ket[2] == two_ket[3];
    std::size_t places = 1;
    const int in_grid = scheme == ExpansionScheme::three ? 2 : 3;
    for (int i = 0; i < in_grid; ++i) {
      x.sizes[i] = two_ket[i] + 1;
      x.offsets[i] = two_ket[i];
      places *= static_cast<std::size_t>(x.sizes[i]);
    }
    for (int i = in_grid - 1, stride = 1; i >= 0; stride *= x.sizes[i--])
      x.strides[i] = static_cast<std::size_t>(stride);
    if ((x.first || x.second) && places <= std::size_t{1} << 12) x.grid.resize(places);
  }
}

ExactCoefficients::~ExactCoefficients() = default;

void ExactCoefficients::Store::state_column(int two_J, int two_M) {
  const int two_j1 = two_j[0], two_j2 = two_j[1];
  if (two_J != kept_two_J) {
    kept_two_J = two_J;
    const auto column_count = static_cast<std::size_t>(two_J / 2 + 1);
    if (kept.size() < column_count) kept.resize(column_count);
    kept_size.assign(column_count, 0);
    kept_column_bytes = 0;
    spare_two_M = -1;
  }
  const int two_M_up = std::abs(two_M);
  const int two_top = std::min(two_j1, two_M_up + two_j2);
  // The coefficients of the state |j1 j2; J |M|>, texts and all, into `column`; gives its bytes.
  // Equal spins: the term of (m1, m2) is the term of (m2, m1) times the exchange phase
  // (-1)^(j1 + j2 - J), the same as the mirror image's, and the two lie at i and n - 1 - i of
  // the column: only its first half is walked, the rest shares the texts of its partner.
  const bool odd_phase = ((two_j1 + two_j2 - two_J) / 2) % 2 != 0;
  auto walk_into = [&](std::vector<Kept>& column) {
    const auto terms =
        static_cast<std::size_t>((two_top - std::max(-two_j1, two_M_up - two_j2)) / 2 + 1);
    const std::size_t most = two_j1 == two_j2 ? (terms + 1) / 2 : terms;
    const std::size_t walked = cutting ? kernel::clebsch_gordan_column_cut(
                                             two_j1, two_j2, two_J, two_M_up, cut, walk, cuts, most)
                                       : kernel::clebsch_gordan_column_factorised(
                                             two_j1, two_j2, two_J, two_M_up, walk, most);
    if (column.size() < terms) column.resize(terms);
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < walked; ++i) {
      Kept& k = column[i];
      kernel::ExactSquare& w = walk[i];
      k.coefficient.sign = w.sign;
      if (cutting && cuts[i].cut) {
        // A form certainly too long for the line: its root alone, and no numbers.
        k.coefficient.value = w.sign < 0 ? -cuts[i].magnitude : cuts[i].magnitude;
        set_cut_texts(cuts[i].rational, k.texts);
        k.coefficient.square = &k.texts;
        bytes += sizeof k;
        continue;
      }
      // The root of the reduced square: cheaper than the kernel's certified paths of a single
      // coefficient, since p and q are known.
      k.coefficient.value =
          w.sign == 0 ? 0.0 : nearest_root_of_square(w.sign, w.numerator, w.denominator);
      set_texts(w, false, false, root.get_mpz_t(), longest_form, k.texts);
      k.coefficient.square = &k.texts;
      bytes +=
          sizeof k + k.texts.p_digits.capacity() + k.texts.q_digits.capacity() +
          (mpz_size(k.texts.p.get_mpz_t()) + mpz_size(k.texts.q.get_mpz_t())) * sizeof(mp_limb_t);
    }
    for (std::size_t i = walked; i < terms; ++i) {
      ExactCoefficient& c = column[i].coefficient;
      c = column[terms - 1 - i].coefficient;
      if (odd_phase && c.sign != 0) {
        c.sign = -c.sign;
        c.value = -c.value;
      }
      bytes += sizeof(Kept);
    }
    last_walk_size = terms;
    return bytes;
  };
  // A state of M >= 0 keeps its column for the state of -M, as long as the kept columns of this
  // J stay within kept_bytes_bound; past it, the spare column serves, walked again for -M.
  const auto index = static_cast<std::size_t>(two_M_up / 2);
  std::vector<Kept>* chosen = &kept[index];
  if (kept_size[index] == 0) {
    if (kept_column_bytes <= kept_bytes_bound) {
      kept_column_bytes += walk_into(*chosen);
      kept_size[index] = last_walk_size;
    } else {
      chosen = &spare;
      if (spare_two_M != two_M_up) {
        walk_into(spare);
        spare_two_M = two_M_up;
      }
    }
  }
  // m1 lies at (top - m1) / 2; for M < 0, the mirror image, m1 of -M is -m1 of M, with the
  // phase (-1)^(j1 + j2 - J).
  last_two_J = two_J;
  last_two_M = two_M;
  last_column = chosen->data();
  last_top = two_top;
  last_direction = two_M >= 0 ? -1 : 1;
  last_flips = two_M < 0 && odd_phase;
}

void ExactCoefficients::Store::find_column(LastColumn& last, std::uint64_t key, int two_j1,
                                           int two_j2, int two_J, int two_M) {
  // A column of M < 0 is the mirror image of the column of -M, which alone is kept:
  // <j1 -m1, j2 -m2 | J -M> = (-1)^(j1+j2-J) <j1 m1, j2 m2 | J M>.
  const bool mirrored = two_M < 0;
  if (mirrored) two_M = -two_M;
  const std::uint64_t kept_key = mirrored ? column_key(two_j1, two_j2, two_J, two_M) : key;
  auto found = columns.find(kept_key);
  if (found == columns.end()) {
    found = columns.emplace(kept_key, Column()).first;
    Column& column = found->second;
    kernel::clebsch_gordan_column_factors(two_j1, two_j2, two_J, two_M, prime_count,
                                          column.squares);
    if (prime_count <= exponent_key_primes) column.packed.resize(column.squares.size());
    for (std::size_t i = 0; i < column.packed.size(); ++i) {
      const kernel::FactorisedSquare& f = column.squares[i];
      PackedFactor& packed_factor = column.packed[i];
      packed_factor.keyed = true;
      packed_factor.hash = 0;
      // The words past used_words, which no key reads, stay 0.
      for (int w = 0; w < used_words; ++w) {
        std::uint64_t word = 0;
        for (int lane = 0; lane < 4; ++lane) {
          const int k = 4 * w + lane;
          const int e = k < prime_count ? f.exponents[static_cast<std::size_t>(k)] : 0;
          packed_factor.keyed = packed_factor.keyed && e >= -8000 && e <= 8000;
          word |= (static_cast<std::uint64_t>(e + static_cast<int>(lane_offset)) & 0xffff)
                  << (16 * lane);
        }
        packed_factor.words[w] = word;
        packed_factor.hash += word * hash_factors[w];
      }
      mpz_srcptr r = f.residual.get_mpz_t();
      packed_factor.residual = mpz_size(r) == 1 ? mpz_getlimbn(r, 0) : 0;
      packed_factor.keyed = packed_factor.keyed && packed_factor.residual != 0;
    }
    for (const kernel::FactorisedSquare& f : column.squares) {
      kept_bytes += sizeof f + f.exponents.size() * sizeof(int) +
                    mpz_size(f.residual.get_mpz_t()) * sizeof(mp_limb_t);
    }
    kept_bytes += column.packed.size() * sizeof(PackedFactor);
  }
  const bool odd = ((two_j1 + two_j2 - two_J) / 2) % 2 != 0;
  last = {key, &found->second, std::min(two_j1, two_M + two_j2), mirrored,
          mirrored && odd ? -1 : 1};
}

template <int count>
ExactCoefficient ExactCoefficients::Store::product(const int factors[][5]) {
  // Past the bound the store starts afresh, before this term's factors are found: each stays
  // where it is until the next term.
  if (kept_bytes > kept_bytes_bound) {
    columns.clear();
    known_products.clear();
    for (Slot& slot : slots) slot = Slot{};
    clear_keyed();
    for (LastColumn& last : last_columns) last.column = nullptr;
    for (Family& family : families) family.key = ~std::uint64_t{0};
    // The kept terms point into the store.
    mirrors.couplings = ~std::uint64_t{0};
    mirrors.state[0] = -1;
    ++exchanges.stamp;
    mirrors.keeping = mirrors.reading = false;
    kept_bytes = 0;
  }
  const kernel::FactorisedSquare* squares[3];
  const PackedFactor* packed[3] = {};
  int sign = 1, phase = 1;
  bool keyed = true;
  for (int f = 0; f < count; ++f) {
    const int* g = factors[f];
    int factor_phase = 1;
    squares[f] = &factor(f, packed[f], factor_phase, g[0], g[1], g[2], g[3], g[4]);
    phase *= factor_phase;
    sign *= squares[f]->sign * factor_phase;
    keyed = keyed && packed[f] != nullptr && packed[f]->keyed;
  }
  if (sign == 0 && have_zero) return zero;
  // The product's key from its factors'.
  ExponentKey key;
  std::uint64_t key_hash = 0;
  keyed = keyed && sign != 0;
  if (keyed) {
    std::uint64_t residual = packed[0]->residual, shares = packed[0]->hash;
    // All the words, whatever used_words: a factor's words past it are 0, so the key's stay 0
    // as in every key, and a sum of fixed length is a few vector additions (a loop of the run's
    // length compiled to a call of memcpy, whose stores the additions then waited for).
    for (int w = 0; w < key_words; ++w) key.words[w] = packed[0]->words[w];
    for (int f = 1; f < count; ++f) {
      for (int w = 0; w < key_words; ++w) key.words[w] += packed[f]->words[w];
      shares += packed[f]->hash;
      keyed = keyed && !__builtin_mul_overflow(residual, packed[f]->residual, &residual);
    }
    key.residual = residual;
    if (keyed) {
      key_hash = mixed_hash(shares, residual);
      const KeyedProduct* found = find_keyed(key, key_hash);
      if (found != nullptr) {
        ExactCoefficient c;
        c.sign = sign;
        c.value = sign < 0 ? -found->product.magnitude : found->product.magnitude;
        c.square = &found->product.texts;
        return c;
      }
      std::uint64_t up = 0, down = 0;
      bool rational = false;
      if (longest_form >= longest_word_form &&
          word_square(key, count, used_words, up, down, rational)) {
        KeyedProduct* keyed_product = new_keyed(key);
        insert_keyed(keyed_product, key_hash);
        KnownProduct& fresh = keyed_product->product;
        set_word_texts(up, down, rational, *keyed_product);
        fresh.magnitude = up <= down ? word_nearest_root(up, down) : std::nan("");
        if (std::isnan(fresh.magnitude))
          fresh.magnitude = kernel::nearest_signed_root(1, fresh.texts.p, fresh.texts.q);
        const std::size_t bytes = sizeof(KeyedProduct) + 2 * sizeof(Slot) + 64 +
                                  fresh.texts.p_digits.capacity() + fresh.texts.q_digits.capacity();
        kept_bytes += bytes;
        keyed_bytes += bytes;
        ExactCoefficient c;
        c.sign = sign;
        c.value = sign < 0 ? -fresh.magnitude : fresh.magnitude;
        c.square = &fresh.texts;
        return c;
      }
    }
  }
  bool rational = false;
  kernel::multiply_factorised(squares, count, square, rational);
  square.sign *= phase;
  ExactCoefficient c;
  c.sign = square.sign;
  mpz_srcptr p = square.numerator.get_mpz_t(), q = square.denominator.get_mpz_t();
  if (square.sign == 0) {
    c.value = kernel::nearest_signed_root(square.sign, square.numerator, square.denominator);
    set_texts(square, rational, true, root.get_mpz_t(), longest_form, zero_texts);
    c.square = &zero_texts;
    zero = c;
    have_zero = true;
    return c;
  }
  if (keyed || (mpz_size(p) == 1 && mpz_size(q) == 1)) {
    KnownProduct* known = nullptr;
    bool inserted = true;
    if (keyed) {
      // The key fixes the square (the residuals are prime to every prime of the exponents),
      // so a product not found by its key is new.
      KeyedProduct* keyed_product = new_keyed(key);
      known = &keyed_product->product;
      insert_keyed(keyed_product, key_hash);
      kept_bytes += sizeof(KeyedProduct) + 2 * sizeof(Slot);
      keyed_bytes += sizeof(KeyedProduct) + 2 * sizeof(Slot);
    } else {
      const SquareKey square_key = {mpz_getlimbn(p, 0), mpz_getlimbn(q, 0)};
      auto found = known_products.try_emplace(square_key);
      known = &found.first->second;
      inserted = found.second;
    }
    KnownProduct* const fresh = inserted ? known : nullptr;
    if (fresh != nullptr) {
      fresh->magnitude = kernel::nearest_signed_root(1, square.numerator, square.denominator);
      // A copy gives its numbers to the texts, so that the working square keeps its memory.
      mpz_set(inserted_square.numerator.get_mpz_t(), p);
      mpz_set(inserted_square.denominator.get_mpz_t(), q);
      set_texts(inserted_square, rational, true, root.get_mpz_t(), longest_form, fresh->texts);
      const std::size_t bytes = sizeof(KnownProduct) + 64 + fresh->texts.p_digits.capacity() +
                                fresh->texts.q_digits.capacity();
      kept_bytes += bytes;
      if (keyed) keyed_bytes += bytes;
    }
    c.value = square.sign < 0 ? -known->magnitude : known->magnitude;
    c.square = &known->texts;
    return c;
  }
  c.value = kernel::nearest_signed_root(square.sign, square.numerator, square.denominator);
  set_texts(square, rational, true, root.get_mpz_t(), longest_form, product_texts);
  c.square = &product_texts;
  return c;
}

ExactCoefficient ExactCoefficients::term(const int two_coupled[], const int two_m[]) {
  Store& s = *store_;
  const int* j = s.two_j;
  const int* m = two_m;
  switch (s.scheme) {
    case ExpansionScheme::two:
      return s.two_momenta(two_coupled[0], two_coupled[1], m[0]);
    case ExpansionScheme::three: {
      int factors[2][5];
      if (!s.same_state(two_coupled, 3)) [[unlikely]] {
        three_factors(j, two_coupled, m, factors);
        s.begin_state(two_coupled, 3, mirror_phase(factors, 2));
      }
      ExactCoefficient c;
      if (s.read_mirror<3>(m, c)) return c;
      three_factors(j, two_coupled, m, factors);
      return s.kept_product<2, 3>(factors, m);
    }
    case ExpansionScheme::four_serial: {
      int factors[3][5];
      if (!s.same_state(two_coupled, 4)) [[unlikely]] {
        four_serial_factors(j, two_coupled, m, factors);
        s.begin_state(two_coupled, 4, mirror_phase(factors, 3));
      }
      ExactCoefficient c;
      if (s.read_mirror<4>(m, c)) return c;
      four_serial_factors(j, two_coupled, m, factors);
      return s.kept_product<3, 4>(factors, m);
    }
    case ExpansionScheme::four_pair: {
      int factors[3][5];
      if (!s.same_state(two_coupled, 4)) [[unlikely]] {
        four_pair_factors(j, two_coupled, m, factors);
        s.begin_state(two_coupled, 4, mirror_phase(factors, 3));
      }
      ExactCoefficient c;
      if (s.read_mirror<4>(m, c)) return c;
      four_pair_factors(j, two_coupled, m, factors);
      return s.kept_product<3, 4>(factors, m);
    }
  }
  return {};
}
