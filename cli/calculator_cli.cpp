// The calculators' command line over the library angmom.
#include "calculator_cli.h"

#include <angmom.h>

#include <angmom.hpp>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "arguments.h"
#include "batch.h"
#include "console.h"
#include "printing.h"

namespace {

// ---- One evaluation ---------------------------------------------------------------------------

// The exact symbol of `two`, in the symbol's order; throws as the library's functions do.
angmom::Exact exact_symbol(WignerSymbol symbol, const int t[]) {
  // The 9j case leaves the switch instead of returning inside it, so the final return ends the
  // function on every path.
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

int largest_two_j(const CalculatorProgram& calculator) {
  return calculator.symbol == WignerSymbol::nine_j ? ANGMOM_LARGEST_TWO_J_9J : ANGMOM_LARGEST_TWO_J;
}

std::string range_text(const CalculatorProgram& calculator) {
  return "2j up to " + std::to_string(largest_two_j(calculator)) +
         (calculator.symbol == WignerSymbol::nine_j ? " for a 9j symbol" : "");
}

// Evaluates the symbol once, exactly: its double is the exact value's nearest, the same double
// that the library's double functions give. On a domain or range error gives false with the
// reason in `error`.
bool evaluate(const CalculatorProgram& calculator, const int two[], angmom::Exact& exact,
              double& value, std::string& error) {
  try {
    exact = exact_symbol(calculator.symbol, two);
  } catch (const std::domain_error&) {
    error = "a spin j is negative";
    return false;
  } catch (const std::out_of_range&) {
    error = "spins beyond the range (" + range_text(calculator) + ")";
    return false;
  }
  value = exact.nearest();
  return true;
}

// ---- Formats ----------------------------------------------------------------------------------

std::string csv_header(const CalculatorProgram& calculator) {
  std::string line;
  for (int i = 0; i < symbol_value_count(calculator); ++i) {
    line += std::string(calculator.names[i]) + ",";
  }
  return line + "value,sign,square,exact,error\n";
}

// One result as a line of `format`, appended to `line`; `echo` puts the typed spins before the
// text format's value, so that a batch's lines say which request they answer.
void append_result(const CalculatorProgram& calculator, const Request& request, const int two[],
                   const angmom::Exact& e, double value, bool echo, std::string& line) {
  const int count = symbol_value_count(calculator);
  const ExactValue exact = {e.sign, e.numerator, e.denominator};
  switch (request.format) {
    case Format::text:
      if (echo) {
        for (int i = 0; i < count; ++i) {
          append_spin_fraction(line, two[i]);
          line += i + 1 == count ? ": " : " ";
        }
      }
      append_exact_text(line, exact, request.exact == ExactLength::full);
      line += " = ";
      append_shortest(line, value);
      line += '\n';
      return;
    case Format::value:
      append_shortest(line, value);
      line += '\n';
      return;
    case Format::csv:
      for (int i = 0; i < count; ++i) {
        append_spin_decimal(line, two[i]);
        line += ',';
      }
      append_shortest(line, value);
      line += ',';
      line += std::to_string(e.sign);
      line += ',';
      append_square(line, exact);
      line += ',';
      append_exact_machine(line, exact);
      line += ",\n";
      return;
    case Format::json:
    case Format::jsonl:
      line += '{';
      for (int i = 0; i < count; ++i) {
        line += '"';
        line += calculator.names[i];
        line += "\": ";
        append_spin_decimal(line, two[i]);
        line += ", ";
      }
      line += "\"value\": ";
      append_json_number(line, value);
      line += ", \"sign\": ";
      line += std::to_string(e.sign);
      line += ", \"square\": \"";
      append_square(line, exact);
      line += "\", \"exact\": \"";
      append_exact_machine(line, exact);
      line += "\"}\n";
      return;
    case Format::latex:
      // The symbol's rows of three values.
      line += "\\begin{";
      line += calculator.latex_environment;
      line += "} ";
      for (int i = 0; i < count; ++i) {
        append_spin_latex(line, two[i]);
        line += i + 1 == count ? " " : (i + 1) % 3 == 0 ? " \\\\ " : " & ";
      }
      line += "\\end{";
      line += calculator.latex_environment;
      // An exact form too long for a line of a paper is its double.
      if (request.exact != ExactLength::full && exact_text_is_long(exact)) {
        line += "} \\approx ";
        append_latex_number(line, value);
      } else {
        line += "} = ";
        append_exact_latex(line, exact);
      }
      line += '\n';
      return;
  }
}

// The record that stands in a batch's output for a line that gives no result, so that results
// match requests by position.
void append_error_record(const CalculatorProgram& calculator, Format format, long line_number,
                         const std::string& error, std::string& line) {
  switch (format) {
    case Format::text:
      line += "line " + std::to_string(line_number) + ": error: " + error + "\n";
      return;
    case Format::value:
      line += "nan\n";
      return;
    case Format::csv:
      line.append(static_cast<std::size_t>(symbol_value_count(calculator)) + 4, ',');
      append_csv_field(line, "line " + std::to_string(line_number) + ": " + error);
      line += '\n';
      return;
    case Format::json:
    case Format::jsonl:
      line += "{\"line\": " + std::to_string(line_number) + ", \"error\": ";
      append_json_string(line, error);
      line += "}\n";
      return;
    case Format::latex:
      line += "% line " + std::to_string(line_number) + ": error: " + error + "\n";
      return;
  }
}

// ---- Messages ---------------------------------------------------------------------------------

std::string value_names(const CalculatorProgram& calculator) {
  std::string names;
  for (int i = 0; i < symbol_value_count(calculator); ++i) {
    names += std::string(i == 0 ? "" : " ") + calculator.names[i];
  }
  return names;
}

// Returns the exit status as well as printing, so that callers can end with its result directly.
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
  const std::string names = value_names(calculator);
  std::string description = calculator.description;
  for (char& c : description) c = c == '\n' ? ' ' : c;
  return std::string("Usage: ") + calculator.name + " [OPTION]... " + names + "\n" +
         "   or: " + calculator.name + " [OPTION]... -\n" +
         wrapped(description + " With no argument the program asks for its values in a dialogue.",
                 79) +
         "\n" +
         wrapped(
             "Values are integers, decimals or fractions (1, 1.5, 3/2, -1/2), each whole or "
             "half-whole, in the order of the symbol's rows; the exact value is a sign and the "
             "root of a fraction in lowest terms, its double correctly rounded. A lone '-' "
             "reads one request a line from standard input (values separated by blanks or "
             "commas) and writes one line a request, in order: its result, or a record of its "
             "error. Blank lines are no requests; every line counts in the numbers of the "
             "messages. A result is written before the next line is waited for.",
             79) +
         "\n"
         "  --format=FORMAT  text (default): EXACT = VALUE, in a batch after the spins;\n"
         "                   value: the double alone (nan for an error);\n"
         "                   csv, json, jsonl (JSON Lines): the fields below;\n"
         "                   latex: the symbol's matrix = its exact value\n"
         "  --exact=LENGTH   short (default): text writes an exact form longer than 60\n"
         "                   characters as its sign and digit counts, latex as its\n"
         "                   double (\\approx); full: every exact form whole\n"
         "  -h, --help       show this help and exit\n"
         "      --version    show the version and exit\n"
         "\n" +
         wrapped("Fields of csv, json and jsonl: " + names +
                     " (decimals, 1.5), value (the nearest double; -0.0 keeps its sign), sign "
                     "(-1, 0 or 1), square (p/q in lowest terms: the value is sign*sqrt(p/q)), "
                     "exact (as sympy reads it: -sqrt(1/3), 3/70, 0), and in a batch's error "
                     "records error (\"line N: why\"; json and jsonl give line and error alone). "
                     "In a batch json is JSON Lines too.",
                 79) +
         "\n"
         "Examples:\n" +
         std::string(calculator.examples) +
         "\n"
         "Exit status: 0 on success, 1 on an output or input error, 2 on a usage or value\n"
         "error (in a batch: when any line failed).\n";
}

// Reads the value texts into doubled spins; on failure gives the message. Every spin j beyond
// the range is called out of range, however it is written; a negative j is left to the library,
// which calls it negative.
bool read_values(const CalculatorProgram& calculator, const std::vector<std::string>& values,
                 int two[], std::string& error) {
  if (values.size() != static_cast<std::size_t>(symbol_value_count(calculator))) {
    error = count_message(calculator, values.size());
    return false;
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    const int status = read_spin(values[i], two[i]);
    if (status != ANGMOM_PARSE_OK) {
      error = spin_message(calculator.names[i], values[i], status);
      return false;
    }
    // Only spins j have a range; a projection m beyond its j makes the symbol zero.
    if (static_cast<int>(i) < calculator.spin_count && two[i] > largest_two_j(calculator)) {
      error = std::string(calculator.names[i]) + " " + quoted(values[i]) + " is out of range (" +
              range_text(calculator) + ")";
      return false;
    }
  }
  return true;
}

// The result of one request's values appended to `output` as a line of `format`, or false with
// the reason.
bool evaluate_values(const CalculatorProgram& calculator, const Request& request,
                     const std::vector<std::string>& values, bool echo, std::string& output,
                     std::string& error) {
  int two[9] = {};
  angmom::Exact exact;
  double value = 0;
  if (!read_values(calculator, values, two, error) ||
      !evaluate(calculator, two, exact, value, error)) {
    return false;
  }
  append_result(calculator, request, two, exact, value, echo, output);
  return true;
}

// ---- Batches ----------------------------------------------------------------------------------

// One request per line of standard input; a failing line is reported on standard error by its
// number and answered by an error record on standard output, and the next one goes on.
int run_batch(const CalculatorProgram& calculator, const Request& request) {
  if (request.format == Format::csv) put(csv_header(calculator));
  std::string output;
  return run_batch_requests(
      calculator.name,
      [&](const std::vector<std::string>& values, std::string& error) {
        output.clear();
        if (!evaluate_values(calculator, request, values, true, output, error)) return false;
        put(output);
        return true;
      },
      [&](long line_number, const std::string& error) {
        output.clear();
        append_error_record(calculator, request.format, line_number, error, output);
        put(output);
        // The lines before it come first, where both streams go to one file.
        flush_output();
        std::fprintf(stderr, "%s: line %ld: %s\n", calculator.name, line_number, error.c_str());
      });
}

}  // namespace

bool evaluate_batch_line(const CalculatorProgram& calculator, Format format,
                         const std::string& line, std::string& output, std::string& error) {
  Request request;
  request.format = format;
  output.clear();
  return evaluate_values(calculator, request, split_values(line), true, output, error);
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
      return run_batch(calculator, request);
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
  angmom::Exact exact;
  double value = 0;
  if (!evaluate(calculator, two, exact, value, error)) {
    std::fprintf(stderr, "%s: %s\n", calculator.name, error.c_str());
    return 2;
  }
  std::string output;
  if (request.format == Format::csv) output = csv_header(calculator);
  append_result(calculator, request, two, exact, value, false, output);
  put(output);
  return 0;
}
