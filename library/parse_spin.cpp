// The reading of a typed spin or projection, shared by the command line and the Python module so
// that both take the same texts and name the same faults.
#include <angmom.h>
#include <gmp.h>

#include <cstddef>

namespace {

// Twice every spin of the library's range is far below this, and twice it stays inside int.
constexpr long long held_magnitude = 1000000000;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether text[at ..) starts with `word`, in any case.
bool starts_with_word(const char* text, std::size_t length, std::size_t at, const char* word) {
  for (; *word != '\0'; ++word, ++at) {
    if (at >= length || lower(text[at]) != *word) return false;
  }
  return true;
}

// A run of decimal digits: where it starts and how long it is.
struct Digits {
  std::size_t start = 0, count = 0;
};

Digits read_digits(const char* text, std::size_t length, std::size_t& at) {
  Digits digits{at, 0};
  while (at < length && is_digit(text[at])) ++at;
  digits.count = at - digits.start;
  return digits;
}

// The value of a run of digits, leading zeros skipped; `fits` is false when it has 15 or more
// significant digits, where a long long could no longer be doubled and multiplied safely.
long long small_value(const char* text, Digits digits, bool& fits) {
  long long value = 0;
  int significant = 0;
  for (std::size_t i = digits.start; i < digits.start + digits.count; ++i) {
    if (value == 0 && text[i] == '0') continue;
    if (++significant >= 15) {
      fits = false;
      return 0;
    }
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

void set_digits(mpz_t number, const char* text, Digits digits) {
  mpz_set_ui(number, 0);
  for (std::size_t i = digits.start; i < digits.start + digits.count; ++i) {
    mpz_mul_ui(number, number, 10);
    mpz_add_ui(number, number, static_cast<unsigned long>(text[i] - '0'));
  }
}

// Twice numerator / denominator, known to be whole, held at held_magnitude.
int held(long long two_value, bool negative) {
  if (two_value > held_magnitude) two_value = held_magnitude;
  return static_cast<int>(negative ? -two_value : two_value);
}

// A fraction whose parts are too long for a long long: exact in GMP. The value is as large as
// held_magnitude already or far smaller; either way only its wholeness and size matter.
int big_fraction(const char* text, Digits numerator, Digits denominator, bool negative,
                 int* two_value) {
  mpz_t p, q, quotient;
  mpz_inits(p, q, quotient, nullptr);
  set_digits(p, text, numerator);
  set_digits(q, text, denominator);
  mpz_mul_2exp(p, p, 1);
  int status = ANGMOM_PARSE_NOT_HALF_WHOLE;
  if (mpz_divisible_p(p, q) != 0) {
    mpz_divexact(quotient, p, q);
    const long long two = mpz_cmp_ui(quotient, static_cast<unsigned long>(held_magnitude)) > 0
                              ? held_magnitude
                              : static_cast<long long>(mpz_get_ui(quotient));
    *two_value = held(two, negative);
    status = ANGMOM_PARSE_OK;
  }
  mpz_clears(p, q, quotient, nullptr);
  return status;
}

}  // namespace

extern "C" int angmom_parse_spin(const char* text, size_t length, int* two_value) {
  if (text == nullptr || two_value == nullptr) return ANGMOM_PARSE_NOT_A_NUMBER;
  std::size_t at = 0;
  bool negative = false;
  if (at < length && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  // Numbers that C's strtod would read but the programs do not: infinities, NaNs, hexadecimal.
  if (starts_with_word(text, length, at, "inf") || starts_with_word(text, length, at, "nan") ||
      starts_with_word(text, length, at, "0x")) {
    return ANGMOM_PARSE_NOTATION;
  }
  const Digits whole = read_digits(text, length, at);
  Digits fraction;
  bool decimal = false;
  if (at < length && text[at] == '.') {
    decimal = true;
    ++at;
    fraction = read_digits(text, length, at);
  }
  if (whole.count == 0 && fraction.count == 0) return ANGMOM_PARSE_NOT_A_NUMBER;
  // An exponent ("1e3", "1.5E+0") or a decimal in a fraction ("1.5/2"): a number, but written in
  // a way the programs do not read.
  if (at < length && (text[at] == 'e' || text[at] == 'E')) {
    std::size_t after = at + 1;
    if (after < length && (text[after] == '+' || text[after] == '-')) ++after;
    if (read_digits(text, length, after).count > 0 && after == length) {
      return ANGMOM_PARSE_NOTATION;
    }
    return ANGMOM_PARSE_NOT_A_NUMBER;
  }
  if (at < length && text[at] == '/') {
    ++at;
    const Digits denominator = read_digits(text, length, at);
    if (at != length || denominator.count == 0) return ANGMOM_PARSE_NOT_A_NUMBER;
    if (decimal) return ANGMOM_PARSE_NOTATION;
    bool fits = true;
    const long long p = small_value(text, whole, fits);
    const long long q = small_value(text, denominator, fits);
    if (fits && q == 0) return ANGMOM_PARSE_NOT_A_NUMBER;
    if (!fits) {
      // A denominator of zeros alone is still zero, however long.
      bool zero = true;
      for (std::size_t i = denominator.start; i < denominator.start + denominator.count; ++i) {
        zero = zero && text[i] == '0';
      }
      if (zero) return ANGMOM_PARSE_NOT_A_NUMBER;
      return big_fraction(text, whole, denominator, negative, two_value);
    }
    if ((2 * p) % q != 0) return ANGMOM_PARSE_NOT_HALF_WHOLE;
    *two_value = held(2 * p / q, negative);
    return ANGMOM_PARSE_OK;
  }
  if (at != length) return ANGMOM_PARSE_NOT_A_NUMBER;
  // A whole number or a decimal: every fraction digit after the first must be 0, and the first
  // 0 or 5.
  int half = 0;
  for (std::size_t i = fraction.start; i < fraction.start + fraction.count; ++i) {
    const char digit = text[i];
    if (i == fraction.start && digit == '5') {
      half = 1;
    } else if (digit != '0') {
      return ANGMOM_PARSE_NOT_HALF_WHOLE;
    }
  }
  bool fits = true;
  const long long value = small_value(text, whole, fits);
  *two_value = held(fits ? 2 * value + half : held_magnitude, negative);
  return ANGMOM_PARSE_OK;
}

extern "C" const char* angmom_parse_message(int status) {
  switch (status) {
    case ANGMOM_PARSE_NOT_A_NUMBER:
      return "not a number";
    case ANGMOM_PARSE_NOT_HALF_WHOLE:
      return "not a whole or half-whole number";
    case ANGMOM_PARSE_NOTATION:
      return "written in a notation that is not read (give 1000, 1.5 or 3/2)";
    default:
      return nullptr;
  }
}
