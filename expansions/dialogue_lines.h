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
#include <vector>

#include "clebsch_gordan_table.h"
#include "console.h"
#include "format.h"
#include "kernel.h"
#include "term_printer.h"

// Whether the typed spins `j` have every projection's text in the table of spin texts (|2m| up
// to 1024), so that the dialogue's loops below serve them.
inline bool dialogue_lines_serve(const double j[], int count) {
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
  // Appends the text of 2m = two_m at `at`, with room for 8 bytes; gives its end.
  char* put(char* at, int two_m) const {
    const SpinText& entry = base_[two_m];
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
    std::memcpy(at, text, 64);
    return at + length;
  }
};

// The end of a ket: the projections of its last two slots, "m3,m4> \n".
inline char* put_ket_end(char* at, const ProjectionTexts& left, int two_left,
                         const ProjectionTexts& right, int two_right) {
  at = left.put(at, two_left);
  *at++ = ',';
  at = right.put(at, two_right);
  std::memcpy(at, "> \n", 4);
  return at + 3;
}

// The term lines of one coupled state, gathered in the room of one output line and handed to the
// output about a kilobyte at a time, the last when the object is destroyed: nothing else may be
// printed while it lives. Each line is counted against the process's line bound, and under a
// bound handed over at once, as the term printer does.
class TermLines {
 public:
  TermLines() = default;
  TermLines(const TermLines&) = delete;
  TermLines& operator=(const TermLines&) = delete;
  ~TermLines() {
    if (pending_ != nullptr) hand_over();
  }
  // Room for the next line, with its 20 spaces and lead ('=' for the first, '+' after) written;
  // gives where the coefficient goes.
  char* begin() {
    using namespace expansion_settings;
    count_line();
    if (pending_ == nullptr) pending_ = end_ = begin_line();
    std::memcpy(end_, lead_, sizeof term_text::first_lead);
    lead_ = term_text::next_lead;
    return end_ + 21;
  }
  // The line ends before `at`.
  void end(char* at) {
    end_ = at;
    if (static_cast<std::size_t>(at - pending_) > longest_line - 256 ||
        expansion_settings::line_limit != 0) {
      hand_over();
    }
  }

 private:
  void hand_over() {
    end_line(pending_, static_cast<std::size_t>(end_ - pending_));
    pending_ = end_ = nullptr;
  }
  char* pending_ = nullptr;
  char* end_ = nullptr;
  const char* lead_ = term_text::first_lead;
};

// The estimate of a product of coefficients whose factors have errors of at most `error`: their
// exact values are at most 1 in magnitude, so the estimates at most 1 + error. Multiplied with
// `times`, such bounds bound the product's value and error for every term, since each bound's
// arithmetic only grows with the magnitudes and errors it is given.
inline Bounded largest_estimate(double error) { return {1 + error, error}; }

// The coefficient texts of a run: from the estimate where every value within its reach prints
// alike, from the coefficient's evaluation elsewhere, as the term printer decides them, with the
// reach of a whole state prepared once.
class CoefficientTexts {
 public:
  explicit CoefficientTexts(int exact_form_bound) : memo_(exact_form_memo(exact_form_bound)) {}
  // For estimates of at most `largest.value` in magnitude with errors of at most
  // `largest.error`.
  void prepare(const Bounded& largest) {
    // Every value the evaluation may give lies within this reach of the estimate; the margin
    // covers the rounding of the two ends.
    const double reach = (largest.error + largest_printed_error) * (1 + 1e-6);
    margins_ = ExactFormMemo::margins(largest.value + reach, reach);
    if (expansion_settings::every_coefficient_evaluated) margins_.usable = false;
  }
  // The text of the estimate `value` at `at` where it settles the text; null where it does not.
  char* put_settled(char* at, double value) {
    DisplayForm form;
    unsigned long long millionths = 0;
    if (!memo_.settled_form_within(margins_, value, form, millionths)) return nullptr;
    return form.kind == DisplayKind::decimal
               ? term_text::put_decimal_coefficient(at, value < 0, millionths)
               : term_text::put_exact_coefficient(at, form);
  }
  // The text of an evaluated coefficient at `at`; gives its end.
  char* put_evaluated(char* at, double coefficient);

 private:
  ExactFormMemo& memo_;
  ExactFormMemo::Margins margins_{};
};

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
