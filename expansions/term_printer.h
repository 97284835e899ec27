// The term printer of the expansions: the term line's text (lead, coefficient, ket) written
// straight into the output, from the estimate wherever that settles the printed text. What each
// term takes is inline here, for the generators' loops; the rest is in term_printer.cpp. One
// thread, as the rest of the expansions.
#ifndef EXPANSIONS_TERM_PRINTER_H
#define EXPANSIONS_TERM_PRINTER_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console.h"
#include "expansion.h"
#include "format.h"
#include "kernel.h"

// The settings of the process, which limit_output_lines, evaluate_every_coefficient and
// print_through_term_printer (in expansion.h) set and the term lines and state headers read;
// defined in term_printer.cpp.
namespace expansion_settings {
extern long long line_limit;  // 0 for none
extern long long lines_written;
extern void (*line_limit_reached)();
extern bool every_coefficient_evaluated;
extern bool term_printer_forced;

// Counts one more state or term line against the bound, if any: past it, calls the bound's
// function, which does not return.
inline void count_line() {
  if (line_limit != 0 && ++lines_written > line_limit) line_limit_reached();
}
}  // namespace expansion_settings

// The exact-form records of the run's search bound, which the term lines of every state share:
// the programs use one bound each, and another bound starts the records afresh.
ExactFormMemo& exact_form_memo(int bound);

// The ket of every product state of a run, "|j1,j2;m1,m2> \n", formatted when first printed and
// copied whole after that: each product state appears in many coupled states. The texts are kept
// by the total projection M, then the projections but the last (which M implies), so that the
// terms of one coupled state, which share M, find theirs side by side. The store is address space
// from calloc, mapped only where texts are kept: up to 2^23 places (at most 512 MB of address
// space); larger runs format each ket afresh. A projection of a j of 0 is 0.0 or -0.0, as the
// loops hold it; the text remembers which, and another sign is formatted afresh.
class KetTexts {
 public:
  // For the typed spins `j` in ket order; keeps the texts when they are the same, bit for bit.
  void prepare(const double j[], int count) {
    bool same = count == count_;
    for (int i = 0; same && i < count; ++i) {
      same = std::signbit(j_[i]) == std::signbit(j[i]) && j_[i] == j[i];
    }
    if (same) return;
    count_ = count;
    std::memcpy(j_, j, sizeof(double) * static_cast<std::size_t>(count));
    LineText start(start_);
    start.put('|');
    start.put_spins(j, count);
    start.put(';');
    start_length_ = start.length();
    // The longest text: every projection at its most negative, plus "> \n".
    std::size_t longest = start_length_ + 3 + static_cast<std::size_t>(count - 1);
    double places = 1, total = 0;
    zero_slots_ = 0;
    for (int i = 0; i < count; ++i) {
      char text[400];
      longest += format_spin(-std::fabs(j[i]), text);
      if (i + 1 < count) places *= 2 * j[i] + 1;
      total += j[i];
      if (j[i] == 0) zero_slots_ |= 1u << i;
    }
    places *= 2 * total + 1;
    total_ = total;
    entry_size_ = (longest + 2 + 7) / 8 * 8;
    std::free(entries_);
    entries_ = nullptr;
    if (places <= (1 << 23) && places * static_cast<double>(entry_size_) <= (512 << 20)) {
      // Zeros mark texts not formatted yet; the slack lets the last one be copied in 64 bytes.
      places_ = static_cast<std::size_t>(places);
      entries_ = static_cast<unsigned char*>(std::calloc(places_ * entry_size_ + 64, 1));
    }
    std::size_t stride = 1;
    for (int i = count - 2; i >= 0; --i) {
      strides_[i] = stride;
      stride *= static_cast<std::size_t>(2 * j[i] + 1);
    }
    total_stride_ = stride;
  }

