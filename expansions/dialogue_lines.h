// The dialogue's term lines, written a coupled state at a time straight from the coupling
// tables: the programs' own loops walk the doubled projections, step through the tables'
// columns and rows in memory order, and print each line from parts kept for the whole state (the
// lead, the typed spins of the ket and the projections of its outer loops) and from the tabulated
// texts of the projections. Every line has the bytes that the term printer (term_printer.h)
// gives it; that printer still serves the runs whose spins pass 512, whose projections have no
// tabulated text. One thread, as the rest of the expansions: the objects here keep the text of
// the last state and the run's exact-form records.
#ifndef EXPANSIONS_DIALOGUE_LINES_H
#define EXPANSIONS_DIALOGUE_LINES_H

#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "clebsch_gordan_table.h"
#include "console.h"
#include "format.h"
#include "kernel.h"
#include "term_printer.h"

// Whether the typed spins `j` have every projection's text in the table of spin texts (|2m| up
// to 1024), so that the dialogue's loops below serve them (unless a test asks for the term
// printer).
inline bool dialogue_lines_serve(const double j[], int count) {
  if (expansion_settings::term_printer_forced) return false;
  for (int i = 0; i < count; ++i) {
    if (!(std::fabs(j[i]) * 2 <= tabulated_halves)) return false;
  }
  return true;
}

// The texts of one slot of the ket by doubled projection, "%1.1lf" of m. A j of 0 has the one
// projection that its loop starts at, -j when the loop runs upward (so -0.0 for a typed 0) and
// j when it runs downward; every other zero projection is +0.0 and prints 0.0.
class ProjectionTexts {
 public:
  void prepare(double j, bool upward) {
    if (j != 0) {
      base_ = spin_texts.data() + tabulated_halves;
      return;
    }
    char text[400];
    zero_.length = format_spin(upward ? -j : j, text);
    std::memcpy(zero_.text, text, sizeof zero_.text);
    base_ = &zero_;  // indexed by 0 only: a j of 0 has only m = 0
  }
  // The texts by 2m, for put_projection.
  const SpinText* base() const { return base_; }
  // Appends the text of 2m = two_m at `at`, with room for 8 bytes; gives its end.
  char* put(char* at, int two_m) const { return put_projection(at, base_, two_m); }
  static char* put_projection(char* at, const SpinText* base, int two_m) {
    const SpinText& entry = base[two_m];
    std::memcpy(at, entry.text, sizeof entry.text);
    return at + entry.length;
  }

 private:
  SpinText zero_{};
  const SpinText* base_ = nullptr;
};

// The fixed part of the kets of a run or of an outer loop, "|j1,j2;" or "|j1,j2,j3,j4;m1,m2,",
// in 64 bytes so that it is copied whole.
struct KetStart {
  char text[64 + 8] = {};
  std::size_t length = 0;
  // The typed spins and the semicolon.
  void set_spins(const double j[], int count) {
    LineText line(text);
    line.put('|');
    line.put_spins(j, count);
    line.put(';');
    length = line.length();
  }
  // This start followed by the projection texts of `count` outer slots, each with its comma.
  void extend(const KetStart& from, const ProjectionTexts* slots[], const int two_m[], int count) {
    std::memcpy(text, from.text, 64);
    char* at = text + from.length;
    for (int i = 0; i < count; ++i) {
      at = slots[i]->put(at, two_m[i]);
      *at++ = ',';
    }
    length = static_cast<std::size_t>(at - text);
  }
  char* put(char* at) const {
    // As few bytes as hold the text, in one of three fixed sizes.
    if (length <= 16) {
      std::memcpy(at, text, 16);
    } else if (length <= 32) {
      std::memcpy(at, text, 32);
    } else {
      std::memcpy(at, text, 64);
    }
    return at + length;
  }
};

// (-1)^(ja + jb - jc) of doubled spins, the sign a coupling's coefficients take in the mirror
// image (see MirrorTexts).
inline int mirror_sign_doubled(int two_ja, int two_jb, int two_jc) {
  return (two_ja + two_jb - two_jc) / 2 % 2 == 0 ? 1 : -1;
}

