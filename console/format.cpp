// Spins and coefficients as printf prints them, formatted here rather than by printf because
// they are most of the output: "%1.1lf" of a whole or half-whole value, "%lf" of a coefficient up
// to 2^20 and "%i" are exact integer work. Any other value goes to printf.
#include "format.h"

#include <array>
#include <cmath>
#include <cstdio>

DisplayForm display_form(double coefficient, int search_bound) {
  const SquareFraction record = exact_form(coefficient, search_bound);
  if (record.numerator == -1) return {DisplayKind::decimal, record};
  if (record.numerator == 0 || record.numerator == record.denominator) {
    return {DisplayKind::integer, record};
  }
  return {DisplayKind::bracket, record};
}

namespace {

constexpr std::array<SpinText, 2 * tabulated_halves + 1> spin_table() {
  std::array<SpinText, 2 * tabulated_halves + 1> texts{};
  for (int k = -tabulated_halves; k <= tabulated_halves; ++k) {
    SpinText& entry = texts[static_cast<std::size_t>(k + tabulated_halves)];
    std::size_t length = 0;
    if (k < 0) entry.text[length++] = '-';
    const int halves = k < 0 ? -k : k;
    char digits[8] = {};
    int count = 0;
    for (int whole = halves / 2; count == 0 || whole != 0; whole /= 10) {
      digits[count++] = static_cast<char>('0' + whole % 10);
    }
    while (count > 0) entry.text[length++] = digits[--count];
    entry.text[length++] = '.';
    entry.text[length++] = halves % 2 != 0 ? '5' : '0';
    entry.length = length;
  }
  return texts;
}

}  // namespace

// Formed by the compiler.
constexpr std::array<SpinText, 2 * tabulated_halves + 1> spin_texts = spin_table();

void LineText::put_integer(unsigned long long value, int least_digits) {
  // Two digits at a time, from the right.
  static constexpr char pairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  char digits[24];
  int count = 0;
  while (value >= 100) {
    const auto pair = static_cast<std::size_t>(value % 100) * 2;
    value /= 100;
    digits[count++] = pairs[pair + 1];
    digits[count++] = pairs[pair];
  }
  if (value >= 10) {
    const auto pair = static_cast<std::size_t>(value) * 2;
    digits[count++] = pairs[pair + 1];
    digits[count++] = pairs[pair];
  } else {
    digits[count++] = static_cast<char>('0' + value);
  }
  while (count < least_digits) digits[count++] = '0';
  while (count > 0) text_[length_++] = digits[--count];
}

void LineText::put_printf(bool six_decimals, double value) {
  const int written = std::snprintf(text_ + length_, 400, six_decimals ? "%lf" : "%1.1lf", value);
  if (written > 0) length_ += static_cast<std::size_t>(written);
}

void LineText::put_untabulated_spin(double value) {
  // Whole and half-whole values up to 2^52 by integer work.
  const double magnitude = std::fabs(value);
  const double twice_magnitude = magnitude * 2;
  if (!(twice_magnitude < 9007199254740992.0) || twice_magnitude != std::floor(twice_magnitude)) {
    put_printf(false, value);
    return;
  }
  if (std::signbit(value)) put('-');
  const auto halves = static_cast<unsigned long long>(twice_magnitude);
  put_integer(halves / 2);
  put(halves % 2 != 0 ? ".5" : ".0");
}

void LineText::put_decimal(double value) {
  const double magnitude = std::fabs(value);
  if (!(magnitude < 1048576.0)) {
    put_printf(true, value);
    return;
  }
  // magnitude = mantissa × 2^-shift, read off its bits, so the millionths are
  // mantissa × 10^6 shifted right by `shift` bits.
  unsigned long long bits = 0;
  std::memcpy(&bits, &magnitude, sizeof bits);
  const int biased_exponent = static_cast<int>(bits >> 52);
  unsigned long long mantissa = bits & ((1ULL << 52) - 1);
  if (biased_exponent != 0) mantissa |= 1ULL << 52;  // not subnormal
  const int shift = 1075 - (biased_exponent != 0 ? biased_exponent : 1);
  __extension__ typedef unsigned __int128 Wide;
  const Wide scaled = static_cast<Wide>(mantissa) * 1000000u;
  unsigned long long millionths = 0;
  if (shift < 128) {
    const Wide quotient = scaled >> shift;
    const Wide remainder = scaled - (quotient << shift);
    const Wide half = static_cast<Wide>(1) << (shift - 1);
    millionths = static_cast<unsigned long long>(quotient);
    if (remainder > half || (remainder == half && millionths % 2 != 0)) ++millionths;
  }
  if (std::signbit(value)) put('-');
  put_integer(millionths / 1000000);
  put('.');
  put_integer(millionths % 1000000, 6);
}

void LineText::put_spins(const double values[], int count) {
  for (int i = 0; i < count; ++i) {
    if (i > 0) put(',');
    put_spin(values[i]);
  }
}

std::size_t format_spin(double value, char* text) {
  LineText line(text);
  line.put_spin(value);
  return line.length();
}

std::size_t format_decimal(double value, char* text) {
  LineText line(text);
  line.put_decimal(value);
  return line.length();
}
