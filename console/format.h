// The text of spins and coefficients, formatted into the bytes that the programs' printf-style
// conversions print, and the display rule that chooses a coefficient's form.
//
// State and threads: the display rule and format_spin keep no state, and the spin texts are a
// constant table formed by the compiler; they are safe from several threads. A LineText holds its
// length and writes only into the storage it is given, and an ExactFormMemo keeps the records it
// has found: one object must not be used from several threads at once, separate objects may.
#ifndef CONSOLE_FORMAT_H
#define CONSOLE_FORMAT_H

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "kernel.h"

// ---- The display rule -----------------------------------------------------------------------

// Which form a coefficient is printed in, chosen by its exact-form record, tested in this order:
// - decimal: no fraction matched (numerator -1): the coefficient with six decimals, "%lf";
// - integer: numerator 0 (the square is 0 to a millionth) or numerator equal to the denominator
//   (the square is 1, found as 1/1): the numerator alone, 0 or 1, with no sign;
// - bracket: any other record, [±n/d], which stands for ±√(n/d).
enum class DisplayKind { decimal, integer, bracket };
struct DisplayForm {
  DisplayKind kind;
  SquareFraction record;  // from exact_form(coefficient, search_bound)
};
DisplayForm display_form(double coefficient, int search_bound);
// The same rule on a record already found.
DisplayForm display_form_of_record(const SquareFraction& record);

// The exact-form records of the squares met, remembered by their target (the square in
// millionths, 1 to 1000000, as exact_form_target rounds it). Which targets any fraction n/d
// (n <= d <= bound) rounds to is marked in a bit set of 125 kB, which stays in cache: for the
// bound 100 by the compiler, for other bounds up to 100 all at once when the first target is met
// (their fractions, some 20 microseconds for 100), for larger bounds (half a million fractions)
// one target at a time, by its search. The first
// fraction of each such target is searched once and kept in a hash table. State: the records;
// one object must not be used from several threads at once.
class ExactFormMemo {
 public:
  explicit ExactFormMemo(int search_bound);
  ExactFormMemo(const ExactFormMemo&) = delete;
  ExactFormMemo& operator=(const ExactFormMemo&) = delete;
  ~ExactFormMemo();

  int search_bound() const { return bound_; }
  // What exact_form(c, search_bound) gives a coefficient c of that target and sign.
  SquareFraction record(int target, char sign);
  // display_form(coefficient, search_bound), from the memo.
  DisplayForm form_of(double coefficient) { return display_form_of_record(record_of(coefficient)); }

  // The form in which every double within `reach` of `value` is displayed, where they all print
  // the same text: the same form and exact-form record and, for a decimal, the same sign and six
  // decimals, given in `millionths` (|value| in millionths, rounded). False where two of them may
  // print differently, or the reach is not below 1e-3. Inline: the expansions ask it of every
  // coefficient.
  bool settled_form(double value, double reach, DisplayForm& form, unsigned long long& millionths) {
    if (!(reach < 1e-3)) return false;  // an infinite or NaN reach too
    // Every c within the reach has c² within (2|value| + reach) × reach of value², and so its
    // square in millionths, as exact_form_target rounds it, within that much (scaled) plus 1e-9
    // (the roundings of up to 2e6) of the square computed here: where that keeps clear of the
    // halfway points, all of them round to the same target.
    const double size = std::fabs(value);
    const double square = (value * value) * 1e6;
    if (!(square < 2e6)) return false;
    const double target = nearest_integer(square);
    const double square_reach = (2 * size + reach) * reach * 1e6 * (1 + 1e-6) + 1e-9;
    if (!(std::fabs(square - target) + square_reach < 0.5)) return false;
    // A square of 0 in millionths shows as 0, whatever the sign.
    const int whole_target = static_cast<int>(target);
    if (whole_target == 0) {
      form = {DisplayKind::integer, {0, 0, '+'}};
      return true;
    }
    // From here every c is at least 7e-4 from 0, so all have the sign of value.
    const char sign = value >= 0 ? '+' : '-';
    if (matchable(whole_target)) {
      form = display_form_of_record(record(whole_target, sign));
      if (form.kind != DisplayKind::decimal) return true;
    } else {
      form = {DisplayKind::decimal, {-1, bound_, sign}};
    }
    // The same for |c| in millionths.
    const double scaled = size * 1e6;
    const double nearest = nearest_integer(scaled);
    if (!(std::fabs(scaled - nearest) + reach * 1e6 * (1 + 1e-6) + 1e-9 < 0.5)) return false;
    millionths = static_cast<unsigned long long>(nearest);
    return true;
  }

  // The margins of settled_form for every value of at most `size` in magnitude and the reach
  // `reach`, formed once for a column of estimates that share them: a larger size or reach only
  // widens the margins, so the test with them settles no value that settled_form would not.
  struct Margins {
    double size;    // the largest magnitude they hold for
    double square;  // the reach of the square in millionths
    double scaled;  // the reach of the magnitude in millionths
    bool usable;    // the reach is below 1e-3 (not infinite, not a NaN), the size below 1.4
  };
  static Margins margins(double size, double reach) {
    return {size, (2 * size + reach) * reach * 1e6 * (1 + 1e-6) + 1e-9,
            reach * 1e6 * (1 + 1e-6) + 1e-9, reach < 1e-3 && size < 1.4};
  }
  // settled_form with the margins prepared: the same answers wherever it settles, for a value
  // within the margins' size (so that its square stays below 2e6 millionths); false beyond it.
  bool settled_form_within(const Margins& margins, double value, DisplayForm& form,
                           unsigned long long& millionths) {
    const double size = std::fabs(value);
    if (!(margins.usable && size <= margins.size)) return false;
    const double square = (value * value) * 1e6;
    const double target = nearest_integer(square);
    if (!(std::fabs(square - target) + margins.square < 0.5)) return false;
    const int whole_target = static_cast<int>(target);
    if (whole_target == 0) {
      form = {DisplayKind::integer, {0, 0, '+'}};
      return true;
    }
    if (matchable(whole_target)) {
      form = display_form_of_record(record(whole_target, value >= 0 ? '+' : '-'));
      if (form.kind != DisplayKind::decimal) return true;
    } else {
      form = {DisplayKind::decimal, {-1, bound_, value >= 0 ? '+' : '-'}};
    }
    const double scaled = size * 1e6;
    const double nearest = nearest_integer(scaled);
    if (!(std::fabs(scaled - nearest) + margins.scaled < 0.5)) return false;
    millionths = static_cast<unsigned long long>(nearest);
    return true;
  }

