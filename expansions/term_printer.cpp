// The term printer's state across the states of a run: the settings of the process, the ket
// texts, the exact-form records and the settled texts kept for the mirror images.
#include "term_printer.h"

#include <cstddef>
#include <memory>
#include <vector>

#include "console.h"
#include "dialogue_lines.h"
#include "format.h"

namespace expansion_settings {

long long line_limit = 0;
long long lines_written = 0;
void (*line_limit_reached)() = nullptr;
bool every_coefficient_evaluated = false;
bool term_printer_forced = false;

}  // namespace expansion_settings

ExactFormMemo& exact_form_memo(int bound) {
  static std::unique_ptr<ExactFormMemo> memo;
  if (memo == nullptr || memo->search_bound() != bound)
    memo = std::make_unique<ExactFormMemo>(bound);
  return *memo;
}

namespace {

KetTexts& ket_texts() {
  static KetTexts& texts = *new KetTexts;  // never destroyed: freeing it at exit only costs time
  return texts;
}

}  // namespace

TermPrinter::TermPrinter(const double j[], int count, int exact_form_bound, StateMirror mirror)
    : memo_(exact_form_memo(exact_form_bound)), kets_(ket_texts()), flip_(mirror.sign < 0) {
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

namespace {

// An evaluated coefficient's text in the form its exact-form record selects.
char* put_evaluated_text(char* at, ExactFormMemo& memo, double coefficient) {
  const DisplayForm form = memo.form_of(coefficient);
  if (form.kind != DisplayKind::decimal) return term_text::put_exact_coefficient(at, form);
  LineText line(at);
  line.put('(');
  line.put_decimal(coefficient);
  line.put(')');
  return at + line.length();
}

}  // namespace

char* TermPrinter::put_evaluated(char* at, const TermCoefficient& coefficient_source) {
  return put_evaluated_text(at, memo_, coefficient_source.evaluated());
}

char* put_evaluated_coefficient(char* at, ExactFormMemo& memo, double coefficient) {
  return put_evaluated_text(at, memo, coefficient);
}

void TermPrinter::hand_over() {
  end_line(pending_, static_cast<std::size_t>(pending_end_ - pending_));
  pending_ = pending_end_ = nullptr;
}

TermPrinter::~TermPrinter() {
  if (pending_ != nullptr) hand_over();
}