// The state headers of a run, "\n7. |1.0,1.0;1.0,0.0>\n", as print_state_header prints them:
// the number counted up in place, the typed spins copied from the start of the kets. The header
// starts with its blank line, so it counts as one line of the bound, as there.
class StateHeaders {
 public:
  explicit StateHeaders(const KetStart& start) : start_(start) {}
  // Writes the next state's header at `at`, with the coupled momenta `coupled`; gives its end.
  // Counts one step of the progress line.
  char* put(char* at, const double coupled[], int count) {
    count_progress_step();
    // The next number, by the carry from its last digit.
    int last = digit_count_ - 1;
    while (last >= 0 && digits_[last] == '9') digits_[last--] = '0';
    if (last >= 0) {
      ++digits_[last];
    } else {
      std::memmove(digits_ + 1, digits_, static_cast<std::size_t>(digit_count_));
      digits_[0] = '1';
      ++digit_count_;
    }
    at[0] = '\n';
    std::memcpy(at + 1, digits_, sizeof digits_);
    char* end = at + 1 + digit_count_;
    std::memcpy(end, ". ", 2);
    char* const coupled_text = start_.put(end + 2);
    LineText rest(coupled_text);
    for (int i = 0; i < count; ++i) {
      if (i > 0) rest.put(',');
      rest.put_spin(coupled[i]);  // inline for the tabulated values
    }
    rest.put(">\n", 2);
    return coupled_text + rest.length();
  }

 private:
  const KetStart& start_;
  char digits_[24] = {'0'};
  int digit_count_ = 1;
};

// The end of a ket: the projections of its last two slots, "m3,m4> \n", from their texts by 2m
// (ProjectionTexts::base).
inline char* put_ket_end(char* at, const SpinText* left, int two_left, const SpinText* right,
                         int two_right) {
  at = ProjectionTexts::put_projection(at, left, two_left);
  *at++ = ',';
  at = ProjectionTexts::put_projection(at, right, two_right);
  std::memcpy(at, "> \n", 4);
  return at + 3;
}

// The lines of a run not yet handed to the output, carried from one state's TermLines to the
// next, and handed over when the run ends (when this is destroyed): nothing else may be printed
// while it holds lines.
class PendingLines {
 public:
  PendingLines() = default;
  PendingLines(const PendingLines&) = delete;
  PendingLines& operator=(const PendingLines&) = delete;
  ~PendingLines() {
    if (start != nullptr) end_line(start, static_cast<std::size_t>(end - start));
  }
  char* start = nullptr;
  char* end = nullptr;
};

// The header and term lines of one coupled state, gathered with the lines before them in the
// room of one output line and handed to the output about a kilobyte at a time; the rest goes
// back to the run's pending lines when the object is destroyed. Each line is counted against
// the process's line bound, and under a bound handed over at once, as the term printer does.
class TermLines {
 public:
  explicit TermLines(PendingLines& carried)
      : carried_(carried), pending_(carried.start), end_(carried.end) {}
  TermLines(const TermLines&) = delete;
  TermLines& operator=(const TermLines&) = delete;
  ~TermLines() {
    carried_.start = pending_;
    carried_.end = end_;
  }
  // Room for the state's header line, which starts the terms afresh.
  char* begin_header() {
    if (bounded_) expansion_settings::count_line();
    if (pending_ == nullptr) pending_ = end_ = begin_line();
    lead_ = term_text::first_lead;
    return end_;
  }
  // Room for the next term line, with its 20 spaces and lead ('=' for the first, '+' after)
  // written; gives where the coefficient goes.
  char* begin() {
    if (bounded_) expansion_settings::count_line();
    if (pending_ == nullptr) pending_ = end_ = begin_line();
    std::memcpy(end_, lead_, sizeof term_text::first_lead);
    lead_ = term_text::next_lead;
    return end_ + 21;
  }
  // The line ends before `at`.
  void end(char* at) {
    end_ = at;
    if (static_cast<std::size_t>(at - pending_) > longest_line - 256 || bounded_) hand_over();
  }

 private:
  void hand_over() {
    end_line(pending_, static_cast<std::size_t>(end_ - pending_));
    pending_ = end_ = nullptr;
  }
  PendingLines& carried_;
  char* pending_;
  char* end_;
  const char* lead_ = term_text::first_lead;
  const bool bounded_ = expansion_settings::line_limit != 0;  // the process has a line bound
};

