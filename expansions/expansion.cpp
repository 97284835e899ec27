// The reading of the typed spins, the state header, the term line and the end of an expansion.
#include "expansion.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "console.h"
#include "format.h"
#include "kernel.h"
#include "key_wait.h"

const char* const expansion_note_line =
    "\n              Note:    [\xF1"
    "a] \xF0 \xF1\xFB"
    "a \n";

bool read_typed_spins(int count, double spins[], const char* expected_message) {
  // One value at a time is the same conversion as "%lf,%lf,...": each comma must follow its
  // number directly, blanks before a number are skipped, and the first mismatch ends the read.
  int supplied = 0;
  while (supplied < count && scan_value(supplied != 0, &spins[supplied]) == 1) ++supplied;
  // The coupled momenta reach the sum of the typed spins; up to a sum of 1000 every
  // coefficient has an exact value to be checked against.
  double sum = 0;
  for (int i = 0; i < count; ++i) {
    if (i >= supplied) {
      print_out("%s", expected_message);
      return false;
    }
    if (!(spins[i] >= 0)) return false;
    sum += spins[i];
    if (!(sum * 2 <= largest_exact_doubled_spin)) {
      print_out("\n!! j%i is too large\n", i + 1);
      return false;
    }
    // A spin such as 0.7 has no states: its projections would not step down to -j.
    if (spins[i] * 2 != std::floor(spins[i] * 2)) {
      print_out("\n!! j%i must be a whole or half-whole number\n", i + 1);
      return false;
    }
  }
  return true;
}

namespace {

// A bound on the lines of one run, for fuzzing: 0 for none.
long long line_limit = 0;
long long lines_written = 0;
void (*line_limit_reached)() = nullptr;

void end_expansion_line(const LineText& line) {
  if (line_limit != 0 && ++lines_written > line_limit) line_limit_reached();
  end_line(line.text(), line.length());
}

bool every_coefficient_evaluated = false;

// The exact-form records of the run's search bound: the programs use one bound each.
ExactFormMemo& memo_for(int bound) {
  static std::unique_ptr<ExactFormMemo> memo;
  if (memo == nullptr || memo->search_bound() != bound)
    memo = std::make_unique<ExactFormMemo>(bound);
  return *memo;
}

}  // namespace

void evaluate_every_coefficient(bool every) { every_coefficient_evaluated = every; }

void limit_output_lines(long long lines, void (*reached)()) {
  line_limit = lines;
  lines_written = 0;
  line_limit_reached = reached;
}

void print_state_header(long long number, const double left[], int left_count, const double right[],
                        int right_count) {
  count_progress_step();
  LineText line(begin_line());
  line.put('\n');
  line.put_integer(static_cast<unsigned long long>(number));
  line.put(". |");
  line.put_spins(left, left_count);
  line.put(';');
  line.put_spins(right, right_count);
  line.put(">\n");
  end_expansion_line(line);
}

TermPrinter::TermPrinter(const double j[], int count, int exact_form_bound)
    : count_(count), memo_(memo_for(exact_form_bound)) {
  // The typed spins open every ket of a run: formatted once.
  static double ket_spins[4];
  static int ket_count = 0;
  static char ket_text[longest_line];
  static LineText ket_start(ket_text);
  bool same_spins = count == ket_count;
  for (int i = 0; same_spins && i < count; ++i) {
    // Bit for bit, so that 0.0 and -0.0 count as different.
    same_spins = std::signbit(ket_spins[i]) == std::signbit(j[i]) && ket_spins[i] == j[i];
  }
  if (!same_spins) {
    std::memcpy(ket_spins, j, sizeof(double) * static_cast<std::size_t>(count));
    ket_count = count;
    ket_start.clear();
    ket_start.put('|');
    ket_start.put_spins(j, count);
    ket_start.put(';');
  }
  ket_start_ = ket_start.text();
  ket_length_ = ket_start.length();
}

void TermPrinter::term(const double m[], const TermCoefficient& coefficient_source) {
  // Every value the evaluation may give lies within this reach of the estimate; the margin
  // covers the rounding of the two ends.
  const CoefficientEstimate& estimate = coefficient_source.estimate;
  const double reach = (estimate.error + largest_printed_error) * (1 + 1e-6);
  double coefficient = estimate.value;
  DisplayForm form{};
  unsigned long long millionths = 0;
  bool settled =
      !every_coefficient_evaluated && memo_.settled_form(coefficient, reach, form, millionths);
  if (!settled) {
    coefficient = coefficient_source.evaluated();
    form = memo_.form_of(coefficient);
  }
  LineText line(begin_line());
  line.put(lead_ == '=' ? "                    =" : "                    +", 21);
  lead_ = '+';
  switch (form.kind) {
    case DisplayKind::decimal:
      line.put('(');
      if (settled) {
        line.put_millionths(coefficient < 0, millionths);
      } else {
        line.put_decimal(coefficient);
      }
      line.put(')');
      break;
    case DisplayKind::integer:
      line.put("[  ");
      line.put_integer(static_cast<unsigned long long>(form.record.numerator));
      line.put(" ]");
      break;
    case DisplayKind::bracket:
      line.put('[');
      line.put(form.record.sign);
      line.put_integer(static_cast<unsigned long long>(form.record.numerator));
      line.put('/');
      line.put_integer(static_cast<unsigned long long>(form.record.denominator));
      line.put(']');
      break;
  }
  line.put(ket_start_, ket_length_);
  line.put_spins(m, count_);
  line.put("> \n");
  end_expansion_line(line);
}

void start_expansion(double states) { start_progress(states); }

void finish_expansion() {
  end_progress();
  print_out("\n Done! Press any key...");
  wait_for_key();
  print_out("\n");
}
