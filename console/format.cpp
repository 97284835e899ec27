// Spins and coefficients as printf prints them, formatted here rather than by printf because
// they are most of the output: "%1.1lf" of a whole or half-whole value, "%lf" of a coefficient up
// to 2^20 and "%i" are exact integer work. Any other value goes to printf.
#include "format.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

DisplayForm display_form(double coefficient, int search_bound) {
  return display_form_of_record(exact_form(coefficient, search_bound));
}

DisplayForm display_form_of_record(const SquareFraction& record) {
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

namespace {

constexpr std::size_t bit_words = largest_target / 64 + 1;

// The targets of the 5050 fractions n/d with n <= d <= 100, the bound of every program but
// add_four_pair, marked by the compiler: round(((n × 1.0) / d) × 1.0 × 1000000), halfway cases
// to even, as exact_form_target_of_fraction forms it (the compiler's double arithmetic rounds as
// the machine's does). In the program's read-only pages, which cost no work at a run's start
// and few faults. The test of every target against the search checks it.
struct TargetBits {
  std::uint64_t words[bit_words];
};
constexpr TargetBits targets_of_fractions_to_100() {
  TargetBits bits{};
  constexpr double two_to_52 = 4503599627370496.0;
  for (int d = 1; d <= 100; ++d) {
    for (int n = 1; n <= d; ++n) {
      const double scaled = ((n * 1.0) / d) * 1.0 * 1000000.0;
      const auto target = static_cast<std::size_t>((scaled + two_to_52) - two_to_52);
      bits.words[target / 64] |= std::uint64_t{1} << (target % 64);
    }
  }
  return bits;
}
constexpr TargetBits targets_to_100 = targets_of_fractions_to_100();

}  // namespace

ExactFormMemo::ExactFormMemo(int search_bound) : bound_(search_bound) {
  // One block for the two bit sets: calloc gives a block this large as untouched zero pages, so
  // only the targets met cost memory and time (a block of 125 kB would be cleared whole, at every
  // start of a program).
  auto* words = static_cast<std::uint64_t*>(std::calloc(2 * bit_words, sizeof(std::uint64_t)));
  if (words == nullptr) throw std::bad_alloc();
  matchable_ = words;
  searched_ = words + bit_words;
  fractions_.assign(std::size_t{1} << fraction_bits_, 0);
  matchable_bits_ = matchable_;
  if (bound_ == 100) {
    matchable_bits_ = targets_to_100.words;
    marked_ = true;
  }
}

unsigned ExactFormMemo::find_fraction(int target) const {
  const std::size_t mask = fractions_.size() - 1;
  for (std::size_t at = slot_of(target);; at = (at + 1) & mask) {
    const std::uint64_t slot = fractions_[at];
    if (slot == 0) return 0;
    if (static_cast<int>(slot >> 32) == target) return static_cast<unsigned>(slot);
  }
}

void ExactFormMemo::keep_fraction(int target, unsigned fraction) {
  // Kept at most half full, so that a search ends within a few slots.
  if (2 * (fraction_count_ + 1) > fractions_.size()) {
    std::vector<std::uint64_t> kept;
    kept.swap(fractions_);
    ++fraction_bits_;
    fractions_.assign(std::size_t{1} << fraction_bits_, 0);
    fraction_count_ = 0;
    for (const std::uint64_t slot : kept) {
      if (slot != 0) keep_fraction(static_cast<int>(slot >> 32), static_cast<unsigned>(slot));
    }
  }
  const std::size_t mask = fractions_.size() - 1;
  std::size_t at = slot_of(target);
  while (fractions_[at] != 0) at = (at + 1) & mask;
  fractions_[at] = static_cast<std::uint64_t>(target) << 32 | fraction;
  ++fraction_count_;
}

ExactFormMemo::~ExactFormMemo() { std::free(matchable_); }

void ExactFormMemo::search(int target) {
  searched_[target / 64] |= std::uint64_t{1} << (target % 64);
  const SquareFraction found = exact_form_of_target(target, '+', bound_);
  if (found.numerator < 1) return;
  matchable_[target / 64] |= std::uint64_t{1} << (target % 64);
  keep_fraction(target, 1u + static_cast<unsigned>(found.numerator) * 1024u +
                            static_cast<unsigned>(found.denominator));
}

void ExactFormMemo::mark_all() {
  marked_ = true;
  // The 5050 fractions of the bound 100, each marked at its target.
  for (int d = 1; d <= bound_; ++d) {
    for (int n = 1; n <= d; ++n) {
      const int target = exact_form_target_of_fraction(n, d);
      matchable_[target / 64] |= std::uint64_t{1} << (target % 64);
    }
  }
}

SquareFraction ExactFormMemo::record(int target, char sign) {
  // Fractions up to the bound 1000 fit the packing; others are searched each time.
  if (target < 1 || target > largest_target || bound_ > 1000) {
    return exact_form_of_target(target, sign, bound_);
  }
  if (!matchable(target)) return {-1, bound_, sign};
  unsigned fraction = find_fraction(target);
  if (fraction == 0) {
    const SquareFraction found = exact_form_of_target(target, sign, bound_);
    if (found.numerator < 1) return found;  // not so for a marked target
    fraction = 1u + static_cast<unsigned>(found.numerator) * 1024u +
               static_cast<unsigned>(found.denominator);
    keep_fraction(target, fraction);
  }
  return {static_cast<int>((fraction - 1) / 1024), static_cast<int>((fraction - 1) % 1024), sign};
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
  const char* const pairs = digit_pairs;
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
  // Through a local cursor: stores through char* could otherwise alias length_.
  char* at = text_ + length_;
  for (int i = count; i > 0; --i) *at++ = digits[i - 1];
  length_ += static_cast<std::size_t>(count);
}

void LineText::put_printf(bool six_decimals, double value) {
  const int written = std::snprintf(text_ + length_, 400, six_decimals ? "%lf" : "%1.1lf", value);
  if (written > 0) length_ += static_cast<std::size_t>(written);
}

void LineText::put_untabulated_spin(double value) {
  // Whole and half-whole values up to 2^52 by integer work.
  const double magnitude = std::fabs(value);
  const double twice_magnitude = magnitude * 2;
  if (!(twice_magnitude < 9007199254740992.0) ||
      twice_magnitude != static_cast<double>(static_cast<unsigned long long>(twice_magnitude))) {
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
  put_millionths(std::signbit(value), millionths_of(value));
}

void LineText::put_millionths(bool negative, unsigned long long millionths) {
  if (negative) put('-');
  put_integer(millionths / 1000000);
  // The six decimals as three pairs of digits.
  const auto decimals = static_cast<unsigned>(millionths % 1000000);
  char* at = text_ + length_;
  at[0] = '.';
  std::memcpy(at + 1, digit_pairs + 2 * (decimals / 10000), 2);
  std::memcpy(at + 3, digit_pairs + 2 * (decimals / 100 % 100), 2);
  std::memcpy(at + 5, digit_pairs + 2 * (decimals % 100), 2);
  length_ += 7;
}

void LineText::put_spins(const double values[], int count) {
  // Through a local cursor: stores through char* could otherwise alias length_ at every step.
  char* at = text_ + length_;
  for (int i = 0; i < count; ++i) {
    if (i > 0) *at++ = ',';
    const double value = values[i];
    const double twice = value * 2;
    const bool in_table = twice >= -tabulated_halves && twice <= tabulated_halves;
    const int halves = in_table ? static_cast<int>(twice) : 0;
    if (in_table && halves == twice && !(value == 0 && std::signbit(value))) {
      const SpinText& entry = spin_texts[static_cast<std::size_t>(halves + tabulated_halves)];
      std::memcpy(at, entry.text, sizeof entry.text);
      at += entry.length;
    } else {
      at += format_spin(value, at);
    }
  }
  length_ = static_cast<std::size_t>(at - text_);
}

std::size_t format_spin(double value, char* text) {
  LineText line(text);
  line.put_spin(value);
  return line.length();
}
