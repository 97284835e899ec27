// The calculators' command line over the library angmom.
#include "calculator_cli.h"

#include <angmom.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "arguments.h"
#include "console.h"
#include "printing.h"

namespace {

// ---- One evaluation ---------------------------------------------------------------------------

struct Result {
  angmom::Exact exact;
  double value;       // its nearest double
  std::string text;   // "-√(1/3)", "-3/70", "0"
  std::string latex;  // "-\sqrt{\frac{1}{3}}", "-\frac{3}{70}"
};

// Evaluates the symbol once, exactly: its double is the exact value's nearest, the same double
// that the library's double functions give. On a domain or range error gives false with the
// reason in `error`.
bool evaluate(const SymbolCommandLine& symbol, const int two[], Result& result,
              std::string& error) {
  try {
    result.exact = symbol.exact(two);
  } catch (const std::domain_error&) {
    error = "a spin j is negative";
    return false;
  } catch (const std::out_of_range&) {
    error = symbol.value_count == 9
                ? "spins beyond the range (2j up to " + std::to_string(ANGMOM_LARGEST_TWO_J_9J) +
                      " for a 9j symbol)"
                : "spins beyond the range (2j up to " + std::to_string(ANGMOM_LARGEST_TWO_J) + ")";
    return false;
  }
  result.value = result.exact.nearest();
  const ExactMagnitude magnitude =
      exact_magnitude(result.exact.numerator, result.exact.denominator);
  const std::string sign = result.exact.sign < 0 ? "-" : "";
  result.text = sign + magnitude.text;
  result.latex = sign + magnitude.latex;
  return true;
}

// ---- Formats ----------------------------------------------------------------------------------

std::string csv_header(const SymbolCommandLine& symbol) {
  std::string line;
  for (int i = 0; i < symbol.value_count; ++i) line += std::string(symbol.names[i]) + ",";
  return line + "value,exact\n";
}

std::string formatted(const SymbolCommandLine& symbol, Format format, const int two[],
                      const Result& result) {
  std::string line;
  switch (format) {
    case Format::text:
      return result.text + " = " + shortest(result.value) + "\n";
    case Format::csv:
      for (int i = 0; i < symbol.value_count; ++i) line += spin_text(two[i]) + ",";
      return line + shortest(result.value) + "," + result.text + "\n";
    case Format::json:
      line = "{";
      for (int i = 0; i < symbol.value_count; ++i) {
        line += "\"" + std::string(symbol.names[i]) + "\": " + spin_text(two[i]) + ", ";
      }
      return line + "\"value\": " + shortest(result.value) + ", \"exact\": \"" + result.text +
             "\", \"sign\": " + std::to_string(result.exact.sign) + ", \"square\": \"" +
             result.exact.numerator.get_str() + "/" + result.exact.denominator.get_str() + "\"}\n";
    case Format::latex:
      line = std::string("\\begin{") + symbol.latex_environment + "} ";
      for (int i = 0; i < symbol.value_count; ++i) {
        line += spin_latex(two[i]);
        if (i + 1 == symbol.value_count) {
          line += " ";
        } else if ((i + 1) % symbol.latex_columns == 0) {
          line += " \\\\ ";
        } else {
          line += " & ";
        }
      }
      return line + "\\end{" + symbol.latex_environment + "} = " + result.latex + "\n";
  }
  return line;
}

// ---- Messages ---------------------------------------------------------------------------------

std::string usage_line(const SymbolCommandLine& symbol) {
  std::string line = std::string("Usage: ") + symbol.program + " [--format=text|csv|json|latex]";
  for (int i = 0; i < symbol.value_count; ++i) line += std::string(" ") + symbol.names[i];
  return line + "\n   or: " + symbol.program + " [--format=...] -\n";
}

int usage_error(const SymbolCommandLine& symbol, const std::string& message) {
  std::fprintf(stderr, "%s: %s; try '%s --help'\n", symbol.program, message.c_str(),
               symbol.program);
  return 2;
}

std::string count_message(const SymbolCommandLine& symbol, std::size_t given) {
  std::string names;
  for (int i = 0; i < symbol.value_count; ++i) {
    names += std::string(i == 0 ? "" : " ") + symbol.names[i];
  }
  return "expected " + std::to_string(symbol.value_count) + " values (" + names + "), got " +
         std::to_string(given);
}

std::string help_text(const SymbolCommandLine& symbol) {
  return usage_line(symbol) + symbol.description +
         "\n"
         "With no argument the program asks for its values in a dialogue.\n"
         "\n"
         "Values are integers, decimals or fractions (1, 1.5, 3/2, -1/2), each whole or\n"
         "half-whole, in the order of the symbol's rows. A lone '-' reads one request per line\n"
         "from standard input (values separated by blanks or commas) and prints one result per\n"
         "line.\n"
         "\n"
         "  --format=FORMAT  text (default), csv, json (JSON Lines in a batch) or latex\n"
         "  -h, --help       show this help and exit\n"
         "      --version    show the version and exit\n"
         "\n"
         "Examples:\n" +
         std::string(symbol.examples) +
         "\n"
         "Exit status: 0 on success, 1 on an output or input error, 2 on a usage or value error.\n";
}

// Reads the value texts into doubled spins; on failure gives the message.
bool read_values(const SymbolCommandLine& symbol, const std::vector<std::string>& values, int two[],
                 std::string& error) {
  if (values.size() != static_cast<std::size_t>(symbol.value_count)) {
    error = count_message(symbol, values.size());
    return false;
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!parse_doubled(values[i], two[i])) {
      error = values[i] + " is not a whole or half-whole number";
      return false;
    }
  }
  return true;
}