// The estimate of a product of coefficients whose factors have errors of at most `error`: their
// exact values are at most 1 in magnitude, so the estimates at most 1 + error. Multiplied with
// `times`, such bounds bound the product's value and error for every term, since each bound's
// arithmetic only grows with the magnitudes and errors it is given.
inline Bounded largest_estimate(double error) { return {1 + error, error}; }

// A settled coefficient's text, kept so that the mirror image of its state can print it with
// its sign changed: the text in 14 bytes (a decimal always with its minus, "(-0.046524)"), its
// length and its kind. 16 bytes, copied whole.
struct CoefficientText {
  enum Kind : unsigned char { unsettled = 0, unsigned_form = 1, bracket = 2, decimal = 3 };
  static constexpr unsigned char negative_bit = 4;
  char text[14];
  unsigned char length;
  unsigned char kind;  // a Kind, with negative_bit for a negative coefficient
  bool negative() const { return (kind & negative_bit) != 0; }
};
static_assert(sizeof(CoefficientText) == 16, "copied in 16 bytes");

// Writes `text` at `at` with the sign `negative` (ignored for 0 and 1); gives its end. Writes
// up to 16 bytes, past the end of a shorter text.
inline char* put_coefficient_text(char* at, const CoefficientText& text, bool negative) {
  std::memcpy(at, &text, sizeof text);
  switch (text.kind & 3) {
    case CoefficientText::bracket:
      at[1] = negative ? '-' : '+';
      return at + text.length;
    case CoefficientText::decimal:
      // "(-0.046524)" as it is, or with the minus left out.
      if (!negative) std::memcpy(at + 1, text.text + 2, 12);
      return at + text.length - (negative ? 0 : 1);
    default:
      return at + text.length;
  }
}

// An evaluated coefficient's text at `at`, in the form its exact-form record in `memo` selects;
// gives its end.
char* put_evaluated_coefficient(char* at, ExactFormMemo& memo, double coefficient);

// "000" to "999", three bytes each, and a byte of slack.
struct DigitTriples {
  char text[3001];
};
constexpr DigitTriples digit_triples_table() {
  DigitTriples triples{};
  for (int i = 0; i < 1000; ++i) {
    triples.text[3 * i] = static_cast<char>('0' + i / 100);
    triples.text[3 * i + 1] = static_cast<char>('0' + i / 10 % 10);
    triples.text[3 * i + 2] = static_cast<char>('0' + i % 10);
  }
  return triples;
}
inline constexpr DigitTriples digit_triples = digit_triples_table();

// A decimal coefficient's text with its minus, "(-0.046524)", for millionths below 2000000
// (the settled estimates are below 1.4): 11 bytes at `text`.
inline char* put_kept_decimal(char* text, unsigned millionths) {
  const unsigned whole = millionths >= 1000000 ? 1 : 0;
  const unsigned decimals = millionths - whole * 1000000;
  const unsigned high = decimals / 1000, low = decimals - high * 1000;
  std::memcpy(text, "(-0.", 4);
  text[2] = static_cast<char>('0' + whole);
  std::memcpy(text + 4, digit_triples.text + 3 * high, 4);
  std::memcpy(text + 7, digit_triples.text + 3 * low, 3);
  text[10] = ')';
  return text + 11;
}

// How the coefficient texts of one state are decided: from the estimate where every value within
// its reach prints alike, from the coefficient's evaluation elsewhere, as the term printer decides
// them, with the reach of the whole state prepared once. Small, so that a state's loop holds it
// in registers.
struct SettleRule {
  ExactFormMemo* memo;
  ExactFormMemo::Margins margins;

