// The expansions' command line over the term generators of the dialogue and the exact
// coefficients of their terms (exact_coefficients.h).
#include "expansion_cli.h"

#include <angmom.h>
#include <gmpxx.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "arguments.h"
#include "console.h"
#include "exact_coefficients.h"
#include "four_momenta.h"
#include "printing.h"
#include "three_momenta.h"
#include "two_momenta.h"

namespace {

// ---- The output -------------------------------------------------------------------------------

// The bytes of the run gathered in one buffer and handed to the checked writer (write_out) in
// blocks of about 64 kB, or line by line to a terminal, where the user reads them as they come.
// Each term's fields are copied in place at a pointer, with no string grown field by field.
class Output {
 public:
  Output() : at_once_(output_is_terminal()) { bytes_.resize(1 << 17); }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output() { flush(); }

  // Room for `length` more bytes: where they go. done() says where they end.
  char* room(std::size_t length) {
    if (size_ + length > bytes_.size()) {
      flush();
      if (length > bytes_.size()) bytes_.resize(length);
    }
    return bytes_.data() + size_;
  }
  void done(const char* end) { size_ = static_cast<std::size_t>(end - bytes_.data()); }
  void add(std::string_view text) {
    char* at = room(text.size());
    std::memcpy(at, text.data(), text.size());
    done(at + text.size());
  }
  // The end of a line: written now to a terminal or once a block is full.
  void end_of_line() {
    if (at_once_ || size_ >= block) flush();
  }
  void flush() {
    if (size_ != 0) write_out(bytes_.data(), size_);
    size_ = 0;
  }

 private:
  static constexpr std::size_t block = 1 << 16;
  bool at_once_;
  std::vector<char> bytes_;
  std::size_t size_ = 0;
};

inline char* copy(char* at, std::string_view text) {
  std::memcpy(at, text.data(), text.size());
  return at + text.size();
}
// A string's bytes: most fields are short, and a string's storage always holds 16 bytes (its
// own buffer of 16, or memory for more than 15), so a short one is copied as 16 fixed bytes,
// with no call. Longer fields (a double's 18 or so digits, the squares' digits at spins of 20
// and more, a state's prefix) are copied as 32 fixed bytes when the string's storage holds that
// many (a capacity of 31, which the strings of the run are given with reserve_copy_room): every
// room asked for has 32 bytes to spare beyond its fields.
inline char* copy(char* at, const std::string& text) {
  const std::size_t size = text.size();
  if (size <= 16) {
    std::memcpy(at, text.data(), 16);
  } else if (size <= 32 && text.capacity() >= 31) {
    std::memcpy(at, text.data(), 32);
  } else {
    std::memcpy(at, text.data(), size);
  }
  return at + size;
}
template <std::size_t N>
inline char* copy(char* at, const char (&text)[N]) {
  std::memcpy(at, text, N - 1);
  return at + (N - 1);
}

// ---- Exact coefficients -----------------------------------------------------------------------

// A term's coefficient as the formats take it: sign × √(p / q) with p/q in lowest terms (0/1 for
// zero), and the double nearest to it. The one place where a term's coefficient comes from:
// ExactCoefficients, which shares the exact work across the run; the table below only formats
// what it gives.
struct Coefficient {
  ExactCoefficient exact;
  double value = 0;
  ExactDigits digits;