// The result of one request's values as a line of `format`, or false with the reason.
bool evaluate_values(const SymbolCommandLine& symbol, Format format,
                     const std::vector<std::string>& values, std::string& output,
                     std::string& error) {
  int two[9] = {};
  Result result;
  if (!read_values(symbol, values, two, error) || !evaluate(symbol, two, result, error)) {
    return false;
  }
  output = formatted(symbol, format, two, result);
  return true;
}

// One request per line of standard input; a failing line is reported by its number and the
// next one goes on. Blank lines are skipped.
int run_batch(const SymbolCommandLine& symbol, Format format) {
  if (format == Format::csv) put(csv_header(symbol));
  bool any_failed = false;
  std::string line;
  long line_number = 0;
  char buffer[4096];
  bool line_open = false;
  while (true) {
    const bool got = std::fgets(buffer, sizeof buffer, stdin) != nullptr;
    if (got) {
      line += buffer;
      line_open = true;
      if (line.empty() || line.back() != '\n') {
        if (!std::feof(stdin)) continue;  // the rest of a long line follows
      }
    }
    if (!got && !line_open) break;
    ++line_number;
    line_open = false;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    const std::vector<std::string> values = split_values(line);
    line.clear();
    if (values.empty()) {
      if (!got) break;
      continue;
    }
    std::string output, error;
    if (evaluate_values(symbol, format, values, output, error)) {
      put(output);
    } else {
      // The lines before it come first, where both streams go to one file.
      flush_output();
      std::fprintf(stderr, "%s: line %ld: %s\n", symbol.program, line_number, error.c_str());
      any_failed = true;
    }
    if (!got) break;
  }
  if (std::ferror(stdin) != 0) {
    std::fprintf(stderr, "%s: read error: %s\n", symbol.program, std::strerror(errno));
    return 1;
  }
  return any_failed ? 2 : 0;
}

// ---- The three symbols ------------------------------------------------------------------------

