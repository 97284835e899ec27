// What the command lines of the calculators and the expansions share in printing: the writing of
// their UTF-8 text, the texts of numbers and spins, and the exact forms of a value sign × √(p/q).
#ifndef CLI_PRINTING_H
#define CLI_PRINTING_H

#include <gmpxx.h>

#include <string>

// Writes `text` to standard output as it is, with the console's checked writer (write_out): at
// the first failure, here or when standard output is flushed and closed at exit, the program
// says "PROGRAM: write error: REASON" on standard error, PROGRAM as name_program gave it, and
// ends with status 1. One thread.
void put(const std::string& text);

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
