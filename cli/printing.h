// What the command lines of the calculators and the expansions share in printing: the writing of
// their UTF-8 text, the texts of numbers and spins, and the forms of an exact value sign × √(p/q)
// in each format. The append_ functions add to a line being built, so that a program can build
// each line in one buffer that it reuses. Nothing here keeps state but put's output (one
// thread); the rest may be called from any thread.
#ifndef CLI_PRINTING_H
#define CLI_PRINTING_H

#include <gmpxx.h>

#include <cstddef>
#include <string>
#include <string_view>

// Writes `text` to standard output as it is, with the console's checked writer (write_out): at
// the first failure, here or when standard output is flushed and closed at exit, the program
// says "PROGRAM: write error: REASON" on standard error, PROGRAM as name_program gave it, and
// ends with status 1. One thread.
void put(const std::string& text);

// The shortest text that reads back as the same double, as std::to_chars gives it ("-0" for
// negative zero, "1e+300").
std::string shortest(double value);
void append_shortest(std::string& out, double value);

// A double as a JSON number that every reader takes as a floating-point number with its sign:
// the shortest text, with ".0" after a whole number ("1.0", "-0.0", "1e+300").
void append_json_number(std::string& out, double value);

// A spin from its doubled value. As a decimal for the machine formats: "1", "1.5", "-0.5". As a
// fraction for people: "1", "1/2", "-3/2". In LaTeX: "1", "\tfrac{3}{2}", "-\tfrac{1}{2}".
std::string spin_text(int two_value);
void append_spin_decimal(std::string& out, int two_value);
void append_spin_fraction(std::string& out, int two_value);
void append_spin_latex(std::string& out, int two_value);

// An exact value sign × √(p/q), p/q in lowest terms (p = 0 with sign 0 for zero), written as
// the rational root itself where p and q are both perfect squares ("3/70", "1") and as the root
// otherwise ("√(2/3)"). Each form below writes no sign for a positive value and "-" for a
// negative one, unless said otherwise.
// The decimal digits of p and q, and whether p/q is the square of a fraction with the digits of
// its roots, where a caller has them already (the expansions keep them for many terms).
struct ExactDigits {
  std::string_view p, q;
  bool rational;
  std::string_view root_p, root_q;  // when rational
  // The form for people is longer than longest_exact_text whatever the sign, and its digits
  // may be left unwritten: only exact_text_is_long (true) may be asked of such a value.
  bool long_form = false;
};

// How many characters a form for people may have before append_exact_text cuts it.
inline constexpr std::size_t longest_exact_text = 60;
struct ExactValue {
  int sign;
  const mpz_class& p;
  const mpz_class& q;
  const ExactDigits* digits = nullptr;  // null: the forms below compute what they need
};

// For people: "-√(1/3)", "-3/70", "0". With `full` false, a form longer than 60 characters is
// written with its sign and the digit counts of its parts instead: "-√(p/q), p and q of 612 and
// 615 digits" or "a/b, a and b of 70 and 71 digits".
void append_exact_text(std::string& out, ExactValue value, bool full);
// Whether append_exact_text would cut the form.
bool exact_text_is_long(ExactValue value);
// The magnitude alone for people, never cut: "√(1/3)", "3/70", "1", "0".
void append_exact_magnitude(std::string& out, ExactValue value);
// For programs, in a form that sympy, a spreadsheet or a computer-algebra system parses:
// "-sqrt(1/3)", "-3/70", "1", "0".
void append_exact_machine(std::string& out, ExactValue value);
// The square p/q in lowest terms: "1/3", "0/1".
void append_square(std::string& out, ExactValue value);
// LaTeX: "-\sqrt{\frac{1}{3}}", "-\frac{3}{70}", "1", "0".
void append_exact_latex(std::string& out, ExactValue value);
// The LaTeX magnitude alone: "\sqrt{\frac{1}{3}}", "\frac{3}{70}", "1", "0".
void append_exact_latex_magnitude(std::string& out, ExactValue value);
// A double as LaTeX writes a number: "0.25", "1.25\times10^{-5}".
void append_latex_number(std::string& out, double value);
// Whether p and q are both perfect squares, so that the value is rational.
bool is_rational(ExactValue value);

// A field of a CSV line as RFC 4180 quotes it where it holds a comma, a quote or a line break.
void append_csv_field(std::string& out, const std::string& field);
// A JSON string, quoted, with quotes, backslashes and control characters escaped.
void append_json_string(std::string& out, const std::string& text);

// `text` (one paragraph) broken at blanks into lines of at most `width` columns, each ended by a
// newline; a word longer than a line stands alone on its line.
std::string wrapped(const std::string& text, std::size_t width);

// The suite's version, set once in CMakeLists.txt.
const char* suite_version();
// "PROGRAM (angmom suite) VERSION\n", what --version prints.
std::string version_line(const char* program);

#endif  // CLI_PRINTING_H