constexpr const char* three_j_names[] = {"j1", "j2", "j3", "m1", "m2", "m3"};
constexpr const char* six_j_names[] = {"j1", "j2", "j3", "j4", "j5", "j6"};
constexpr const char* nine_j_names[] = {"j11", "j12", "j13", "j21", "j22",
                                        "j23", "j31", "j32", "j33"};

angmom::Exact three_j_exact(const int t[]) {
  return angmom::three_j_exact(t[0], t[1], t[2], t[3], t[4], t[5]);
}
angmom::Exact six_j_exact(const int t[]) {
  return angmom::six_j_exact(t[0], t[1], t[2], t[3], t[4], t[5]);
}
angmom::Exact nine_j_exact(const int t[]) {
  return angmom::nine_j_exact(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8]);
}

}  // namespace

const SymbolCommandLine coupling_3j_command_line = {
    "coupling_3j",
    "Prints the Wigner 3j symbol (j1 j2 j3; m1 m2 m3), exactly and as a double.\n",
    6,
    three_j_names,
    "pmatrix",
    3,
    three_j_exact,
    "  coupling_3j 1 1 0 0 0 0               -\u221A(1/3) = -0.5773502691896257\n"
    "  coupling_3j --format=json 3/2 1/2 1 1/2 -1/2 0\n"
    "  printf '1 1 0 0 0 0\\n2,2,2,0,0,0\\n' | coupling_3j --format=csv -\n"};

const SymbolCommandLine recoupling_6j_command_line = {
    "recoupling_6j",
    "Prints the Wigner 6j symbol {j1 j2 j3; j4 j5 j6} (row by row), exactly and as a double.\n",
    6,
    six_j_names,
    "Bmatrix",
    3,
    six_j_exact,
    "  recoupling_6j 1 1 1 1 1 1             1/6 = 0.16666666666666666\n"
    "  recoupling_6j --format=latex 1/2 1/2 1 1/2 1/2 0\n"
    "  printf '1 1 1 1 1 1\\n' | recoupling_6j --format=json -\n"};

const SymbolCommandLine recoupling_9j_command_line = {
    "recoupling_9j",
    "Prints the Wigner 9j symbol {j11 j12 j13; j21 j22 j23; j31 j32 j33} (row by row), exactly\n"
    "and as a double.\n",
    9,
    nine_j_names,
    "Bmatrix",
    3,
    nine_j_exact,
    "  recoupling_9j 1 1 1 1 1 1 1 1 1\n"
    "  recoupling_9j --format=csv 1/2 1/2 1 1/2 1/2 1 1 1 2\n"
    "  recoupling_9j - < requests.txt\n"};

bool evaluate_batch_line(const SymbolCommandLine& symbol, Format format, const std::string& line,
                         std::string& output, std::string& error) {
  return evaluate_values(symbol, format, split_values(line), output, error);
}

int run_command_line(const SymbolCommandLine& symbol, int argc, char** argv) {
  name_program(symbol.program);
  const Request request = parse_arguments(argc, argv);
  switch (request.action) {
    case Request::Action::help:
      put(help_text(symbol));
      return 0;
    case Request::Action::version:
      put(version_line(symbol.program));
      return 0;
    case Request::Action::usage_error:
      return usage_error(symbol, request.error);
    case Request::Action::batch:
      return run_batch(symbol, request.format);
    case Request::Action::evaluate:
      break;
  }
  int two[9] = {};
  std::string error;
  if (!read_values(symbol, request.values, two, error)) {
    if (request.values.size() != static_cast<std::size_t>(symbol.value_count)) {
      return usage_error(symbol, error);
    }
    std::fprintf(stderr, "%s: %s\n", symbol.program, error.c_str());
    return 2;
  }
  Result result;
  if (!evaluate(symbol, two, result, error)) {
    std::fprintf(stderr, "%s: %s\n", symbol.program, error.c_str());
    return 2;
  }
  if (request.format == Format::csv) put(csv_header(symbol));
  put(formatted(symbol, request.format, two, result));
  return 0;
}