  explicit Coefficient(const ExactCoefficient& c)
      : exact(c), value(c.value), digits{c.square->p_digits,      c.square->q_digits,
                                         c.square->rational_root, c.square->root_p,
                                         c.square->root_q,        c.square->long_form} {}
  Coefficient(const Coefficient&) = delete;
  Coefficient& operator=(const Coefficient&) = delete;
  ExactValue exact_value() const { return {exact.sign, exact.square->p, exact.square->q, &digits}; }
  // The shortest text of the value's magnitude (as append_shortest writes it), formatted once
  // for the square and its mirror image.
  const std::string& magnitude_text() const {
    std::string& magnitude = exact.square->magnitude_text;
    if (magnitude.empty()) {
      // As append_shortest writes it.
      char shortest[64];
      const auto written = std::to_chars(shortest, shortest + sizeof shortest, std::fabs(value));
      const auto size = static_cast<std::size_t>(written.ptr - shortest);
      reserve_copy_room(magnitude, size);
      magnitude.assign(shortest, size);
    }
    return magnitude;
  }
  void append_value(std::string& out) const {
    if (std::signbit(value)) out += '-';
    out += magnitude_text();
  }
  char* put_value(char* at) const {
    if (std::signbit(value)) *at++ = '-';
    return copy(at, magnitude_text());
  }
  // The bytes that the fields of this coefficient can take at most, whatever the format, and
  // room for the bytes that copy may write past the last of them.
  std::size_t longest_fields() const {
    return 2 * (digits.p.size() + digits.q.size() + digits.root_p.size() + digits.root_q.size()) +
           128 + 64;
  }
  // "1/3" or "0/1", as append_square.
  char* put_square(char* at) const {
    if (exact.sign == 0) return copy(at, "0/1");
    at = copy(at, exact.square->p_digits);
    *at++ = '/';
    return copy(at, exact.square->q_digits);
  }
  // "a/b" or "a", the magnitude of a rational root.
  char* put_roots(char* at) const {
    at = copy(at, exact.square->root_p);
    if (digits.root_q != "1") {
      *at++ = '/';
      at = copy(at, exact.square->root_q);
    }
    return at;
  }
  // "-sqrt(1/3)", "-3/70", "1", "0", as append_exact_machine.
  char* put_machine(char* at) const {
    if (exact.sign == 0) {
      *at++ = '0';
      return at;
    }
    if (exact.sign < 0) *at++ = '-';
    if (digits.rational) return put_roots(at);
    at = copy(at, "sqrt(");
    at = copy(at, exact.square->p_digits);
    *at++ = '/';
    at = copy(at, exact.square->q_digits);
    *at++ = ')';
    return at;
  }
  // exact_text_is_long of the value, decided once for each square and sign.
  bool text_is_long() const {
    if (exact.sign == 0) return false;
    signed char& known = exact.square->text_is_long[exact.sign < 0 ? 1 : 0];
    if (known < 0) known = exact_text_is_long(exact_value()) ? 1 : 0;
    return known != 0;
  }
  char* put_sign(char* at) const {
    if (exact.sign < 0) *at++ = '-';
    *at++ = exact.sign == 0 ? '0' : '1';
    return at;
  }
};

// ---- The names of the kets -------------------------------------------------------------------

// The names in a coupled ket "|j1,j3,j2;j13,J,M>": the projections of the typed momenta before
// the semicolon ("m1", "m3", "m2") and the coupled momenta after it ("j13", "J", "M").
struct KetNames {
  std::vector<std::string> projections, coupled;
};

KetNames ket_names(const char* coupled_ket) {
  KetNames names;
  std::vector<std::string>* part = &names.projections;
  std::string name;
  for (const char* at = coupled_ket + 1; *at != '\0'; ++at) {
    if (*at == ',' || *at == ';' || *at == '>') {
      // The typed momentum jN has the projection mN.
      part->push_back(part == &names.projections ? "m" + name.substr(1) : name);
      name.clear();
      if (*at == ';') part = &names.coupled;
    } else {
      name += *at;
    }
  }
  return names;
}

// ---- Widths in LaTeX --------------------------------------------------------------------------

// Estimated widths in points of what the LaTeX format writes, in Computer Modern at 10 pt (the
// article class's default): a digit is 5 pt, a minus or plus sign 7.8 pt, a comma 2.8 pt with a
// thin space after it; \tfrac sets its digits at 7 pt. They decide where a long row continues on
// the next line; the pdflatex test shows that no row runs past the text width (345 pt).
constexpr double digit_width = 5.0, small_digit_width = 4.1, sign_width = 7.8;
constexpr double binary_sign_width = 7.8 + 2 * 2.22;  // with its medium spaces
constexpr double separator_width = 2.78 + 1.67;       // "," or ";" and the thin space after it
constexpr double row_budget = 325;  // 345 pt less a margin for the estimates' error

double digits_width(long long n, double each) {
  double width = each;
  for (n = std::llabs(n); n >= 10; n /= 10) width += each;
  return width;
}

double spin_latex_width(int two_value) {
  const double sign = two_value < 0 ? sign_width : 0;
  if (two_value % 2 == 0) return sign + digits_width(two_value / 2, digit_width);
  return sign + digits_width(two_value, small_digit_width) + 1.2;
}

double ket_latex_width(const int left[], int left_count, const int right[], int right_count) {
  double width = 2.78 + 3.89;  // "|" and "\rangle"
  for (int i = 0; i < left_count; ++i) width += spin_latex_width(left[i]) + separator_width;
  for (int i = 0; i < right_count; ++i) width += spin_latex_width(right[i]) + separator_width;
  return width - separator_width;
}

double magnitude_latex_width(ExactValue value, const std::string& latex) {
  if (value.sign == 0) return digit_width + 1.67;
  if (latex == "1") return 0;
  const double p = static_cast<double>(mpz_sizeinbase(value.p.get_mpz_t(), 10));
  const double q = static_cast<double>(mpz_sizeinbase(value.q.get_mpz_t(), 10));
  if (is_rational(value)) return (std::max(p, q) / 2 + 0.5) * digit_width + 2.4 + 1.67;
  return std::max(p, q) * digit_width + 2.4 + 8.3 + 1.67;
}

// ---- The table --------------------------------------------------------------------------------

// One expansion's output in one format: the generators give the states and their terms, in the
// dialogue's order; this prints them, each line built in one buffer that is reused. It takes no
// estimate: each coefficient is exact (ExactCoefficients).
class Table final : public ExactTermSink {
 public:
  Table(const ExpansionProgram& expansion, const Request& request, const int two_typed[])
      : e_(expansion),
        format_(request.format),
        full_(request.exact == ExactLength::full),
        count_(typed_spin_count(expansion)),
        names_(ket_names(expansion.coupled_ket)) {
    for (int i = 0; i < count_; ++i) {
      typed_[i] = two_typed[i] / 2.0;
      two_typed_[i] = two_typed[i];
    }
    // The ket lists the typed momenta in coupling order.
    for (int i = 0; i < count_; ++i) two_ket_[i] = two_typed[i < 3 ? e_.order[i] : i];
    // Text and LaTeX cut a form too long for a line to its double: its digits are never needed.
    const bool cut = !full_ && (format_ == Format::text || format_ == Format::latex);
    coefficients_ =
        cut ? std::make_unique<ExactCoefficients>(e_.scheme, two_ket_, longest_exact_text)
            : std::make_unique<ExactCoefficients>(e_.scheme, two_ket_);
    for (int i = 0; i < count_; ++i) spin_reach_ += two_typed[i];
    spin_decimals_.resize(static_cast<std::size_t>(2 * spin_reach_ + 1));
    spin_fractions_.resize(spin_decimals_.size());
    // "|j1,j2;" of every term's ket, for people.
    ket_text_head_ = "|";
    for (int i = 0; i < count_; ++i) {
      append_spin_fraction(ket_text_head_, two_ket_[i]);
      ket_text_head_ += ',';
    }
    ket_text_head_.back() = ';';
    // "|1,\\tfrac{1}{2};" of every term's ket in LaTeX, and its width as ket_latex_width sums it.
    spin_latex_.resize(spin_decimals_.size());
    // Every projection's texts of the run, set now, each copied as 16 fixed bytes.
    decimal_texts_.resize(spin_decimals_.size());
    fraction_texts_.resize(spin_decimals_.size());
    latex_texts_.resize(spin_decimals_.size());
    for (int two_value = -spin_reach_; two_value <= spin_reach_; ++two_value) {
      const auto index = static_cast<std::size_t>(two_value + spin_reach_);
      set_short(decimal_texts_[index], spin_decimal(two_value));
      set_short(fraction_texts_[index], spin_fraction(two_value));
      const LatexSpin& latex = spin_latex(two_value);
      set_short(latex_texts_[index].text, latex.text);
      latex_texts_[index].step = latex.step;
    }
    ket_latex_head_ = "|";
    ket_latex_head_width_ = 2.78 + 3.89;
    for (int i = 0; i < count_; ++i) {
      append_spin_latex(ket_latex_head_, two_ket_[i]);
      ket_latex_head_ += ',';
      ket_latex_head_width_ += spin_latex_width(two_ket_[i]) + separator_width;
    }
    ket_latex_head_.back() = ';';
    reserve_copy_room(ket_text_head_, ket_text_head_.size());
    reserve_copy_room(ket_latex_head_, ket_latex_head_.size());
    for (const std::string& name : names_.projections) {
      projection_keys_.push_back('"' + name + "\": ");
      projection_keys_size_ += projection_keys_.back().size();
    }
  }

