// The output and the texts of numbers, spins and exact values of the command lines.
#include "printing.h"

#include <charconv>
#include <cstdlib>

#include "console.h"

// Builds the strings that the command lines print, plain or LaTeX, and passes finished text to the
// console's checked writer.
void put(const std::string& text) { write_out(text.data(), text.size()); }

std::string shortest(double value) {
  char buffer[64];
  // to_chars adds no terminating zero, so result.ptr marks the end; 64 bytes hold any double's
  // shortest form.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string spin_text(int two_value) { return shortest(two_value / 2.0); }

std::string spin_latex(int two_value) {
  // An odd negative value leaves remainder -1, hence the test against 0; -3 goes on to give
  // -\frac{3}{2}.
  if (two_value % 2 == 0) return std::to_string(two_value / 2);
  const char* sign = two_value < 0 ? "-" : "";
  return std::string(sign) + "\\frac{" + std::to_string(std::abs(two_value)) + "}{2}";
}

ExactMagnitude exact_magnitude(const mpz_class& p, const mpz_class& q) {
  if (p == 0) return {"0", "0"};
  // Both must be squares: 9/4900 gives 3/70, but 4/3 stays under the root.
  if (mpz_perfect_square_p(p.get_mpz_t()) != 0 && mpz_perfect_square_p(q.get_mpz_t()) != 0) {
    const mpz_class root_p = sqrt(p), root_q = sqrt(q);
    if (root_q == 1) return {root_p.get_str(), root_p.get_str()};
    return {root_p.get_str() + "/" + root_q.get_str(),
            "\\frac{" + root_p.get_str() + "}{" + root_q.get_str() + "}"};
  }
  // A denominator of 1 is kept here: 2/1 gives √(2/1).
  return {"\u221A(" + p.get_str() + "/" + q.get_str() + ")",
          "\\sqrt{\\frac{" + p.get_str() + "}{" + q.get_str() + "}}"};
}

std::string version_line(const char* program) {
  return std::string(program) + " (angmom suite) 1.0\n";
}
