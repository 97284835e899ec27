// What the command lines of the calculators and the expansions share in printing: checked
// output, the texts of numbers and spins, and the exact forms of a value sign × √(p/q).
#ifndef CLI_PRINTING_H
#define CLI_PRINTING_H

#include <gmpxx.h>

#include <string>

// Standard output gathered in blocks and written checked: at the first failure the program says
// "PROGRAM: write error: REASON" on standard error and ends with status 1, as the console layer
// does for the dialogue. One per run; one thread.
class CheckedOutput {
 public:
  explicit CheckedOutput(const char* program) : program_(program) {}
  void put(const std::string& text);
  // Writes out everything put so far, so that a message on standard error comes after it.
  void flush();
  // Writes what is left, flushes and closes standard output, so that a late failure (a full
  // disk) is seen too: gives `status`, or 1 after such a failure.
  int finish(int status);

 private:
  void write();
  void fail() const;
  const char* program_;
  std::string buffer_;
};

// The shortest text that reads back as the same double, as std::to_chars gives it.
std::string shortest(double value);

// A spin from its doubled value: "1", "1.5", "-0.5"; and in LaTeX: "1", "\frac{3}{2}".
std::string spin_text(int two_value);
std::string spin_latex(int two_value);

// The magnitude √(p/q) of an exact value (p/q in lowest terms) as text and as LaTeX: the
// rational root itself where p and q are both perfect squares ("3/70", "1",
// "\frac{3}{70}"), else the root ("√(2/3)", "\sqrt{\frac{2}{3}}"); "0" for p = 0.
struct ExactMagnitude {
  std::string text, latex;
};
ExactMagnitude exact_magnitude(const mpz_class& p, const mpz_class& q);

// "PROGRAM (angmom suite) 1.0\n", what --version prints.
std::string version_line(const char* program);

#endif  // CLI_PRINTING_H