 private:
  // The integer nearest to a value from 0 to 2^52, halfway cases to even, in two exact
  // operations.
  static double nearest_integer(double value) {
    constexpr double two_to_52 = 4503599627370496.0;
    return (value + two_to_52) - two_to_52;
  }
  // Whether some fraction rounds to the target (1 to 1000000); true for bounds beyond 1000,
  // whose targets are searched each time.
  bool matchable(int target) {
    if (!marked_) {  // the common case, a bound up to 100 once marked, first
      if (bound_ > 1000) return true;
      if (bound_ <= 100) {
        mark_all();
      } else if ((searched_[target >> 6] >> (target & 63) & 1) == 0) {
        search(target);
      }
    }
    return (matchable_bits_[target >> 6] >> (target & 63) & 1) != 0;
  }
  SquareFraction record_of(double coefficient) {
    return record(exact_form_target(coefficient), coefficient >= 0 ? '+' : '-');
  }
  void mark_all();
  void search(int target);
  int bound_;
  std::uint64_t* matchable_;  // by target, a bit: some fraction rounds to it (the block)
  // The bits read: matchable_, or for the bound 100 the compiler's table of them.
  const std::uint64_t* matchable_bits_;
  std::uint64_t* searched_;  // by target, a bit: searched yet (bounds above 100)
  bool marked_ = false;      // whether the bits are set yet (bounds up to 100)
  // The first fraction of each target searched, 1 + n * 1024 + d, in a hash table by target
  // (target << 32 | fraction, 0 for a free slot): a few hundred kilobytes at most, where an
  // array by target would touch a page of memory for nearly every target met.
  unsigned find_fraction(int target) const;  // 0 where not kept
  void keep_fraction(int target, unsigned fraction);
  std::size_t slot_of(int target) const {
    return static_cast<std::size_t>(static_cast<std::uint32_t>(target) * 2654435769u) >>
           (32 - fraction_bits_);
  }
  int fraction_bits_ = 10;  // 1024 slots to start, 8 kB
  std::size_t fraction_count_ = 0;
  std::vector<std::uint64_t> fractions_;
};

// ---- Line text --------------------------------------------------------------------------------

// "00" to "99", two bytes each.
inline constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// "%1.1lf" of k / 2 for |k| up to tabulated_halves, the spins and projections of nearly every
// run, each padded to 8 bytes so that it is copied whole.
constexpr int tabulated_halves = 1024;
struct SpinText {
  char text[8];
  std::size_t length;
};
extern const std::array<SpinText, 2 * tabulated_halves + 1> spin_texts;

// A line formatted into caller-provided storage, which must have room for every byte put. The
// spins and coefficients come out as printf prints them, with integer work where that gives the
// same bytes (whole and half-whole spins, coefficients below 2^20) and printf otherwise, which
// needs up to 400 bytes for one value.
class LineText {
 public:
  explicit LineText(char* storage) : text_(storage) {}

  void put(char c) { text_[length_++] = c; }
  void put(const char* s) { put(s, std::strlen(s)); }
  void put(const char* bytes, std::size_t count) {
    std::memcpy(text_ + length_, bytes, count);
    length_ += count;
  }
  // The decimal digits of `value`, at least `least_digits` of them (leading zeros).
  void put_integer(unsigned long long value, int least_digits = 1);
  // What "%1.1lf" prints: one decimal; a negative zero prints as -0.0. Copies 8 bytes for a
  // tabulated value, so the storage must have room for 7 bytes beyond the text.
  void put_spin(double value) {
    const double twice = value * 2;
    if (twice >= -tabulated_halves && twice <= tabulated_halves) {
      const int halves = static_cast<int>(twice);
      if (halves == twice && !(value == 0 && std::signbit(value))) {
        const SpinText& entry = spin_texts[static_cast<std::size_t>(halves + tabulated_halves)];
        std::memcpy(text_ + length_, entry.text, sizeof entry.text);
        length_ += entry.length;
        return;
      }
    }
    put_untabulated_spin(value);
  }
  // What "%lf" prints: the exact binary value rounded to six decimals, halfway cases to even.
  void put_decimal(double value);
  // What put_decimal prints for a value of that sign and size in millionths.
  void put_millionths(bool negative, unsigned long long millionths);
  // Spins separated by commas, each as put_spin prints it.
  void put_spins(const double values[], int count);

  const char* text() const { return text_; }
  std::size_t length() const { return length_; }

 private:
  void put_printf(bool six_decimals, double value);
  void put_untabulated_spin(double value);
  char* text_;
  std::size_t length_ = 0;
};

// The bytes that "%1.1lf" prints for a value, written to `text` (room for 400 bytes); the number
// of bytes.
std::size_t format_spin(double value, char* text);

#endif  // CONSOLE_FORMAT_H