  void run() {
    begin();
    // The progress line of a long run, on standard error when that is a terminal and standard
    // output is not: one step a coupled state, of Π (2j + 1).
    double states = 1;
    for (int i = 0; i < count_; ++i) states *= two_typed_[i] + 1;
    start_progress(states);
    switch (e_.scheme) {
      case ExpansionScheme::two:
        two_momenta_states(typed_[0], typed_[1], [&](const double coupled[2]) {
          state(coupled);
          two_momenta_terms(typed_[0], typed_[1], coupled[0], coupled[1], *this);
          end_state();
        });
        break;
      case ExpansionScheme::three: {
        const CouplingOrder order = {e_.order[0], e_.order[1], e_.order[2], "", ""};
        three_momenta_states(order, typed_, [&](const double coupled[3]) {
          state(coupled);
          three_momenta_terms(order, typed_, coupled[0], coupled[1], coupled[2], *this);
          end_state();
        });
        break;
      }
      case ExpansionScheme::four_serial:
      case ExpansionScheme::four_pair: {
        const FourMomentaScheme scheme = e_.scheme == ExpansionScheme::four_serial
                                             ? FourMomentaScheme::serial
                                             : FourMomentaScheme::pair;
        four_momenta_states(scheme, typed_, [&](const CoupledState& s) {
          const double coupled[] = {s.jX, s.jY, s.J, s.M};
          state(coupled);
          four_momenta_terms(scheme, typed_, s, *this);
          end_state();
        });
        break;
      }
    }
    end();
    end_progress();
  }

