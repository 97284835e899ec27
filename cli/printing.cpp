// The output and the texts of numbers, spins and exact values of the command lines.
#include "printing.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "angmom_version.h"
#include "console.h"

namespace {

// Writes the digits straight into the tail of `out`, so no temporary string is made. The buffer is
// first made large enough, then cut back to what was written.
void append_number(std::string& out, const mpz_class& n) {
  const std::size_t at = out.size();
  // mpz_sizeinbase counts digits only, so the 2 leaves room for a minus sign and the NUL that
  // mpz_get_str adds: 7 gets 3 bytes, of which 1 stays.
  out.resize(at + mpz_sizeinbase(n.get_mpz_t(), 10) + 2);
  mpz_get_str(&out[at], 10, n.get_mpz_t());
  // Drops the NUL and any spare byte; without this they would remain inside the line being built.
  out.resize(at + std::strlen(&out[at]));
}

std::size_t digit_count(const mpz_class& n) {
  // mpz_sizeinbase may be one too large; the text says exactly.
  return n.get_str().size();
}

// The parts of an exact value, from its digits where the caller gave them.
void append_p(std::string& out, ExactValue value) {
  // Digits the caller supplied take precedence, which saves a conversion from GMP for each term
  // printed.
  if (value.digits != nullptr) {
    out += value.digits->p;
  } else {
    append_number(out, value.p);
  }
}
void append_q(std::string& out, ExactValue value) {
  if (value.digits != nullptr) {
    out += value.digits->q;
  } else {
    append_number(out, value.q);
  }
}

// The roots a / b of a rational value's p and q, as digits.
struct Roots {
  std::string a, b;
  // Meant for values that is_rational accepts: root_p and root_q are only given then, and GMP's
  // sqrt truncates, so 2 would silently become 1.
  Roots(ExactValue value) {
    if (value.digits != nullptr) {
      a = value.digits->root_p;
      b = value.digits->root_q;
    } else {
      a = mpz_class(sqrt(value.p)).get_str();
      b = mpz_class(sqrt(value.q)).get_str();
    }
  }
};

}  // namespace

void put(const std::string& text) { write_out(text.data(), text.size()); }

