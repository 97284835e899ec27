// The rotation matrices' command line over the library angmom.
#include "rotation_cli.h"

#include <angmom.h>

#include <angmom.hpp>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "arguments.h"
#include "batch.h"
#include "console.h"
#include "printing.h"

namespace {

// Decides how many values a request takes, which CSV header it gets and which output function
// prints it.
enum class Function { small_d, big_d };

// The command's own name and texts.
struct Command {
  Function function;
  // Points into argv[0] or at a literal and is not owned; both outlive the run.
  const char* name;
};

// ---- Reading values ---------------------------------------------------------------------------

// An angle in radians: the whole text a finite decimal ("1.5", "-2e-3", "1e300").
bool parse_angle(const std::string& text, double& angle) {
  // Needed because strtod reads nothing from an empty text and leaves `end` at its start, which is
  // also its end, so the test below would accept it as 0.
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(text.c_str(), &end);
  // strtod's ERANGE on underflow still gives the nearest double; only the infinities fail.
  if (end != text.c_str() + text.size() || !std::isfinite(value)) return false;
  // No hexadecimal, "nan" or "inf" spelt out: decimals only.
  for (char c : text) {
    // strtod would read "0x10" as 16; the letter x stops it here.
    if (c == 'x' || c == 'X' || c == 'n' || c == 'N') return false;
  }
  // The caller's angle is changed only once every test has passed.
  angle = value;
  return true;
}

// One request: the spins and the angles, as typed and as read.
struct Rotation {
  // Doubled, so that half-whole spins stay exact integers: 3/2 is held as 3.
  int two_j = 0, two_m1 = 0, two_m2 = 0;
  // A small d request fills beta alone; alpha and gamma keep their 0 and are not read.
  double alpha = 0, beta = 0, gamma = 0;
  bool matrix = false;  // the whole d^j(beta)
  std::vector<std::string> typed;
};

std::string expected_values(const Command& command) {
  return command.function == Function::small_d ? "J M1 M2 BETA, or J BETA for the whole matrix"
                                               : "J M1 M2 ALPHA BETA GAMMA";
}

// Reads the values of one request; on failure gives the reason.
bool read_rotation(const Command& command, const std::vector<std::string>& values,
                   Rotation& rotation, std::string& error, bool& usage) {
  // Set to true only for a wrong number of values. `run` then points to --help; a value that
  // cannot be read gets its message alone.
  usage = false;
  const std::size_t count = values.size();
  const bool counted =
      command.function == Function::small_d ? (count == 4 || count == 2) : count == 6;
  if (!counted) {
    error = "expected " + expected_values(command) + ", got " + std::to_string(count) +
            (count == 1 ? " value" : " values");
    usage = true;
    return false;
  }
  rotation.typed = values;
  // Only the small d gets this far with 2 values, so the matrix form never arises for the big D.
  rotation.matrix = count == 2;
  // The matrix form has j alone before its angle; m1 and m2 then keep their 0.
  const std::size_t spins = rotation.matrix ? 1 : 3;
  // In the order in which the values are typed, so value i goes through pointer i.
  int* two[] = {&rotation.two_j, &rotation.two_m1, &rotation.two_m2};
  for (std::size_t i = 0; i < spins; ++i) {
    const int status = angmom_parse_spin(values[i].data(), values[i].size(), two[i]);
    if (status != ANGMOM_PARSE_OK) {
      error = spin_message("", values[i], status);
      return false;
    }
  }
  double* angles[] = {&rotation.alpha, &rotation.beta, &rotation.gamma};
  // The small d has a single angle, which must land in beta, entry 1 of `angles`. For "J BETA" i
  // is 1 and spins 1, for "J M1 M2 BETA" both are 3, so the index is 1 either way; the big D's i =
  // 3, 4, 5 give 0, 1, 2.
  const std::size_t first = command.function == Function::small_d ? 1 : 0;
  for (std::size_t i = spins; i < count; ++i) {
    if (!parse_angle(values[i], *angles[first + i - spins])) {
      error = values[i] + " is not an angle (a finite decimal number of radians)";
      return false;
    }
  }
  // The range of j is tested after every value has been read, so a misspelt angle is reported
  // before a negative j. matrix_output relies on both bounds, as it takes 2j + 1 for the size of
  // its rows. m1 and m2 are not compared with j here.
  if (rotation.two_j < 0) {
    error = "the spin j is negative";
    return false;
  }
  if (rotation.two_j > ANGMOM_LARGEST_TWO_J) {
    error = "spins beyond the range (2j up to " + std::to_string(ANGMOM_LARGEST_TWO_J) + ")";
    return false;
  }
  return true;
}

// ---- Formats ----------------------------------------------------------------------------------

std::string csv_header(const Command& command, bool matrix) {
  // The big D has no matrix form, so `matrix` is looked at for the small d only.
  if (command.function == Function::big_d) return "j,m1,m2,alpha,beta,gamma,real,imag\n";
  return matrix ? "j,beta,m1,m2,value\n" : "j,m1,m2,beta,value\n";
}

// A doubled spin in LaTeX: "1", "\\tfrac{3}{2}".
std::string spin_latex(int two_value) {
  std::string text;
  append_spin_latex(text, two_value);
  return text;
}

// The angle as typed reads back as this double; printed as its shortest text.
std::string angle_text(double angle) { return shortest(angle); }

std::string complex_text(double real, double imaginary) {
  // signbit rather than a comparison with 0, so that a negative zero keeps its sign: 0.5 and -0.0
  // give "0.5 - 0i". The magnitude then goes through fabs, or the minus would appear twice.
  const std::string sign = std::signbit(imaginary) ? " - " : " + ";
  return shortest(real) + sign + shortest(std::fabs(imaginary)) + "i";
}

std::string small_d_output(Format format, const Rotation& r) {
  const double value = angmom::wigner_d(r.two_j, r.two_m1, r.two_m2, r.beta);
  // As decimals, which both CSV and JSON take as plain numbers: a doubled spin of 3 is printed as
  // 1.5, without quotes.
  const std::string j = spin_text(r.two_j), m1 = spin_text(r.two_m1), m2 = spin_text(r.two_m2);
  switch (format) {
    case Format::text:
      return shortest(value) + "\n";
    case Format::csv:
      return j + "," + m1 + "," + m2 + "," + angle_text(r.beta) + "," + shortest(value) + "\n";
    case Format::json:
      return "{\"j\": " + j + ", \"m1\": " + m1 + ", \"m2\": " + m2 +
             ", \"beta\": " + angle_text(r.beta) + ", \"value\": " + shortest(value) + "}\n";
    case Format::value:  // taken as text and JSON by output_of
    case Format::jsonl:
    case Format::latex:
      break;
  }
  // Reached by the LaTeX format, whose case leaves the switch; it writes the spins as fractions
  // instead of the decimals above.
  return "d^{" + spin_latex(r.two_j) + "}_{" + spin_latex(r.two_m1) + "," + spin_latex(r.two_m2) +
         "}(" + angle_text(r.beta) + ") = " + shortest(value) + "\n";
}

std::string matrix_output(Format format, const Rotation& r) {
  const std::vector<double> d = angmom::wigner_d_matrix(r.two_j, r.beta);
  // m runs from -j to j in steps of one, which makes 2j + 1 values: 4 for j = 3/2.
  const int n = r.two_j + 1;
  std::string text;
  // Only a first estimate, at 24 characters an element, to avoid repeated regrowth: at 2j = 2000
  // there are 2001 × 2001 = 4,004,001 elements. CSV lines are longer, and the string grows for
  // them.
  text.reserve(static_cast<std::size_t>(n) * static_cast<std::size_t>(n) * 24 + 64);
  // The library's matrix is one flat vector, read here row by row: for n = 4, row 1 and column 2
  // are entry 6.
  auto element = [&](int row, int column) {
    return shortest(d[static_cast<std::size_t>(row) * static_cast<std::size_t>(n) +
                      static_cast<std::size_t>(column)]);
  };
  switch (format) {
    case Format::text:
      for (int row = 0; row < n; ++row) {
        for (int column = 0; column < n; ++column) {
          text += (column == 0 ? "" : " ") + element(row, column);
        }
        text += "\n";
      }
      return text;
    case Format::csv:
      for (int row = 0; row < n; ++row) {
        for (int column = 0; column < n; ++column) {
          // One line for each element, with its own m1 and m2. An index k stands for the doubled
          // value 2k - 2j: for j = 3/2, k = 0 .. 3 gives -3, -1, 1, 3, printed as -1.5, -0.5, 0.5,
          // 1.5.
          text += spin_text(r.two_j) + "," + angle_text(r.beta) + "," +
                  spin_text(2 * row - r.two_j) + "," + spin_text(2 * column - r.two_j) + "," +
                  element(row, column) + "\n";
        }
      }
      return text;
    case Format::json:
      text = "{\"j\": " + spin_text(r.two_j) + ", \"beta\": " + angle_text(r.beta) + ", \"m\": [";
      // A single list of m labels the rows and the columns alike, since both run from -j to j.
      for (int k = 0; k < n; ++k) text += (k == 0 ? "" : ", ") + spin_text(2 * k - r.two_j);
      text += "], \"matrix\": [";
      for (int row = 0; row < n; ++row) {
        // The separator goes before every row but the first, so no comma trails, which JSON would
        // not allow.
        text += row == 0 ? "[" : ", [";
        for (int column = 0; column < n; ++column) {
          text += (column == 0 ? "" : ", ") + element(row, column);
        }
        text += "]";
      }
      return text + "]}\n";
    case Format::value:  // taken as text and JSON by output_of
    case Format::jsonl:
    case Format::latex:
      break;
  }
  text = "d^{" + spin_latex(r.two_j) + "}(" + angle_text(r.beta) + ") = \\begin{pmatrix} ";
  for (int row = 0; row < n; ++row) {
    for (int column = 0; column < n; ++column) {
      text += (column == 0 ? "" : " & ") + element(row, column);
    }
    // The row break, two backslashes in the output, stands between rows only; after the last one a
    // blank leads to \end{pmatrix}.
    text += row + 1 == n ? " " : " \\\\ ";
  }
  return text + "\\end{pmatrix}\n";
}

std::string big_d_output(Format format, const Rotation& r) {
  const std::complex<double> value =
      angmom::wigner_D(r.two_j, r.two_m1, r.two_m2, r.alpha, r.beta, r.gamma);
  const std::string j = spin_text(r.two_j), m1 = spin_text(r.two_m1), m2 = spin_text(r.two_m2);
  // Joined by commas without blanks, so that the same text serves as three CSV fields and as the
  // argument list in LaTeX.
  const std::string angles =
      angle_text(r.alpha) + "," + angle_text(r.beta) + "," + angle_text(r.gamma);
  switch (format) {
    case Format::text:
      return complex_text(value.real(), value.imag()) + "\n";
    case Format::csv:
      return j + "," + m1 + "," + m2 + "," + angles + "," + shortest(value.real()) + "," +
             shortest(value.imag()) + "\n";
    case Format::json:
      return "{\"j\": " + j + ", \"m1\": " + m1 + ", \"m2\": " + m2 +
             ", \"alpha\": " + angle_text(r.alpha) + ", \"beta\": " + angle_text(r.beta) +
             ", \"gamma\": " + angle_text(r.gamma) + ", \"real\": " + shortest(value.real()) +
             ", \"imag\": " + shortest(value.imag()) + "}\n";
    case Format::value:  // taken as text and JSON by output_of
    case Format::jsonl:
    case Format::latex:
      break;
  }
  return "D^{" + spin_latex(r.two_j) + "}_{" + spin_latex(r.two_m1) + "," + spin_latex(r.two_m2) +
         "}(" + angles + ") = " + complex_text(value.real(), value.imag()) + "\n";
}

std::string output_of(const Command& command, Format format, const Rotation& r) {
  // The value alone is the text form here; JSON is one object a line already.
  if (format == Format::value) format = Format::text;
  if (format == Format::jsonl) format = Format::json;
  if (command.function == Function::big_d) return big_d_output(format, r);
  return r.matrix ? matrix_output(format, r) : small_d_output(format, r);
}

// ---- Messages ---------------------------------------------------------------------------------

std::string help_text(const Command& command) {
  // Held as a std::string so that the + signs below join text; two string literals or char
  // pointers cannot be added.
  const std::string name = command.name;
  if (command.function == Function::small_d) {
    return "Usage: " + name + " [--format=text|csv|json|latex] J M1 M2 BETA\n   or: " + name +
           " [--format=...] J BETA\n   or: " + name +
           " [--format=...] -\n"
           "Wigner's small d: d^j_{m1 m2}(beta) = <j m1| exp(-i beta J_y) |j m2> (Edmonds; SymPy's\n"
           "Rotation.d), or with J and BETA alone the whole matrix d^j(beta), one row a line for\n"
           "m1 = -j .. j, the columns m2 = -j .. j.\n"
           "\n"
           "J, M1, M2 are integers, decimals or fractions (1, 1.5, 3/2), each whole or\n"
           "half-whole, 2j up to 2000; BETA is in radians, any finite decimal (1.2, -3e-5). Each\n"
           "value is within 2 ulps of the function at the double BETA. A lone '-' reads one\n"
           "request per line from standard input.\n"
           "\n"
           "  --format=FORMAT  text (default), csv, json (JSON Lines in a batch) or latex\n"
           "  -h, --help       show this help and exit\n"
           "      --version    show the version and exit\n"
           "\n"
           "Examples:\n"
           "  " +
           name + " 1/2 1/2 -1/2 1.2        # -sin(0.6) = -0.5646424733950354\n  " + name +
           " 1 0.9                  # the 3 x 3 matrix d^1(0.9)\n  " + name +
           " --format=json 1000 0 0 1.5707963267948966\n"
           "\n"
           "Exit status: 0 on success, 1 on an output or input error, 2 on a usage or value error.\n";
  }
  return "Usage: " + name +
         " [--format=text|csv|json|latex] J M1 M2 ALPHA BETA GAMMA\n   or: " + name +
         " [--format=...] -\n"
         "Wigner's D: D^j_{m1 m2}(alpha, beta, gamma) = exp(-i m1 alpha) d^j_{m1 m2}(beta)\n"
         "exp(-i m2 gamma), the matrix element <j m1| R |j m2> of the active rotation\n"
         "R = exp(-i alpha J_z) exp(-i beta J_y) exp(-i gamma J_z) (Edmonds; SymPy's Rotation.D),\n"
         "printed as its real and imaginary parts.\n"
         "\n"
         "J, M1, M2 are integers, decimals or fractions, each whole or half-whole, 2j up to\n"
         "2000; the angles are in radians, any finite decimals. Each part is within 2 ulps of\n"
         "the function at the double angles. A lone '-' reads one request per line.\n"
         "\n"
         "  --format=FORMAT  text (default), csv, json (JSON Lines in a batch) or latex\n"
         "  -h, --help       show this help and exit\n"
         "      --version    show the version and exit\n"
         "\n"
         "Examples:\n"
         "  " +
         name + " 1/2 1/2 -1/2 0.3 1.2 0.7     # -sin(0.6) exp(0.2i)\n  " + name +
         " --format=csv 2 1 0 0 1.5707963267948966 0\n"
         "\n"
         "Exit status: 0 on success, 1 on an output or input error, 2 on a usage or value error.\n";
}

int usage_error(const Command& command, const std::string& message) {
  std::fprintf(stderr, "%s: %s; try '%s --help'\n", command.name, message.c_str(), command.name);
  return 2;
}

// One request per line of standard input, read as the calculators read theirs (batch.h: a NUL
// or a byte no value has makes its line an error, a line past longest_batch_line is refused
// unread, results are flushed before a wait and every 0.2 s); a failing line is reported by its
// number and the next one goes on. Blank lines are skipped. CSV's header comes once, from the
// first request.
int run_batch(const Command& command, Format format) {
  // Lives outside the callback, which captures it by reference, so it keeps its value from one
  // line to the next.
  bool header_written = false;
  return run_batch_requests(
      command.name,
      [&](const std::vector<std::string>& values, std::string& error) {
        Rotation rotation;
        bool usage = false;
        // Returning false hands `error` to the second callback. `usage` is not consulted in a
        // batch: a wrong number of values is reported with its line number like any other failure.
        if (!read_rotation(command, values, rotation, error, usage)) return false;
        // Tested only after a request has been read, so failing lines at the start bring out no
        // header, and the matrix flag that picks the header is known by then.
        if (format == Format::csv && !header_written) {
          put(csv_header(command, rotation.matrix));
          header_written = true;
        }
        put(output_of(command, format, rotation));
        return true;
      },
      [&](long line_number, const std::string& error) {
        // The lines before it come first, where both streams go to one file.
        flush_output();
        std::fprintf(stderr, "%s: line %ld: %s\n", command.name, line_number, error.c_str());
      });
}

int run(const Command& command, int argc, char** argv) {
  // Comes before anything is printed, so that a write error met by any later `put` already carries
  // the program's name.
  name_program(command.name);
  const Request request = parse_arguments(argc, argv);
  switch (request.action) {
    case Request::Action::help:
      put(help_text(command));
      return 0;
    case Request::Action::version:
      put(version_line(command.name));
      return 0;
    case Request::Action::usage_error:
      return usage_error(command, request.error);
    case Request::Action::batch:
      return run_batch(command, request.format);
    // The only action that goes on past the switch, to the single request typed on the command
    // line.
    case Request::Action::evaluate:
      break;
  }
  Rotation rotation;
  std::string error;
  bool usage = false;
  if (!read_rotation(command, request.values, rotation, error, usage)) {
    // Both failures end with status 2; they differ only in the hint to try --help, which is kept
    // for a wrong number of values. Nothing has gone to standard output by then, not even the CSV
    // header.
    if (usage) return usage_error(command, error);
    std::fprintf(stderr, "%s: %s\n", command.name, error.c_str());
    return 2;
  }
  if (request.format == Format::csv) put(csv_header(command, rotation.matrix));
  put(output_of(command, request.format, rotation));
  return 0;
}

// The name a command's messages give: the last part of argv[0], as a program's would be.
const char* command_name(int argc, char** argv, const char* fallback) {
  // argv[0] may be absent or empty, as a caller is free to pass what it likes; the literal name is
  // used then.
  if (argc < 1 || argv == nullptr || argv[0] == nullptr || argv[0][0] == '\0') return fallback;
  const char* slash = std::strrchr(argv[0], '/');
  // "/usr/bin/wigner_d" gives "wigner_d"; a name without a slash is used whole.
  return slash != nullptr ? slash + 1 : argv[0];
}

}  // namespace

int run_wigner_d_command(int argc, char** argv) {
  // The function is fixed here and does not depend on the name the program was started under: a
  // renamed or linked copy still computes the small d and only its messages change.
  return run({Function::small_d, command_name(argc, argv, "wigner_d")}, argc, argv);
}

int run_wigner_D_command(int argc, char** argv) {
  // Differs from the entry above in the case of one letter, in its own name and in its fallback
  // name, so the two are easily confused when editing or calling them.
  return run({Function::big_d, command_name(argc, argv, "wigner_D")}, argc, argv);
}