  // A term of the current state: its coefficient from the library, not the generator's double.
  void term(const double m[], const TermCoefficient&) override {
    int two_m[4];
    // The generators' projections are whole or half-whole and at most the sum of the typed
    // spins (1000) in size, so twice each is an exact small integer: no test is needed.
    for (int i = 0; i < count_; ++i) two_m[i] = static_cast<int>(m[i] * 2);
    const Coefficient c(coefficients_->term(two_coupled_, two_m));
    // The longest fields of the coefficient, the prefix and up to four projections.
    const std::size_t longest = c.longest_fields() + state_prefix_.size() + 4 * 24;
    switch (format_) {
      case Format::text:
        text_term(c, two_m);
        break;
      case Format::value: {
        char* at = c.put_value(out_.room(longest));
        *at++ = '\n';
        out_.done(at);
        break;
      }
      case Format::csv: {
        // The typed spins, the state's number and its coupled momenta: the state's prefix.
        char* at = copy(out_.room(longest), state_prefix_);
        for (int i = 0; i < count_; ++i) {
          at = put_spin(at, decimal_texts_, two_m[i], false);
          *at++ = ',';
        }
        at = c.put_value(at);
        *at++ = ',';
        at = c.put_sign(at);
        *at++ = ',';
        at = c.put_square(at);
        *at++ = ',';
        at = c.put_machine(at);
        *at++ = '\n';
        out_.done(at);
        break;
      }
      case Format::json: {
        char* at = out_.room(longest + projection_keys_size_);
        if (!first_term_) at = copy(at, ", ");
        *at++ = '{';
        at = put_projections(at, two_m);
        at = put_json_value(at, c);
        *at++ = '}';
        out_.done(at);
        break;
      }
      case Format::jsonl: {
        char* at = copy(out_.room(longest + projection_keys_size_), state_prefix_);
        at = put_projections(at, two_m);
        at = put_json_value(at, c);
        at = copy(at, "}\n");
        out_.done(at);
        break;
      }
      case Format::latex:
        latex_term(c, two_m);
        break;
    }
    first_term_ = false;
    out_.end_of_line();
  }

 private:
  int coupled_count() const { return static_cast<int>(names_.coupled.size()); }

  // "\"j1\": 1, \"j2\": 0.5, " (JSON) or "1,0.5," (CSV), each spin followed by `after`.
  void append_typed_decimals(const char* after) {
    for (int i = 0; i < count_; ++i) {
      if (format_ != Format::csv) line_ += "\"j" + std::to_string(i + 1) + "\": ";
      append_spin_decimal(line_, two_typed_[i]);
      line_ += after;
    }
  }
  void append_coupled_decimals() {
    for (int i = 0; i < coupled_count(); ++i) {
      line_ += '"';
      line_ += names_.coupled[static_cast<std::size_t>(i)];
      line_ += "\": ";
      append_spin_decimal(line_, two_coupled_[i]);
      line_ += ", ";
    }
  }
  char* put_projections(char* at, const int two_m[]) {
    for (int i = 0; i < count_; ++i) {
      at = copy(at, projection_keys_[static_cast<std::size_t>(i)]);
      at = put_spin(at, decimal_texts_, two_m[i], false);
      at = copy(at, ", ");
    }
    return at;
  }

  // A projection's text as 16 bytes and its length (a text of more than 16 bytes, which no
  // spin within the command line's range has, keeps size 0 and is copied from its string).
  struct ShortText {
    char bytes[16] = {};
    std::size_t size = 0;
  };
  static void set_short(ShortText& text, const std::string& from) {
    if (from.size() > sizeof text.bytes) return;
    std::memcpy(text.bytes, from.data(), from.size());
    text.size = from.size();
  }
  char* put_spin(char* at, const std::vector<ShortText>& texts, int two_value, bool fraction) {
    const auto index = static_cast<std::size_t>(two_value + spin_reach_);
    if (index < texts.size() && texts[index].size != 0) [[likely]] {
      std::memcpy(at, texts[index].bytes, sizeof texts[index].bytes);
      return at + texts[index].size;
    }
    return copy(at, fraction ? spin_fraction(two_value) : spin_decimal(two_value));
  }

  // The same in LaTeX, with its width and the separator's after it (spin_latex's).
  struct LatexShort {
    ShortText text;
    double step = 0;
  };
  const LatexShort& latex_short(int two_value) {
    const auto index = static_cast<std::size_t>(two_value + spin_reach_);
    if (index < latex_texts_.size()) [[likely]]
      return latex_texts_[index];
    const LatexSpin& spin = spin_latex(two_value);
    spare_latex_short_ = LatexShort{};
    spare_latex_short_.step = spin.step;  // size 0: the text comes from spin_latex
    return spare_latex_short_;
  }

