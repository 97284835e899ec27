// Spins and coefficients as printf prints them, formatted here rather than by printf because
// they are most of the output: "%1.1lf" of a whole or half-whole value, "%lf" of a coefficient up
// to 2^20 and "%i" are exact integer work. Any other value goes to printf.
#include "format.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

DisplayForm display_form(double coefficient, int search_bound) {
  const SquareFraction record = exact_form(coefficient, search_bound);
  if (record.numerator == -1) return {DisplayKind::decimal, record};
  if (record.numerator == 0 || record.numerator == record.denominator) {
    return {DisplayKind::integer, record};
  }
  return {DisplayKind::bracket, record};
}

namespace {

constexpr int largest_target = 1000000;

// |value| in millionths, rounded as "%lf" rounds it (the exact binary value, halfway cases to
// even), for |value| below 2^20.
unsigned long long millionths_of(double value) {
  const double magnitude = std::fabs(value);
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
  if (shift >= 128) return 0;
  const Wide quotient = scaled >> shift;
  const Wide remainder = scaled - (quotient << shift);
  const Wide half = static_cast<Wide>(1) << (shift - 1);
  auto millionths = static_cast<unsigned long long>(quotient);
  if (remainder > half || (remainder == half && millionths % 2 != 0)) ++millionths;
  return millionths;
}

}  // namespace

ExactFormMemo::ExactFormMemo(int search_bound)
    : bound_(search_bound),
      // calloc's large blocks come as untouched zero pages: only the targets met cost memory.
      records_(static_cast<unsigned*>(std::calloc(largest_target + 1, sizeof(unsigned)))) {
  if (records_ == nullptr) throw std::bad_alloc();
}

ExactFormMemo::~ExactFormMemo() { std::free(records_); }

SquareFraction ExactFormMemo::record(int target, char sign) {
  // Fractions up to the bound 1000 fit the packing; others are searched each time.
  if (target < 1 || target > largest_target || bound_ > 1000) {
    return exact_form_of_target(target, sign, bound_);
  }
  unsigned& known = records_[target];
  if (known == 0) {
    const SquareFraction found = exact_form_of_target(target, sign, bound_);
    known = found.numerator == -1 ? 1u
                                  : 2u + static_cast<unsigned>(found.numerator) * 1024u +
                                        static_cast<unsigned>(found.denominator);
  }
  if (known == 1) return {-1, bound_, sign};
  return {static_cast<int>((known - 2) / 1024), static_cast<int>((known - 2) % 1024), sign};
}

DisplayForm ExactFormMemo::form_from(const SquareFraction& record) {
  if (record.numerator == -1) return {DisplayKind::decimal, record};
  if (record.numerator == 0 || record.numerator == record.denominator) {
    return {DisplayKind::integer, record};
  }
  return {DisplayKind::bracket, record};
}

bool ExactFormMemo::settled_form(double lowest, double highest, DisplayForm& form) {
  if (!(lowest <= highest) || !(highest - lowest < 1)) return false;  // NaN or infinite ends
  // The target and the millionths never decrease with |c|: where they agree at the smallest
  // and the largest |c| of the interval, they agree throughout.
  const bool across_zero = lowest <= 0 && highest >= 0;
  const double small = across_zero ? 0.0 : std::fmin(std::fabs(lowest), std::fabs(highest));
  const double large = std::fmax(std::fabs(lowest), std::fabs(highest));
  const int target = exact_form_target(small);
  if (exact_form_target(large) != target) return false;
  // A square of 0 in millionths shows as 0, whatever the sign.
  if (target == 0) {
    form = {DisplayKind::integer, {0, 0, '+'}};
    return true;
  }
  // From here 0 is outside the interval: a target of 1 or more needs |c| above 7e-4.
  form = form_from(record(target, lowest > 0 ? '+' : '-'));
  if (form.kind != DisplayKind::decimal) return true;
  return large < 1048576.0 && millionths_of(small) == millionths_of(large);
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
  if (!(std::fabs(value) < 1048576.0)) {
    put_printf(true, value);
    return;
  }
  const unsigned long long millionths = millionths_of(value);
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