  // For estimates of at most `largest.value` in magnitude with errors of at most
  // `largest.error`.
  static SettleRule of(ExactFormMemo& memo, const Bounded& largest) {
    // Every value the evaluation may give lies within this reach of the estimate; the margin
    // covers the rounding of the two ends.
    const double reach = (largest.error + largest_printed_error) * (1 + 1e-6);
    SettleRule rule = {&memo, ExactFormMemo::margins(largest.value + reach, reach)};
    if (expansion_settings::every_coefficient_evaluated) rule.margins.usable = false;
    return rule;
  }
  // The text of the estimate `value` in `text` where it settles the text; false where it does
  // not.
  bool settle(double value, CoefficientText& text) const {
    DisplayForm form;
    unsigned long long millionths = 0;
    if (!memo->settled_form_within(margins, value, form, millionths)) return false;
    char* end;
    unsigned char kind;
    if (form.kind == DisplayKind::decimal) {
      end = put_kept_decimal(text.text, static_cast<unsigned>(millionths));
      kind = CoefficientText::decimal | (value < 0 ? CoefficientText::negative_bit : 0);
    } else {
      end = term_text::put_exact_coefficient(text.text, form);
      kind = form.kind == DisplayKind::integer ? CoefficientText::unsigned_form
             : form.record.sign == '-' ? CoefficientText::bracket | CoefficientText::negative_bit
                                       : CoefficientText::bracket;
    }
    text.length = static_cast<unsigned char>(end - text.text);
    text.kind = kind;
    return true;
  }
};

// The settled texts of the states of M > 0, kept for their mirror images: the state with every
// projection negated, whose terms are the image's in reverse order, each coefficient times
// (-1)^(ja + jb - jc) for each of its couplings (from <ja -ma, jb -mb | jc -mc> = (-1)^(ja + jb
// - jc) <ja ma, jb mb | jc mc>). The states of one set of coupled momenta come with M from J
// down to -J, so each state of M < 0 follows its image. Every value printed for a term lies
// within 1e-10 of its exact coefficient, which is the sign times that of the image's term, whose
// settled text holds for every value that near. State: the texts by 2M; one thread.
class MirrorTexts {
 public:
  // Where a state's loop reads its image's texts (M < 0) and keeps its own (M > 0; a scratch
  // place otherwise), as locals of the loop.
  struct Cursor {
    const CoefficientText* image_begin;
    const CoefficientText* image_end;  // read backwards; equal to image_begin: no image
    CoefficientText* kept;             // the next term's place
    std::ptrdiff_t step;               // 1, or 0 where the run keeps no texts
    bool flip;                         // the image's sign is -1
    // Whether the terms before the next one are kept, by their order in the state, for a
    // term that takes an earlier one's text.
    bool keeps_texts() const { return step != 0 && image_end == image_begin; }
  };
  // The most terms of a state whose texts are kept, a megabyte of them: runs whose states may
  // have more (spins of hundreds, with outputs of terabytes) keep none, and each state of M < 0
  // settles its texts itself.
  static constexpr std::size_t most_kept = std::size_t{1} << 16;
  // Starts the terms of a state of doubled projection two_m, of at most `most_terms` terms,
  // whose coefficients are `sign` times those of its image.
  Cursor begin_state(int two_m, int sign, std::size_t most_terms) {
    const auto slot = static_cast<std::size_t>(two_m < 0 ? -two_m : two_m);
    Cursor cursor = {nullptr, nullptr, nullptr, 1, sign < 0};
    recording_ = nullptr;
    if (most_terms > most_kept) {
      cursor.kept = &spare_;
      cursor.step = 0;
      return cursor;
    }
    if (two_m < 0 && slot < kept_.size()) {
      cursor.image_begin = kept_[slot].texts.get();
      cursor.image_end = cursor.image_begin + kept_[slot].count;
    }
    Kept& place = two_m > 0 ? slot_of(slot) : scratch_;
    if (place.capacity < most_terms) {
      place.texts.reset(new CoefficientText[most_terms]);
      place.capacity = most_terms;
    }
    place.count = 0;
    recording_ = two_m > 0 ? &place : nullptr;
    cursor.kept = place.texts.get();
    return cursor;
  }
  // Ends the state that `cursor` walked.
  void end_state(const Cursor& cursor) {
    if (recording_ != nullptr) {
      recording_->count = static_cast<std::size_t>(cursor.kept - recording_->texts.get());
    }
  }