  // The decimal text of a doubled projection or coupled momentum of this run (each within the
  // sum of the typed spins), formatted once.
  const std::string& spin_decimal(int two_value) {
    const std::size_t index = static_cast<std::size_t>(two_value + spin_reach_);
    if (two_value < -spin_reach_ || index >= spin_decimals_.size()) {
      // Never met by a run of these spins; formatted afresh all the same.
      spare_spin_.clear();
      append_spin_decimal(spare_spin_, two_value);
      return spare_spin_;
    }
    std::string& text = spin_decimals_[index];
    if (text.empty()) append_spin_decimal(text, two_value);
    return text;
  }

  // The same for people, as a fraction ("-3/2"), formatted once.
  const std::string& spin_fraction(int two_value) {
    const std::size_t index = static_cast<std::size_t>(two_value + spin_reach_);
    if (two_value < -spin_reach_ || index >= spin_fractions_.size()) {
      spare_spin_.clear();
      append_spin_fraction(spare_spin_, two_value);
      return spare_spin_;
    }
    std::string& text = spin_fractions_[index];
    if (text.empty()) append_spin_fraction(text, two_value);
    return text;
  }

  // A projection in LaTeX ("-\\tfrac{1}{2}") and its width with the separator after it, as
  // ket_latex_width adds them, formatted once.
  struct LatexSpin {
    std::string text;
    double step = 0;
  };
  const LatexSpin& spin_latex(int two_value) {
    const std::size_t index = static_cast<std::size_t>(two_value + spin_reach_);
    LatexSpin* spin = &spare_latex_spin_;
    if (two_value >= -spin_reach_ && index < spin_latex_.size()) {
      spin = &spin_latex_[index];
      if (!spin->text.empty()) return *spin;
    }
    spin->text.clear();
    append_spin_latex(spin->text, two_value);
    spin->step = spin_latex_width(two_value) + separator_width;
    return *spin;
  }

  // What every term line of the state begins with, in CSV and JSON Lines: the typed spins, the
  // state's number and its coupled momenta.
  void set_state_prefix() {
    std::string& prefix = state_prefix_;
    prefix.clear();
    line_.swap(prefix);
    if (format_ == Format::csv) {
      append_typed_decimals(",");
      line_ += std::to_string(number_);
      line_ += ',';
      for (int i = 0; i < coupled_count(); ++i) {
        append_spin_decimal(line_, two_coupled_[i]);
        line_ += ',';
      }
    } else {
      line_ += '{';
      append_typed_decimals(", ");
      line_ += "\"state\": ";
      line_ += std::to_string(number_);
      line_ += ", ";
      append_coupled_decimals();
    }
    line_.swap(prefix);
    reserve_copy_room(state_prefix_, state_prefix_.size());
  }
  char* put_json_value(char* at, const Coefficient& c) {
    at = copy(at, "\"value\": ");
    // A JSON number that every reader takes as a floating-point one, as append_json_number.
    const std::string_view magnitude = c.magnitude_text();
    at = c.put_value(at);
    if (magnitude.find_first_of(".e") == std::string_view::npos) at = copy(at, ".0");
    at = copy(at, ", \"sign\": ");
    at = c.put_sign(at);
    at = copy(at, ", \"square\": \"");
    at = c.put_square(at);
    at = copy(at, "\", \"exact\": \"");
    at = c.put_machine(at);
    *at++ = '"';
    return at;
  }

  // A ket of the typed spins in coupling order and `right` after the semicolon, for people.
  void append_ket_text(const int right[], int right_count) {
    line_ += '|';
    for (int i = 0; i < count_; ++i) {
      append_spin_fraction(line_, two_ket_[i]);
      line_ += ',';
    }
    line_.back() = ';';
    for (int i = 0; i < right_count; ++i) {
      append_spin_fraction(line_, right[i]);
      line_ += ',';
    }
    line_.back() = '>';
  }
  void append_ket_latex(const int right[], int right_count) {
    line_ += '|';
    for (int i = 0; i < count_; ++i) {
      append_spin_latex(line_, two_ket_[i]);
      line_ += ',';
    }
    line_.back() = ';';
    for (int i = 0; i < right_count; ++i) {
      append_spin_latex(line_, right[i]);
      line_ += ',';
    }
    line_.pop_back();
    line_ += "\\rangle";
  }

