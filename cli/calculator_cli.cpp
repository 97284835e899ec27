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

// The exact symbol of `two`, in the symbol's order; throws as the library's functions do.
angmom::Exact exact_symbol(WignerSymbol symbol, const int t[]) {
  switch (symbol) {
    case WignerSymbol::three_j:
      return angmom::three_j_exact(t[0], t[1], t[2], t[3], t[4], t[5]);
    case WignerSymbol::six_j:
      return angmom::six_j_exact(t[0], t[1], t[2], t[3], t[4], t[5]);
    case WignerSymbol::nine_j:
      break;
  }
  return angmom::nine_j_exact(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8]);
}

// Evaluates the symbol once, exactly: its double is the exact value's nearest, the same double
// that the library's double functions give. On a domain or range error gives false with the
// reason in `error`.
bool evaluate(const CalculatorProgram& calculator, const int two[], Result& result,
              std::string& error) {
  try {
    result.exact = exact_symbol(calculator.symbol, two);
  } catch (const std::domain_error&) {
    error = "a spin j is negative";
    return false;
  } catch (const std::out_of_range&) {
    error = calculator.symbol == WignerSymbol::nine_j
                ? "spins beyond the range (2j up to " + std::to_string(ANGMOM_LARGEST_TWO_J_9J) +
                      " for a 9j symbol)"
                : "spins beyond the range (2j up to " + std::to_string(ANGMOM_LARGEST_TWO_J) + ")";
    return false;
  }
  result.value = result.exact.nearest();
  const ExactValue exact = {result.exact.sign, result.exact.numerator, result.exact.denominator};
  append_exact_text(result.text, exact, true);
  append_exact_latex(result.latex, exact);
  return true;
}

// ---- Formats ----------------------------------------------------------------------------------

std::string csv_header(const CalculatorProgram& calculator) {
  std::string line;
  for (int i = 0; i < symbol_value_count(calculator); ++i) {
    line += std::string(calculator.names[i]) + ",";
  }
  return line + "value,exact\n";
}

std::string formatted(const CalculatorProgram& calculator, Format format, const int two[],
                      const Result& result) {
  const int count = symbol_value_count(calculator);
  std::string line;
  switch (format) {
    case Format::text:
    case Format::value:
    case Format::jsonl:
      return result.text + " = " + shortest(result.value) + "\n";
    case Format::csv:
      for (int i = 0; i < count; ++i) line += spin_text(two[i]) + ",";
      return line + shortest(result.value) + "," + result.text + "\n";
    case Format::json:
      line = "{";
      for (int i = 0; i < count; ++i) {
        line += "\"" + std::string(calculator.names[i]) + "\": " + spin_text(two[i]) + ", ";
      }
      return line + "\"value\": " + shortest(result.value) + ", \"exact\": \"" + result.text +
             "\", \"sign\": " + std::to_string(result.exact.sign) + ", \"square\": \"" +
             result.exact.numerator.get_str() + "/" + result.exact.denominator.get_str() + "\"}\n";
    case Format::latex:
      // The symbol's rows of three values.
      line = std::string("\\begin{") + calculator.latex_environment + "} ";
      for (int i = 0; i < count; ++i) {
        append_spin_latex(line, two[i]);
        if (i + 1 == count) {
          line += " ";
        } else if ((i + 1) % 3 == 0) {
          line += " \\\\ ";
        } else {
          line += " & ";
        }
      }
      return line + "\\end{" + calculator.latex_environment + "} = " + result.latex + "\n";
  }
  return line;
}

// ---- Messages ---------------------------------------------------------------------------------

std::string value_names(const CalculatorProgram& calculator) {
  std::string names;
  for (int i = 0; i < symbol_value_count(calculator); ++i) {
    names += std::string(i == 0 ? "" : " ") + calculator.names[i];
  }
  return names;
}