 private:
  struct Kept {
    std::unique_ptr<CoefficientText[]> texts;
    std::size_t capacity = 0, count = 0;
  };
  Kept& slot_of(std::size_t slot) {
    if (kept_.size() <= slot) kept_.resize(slot + 1);
    return kept_[slot];
  }
  CoefficientText spare_{};  // the one place of runs that keep no texts
  std::vector<Kept> kept_;   // by 2M
  Kept scratch_;
  Kept* recording_ = nullptr;
};

// One term's coefficient text at `at` from the settled text of another term of the same state,
// `partner`, whose exact coefficient is `sign` times this one's: kept as this term's own (for
// the image) and written. The partner's settled text holds for every value within its reach,
// which holds this term's printed value times the sign, as for a mirror image.
inline char* put_partner_text(char* at, MirrorTexts::Cursor& images, const CoefficientText& partner,
                              int sign) {
  CoefficientText& text = *images.kept;
  images.kept += images.step;
  text = partner;
  if (sign < 0) text.kind ^= CoefficientText::negative_bit;
  return put_coefficient_text(at, text, text.negative());
}

// One term's coefficient text at `at`: the image's where it settled it, else from the estimate
// `value` where that settles it (kept for the image), else from `evaluate()`. Gives its end.
template <class Evaluate>
inline char* put_term_coefficient(char* at, MirrorTexts::Cursor& mirror, const SettleRule& rule,
                                  double value, Evaluate evaluate) {
  if (mirror.image_end != mirror.image_begin) {
    const CoefficientText& image = *--mirror.image_end;
    if (image.kind != CoefficientText::unsettled) {
      return put_coefficient_text(at, image, image.negative() != mirror.flip);
    }
  }
  CoefficientText& text = *mirror.kept;
  mirror.kept += mirror.step;
  if (rule.settle(value, text)) return put_coefficient_text(at, text, text.negative());
  text.kind = CoefficientText::unsettled;
  return put_evaluated_coefficient(at, *rule.memo, evaluate());
}

// The coefficients <ja ma, jb mb | jc ma+mb> of one coupling in one dense block by ma, then mb
// (0 where |ma + mb| > jc), so that a loop over mb reads them in memory order, with the largest
// of their bounds. Formed from the coupling table when the coupling changes. State: the block, at
// most (2ja + 1)(2jb + 1) doubles; one thread.
class DenseCoupling {
 public:
  void prepare(ClebschGordanTable& table, int two_ja, int two_jb, int two_jc) {
    if (two_ja == two_ja_ && two_jb == two_jb_ && two_jc == two_jc_) return;
    two_ja_ = two_ja;
    two_jb_ = two_jb;
    two_jc_ = two_jc;
    columns_ = static_cast<std::size_t>(two_jb + 1);
    values_.assign(static_cast<std::size_t>(two_ja + 1) * columns_, 0.0);
    error_ = 0;
    table.prepare(two_ja, two_jb, two_jc);
    for (int two_m = -two_jc; two_m <= two_jc; two_m += 2) {
      const ClebschGordanTable::Column column = table.column(two_m);
      // A NaN bound trusts nothing, as an infinite one.
      error_ = std::isnan(column.error) ? INFINITY : std::fmax(error_, column.error);
      const int highest = two_m + two_jb < two_ja ? two_m + two_jb : two_ja;
      const double* value = column.values;
      for (int two_ma = column.two_ma_lowest; two_ma <= highest; two_ma += 2, ++value) {
        values_[at(two_ma, two_m - two_ma)] = *value;
      }
    }
  }
  // The coefficient of ma, mb as doubled projections, and the place of the next mb after it.
  const double* of(int two_ma, int two_mb) const { return values_.data() + at(two_ma, two_mb); }
  std::size_t columns() const { return columns_; }
  double error() const { return error_; }

 private:
  std::size_t at(int two_ma, int two_mb) const {
    return static_cast<std::size_t>((two_ma + two_ja_) / 2) * columns_ +
           static_cast<std::size_t>((two_mb + two_jb_) / 2);
  }
  int two_ja_ = -1, two_jb_ = -1, two_jc_ = -1;
  std::size_t columns_ = 0;
  std::vector<double> values_;
  double error_ = 0;
};

#endif  // EXPANSIONS_DIALOGUE_LINES_H