  // "= √(1/3) |1,1/2;1,-1/2>" for the first term, "+ ..." or "− ..." under the "=" after it;
  // a coefficient 1 is not written, an exact form too long for a line is its double (≈0.0123).
  void text_term(const Coefficient& c, const int two_m[]) {
    const int sign = c.exact.sign;
    const ExactDigits& d = c.digits;
    char* at = out_.room(c.longest_fields() + indent_ + ket_text_head_.size() + 4 * 24);
    if (first_term_) {
      at = copy(at, "= ");
      if (sign < 0) at = copy(at, "\u2212");
    } else {
      std::memset(at, ' ', indent_);
      at += indent_;
      at = sign < 0 ? copy(at, "\u2212 ") : copy(at, "+ ");
    }
    if (!full_ && c.text_is_long()) {
      at = copy(at, "\u2248");
      at = copy(at, c.magnitude_text());
      *at++ = ' ';
    } else if (sign == 0) {
      at = copy(at, "0 ");
    } else if (d.rational) {
      if (d.root_p != "1" || d.root_q != "1") {
        at = c.put_roots(at);
        *at++ = ' ';
      }
    } else {
      at = copy(at, "\u221A(");
      at = copy(at, c.exact.square->p_digits);
      *at++ = '/';
      at = copy(at, c.exact.square->q_digits);
      at = copy(at, ") ");
    }
    at = copy(at, ket_text_head_);
    for (int i = 0; i < count_; ++i) {
      at = put_spin(at, fraction_texts_, two_m[i], true);
      *at++ = ',';
    }
    at[-1] = '>';
    *at++ = '\n';
    out_.done(at);
  }

  // " + \sqrt{\frac{1}{3}}\,|...\rangle", a row continued on the next line ("\\ &\quad + ...")
  // before it would run past the text width.
  void latex_term(const Coefficient& c, const int two_m[]) {
    const ExactValue exact = c.exact_value();
    const ExactDigits& d = c.digits;
    const ExactSquareTexts& square = *c.exact.square;
    // A form known to be too long has no digits to write: it is cut below in any case. The
    // form otherwise as append_exact_latex_magnitude writes it, and its width, once for each
    // square (a state of M < 0 shares its image's).
    const bool long_form = !full_ && c.text_is_long();
    if (!long_form && square.latex_width < 0) {
      std::string& magnitude = square.latex_magnitude;
      magnitude.clear();
      if (exact.sign == 0) {
        magnitude += '0';
      } else if (d.rational && d.root_q == "1") {
        magnitude += d.root_p;
      } else if (d.rational) {
        magnitude += "\\frac{";
        magnitude += d.root_p;
        magnitude += "}{";
        magnitude += d.root_q;
        magnitude += '}';
      } else {
        magnitude += "\\sqrt{\\frac{";
        magnitude += d.p;
        magnitude += "}{";
        magnitude += d.q;
        magnitude += "}}";
      }
      square.latex_width = magnitude_latex_width(exact, magnitude);
    }
    const std::string* magnitude = &square.latex_magnitude;
    const double sign = first_term_ && exact.sign >= 0 ? 0 : binary_sign_width;
    // ket_latex_width of the term's ket, the same sums in the same order: the typed spins'
    // part is the same for every term.
    double ket = ket_latex_head_width_;
    const LatexShort* spins[4];
    for (int i = 0; i < count_; ++i) {
      spins[i] = &latex_short(two_m[i]);
      ket += spins[i]->step;
    }
    ket -= separator_width;
    double width = sign + (long_form ? 0 : square.latex_width) + ket;
    // An exact form too long for a line, or too wide for a row of its own, is its double, as
    // LaTeX writes a number: \approx 1.25\times10^{-5}.
    if (!full_ && (long_form || left_width_ + 10 + width > row_budget)) {
      std::string& approximation = square.latex_approximation;
      if (approximation.empty()) {
        const std::string& number = c.magnitude_text();
        constexpr std::string_view approx = "\\approx";
        approximation = approx;
        const std::size_t e = number.find('e');
        if (e == std::string::npos) {
          approximation += number;
        } else {
          approximation.append(number, 0, e);
          approximation += "\\times10^{";
          approximation += std::to_string(std::atoi(number.c_str() + e + 1));
          approximation += '}';
        }
        const std::size_t number_size = approximation.size() - approx.size();
        square.latex_approximation_size = number_size;
      }
      magnitude = &approximation;
      width =
          sign + 13.4 + static_cast<double>(square.latex_approximation_size) * digit_width + ket;
    }
    char* at = out_.room(magnitude->size() + ket_latex_head_.size() + 2 * 64 + 4 * 32);
    if (!first_term_ && row_width_ + width > row_budget) {
      at = copy(at, " \\\\\n&\\quad");
      row_width_ = left_width_ + 10 + width;
    } else {
      row_width_ += width;
    }
    if (exact.sign < 0) {
      at = first_term_ ? copy(at, "-") : copy(at, " - ");
    } else if (!first_term_) {
      at = copy(at, " + ");
    }
    if (magnitude->size() != 1 || (*magnitude)[0] != '1') {
      at = copy(at, *magnitude);
      at = copy(at, "\\,");
    }
    at = copy(at, ket_latex_head_);
    for (int i = 0; i < count_; ++i) {
      if (spins[i]->text.size != 0) [[likely]] {
        std::memcpy(at, spins[i]->text.bytes, sizeof spins[i]->text.bytes);
        at += spins[i]->text.size;
      } else {
        at = copy(at, spin_latex(two_m[i]).text);
      }
      *at++ = ',';
    }
    at = copy(at - 1, "\\rangle");
    out_.done(at);
  }