  // Writes the ket of the projections `m` at `at`; gives its end.
  char* put(char* at, const double m[]) {
    if (entries_ == nullptr) return put_afresh(at, m);
    double projection = m[count_ - 1];
    std::size_t index = 0;
    for (int i = 0; i + 1 < count_; ++i) {
      projection += m[i];
      index += static_cast<std::size_t>(static_cast<int>(m[i] + j_[i])) * strides_[i];
    }
    index += static_cast<std::size_t>(static_cast<int>(projection + total_)) * total_stride_;
    unsigned char* entry = entries_ + index * entry_size_;
    // The terms of a state walk their kets up (three and four momenta) or down (two): the texts
    // a few terms ahead either way are fetched while this line is written.
    if (index + 4 < places_) __builtin_prefetch(entry + 4 * entry_size_);
    if (index >= 4) __builtin_prefetch(entry - 4 * entry_size_);
    unsigned zero_signs = 0;
    if (zero_slots_ != 0) {
      for (int i = 0; i < count_; ++i) {
        if (std::signbit(m[i])) zero_signs |= 1u << i;
      }
      zero_signs &= zero_slots_;
    }
    if (entry[0] == 0) {
      char* text = reinterpret_cast<char*>(entry) + 2;
      entry[0] = static_cast<unsigned char>(put_afresh(text, m) - text);
      entry[1] = static_cast<unsigned char>(zero_signs);
    } else if (entry[1] != zero_signs) {
      return put_afresh(at, m);
    }
    if (entry_size_ <= 66) {
      std::memcpy(at, entry + 2, 64);
    } else {
      std::memcpy(at, entry + 2, entry[0]);
    }
    return at + entry[0];
  }

 private:
  char* put_afresh(char* at, const double m[]) const {
    std::memcpy(at, start_, start_length_);
    LineText projections(at + start_length_);
    projections.put_spins(m, count_);
    char* end = at + start_length_ + projections.length();
    std::memcpy(end, "> \n", 3);
    return end + 3;
  }

  double j_[4] = {};
  int count_ = 0;
  double total_ = 0;               // the sum of the typed spins
  char start_[longest_line] = {};  // "|j1,j2,...;"
  std::size_t start_length_ = 0;
  unsigned zero_slots_ = 0;  // the slots whose j is 0, by bit
  std::size_t strides_[4] = {}, total_stride_ = 0;
  std::size_t entry_size_ = 0;        // the length, the zero signs, the text
  std::size_t places_ = 0;            // the number of entries
  unsigned char* entries_ = nullptr;  // none: each ket formatted afresh
};

// A coupled state's relation to its mirror image: the state with every projection negated, whose
// terms are this state's in reverse order, each coefficient times `sign` (the product over the
// factors of (-1)^(ja + jb - jc), from <ja -ma, jb -mb | jc -mc> = (-1)^(ja + jb - jc) <ja ma, jb
// mb | jc mc>). The states of one set of coupled momenta come with M from J down to -J, so each
// state of M < 0 follows its image of -M > 0.
struct StateMirror {
  int two_m;  // the state's doubled total projection
  int sign;   // 1 or -1
};

// (-1)^(ja + jb - jc), the sign a coupling's coefficients take in the mirror image.
inline int mirror_sign(double ja, double jb, double jc) {
  return ((doubled_if_half_whole(ja) + doubled_if_half_whole(jb) - doubled_if_half_whole(jc)) / 2) %
                     2 ==
                 0
             ? 1
             : -1;
}

// The coefficient text of a term whose estimate settled it, as the mirror image takes it, in 32
// bits: whether it was settled (else the term was evaluated on its own, and so must its image be),
// its sign, its form, and the millionths of a decimal or the exact form's n × 1024 + d.
class SettledText {
 public:
  static SettledText unsettled() { return SettledText(0); }
  static SettledText of(const DisplayForm& form, bool negative, unsigned long long millionths) {
    unsigned long long payload = millionths;
    if (form.kind != DisplayKind::decimal) {
      if (form.record.numerator >= 1024 || form.record.denominator >= 1024) return unsettled();
      payload = static_cast<unsigned long long>(form.record.numerator) * 1024 +
                static_cast<unsigned long long>(form.record.denominator);
      negative = form.record.sign == '-';
    }
    if (payload >= payload_limit) return unsettled();
    return SettledText(settled_bit | (negative ? negative_bit : 0u) |
                       static_cast<std::uint32_t>(form.kind) << kind_shift |
                       static_cast<std::uint32_t>(payload));
  }
  bool settled() const { return (bits_ & settled_bit) != 0; }
  bool negative() const { return (bits_ & negative_bit) != 0; }
  DisplayKind kind() const { return static_cast<DisplayKind>(bits_ >> kind_shift & 3); }
  unsigned long long millionths() const { return bits_ & (payload_limit - 1); }
  // The exact form, with the sign given.
  DisplayForm form(bool negative) const {
    const auto payload = static_cast<int>(bits_ & (payload_limit - 1));
    return {kind(), {payload / 1024, payload % 1024, negative ? '-' : '+'}};
  }