std::string usage_line(const CalculatorProgram& calculator) {
  return std::string("Usage: ") + calculator.name + " [--format=text|csv|json|latex] " +
         value_names(calculator) + "\n   or: " + calculator.name + " [--format=...] -\n";
}

int usage_error(const CalculatorProgram& calculator, const std::string& message) {
  std::fprintf(stderr, "%s: %s; try '%s --help'\n", calculator.name, message.c_str(),
               calculator.name);
  return 2;
}

std::string count_message(const CalculatorProgram& calculator, std::size_t given) {
  return "expected " + std::to_string(symbol_value_count(calculator)) + " values (" +
         value_names(calculator) + "), got " + std::to_string(given);
}

std::string help_text(const CalculatorProgram& calculator) {
  return usage_line(calculator) + calculator.description +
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
         std::string(calculator.examples) +
         "\n"
         "Exit status: 0 on success, 1 on an output or input error, 2 on a usage or value error.\n";
}

// Reads the value texts into doubled spins; on failure gives the message.
bool read_values(const CalculatorProgram& calculator, const std::vector<std::string>& values,
                 int two[], std::string& error) {
  if (values.size() != static_cast<std::size_t>(symbol_value_count(calculator))) {
    error = count_message(calculator, values.size());
    return false;
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!parse_spin(values[i], two[i])) {
      error = values[i] + " is not a whole or half-whole number";
      return false;
    }
  }
  return true;
}

// The result of one request's values as a line of `format`, or false with the reason.
bool evaluate_values(const CalculatorProgram& calculator, Format format,
                     const std::vector<std::string>& values, std::string& output,
                     std::string& error) {
  int two[9] = {};
  Result result;
  if (!read_values(calculator, values, two, error) || !evaluate(calculator, two, result, error)) {
    return false;
  }
  output = formatted(calculator, format, two, result);
  return true;
}

// One request per line of standard input; a failing line is reported by its number and the
// next one goes on. Blank lines are skipped.
int run_batch(const CalculatorProgram& calculator, Format format) {
  if (format == Format::csv) put(csv_header(calculator));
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
    if (evaluate_values(calculator, format, values, output, error)) {
      put(output);
    } else {
      // The lines before it come first, where both streams go to one file.
      flush_output();
      std::fprintf(stderr, "%s: line %ld: %s\n", calculator.name, line_number, error.c_str());
      any_failed = true;
    }
    if (!got) break;
  }
  if (std::ferror(stdin) != 0) {
    std::fprintf(stderr, "%s: read error: %s\n", calculator.name, std::strerror(errno));
    return 1;
  }
  return any_failed ? 2 : 0;
}

}  // namespace

bool evaluate_batch_line(const CalculatorProgram& calculator, Format format,
                         const std::string& line, std::string& output, std::string& error) {
  return evaluate_values(calculator, format, split_values(line), output, error);
}

int run_command_line(const CalculatorProgram& calculator, int argc, char** argv) {
  name_program(calculator.name);
  const Request request = parse_arguments(argc, argv);
  switch (request.action) {
    case Request::Action::help:
      put(help_text(calculator));
      return 0;
    case Request::Action::version:
      put(version_line(calculator.name));
      return 0;
    case Request::Action::usage_error:
      return usage_error(calculator, request.error);
    case Request::Action::batch:
      return run_batch(calculator, request.format);
    case Request::Action::evaluate:
      break;
  }
  int two[9] = {};
  std::string error;
  if (!read_values(calculator, request.values, two, error)) {
    if (request.values.size() != static_cast<std::size_t>(symbol_value_count(calculator))) {
      return usage_error(calculator, error);
    }
    std::fprintf(stderr, "%s: %s\n", calculator.name, error.c_str());
    return 2;
  }
  Result result;
  if (!evaluate(calculator, two, result, error)) {
    std::fprintf(stderr, "%s: %s\n", calculator.name, error.c_str());
    return 2;
  }
  if (request.format == Format::csv) put(csv_header(calculator));
  put(formatted(calculator, request.format, two, result));
  return 0;
}