  void begin() {
    std::string& text = line_;
    text.clear();
    switch (format_) {
      case Format::text: {
        unsigned long long states = 1;
        for (int i = 0; i < count_; ++i)
          states *= static_cast<unsigned long long>(two_typed_[i]) + 1;
        // The count line of the dialogue, and add_two's formula after it.
        text = "     There are " + std::to_string(states) + " " + e_.coupled_ket + " states" +
               (e_.formula_line != nullptr ? " where,\n" + in_utf8(e_.formula_line) : ".\n");
        break;
      }
      case Format::value:
      case Format::jsonl:
        break;
      case Format::csv:
        for (int i = 0; i < count_; ++i) text += "j" + std::to_string(i + 1) + ",";
        text += "state,";
        for (const std::string& name : names_.coupled) text += name + ",";
        for (const std::string& name : names_.projections) text += name + ",";
        text += "value,sign,square,exact\n";
        break;
      case Format::json:
        text = "{\"program\": \"" + std::string(e_.name) + "\", ";
        append_typed_decimals(", ");
        text += "\"states\": [\n";
        break;
      case Format::latex:
        // One group, so that \allowdisplaybreaks, which lets a state longer than a page break
        // between its rows, holds for these states alone.
        text =
            std::string("% ") + e_.name + ": the states " + e_.coupled_ket +
            ", one align* each. Needs \\usepackage{amsmath}.\n\\begingroup\\allowdisplaybreaks\n";
        break;
    }
    out_.add(text);
    out_.end_of_line();
  }

  void state(const double coupled[]) {
    ++number_;
    count_progress_step();
    for (int i = 0; i < coupled_count(); ++i) two_coupled_[i] = doubled_if_half_whole(coupled[i]);
    if (format_ == Format::csv || format_ == Format::jsonl) set_state_prefix();
    first_term_ = true;
    std::string& text = line_;
    text.clear();
    switch (format_) {
      case Format::text: {
        text = "\n" + std::to_string(number_) + ". ";
        append_ket_text(two_coupled_, coupled_count());
        text += ' ';
        indent_ = text.size() - 1;  // the ket is ASCII: one byte a column
        break;
      }
      case Format::value:
      case Format::csv:
      case Format::jsonl:
        break;
      case Format::json:
        text = number_ == 1 ? "" : ",\n";
        text += "{\"state\": " + std::to_string(number_) + ", ";
        append_coupled_decimals();
        text += "\"terms\": [";
        break;
      case Format::latex:
        text = "\\begin{align*}\n";
        append_ket_latex(two_coupled_, coupled_count());
        text += " &= ";
        left_width_ = ket_latex_width(two_ket_, count_, two_coupled_, coupled_count()) + 13.4;
        row_width_ = left_width_;
        break;
    }
    out_.add(text);
  }

  void end_state() {
    if (format_ == Format::json) out_.add("]}");
    if (format_ == Format::latex) out_.add("\n\\end{align*}\n");
    out_.end_of_line();
  }

  void end() {
    if (format_ == Format::json) out_.add("\n]}\n");
    if (format_ == Format::latex) out_.add("\\endgroup\n");
    out_.flush();
  }

