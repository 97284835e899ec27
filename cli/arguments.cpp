// Values and options of the command line of the calculators and the expansions.
#include "arguments.h"

#include <cstring>

namespace {

// Above every range of the library (2j up to 2000), and far from int overflow when doubled.
constexpr long long held_magnitude = 1000000000;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads the unsigned digits at `text[at]`, at least one, into `number`; once the number has
// reached `held_magnitude` times a margin (1e12) the further digits are counted but dropped, as
// only its size matters then.
bool read_digits(const std::string& text, std::size_t& at, long long& number, int& digit_count) {
  number = 0;
  digit_count = 0;
  while (at < text.size() && is_digit(text[at])) {
    if (number < held_magnitude * 1000) number = number * 10 + (text[at] - '0');
    ++digit_count;
    ++at;
  }
  return digit_count > 0;
}

}  // namespace

bool parse_spin(const std::string& text, int& two_value) {
  std::size_t at = 0;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  long long numerator = 0, denominator = 1;
  int digit_count = 0;
  const bool has_whole = read_digits(text, at, numerator, digit_count);
  if (at < text.size() && text[at] == '/') {
    // A fraction: whole numerator and denominator.
    ++at;
    if (!has_whole || !read_digits(text, at, denominator, digit_count) || denominator == 0) {
      return false;
    }
    if (numerator >= held_magnitude * 1000 || denominator >= held_magnitude * 1000) return false;
  } else if (at < text.size() && text[at] == '.') {
    // A decimal: every fraction digit beyond the first must be 0, and the first 0 or 5.
    ++at;
    long long fraction_digit = 0;
    bool any_fraction = false;
    bool nonzero_tail = false;
    for (int place = 0; at < text.size() && is_digit(text[at]); ++place, ++at) {
      any_fraction = true;
      if (place == 0) fraction_digit = text[at] - '0';
      if (place > 0 && text[at] != '0') nonzero_tail = true;
    }
    if ((!has_whole && !any_fraction) || nonzero_tail) return false;
    if (fraction_digit != 0 && fraction_digit != 5) return false;
    numerator = numerator * 10 + fraction_digit;
    denominator = 10;
  } else if (!has_whole) {
    return false;
  }
  if (at != text.size()) return false;
  // 2 * numerator / denominator must be whole.
  if ((2 * numerator) % denominator != 0) return false;
  long long two = 2 * numerator / denominator;
  if (two > held_magnitude) two = held_magnitude;
  two_value = static_cast<int>(negative ? -two : two);
  return true;
}

Request parse_arguments(int argc, char** argv) {
  Request request;
  bool batch = false;
  std::string error;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      request.action = Request::Action::help;
      return request;
    }
    if (argument == "--version") {
      request.action = Request::Action::version;
      return request;
    }
    if (!error.empty()) continue;  // still looking for --help or --version
    if (argument.rfind("--format=", 0) == 0) {
      const std::string name = argument.substr(std::strlen("--format="));
      if (name == "text") {
        request.format = Format::text;
      } else if (name == "csv") {
        request.format = Format::csv;
      } else if (name == "json") {
        request.format = Format::json;
      } else if (name == "latex") {
        request.format = Format::latex;
      } else {
        error = "unknown format '" + name + "' (text, csv, json or latex)";
      }
    } else if (argument == "-") {
      batch = true;
    } else if (argument.size() > 1 && argument[0] == '-' &&
               !(is_digit(argument[1]) || argument[1] == '.')) {
      error = "unknown option '" + argument + "'";
    } else {
      request.values.push_back(argument);
    }
  }
  if (error.empty() && batch && !request.values.empty()) {
    error = "a batch '-' takes its values from standard input, not beside it";
  }
  if (!error.empty()) {
    request.action = Request::Action::usage_error;
    request.error = error;
  } else if (batch) {
    request.action = Request::Action::batch;
  }
  return request;
}

std::vector<std::string> split_values(const std::string& line) {
  std::vector<std::string> values;
  std::string field;
  for (const char c : line) {
    if (c == ' ' || c == '\t' || c == '\r' || c == ',') {
      if (!field.empty()) values.push_back(field);
      field.clear();
    } else {
      field += c;
    }
  }
  if (!field.empty()) values.push_back(field);
  return values;
}
