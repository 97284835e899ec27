// The reading of the typed spins, the state header, the term line and the end of an expansion.
#include "expansion.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "console.h"
#include "format.h"
#include "kernel.h"
#include "key_wait.h"
#include "term_printer.h"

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

namespace expansion_settings {

long long line_limit = 0;
long long lines_written = 0;
void (*line_limit_reached)() = nullptr;
bool every_coefficient_evaluated = false;

}  // namespace expansion_settings

using namespace expansion_settings;

namespace {

void end_expansion_line(const char* text, std::size_t length) {
  count_line();
  end_line(text, length);
}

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
  end_expansion_line(line.text(), line.length());
}

namespace {

KetTexts& ket_texts() {
  static KetTexts& texts = *new KetTexts;  // never destroyed: freeing it at exit only costs time
  return texts;
}

}  // namespace

TermPrinter::TermPrinter(const double j[], int count, int exact_form_bound, StateMirror mirror)
    : memo_(memo_for(exact_form_bound)), kets_(ket_texts()), flip_(mirror.sign < 0) {
  kets_.prepare(j, count);
  // The settled texts of the states of M > 0, by 2M. Never destroyed: freeing them at exit
  // would only cost time.
  static auto& texts = *new std::vector<std::vector<SettledText>>;
  const auto slot = static_cast<std::size_t>(mirror.two_m < 0 ? -mirror.two_m : mirror.two_m);
  if (mirror.two_m > 0) {
    if (texts.size() <= slot) texts.resize(slot + 1);
    recorded_ = &texts[slot];
    recorded_->clear();
  } else if (mirror.two_m < 0 && slot < texts.size()) {
    replayed_ = &texts[slot];
  }
}

char* TermPrinter::put_evaluated(char* at, const TermCoefficient& coefficient_source) {
  const double coefficient = coefficient_source.evaluated();
  const DisplayForm form = memo_.form_of(coefficient);
  if (form.kind != DisplayKind::decimal) return term_text::put_exact_coefficient(at, form);
  LineText line(at);
  line.put('(');
  line.put_decimal(coefficient);
  line.put(')');
  return at + line.length();
}

void TermPrinter::hand_over() {
  end_line(pending_, static_cast<std::size_t>(pending_end_ - pending_));
  pending_ = pending_end_ = nullptr;
}

TermPrinter::~TermPrinter() {
  if (pending_ != nullptr) hand_over();
}

void start_expansion(double states) { start_progress(states); }

void finish_expansion() {
  end_progress();
  print_out("\n Done! Press any key...");
  wait_for_key();
  print_out("\n");
}