  const ExpansionProgram& e_;
  Format format_;
  bool full_;
  int count_;
  KetNames names_;
  double typed_[4] = {};
  int two_typed_[4] = {};
  int two_ket_[4] = {};
  int two_coupled_[4] = {};
  long long number_ = 0;
  bool first_term_ = true;
  std::size_t indent_ = 0;  // the text's column of the "=" of a state's first term
  double left_width_ = 0, row_width_ = 0;
  std::string line_;
  std::string state_prefix_;                               // set_state_prefix's
  std::vector<std::string> projection_keys_;               // "\"m1\": " and so on, in ket order
  std::size_t projection_keys_size_ = 0;                   // their bytes
  int spin_reach_ = 0;                                     // the largest |2m| of the run
  std::vector<std::string> spin_decimals_;                 // by two_value + spin_reach_
  std::vector<std::string> spin_fractions_;                // the same
  std::vector<ShortText> decimal_texts_, fraction_texts_;  // the same, as put_spin copies them
  std::vector<LatexShort> latex_texts_;                    // the same, as latex_short gives them
  LatexShort spare_latex_short_;
  std::vector<LatexSpin> spin_latex_;  // the same
  LatexSpin spare_latex_spin_;
  std::string ket_latex_head_;  // "|1,\\tfrac{1}{2};"
  double ket_latex_head_width_ = 0;
  std::string ket_text_head_;  // "|1,1/2;"
  std::string spare_spin_;
  std::unique_ptr<ExactCoefficients> coefficients_;
  Output out_;
};

// ---- Messages ---------------------------------------------------------------------------------

std::string value_names(const ExpansionProgram& e) {
  std::string names;
  for (int i = 0; i < typed_spin_count(e); ++i) {
    names += (i == 0 ? "j" : " j") + std::to_string(i + 1);
  }
  return names;
}

// The fields of the machine formats, for --help, wrapped within 80 columns.
std::string field_text(const ExpansionProgram& e) {
  const KetNames names = ket_names(e.coupled_ket);
  std::string coupled, projections;
  for (const std::string& name : names.coupled) coupled += " " + name;
  for (const std::string& name : names.projections) projections += " " + name;
  return wrapped("Fields of csv, json and jsonl: " + value_names(e) +
                     " (the typed spins), state (its number, from 1)," + coupled +
                     " (its coupled momenta)," + projections +
                     " (the term's projections), value (the nearest double), sign (-1, 0 or 1), "
                     "square (p/q in lowest terms: the coefficient is sign*sqrt(p/q)), exact (as "
                     "sympy reads it: -sqrt(1/3), 3/70, 0). Spins and projections are decimals "
                     "(1.5). Every format keeps the terms whose coefficient is 0, as the "
                     "dialogue does.",
                 79);
}

std::string help_text(const ExpansionProgram& e) {
  // The descriptor's lines joined and wrapped again, within 80 columns.
  std::string description = e.description;
  for (char& c : description) c = c == '\n' ? ' ' : c;
  return std::string("Usage: ") + e.name + " [OPTION]... " + value_names(e) + "\n" +
         wrapped(description + " With no argument the program asks for the spins in a dialogue.",
                 79) +
         "\n"
         "Values are integers, decimals or fractions (1, 1.5, 3/2), each whole or\n"
         "half-whole and not negative, adding up to at most 1000. The states and terms\n"
         "are the dialogue's, in its order; each coefficient is exact and its double\n"
         "correctly rounded.\n"
         "\n"
         "  --format=FORMAT  text (default): for people, spins as fractions (1/2);\n"
         "                   value: each term's coefficient alone, one a line;\n"
         "                   csv, json, jsonl (JSON Lines, one object a term);\n"
         "                   latex: one amsmath align* per state\n"
         "  --exact=LENGTH   short (default): text and latex write an exact form longer\n"
         "                   than 60 characters as its double (\u2248...); full: whole\n"
         "  -h, --help       show this help and exit\n"
         "      --version    show the version and exit\n"
         "\n" +
         field_text(e) +
         "\n"
         "Examples:\n" +
         e.examples +
         "\n"
         "Exit status: 0 on success, 1 on an output error, 2 on a usage or value error.\n";
}

int usage_error(const ExpansionProgram& e, const std::string& message) {
  std::fprintf(stderr, "%s: %s; try '%s --help'\n", e.name, message.c_str(), e.name);
  return 2;
}

int value_error(const ExpansionProgram& e, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", e.name, message.c_str());
  return 2;
}

}  // namespace

int run_command_line(const ExpansionProgram& expansion, int argc, char** argv) {
  const ExpansionProgram& e = expansion;
  name_program(e.name);
  const Request request = parse_arguments(argc, argv);
  switch (request.action) {
    case Request::Action::help:
      put(help_text(e));
      return 0;
    case Request::Action::version:
      put(version_line(e.name));
      return 0;
    case Request::Action::usage_error:
      return usage_error(e, request.error);
    case Request::Action::batch:
      return usage_error(e, "reads no batch ('-'): give the spins as arguments");
    case Request::Action::evaluate:
      break;
  }
  const int count = typed_spin_count(e);
  if (request.values.size() != static_cast<std::size_t>(count)) {
    return usage_error(e, "expected " + std::to_string(count) + " values (" + value_names(e) +
                              "), got " + std::to_string(request.values.size()));
  }
  // Tested in typed order as the dialogue tests them: the sum of the spins so far stays within
  // the range where every coupled momentum has an exact coefficient, 2j up to 2000.
  int two[4] = {};
  long long sum = 0;
  for (int i = 0; i < count; ++i) {
    const std::string& value = request.values[static_cast<std::size_t>(i)];
    const std::string name = "j" + std::to_string(i + 1);
    const int status = read_spin(value, two[i]);
    if (status != ANGMOM_PARSE_OK) return value_error(e, spin_message(name, value, status));
    if (two[i] < 0) return value_error(e, name + " " + quoted(value) + " is negative");
    sum += two[i];
    if (sum > ANGMOM_LARGEST_TWO_J) {
      return value_error(e, name + " " + quoted(value) +
                                " is out of range: the typed spins add up to at most 1000");
    }
  }
  Table table(e, request, two);
  table.run();
  // The run's kept columns and texts (within the store's bound, 256 MB) go with the process:
  // freeing them one object at a time costs a tenth of a short run. exit still flushes and
  // closes standard output, checked (console.h), and the table stays reachable to the end.
  std::exit(0);
}