 private:
  explicit SettledText(std::uint32_t bits) : bits_(bits) {}
  static constexpr std::uint32_t settled_bit = 1u << 31, negative_bit = 1u << 30;
  static constexpr int kind_shift = 28;
  static constexpr std::uint32_t payload_limit = 1u << kind_shift;
  std::uint32_t bits_;
};

// Prints the terms of one state as term lines: 20 spaces, the lead character ('=' for the first
// term, '+' after it), the coefficient in the form its exact-form record selects ("(0.046524)",
// "[  1 ]" or "[+1/2]", search bound `exact_form_bound`), then the ket "|j,...;m,...> \n" of
// the typed j values `j` (in ket order) and the projections. The coefficient's text is that of
// its evaluation, taken from the estimate wherever that settles it. The lines of about a kilobyte
// are handed to the output together, the last when the printer is destroyed: nothing else may be
// printed while a printer lives.
class TermPrinter final : public TermSink {
 public:
  // A state of M > 0 keeps its settled texts for its image; a state of M < 0 takes them from its
  // image: every value printed for a term lies within 1e-10 of its exact coefficient, which is
  // `sign` times that of the image's term, whose settled text holds for every value that near.
  TermPrinter(const double j[], int count, int exact_form_bound, StateMirror mirror = {0, 1});
  TermPrinter(const TermPrinter&) = delete;
  TermPrinter& operator=(const TermPrinter&) = delete;
  ~TermPrinter();
  // Inline, so that the generators' loops take it in.
  void term(const double m[], const TermCoefficient& coefficient) override;
  bool wants_estimate() override {
    return replayed_ == nullptr || terms_ >= replayed_->size() ||
           !(*replayed_)[replayed_->size() - 1 - terms_].settled();
  }

 private:
  char* put_evaluated(char* at, const TermCoefficient& coefficient);
  void hand_over();
  ExactFormMemo& memo_;
  KetTexts& kets_;  // the run's ket texts, formatted once each
  char lead_ = '=';
  char* pending_ = nullptr;  // the lines not yet handed to the output, from begin_line
  char* pending_end_ = nullptr;
  std::vector<SettledText>* recorded_ = nullptr;        // M > 0: the texts kept for the image
  const std::vector<SettledText>* replayed_ = nullptr;  // M < 0: the image's texts
  bool flip_ = false;                                   // the image's sign is -1
  std::size_t terms_ = 0;                               // the terms printed so far
};

