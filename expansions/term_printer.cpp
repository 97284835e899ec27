// The term printer's state across the states of a run: the settings of the process, the ket
// texts, the exact-form records and the settled texts kept for the mirror images.
#include "term_printer.h"

#include <cstddef>
#include <memory>
#include <vector>

#include "console.h"
#include "format.h"

namespace expansion_settings {

long long line_limit = 0;
long long lines_written = 0;
void (*line_limit_reached)() = nullptr;
bool every_coefficient_evaluated = false;

}  // namespace expansion_settings

namespace {

// The exact-form records of the run's search bound: the programs use one bound each.
ExactFormMemo& memo_for(int bound) {
  static std::unique_ptr<ExactFormMemo> memo;
  if (memo == nullptr || memo->search_bound() != bound)
    memo = std::make_unique<ExactFormMemo>(bound);
  return *memo;
}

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