void append_shortest(std::string& out, double value) {
  char buffer[64];
  // The shortest form of a double has at most 24 characters ("-2.2250738585072014e-308"), so the
  // buffer cannot run out and the error code is not looked at.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  // to_chars writes no NUL, so the length has to come from result.ptr.
  out.append(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

std::string shortest(double value) {
  std::string text;
  append_shortest(text, value);
  return text;
}

void append_json_number(std::string& out, double value) {
  const std::size_t at = out.size();
  append_shortest(out, value);
  // The search starts at `at` because `out` may already hold a "." or an "e" from earlier fields.
  // 3 becomes "3.0", while "0.5" and "1e+300" stay as they are.
  if (out.find_first_of(".e", at) == std::string::npos) out += ".0";
}

namespace {

void append_integer(std::string& out, long long value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

}  // namespace

void append_spin_decimal(std::string& out, int two_value) {
  // The shortest text of two_value / 2 (exact in binary), as append_shortest writes it: below
  // 10^5 in magnitude the fixed form is never longer than the exponent form ("20000", not
  // "2e+04", a tie that goes to the fixed form), so it is the integer's digits, ".5" for a half:
  // "3", "-2", "1.5", "-0.5". Larger values (held ones, 10^9) take the general path.
  if (std::abs(two_value) >= 200000) {
    append_shortest(out, two_value / 2.0);
    return;
  }
  if (two_value % 2 == 0) {
    append_integer(out, two_value / 2);
    return;
  }
  // The sign is written by hand because integer division loses it: -1 / 2 is 0, and -1 must give
  // "-0.5", not "0.5".
  if (two_value < 0) out += '-';
  append_integer(out, std::abs(two_value) / 2);
  out += ".5";
}

std::string spin_text(int two_value) {
  std::string text;
  append_spin_decimal(text, two_value);
  return text;
}

void append_spin_fraction(std::string& out, int two_value) {
  // An odd value over 2 is already in lowest terms, so nothing is reduced, and the numerator
  // carries the sign: -3 gives "-3/2".
  if (two_value % 2 == 0) {
    append_integer(out, two_value / 2);
  } else {
    append_integer(out, two_value);
    out += "/2";
  }
}

void append_spin_latex(std::string& out, int two_value) {
  if (two_value % 2 == 0) {
    append_integer(out, two_value / 2);
    return;
  }
  if (two_value < 0) out += '-';
  out += "\\tfrac{";
  append_integer(out, std::abs(two_value));
  out += "}{2}";
}

bool is_rational(ExactValue value) {
  if (value.digits != nullptr) return value.digits->rational;
  // With p/q in lowest terms the root is rational exactly when p and q are each perfect squares,
  // so testing them separately is enough: 9/4900 passes, 2/9 does not.
  return mpz_perfect_square_p(value.p.get_mpz_t()) != 0 &&
         mpz_perfect_square_p(value.q.get_mpz_t()) != 0;
}

void append_exact_magnitude(std::string& out, ExactValue value) {
  // Only a sign of 0 matters here; the caller writes the minus. With p/q = 9/4900 the text is
  // "3/70", with 4/1 it is "2", but 2/1 keeps its denominator under the root, "√(2/1)".
  if (value.sign == 0) {
    out += '0';
  } else if (is_rational(value)) {
    const Roots roots(value);
    out += roots.a;
    if (roots.b != "1") {
      out += '/';
      out += roots.b;
    }
  } else {
    out += "\u221A(";
    append_p(out, value);
    out += '/';
    append_q(out, value);
    out += ')';
  }
}

bool exact_text_is_long(ExactValue value) {
  // "√(" and ")" are five bytes and two characters, the sign one.
  if (value.sign == 0) return false;
  if (value.digits != nullptr) {
    const ExactDigits& d = *value.digits;
    // Must come before the sizes are added up: the digits of such a value may be unwritten and
    // would measure as short.
    if (d.long_form) return true;
    // "√(p/q)": four characters besides the digits; "a/b": one, none where b is 1.
    const std::size_t characters =
        d.rational ? d.root_p.size() + (d.root_q == "1" ? 0 : 1 + d.root_q.size())
                   : d.p.size() + d.q.size() + 4;
    // The sign counts towards the limit: 56 digits under a root make 60 characters and are kept,
    // but with a minus they make 61 and are cut.
    return characters + (value.sign < 0 ? 1 : 0) > longest_exact_text;
  }
  const std::size_t p = mpz_sizeinbase(value.p.get_mpz_t(), 10);
  const std::size_t q = mpz_sizeinbase(value.q.get_mpz_t(), 10);
  // mpz_sizeinbase never gives too few digits, so below 30 digits in all the form has at most 29 +
  // 4 + 1 = 34 characters and need not be built.
  if (p + q < longest_exact_text / 2) return false;  // too short for the estimate to matter
  std::string text;
  append_exact_magnitude(text, value);
  std::size_t characters = 0;
  // Counts characters, not bytes, by passing over UTF-8 continuation bytes (10xxxxxx); the three
  // bytes of "√" count once.
  for (const char c : text) characters += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
  return characters + (value.sign < 0 ? 1 : 0) > longest_exact_text;
}

void append_exact_text(std::string& out, ExactValue value, bool full) {
  // Written before the choice of form, so the shortened text keeps the sign too.
  if (value.sign < 0) out += '-';
  if (full || !exact_text_is_long(value)) {
    append_exact_magnitude(out, value);
    return;
  }
  if (is_rational(value)) {
    const Roots roots(value);
    out += "a/b, a and b of " + std::to_string(roots.a.size()) + " and " +
           std::to_string(roots.b.size()) + " digits";
  } else if (value.digits != nullptr) {
    out += "\u221A(p/q), p and q of " + std::to_string(value.digits->p.size()) + " and " +
           std::to_string(value.digits->q.size()) + " digits";
  } else {
    out += "\u221A(p/q), p and q of " + std::to_string(digit_count(value.p)) + " and " +
           std::to_string(digit_count(value.q)) + " digits";
  }
}

void append_exact_machine(std::string& out, ExactValue value) {
  if (value.sign == 0) {
    out += '0';
    return;
  }
  if (value.sign < 0) out += '-';
  if (is_rational(value)) {
    // A rational magnitude holds no root sign, so the form for people is plain ASCII and serves
    // programs as well.
    append_exact_magnitude(out, value);
    return;
  }
  out += "sqrt(";
  append_p(out, value);
  out += '/';
  append_q(out, value);
  out += ')';
}

void append_square(std::string& out, ExactValue value) {
  // Zero is written without looking at p and q. For other values the sign is dropped, since a
  // square has none.
  if (value.sign == 0) {
    out += "0/1";
    return;
  }
  append_p(out, value);
  out += '/';
  append_q(out, value);
}

void append_exact_latex_magnitude(std::string& out, ExactValue value) {
  if (value.sign == 0) {
    out += '0';
  } else if (is_rational(value)) {
    const Roots roots(value);
    if (roots.b == "1") {
      out += roots.a;
      return;
    }
    out += "\\frac{";
    out += roots.a;
    out += "}{";
    out += roots.b;
    out += '}';
  } else {
    out += "\\sqrt{\\frac{";
    append_p(out, value);
    out += "}{";
    append_q(out, value);
    out += "}}";
  }
}

void append_latex_number(std::string& out, double value) {
  std::string number;
  append_shortest(number, value);
  const std::size_t e = number.find('e');
  if (e == std::string::npos) {
    out += number;
    return;
  }
  out.append(number, 0, e);
  out += "\\times10^{";
  // atoi drops the plus sign and the leading zero of the exponent: "1.25e-05" gives 10^{-5} and
  // "1e+300" gives 10^{300}.
  out += std::to_string(std::atoi(number.c_str() + e + 1));
  out += '}';
}

void append_exact_latex(std::string& out, ExactValue value) {
  if (value.sign < 0) out += '-';
  append_exact_latex_magnitude(out, value);
}

void append_csv_field(std::string& out, const std::string& field) {
  if (field.find_first_of(",\"\r\n") == std::string::npos) {
    out += field;
    return;
  }
  out += '"';
  for (const char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void append_json_string(std::string& out, const std::string& text) {
  out += '"';
  char escape[8];
  for (const char c : text) {
    // Through unsigned char, so that UTF-8 bytes from 0x80 up are not negative where char is
    // signed; they would pass the test for control characters and be escaped.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7f) {
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  out += '"';
}

std::string wrapped(const std::string& text, std::size_t width) {
  std::string out, line, word;
  auto add_word = [&] {
    // An empty word comes from a run of blanks or a blank at either end, so such runs shrink to
    // one space.
    if (word.empty()) return;
    // The 1 is the space before the word: at width 10, "hello" and "world" would need 11 and are
    // split. Sizes are in bytes, so a non-ASCII letter counts more than once.
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      out += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    word.clear();
  };
  for (const char c : text) {
    if (c == ' ' || c == '\n') {
      add_word();
    } else {
      word += c;
    }
  }
  // The last word has no blank after it to trigger add_word, so it is added here.
  add_word();
  if (!line.empty()) out += line + "\n";
  return out;
}

const char* suite_version() { return ANGMOM_VERSION_STRING; }

std::string version_line(const char* program) {
  return std::string(program) + " (angmom suite) " + ANGMOM_VERSION_STRING + "\n";
}