namespace term_text {

// The 20 spaces and the lead of a term line, in 24 bytes so that they are copied whole.
inline constexpr char first_lead[24] = "                    =";
inline constexpr char next_lead[24] = "                    +";

// A decimal coefficient of that sign and size in millionths, "(-0.046524)".
inline char* put_decimal_coefficient(char* at, bool negative, unsigned long long millionths) {
  // Coefficients are at most 1 in size, so their whole part is nearly always a single digit.
  unsigned long long whole = 0;
  auto decimals = static_cast<unsigned>(millionths);
  if (millionths >= 1000000) {
    whole = millionths / 1000000;
    decimals = static_cast<unsigned>(millionths % 1000000);
  }
  at[0] = '(';
  at[1] = '-';
  at += negative ? 2 : 1;
  if (whole < 10) {
    *at++ = static_cast<char>('0' + whole);
  } else {
    LineText digits(at);
    digits.put_integer(whole);
    at += digits.length();
  }
  // "." and the six decimals, two at a time.
  const unsigned high = decimals / 10000, low = decimals - high * 10000;
  const unsigned middle = low / 100, last = low - middle * 100;
  at[0] = '.';
  std::memcpy(at + 1, digit_pairs + 2 * high, 2);
  std::memcpy(at + 3, digit_pairs + 2 * middle, 2);
  std::memcpy(at + 5, digit_pairs + 2 * last, 2);
  at[7] = ')';
  return at + 8;
}

// A whole number below 1000 (the exact forms' numerators and denominators) as digits; others
// by put_integer.
inline char* put_small(char* at, int value) {
  if (value < 10) {
    *at = static_cast<char>('0' + value);
    return at + 1;
  }
  if (value < 100) {
    std::memcpy(at, digit_pairs + 2 * value, 2);
    return at + 2;
  }
  if (value < 1000) {
    *at = static_cast<char>('0' + value / 100);
    std::memcpy(at + 1, digit_pairs + 2 * (value % 100), 2);
    return at + 3;
  }
  LineText digits(at);
  digits.put_integer(static_cast<unsigned long long>(value));
  return at + digits.length();
}

// An exact form, "[  1 ]" or "[+1/2]".
inline char* put_exact_coefficient(char* at, const DisplayForm& form) {
  if (form.kind == DisplayKind::integer) {
    std::memcpy(at, "[  ", 3);
    at = put_small(at + 3, form.record.numerator);
    std::memcpy(at, " ]", 2);
    return at + 2;
  }
  at[0] = '[';
  at[1] = form.record.sign;
  at = put_small(at + 2, form.record.numerator);
  *at = '/';
  at = put_small(at + 1, form.record.denominator);
  *at = ']';
  return at + 1;
}

}  // namespace term_text

__attribute__((always_inline)) inline void TermPrinter::term(
    const double m[], const TermCoefficient& coefficient_source) {
  // Every value the evaluation may give lies within this reach of the estimate; the margin
  // covers the rounding of the two ends.
  const Bounded& estimate = coefficient_source.estimate;
  const double reach = (estimate.error + largest_printed_error) * (1 + 1e-6);
  DisplayForm form{};
  unsigned long long millionths = 0;
  // Lines are gathered in the room of one output line, up to a margin for the longest term line.
  using namespace expansion_settings;
  if (pending_ == nullptr) pending_ = pending_end_ = begin_line();
  count_line();
  char* at = pending_end_;
  std::memcpy(at, lead_ == '=' ? term_text::first_lead : term_text::next_lead,
              sizeof term_text::first_lead);
  at += 21;
  lead_ = '+';
  SettledText image = SettledText::unsettled();
  if (replayed_ != nullptr && terms_ < replayed_->size()) {
    image = (*replayed_)[replayed_->size() - 1 - terms_];
  }
  ++terms_;
  if (image.settled()) {
    // The image's text, with its sign flipped where the image's sign is -1.
    const bool negative = image.negative() != flip_;
    at = image.kind() == DisplayKind::decimal
             ? term_text::put_decimal_coefficient(at, negative, image.millionths())
             : term_text::put_exact_coefficient(at, image.form(negative));
  } else if (!every_coefficient_evaluated &&
             memo_.settled_form(estimate.value, reach, form, millionths)) {
    const bool negative = estimate.value < 0;
    at = form.kind == DisplayKind::decimal
             ? term_text::put_decimal_coefficient(at, negative, millionths)
             : term_text::put_exact_coefficient(at, form);
    if (recorded_ != nullptr) recorded_->push_back(SettledText::of(form, negative, millionths));
  } else {
    at = put_evaluated(at, coefficient_source);
    if (recorded_ != nullptr) recorded_->push_back(SettledText::unsettled());
  }
  at = kets_.put(at, m);
  pending_end_ = at;
  // Under a line bound each line is handed over at once, so that none is lost when it is reached.
  if (static_cast<std::size_t>(at - pending_) > longest_line - 256 || line_limit != 0) {
    hand_over();
  }
}

#endif  // EXPANSIONS_TERM_PRINTER_H
