// The program angmom's subcommands over the library angmom (<angmom.hpp>).
#include "angmom_cli.h"

#include <angmom.h>

#include <angmom.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "arguments.h"
#include "batch.h"
#include "console.h"
#include "printing.h"
#include "rotation_cli.h"

namespace {

// ---- Values and errors ------------------------------------------------------------------------

// The doubled values of a request; false with the message for one that is not a whole or
// half-whole number.
bool read_spins(const std::vector<std::string>& values, int two[], std::string& error) {
  // Writes one entry of two per value, so the caller's array must have room for them all;
  // evaluate_values has checked the count before any evaluator gets here. Reading stops at the
  // first bad value, and entries before it are already filled in. A value of 3/2 is stored as 3, a
  // value of 1 as 2.
  for (std::size_t i = 0; i < values.size(); ++i) {
    const int status = angmom_parse_spin(values[i].data(), values[i].size(), &two[i]);
    if (status != ANGMOM_PARSE_OK) {
      error = spin_message("", values[i], status);
      return false;
    }
  }
  return true;
}

// nine_j and three_j_family compare their error with this exact text to recognise a range failure
// and replace it with a narrower message. Anything that reworded it on the way, such as a prefix
// added in guarded, would make those comparisons fail.
const std::string range_message =
    "spins beyond the range (2j up to " + std::to_string(ANGMOM_LARGEST_TWO_J) + ")";

// Runs `evaluate`, turning the library's exceptions into messages: `domain` for its
// domain_error, the range's message for out_of_range.
template <typename Evaluate>
bool guarded(Evaluate evaluate, const char* domain, std::string& error) {
  // Only these two exception types become messages; anything else, such as std::bad_alloc, passes
  // through to the caller. Neither type derives from the other, so the order of the handlers does
  // not matter.
  try {
    // The callable returns nothing: each caller passes a lambda that stores its result in a local
    // captured by reference. If it throws, that local keeps its initial value and must not be
    // printed.
    evaluate();
  } catch (const std::domain_error&) {
    error = domain;
    return false;
  } catch (const std::out_of_range&) {
    error = range_message;
    return false;
  }
  return true;
}

constexpr const char* negative_spin = "a spin j is negative";
// read_spins accepts half-whole numbers for every subcommand, so a degree of 1/2 is not stopped
// there; the Gaunt subcommands hand this text to guarded for the library's domain_error.
constexpr const char* not_harmonic =
    "degrees and orders must be whole numbers and no degree negative";

// The names of a subcommand's values, one by one.
std::vector<std::string> names_of(const char* value_names) { return split_values(value_names); }

// ---- Single values ------------------------------------------------------------------------------

// One exact value in the formats: `over_root_pi` for the Gaunt coefficients, whose square is
// that of the coefficient times π.
std::string single_output(const char* value_names, const int two[], const angmom::Exact& exact,
                          bool over_root_pi, Format format) {
  // The double is taken from the exact value, not from the printed text. For a Gaunt coefficient
  // the stored square lacks the factor 1/π, so the rounding has to include the division by √π.
  const double value = over_root_pi ? exact.nearest_over_root_pi() : exact.nearest();
  // The numerator and denominator describe the square, which cannot carry the sign, so the sign is
  // kept apart. The 3j symbol of 1 1 0 0 0 0 is -√(1/3): sign -1, square 1/3.
  const std::string sign = exact.sign < 0 ? "-" : "";
  // The denominator is written even when it is 1, so the JSON square always has the form p/q.
  const std::string square = exact.numerator.get_str() + "/" + exact.denominator.get_str();
  std::string text;
  // Zero is handled first, so it prints as a plain 0 with no radical or sign, for the Gaunt
  // coefficients too.
  if (exact.sign == 0) {
    text = "0";
  } else if (over_root_pi) {
    // The root is left as it stands, even for a perfect square. With all six values 0 the Gaunt
    // coefficient is 1/(2√π); its square times π is 1/4, so the text is √(1/4)/√π, about 0.2821.
    text = sign + "\u221A(" + square + ")/\u221A\u03C0";
  } else {
    text = sign;
    append_exact_magnitude(text, {exact.sign, exact.numerator, exact.denominator});
  }
  // The number of names decides how many entries of two are printed, so value_names must list
  // exactly the values that were read, in the same order.
  const std::vector<std::string> names = names_of(value_names);
  std::string line;
  switch (format) {
    case Format::csv:
      // The columns must follow the subcommand's csv_header in the table: the values, then value,
      // then exact. The header itself is printed by run_batch or run_angmom, never here.
      for (std::size_t i = 0; i < names.size(); ++i) line += spin_text(two[i]) + ",";
      return line + shortest(value) + "," + text + "\n";
    case Format::json:
      line = "{";
      for (std::size_t i = 0; i < names.size(); ++i) {
        line += "\"" + names[i] + "\": " + spin_text(two[i]) + ", ";
      }
      // Sign and square together determine the value exactly. The key changes for Gaunt
      // coefficients because there the fraction is π times the square, and a reader who took it
      // for the square itself would be off by that factor.
      return line + "\"value\": " + shortest(value) + ", \"exact\": \"" + text +
             "\", \"sign\": " + std::to_string(exact.sign) + ", \"" +
             (over_root_pi ? "square_times_pi" : "square") + "\": \"" + square + "\"}\n";
    // The remaining formats are listed rather than caught by a default, so a compiler that checks
    // enum switches can point here when a format is added. They all leave the switch for the text
    // line below.
    case Format::text:
    case Format::value:
    case Format::jsonl:
    case Format::latex:
      break;  // angmom takes text, csv and json alone
  }
  return text + " = " + shortest(value) + "\n";
}

// A subcommand of one exact symbol: `exact` of the doubled values, `domain` its domain's message.
template <typename ExactOf>
bool single(const std::vector<std::string>& values, Format format, std::string& output,
            std::string& error, const char* value_names, ExactOf exact_of, bool over_root_pi,
            const char* domain) {
  // Nine is the largest value count of a subcommand that comes through here, that of the 9j
  // symbol. A symbol with more values would need a larger array, since read_spins does not check
  // the bound.
  int two[9] = {};
  if (!read_spins(values, two, error)) return false;
  angmom::Exact exact{0, 0, 1};
  // The lambda fills exact by reference. On failure the function returns before single_output, so
  // the initial zero is never shown as a result and output stays untouched.
  if (!guarded([&] { exact = exact_of(two); }, domain, error)) return false;
  output = single_output(value_names, two, exact, over_root_pi, format);
  return true;
}

bool three_j(const std::vector<std::string>& values, Format format, std::string& output,
             std::string& error) {
  return single(
      values, format, output, error, "j1 j2 j3 m1 m2 m3",
      [](const int* t) { return angmom::three_j_exact(t[0], t[1], t[2], t[3], t[4], t[5]); }, false,
      negative_spin);
}

// Spins and projections alternate here (j1 m1 j2 m2 J M), unlike the 3j order of all spins and
// then all projections. The name list, the argument order of the lambda and the CSV header in the
// table must agree on this.
bool clebsch_gordan(const std::vector<std::string>& values, Format format, std::string& output,
                    std::string& error) {
  return single(
      values, format, output, error, "j1 m1 j2 m2 J M",
      [](const int* t) { return angmom::clebsch_gordan_exact(t[0], t[1], t[2], t[3], t[4], t[5]); },
      false, negative_spin);
}

bool six_j(const std::vector<std::string>& values, Format format, std::string& output,
           std::string& error) {
  return single(
      values, format, output, error, "j1 j2 j3 j4 j5 j6",
      [](const int* t) { return angmom::six_j_exact(t[0], t[1], t[2], t[3], t[4], t[5]); }, false,
      negative_spin);
}

bool nine_j(const std::vector<std::string>& values, Format format, std::string& output,
            std::string& error) {
  const bool done = single(
      values, format, output, error, "j11 j12 j13 j21 j22 j23 j31 j32 j33",
      [](const int* t) {
        return angmom::nine_j_exact(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8]);
      },
      false, negative_spin);
  // The 9j symbol has its own limit, so the general range message would name the wrong bound. The
  // failure is recognised by its text because single reports nothing but a string; other errors
  // pass through unchanged.
  if (!done && error == range_message) {
    error = "spins beyond the range (2j up to " + std::to_string(ANGMOM_LARGEST_TWO_J_9J) +
            " for a 9j symbol)";
  }
  return done;
}

bool racah_w(const std::vector<std::string>& values, Format format, std::string& output,
             std::string& error) {
  return single(
      values, format, output, error, "a b c d e f",
      [](const int* t) { return angmom::racah_w_exact(t[0], t[1], t[2], t[3], t[4], t[5]); }, false,
      negative_spin);
}

// The true argument selects the √π forms in single_output: the rounding, the text and the JSON key
// all depend on it.
bool gaunt(const std::vector<std::string>& values, Format format, std::string& output,
           std::string& error) {
  return single(
      values, format, output, error, "l1 l2 l3 m1 m2 m3",
      [](const int* t) { return angmom::gaunt_exact(t[0], t[1], t[2], t[3], t[4], t[5]); }, true,
      not_harmonic);
}

bool real_gaunt(const std::vector<std::string>& values, Format format, std::string& output,
                std::string& error) {
  return single(
      values, format, output, error, "l1 l2 l3 m1 m2 m3",
      [](const int* t) { return angmom::real_gaunt_exact(t[0], t[1], t[2], t[3], t[4], t[5]); },
      true, not_harmonic);
}

// ---- Families -----------------------------------------------------------------------------------

// A family over j3 in the formats: text one "j3 value" line each, CSV one row each after the
// fixed values, JSON one object with the list.
std::string family_output(const char* value_names, const int two[], const angmom::Family& family,
                          Format format) {
  const std::vector<std::string> names = names_of(value_names);
  // The fixed values are joined once, with a trailing comma, and then start every CSV row; the
  // other formats do not use the string.
  std::string fixed, line;
  for (std::size_t i = 0; i < names.size(); ++i) fixed += spin_text(two[i]) + ",";
  if (format == Format::json) {
    line = "{";
    for (std::size_t i = 0; i < names.size(); ++i) {
      line += "\"" + names[i] + "\": " + spin_text(two[i]) + ", ";
    }
    // The JSON gives j3 only for the first value. Entry i of the list belongs to j3_min + i, so
    // the list must stay in order and without gaps.
    line += "\"j3_min\": " + spin_text(family.two_j3_min) + ", \"values\": [";
    for (std::size_t i = 0; i < family.values.size(); ++i) {
      line += (i == 0 ? "" : ", ") + shortest(family.values[i]);
    }
    return line + "]}\n";
  }
  // An empty family prints nothing at all in text and CSV, whereas the JSON branch above still
  // gives an object with an empty list.
  for (std::size_t i = 0; i < family.values.size(); ++i) {
    // j3 rises in whole steps, which is 2 in doubled values. With two_j3_min = 1 the entries 0, 1
    // and 2 are for j3 = 1/2, 3/2 and 5/2.
    const std::string j3 = spin_text(family.two_j3_min + 2 * static_cast<int>(i));
    if (format == Format::csv) {
      line += fixed + j3 + "," + shortest(family.values[i]) + "\n";
    } else {
      line += j3 + " " + shortest(family.values[i]) + "\n";
    }
  }
  return line;
}

bool three_j_family(const std::vector<std::string>& values, Format format, std::string& output,
                    std::string& error) {
  int two[4] = {};
  if (!read_spins(values, two, error)) return false;
  angmom::Family family{0, {}};
  if (!guarded([&] { family = angmom::three_j_family(two[0], two[1], two[2], two[3]); },
               negative_spin, error)) {
    // The largest j3 of the family is j1 + j2, so two spins that are each within the range can
    // still have a sum beyond it. The message therefore names the sum rather than a single value.
    if (error == range_message)
      error = "j1 + j2 beyond the range (2j3 up to " + std::to_string(ANGMOM_LARGEST_TWO_J) + ")";
    return false;
  }
  output = family_output("j1 j2 m1 m2", two, family, format);
  return true;
}

bool six_j_family(const std::vector<std::string>& values, Format format, std::string& output,
                  std::string& error) {
  int two[5] = {};
  if (!read_spins(values, two, error)) return false;
  angmom::Family family{0, {}};
  // j3 is the running value and is not typed, so two[2] is already j4. The names passed to
  // family_output skip j3 in the same way.
  if (!guarded([&] { family = angmom::six_j_family(two[0], two[1], two[2], two[3], two[4]); },
               negative_spin, error)) {
    return false;
  }
  output = family_output("j1 j2 j4 j5 j6", two, family, format);
  return true;
}

bool clebsch_gordan_table(const std::vector<std::string>& values, Format format,
                          std::string& output, std::string& error) {
  int two[3] = {};
  if (!read_spins(values, two, error)) return false;
  std::vector<std::vector<double>> rows;
  if (!guarded([&] { rows = angmom::clebsch_gordan_table(two[0], two[1], two[2]); }, negative_spin,
               error)) {
    return false;
  }
  std::string line;
  if (format == Format::json) {
    // The JSON rows carry no projections: their position stands for them. Row k is M = -J + k, and
    // within a row m1 rises by one from the lowest value computed in the text branch below.
    line = "{\"j1\": " + spin_text(two[0]) + ", \"j2\": " + spin_text(two[1]) +
           ", \"J\": " + spin_text(two[2]) + ", \"rows\": [";
    for (std::size_t k = 0; k < rows.size(); ++k) {
      line += k == 0 ? "[" : ", [";
      for (std::size_t i = 0; i < rows[k].size(); ++i) {
        line += (i == 0 ? "" : ", ") + shortest(rows[k][i]);
      }
      line += "]";
    }
    output = line + "]}\n";
    return true;
  }
  for (std::size_t k = 0; k < rows.size(); ++k) {
    // Row k belongs to M = -J + k, written in doubled values.
    const int two_m = -two[2] + 2 * static_cast<int>(k);
    // The lowest m1 of a row must satisfy both m1 >= -j1 and m2 = M - m1 <= j2, hence the larger
    // of -j1 and M - j2. For 1/2 1/2 1, row 1 has two_m = 0 and lowest = max(-1, -1) = -1, so its
    // entries are m1 = -1/2 and 1/2; row 2 has two_m = 2 and lowest = max(-1, 1) = 1, a single
    // entry with m1 = 1/2.
    const int lowest = std::max(-two[0], two_m - two[1]);
    for (std::size_t i = 0; i < rows[k].size(); ++i) {
      const int two_m1 = lowest + 2 * static_cast<int>(i);
      // m2 is not looped over: it follows from M - m1, so the three printed projections always add
      // up.
      const std::string projections = spin_text(two_m) + (format == Format::csv ? "," : " ") +
                                      spin_text(two_m1) + (format == Format::csv ? "," : " ") +
                                      spin_text(two_m - two_m1);
      if (format == Format::csv) {
        // CSV repeats j1, j2 and J on each row to match the header, so a row can be read on its
        // own in a batch; text gives only the projections.
        line += spin_text(two[0]) + "," + spin_text(two[1]) + "," + spin_text(two[2]) + "," +
                projections + "," + shortest(rows[k][i]) + "\n";
      } else {
        line += projections + " " + shortest(rows[k][i]) + "\n";
      }
    }
  }
  output = line;
  return true;
}

// ---- The table of subcommands -------------------------------------------------------------------

const std::vector<Subcommand> table = {
    {"3j", "j1 j2 j3 m1 m2 m3", 6, "the Wigner 3j symbol (j1 j2 j3; m1 m2 m3)", "1 1 0 0 0 0",
     "j1,j2,j3,m1,m2,m3,value,exact", three_j},
    {"cg", "j1 m1 j2 m2 J M", 6, "the Clebsch-Gordan coefficient <j1 m1, j2 m2 | J M>",
     "1/2 1/2 1/2 -1/2 1 0", "j1,m1,j2,m2,J,M,value,exact", clebsch_gordan},
    {"6j", "j1 j2 j3 j4 j5 j6", 6, "the Wigner 6j symbol {j1 j2 j3; j4 j5 j6}", "2 2 2 2 2 2",
     "j1,j2,j3,j4,j5,j6,value,exact", six_j},
    {"9j", "j11 j12 j13 j21 j22 j23 j31 j32 j33", 9, "the Wigner 9j symbol, row by row",
     "1 1 2 1 1 2 2 2 2", "j11,j12,j13,j21,j22,j23,j31,j32,j33,value,exact", nine_j},
    {"racah-w", "a b c d e f", 6, "Racah's W(a b c d; e f) = (-1)^(a+b+c+d) {a b e; d c f}",
     "1 1 1 1 1 1", "a,b,c,d,e,f,value,exact", racah_w},
    {"gaunt", "l1 l2 l3 m1 m2 m3", 6,
     "the Gaunt coefficient: the integral of Y_l1^m1 Y_l2^m2 Y_l3^m3 over the sphere",
     "1 1 2 1 1 -2", "l1,l2,l3,m1,m2,m3,value,exact", gaunt},
    {"real-gaunt", "l1 l2 l3 m1 m2 m3", 6,
     "the real Gaunt coefficient, over three real spherical harmonics (sympy's real_gaunt)",
     "1 1 2 -1 1 -2", "l1,l2,l3,m1,m2,m3,value,exact", real_gaunt},
    {"3j-family", "j1 j2 m1 m2", 4,
     "every 3j symbol (j1 j2 j3; m1 m2 -m1-m2) over j3, one line each: j3 value", "1 1 0 0",
     "j1,j2,m1,m2,j3,value", three_j_family},
    {"6j-family", "j1 j2 j4 j5 j6", 5,
     "every 6j symbol {j1 j2 j3; j4 j5 j6} over j3, one line each: j3 value", "1 1 1 1 1",
     "j1,j2,j4,j5,j6,j3,value", six_j_family},
    {"cg-table", "j1 j2 J", 3,
     "every Clebsch-Gordan coefficient of the coupling j1 + j2 -> J: M m1 m2 value", "1/2 1/2 1",
     "j1,j2,J,M,m1,m2,value", clebsch_gordan_table},
};

// ---- Messages -----------------------------------------------------------------------------------

int usage_error(const std::string& message) {
  // Gives back the exit status 2, so that a caller can report and leave in one return statement.
  std::fprintf(stderr, "angmom: %s; try 'angmom --help'\n", message.c_str());
  return 2;
}

std::string help_text() {
  std::string text =
      "Usage: angmom SUBCOMMAND [--format=text|csv|json] VALUES...\n"
      "   or: angmom SUBCOMMAND [--format=...] -\n"
      "Evaluates the symbols of the library angmom: each value exact (sign and square\n"
      "p/q in lowest terms) and correctly rounded.\n"
      "\n"
      "Subcommands:\n";
  // The list is generated from the table, so a subcommand added there appears here, and in the
  // examples below, without further edits.
  for (const Subcommand& s : table) {
    std::string name = s.name;
    // resize pads a short name to the column but would also cut a longer one. The longest name in
    // the table, real-gaunt, has 10 characters; a name of 12 or more would need a wider column
    // here and in the wigner lines below.
    name.resize(12, ' ');
    text += "  " + name + s.value_names + "\n";
    // The description under it, indented, within 80 columns.
    const std::string description = wrapped(s.description, 72);
    // The loop needs the wrapped text to end with a newline. Without one, find would give npos,
    // end would wrap round to 0 and start would go back to the beginning for ever.
    for (std::size_t start = 0; start < description.size();) {
      const std::size_t end = description.find('\n', start) + 1;
      text += "      " + description.substr(start, end - start);
      start = end;
    }
  }
  // The two rotation commands are not in the table, as they read their own command line, so their
  // help is written by hand. It has to be kept in step with the names that run_angmom tests for.
  text +=
      "  wigner-d    J M1 M2 BETA, or J BETA\n"
      "      Wigner's small d^j_{m1 m2}(beta), or the whole matrix d^j(beta)\n"
      "  wigner-D    J M1 M2 ALPHA BETA GAMMA\n"
      "      Wigner's D^j_{m1 m2}(alpha, beta, gamma), its real and imaginary parts\n"
      "      (each with its own --help; angles in radians)\n";
  text += "\n" +
          wrapped(
              "Values are integers, decimals or fractions (1, 1.5, 3/2, -1/2), each whole or "
              "half-whole (whole for the degrees and orders of the Gaunt coefficients), in the "
              "order shown. A lone '-' reads one request per line from standard input (values "
              "separated by blanks or commas) and prints one result per request. A Gaunt "
              "coefficient is printed as sign sqrt(p/q)/sqrt(pi), its JSON "
              "\"square_times_pi\" the square times pi.",
              78) +
          "\n";
  text +=
      "  --format=FORMAT  text (default), csv or json (JSON Lines in a batch)\n"
      "  -h, --help       show this help (or a subcommand's, after it) and exit\n"
      "      --version    show the version and exit\n"
      "\n"
      "Examples:\n";
  for (const Subcommand& s : table)
    text += std::string("  angmom ") + s.name + " " + s.example + "\n";
  return text +
         "\n"
         "Exit status: 0 on success, 1 on an output or input error, 2 on a usage or value\n"
         "error.\n";
}

std::string subcommand_help(const Subcommand& s) {
  return std::string("Usage: angmom ") + s.name + " [--format=text|csv|json] " + s.value_names +
         "\n   or: angmom " + s.name + " [--format=...] -\n" +
         wrapped(std::string(s.description) + ".", 79) + "\nExample: angmom " + s.name + " " +
         s.example + "\n";
}

// One request's values through its subcommand.
bool evaluate_values(const Subcommand& s, Format format, const std::vector<std::string>& values,
                     std::string& output, std::string& error) {
  // This check must come before the evaluator: the evaluators read into arrays of fixed size and
  // read_spins writes one entry per value. Five values for 3j give "expected 6 values (j1 j2 j3 m1
  // m2 m3), got 5".
  if (values.size() != static_cast<std::size_t>(s.value_count)) {
    error = "expected " + std::to_string(s.value_count) + " values (" + s.value_names + "), got " +
            std::to_string(values.size());
    return false;
  }
  return s.evaluate(values, format, output, error);
}

// One request per line of standard input, read as the calculators read theirs (a NUL, another
// control byte or a byte that is not ASCII makes its line an error; a line longer than
// longest_batch_line is refused unread; results are flushed before the batch waits for input
// and at least every 0.2 s); a failing line is reported by its number and the next goes on;
// blank lines are skipped.
int run_batch(const Subcommand& s, Format format) {
  // The header goes out once, before any request is read, so a batch with no requests or only
  // failing ones still begins with it.
  if (format == Format::csv) put(std::string(s.csv_header) + "\n");
  std::string output;
  return run_batch_requests(
      "angmom",
      [&](const std::vector<std::string>& values, std::string& error) {
        // The string is shared by all requests of the batch to reuse its storage, and is emptied
        // so that nothing of the previous result can remain in it.
        output.clear();
        if (!evaluate_values(s, format, values, output, error)) return false;
        put(output);
        return true;
      },
      [&](long line_number, const std::string& error) {
        // Standard output is flushed before the message is written, so that on a shared terminal
        // the message follows the results of the lines before it.
        flush_output();
        std::fprintf(stderr, "angmom: %s: line %ld: %s\n", s.name, line_number, error.c_str());
      });
}

}  // namespace

// Hands out the table itself, not a copy; it lives as long as the program, so the reference can be
// kept.
const std::vector<Subcommand>& angmom_subcommands() { return table; }

int run_angmom(int argc, char** argv) {
  name_program("angmom");
  // The subcommand is the first argument that is not an option; options may stand before it.
  int at = 1;
  while (at < argc && argv[at][0] == '-') ++at;
  // Reached when there are no arguments or each one starts with '-'. A lone '-' counts as an
  // option in this scan, so "angmom - 3j" still finds 3j and runs it as a batch.
  if (at == argc) {
    // Options alone: --help and --version, or a missing subcommand.
    for (int i = 1; i < argc; ++i) {
      // The first help or version option decides. Other options, such as --format, are passed over
      // here, and if nothing else is found the missing subcommand is the error reported.
      const std::string option = argv[i];
      if (option == "--help" || option == "-h") {
        put(help_text());
        return 0;
      }
      if (option == "--version") {
        put(version_line("angmom"));
        return 0;
      }
    }
    return usage_error("a subcommand is needed");
  }
  const std::string name = argv[at];
  // Wigner's rotation matrices read their own command line (angles, or a whole matrix): the
  // options before the subcommand are passed on with the rest.
  if (name == "wigner-d" || name == "wigner-D") {
    // This string becomes the argv[0] of the rotation command. The vector holds only a pointer
    // into it, so it must stay alive and unchanged until the call returns.
    std::string command = "angmom " + name;
    std::vector<char*> rest = {command.data()};
    // Starts at 1 because argv[0] has been replaced, and skips the subcommand's own position; the
    // order of the other arguments is kept.
    for (int i = 1; i < argc; ++i) {
      if (i != at) rest.push_back(argv[i]);
    }
    // The count is taken before the null pointer is added: as for main, argv[argc] is null and is
    // not counted.
    const int count = static_cast<int>(rest.size());
    rest.push_back(nullptr);
    return name == "wigner-d" ? run_wigner_d_command(count, rest.data())
                              : run_wigner_D_command(count, rest.data());
  }
  const Subcommand* chosen = nullptr;
  for (const Subcommand& s : table) {
    // The loop does not stop at a match, so with two entries of the same name the later one would
    // win; the names in the table are all different.
    if (name == s.name) chosen = &s;
  }
  if (chosen == nullptr) return usage_error("unknown subcommand '" + name + "'");
  // The other arguments, read as a calculator reads its arguments.
  std::vector<char*> rest(argv, argv + argc);
  // Since at is at least 1, the program name stays in front, where parse_arguments gets it as in
  // an ordinary argv. "angmom --format=csv 3j 1 1 0 0 0 0" becomes "angmom --format=csv 1 1 0 0 0
  // 0".
  rest.erase(rest.begin() + at);
  const Request request = parse_arguments(static_cast<int>(rest.size()), rest.data());
  switch (request.action) {
    case Request::Action::help:
      put(subcommand_help(*chosen));
      return 0;
    case Request::Action::version:
      put(version_line("angmom"));
      return 0;
    case Request::Action::usage_error:
      return usage_error(request.error);
    case Request::Action::batch:
    case Request::Action::evaluate:
      break;
  }
  // The calculators' other formats get through parse_arguments but have no form here. They are
  // refused before the batch and the single request part ways, as the output functions would
  // otherwise print them as text.
  if (request.format != Format::text && request.format != Format::csv &&
      request.format != Format::json) {
    return usage_error("angmom prints text, csv or json");
  }
  if (request.action == Request::Action::batch) return run_batch(*chosen, request.format);
  std::string output, error;
  if (!evaluate_values(*chosen, request.format, request.values, output, error)) {
    // Both failures give status 2. A wrong number of values is reported as a usage error with the
    // pointer to --help; a value that cannot be read or evaluated is reported under the
    // subcommand's name.
    if (request.values.size() != static_cast<std::size_t>(chosen->value_count)) {
      return usage_error(error);
    }
    std::fprintf(stderr, "angmom: %s: %s\n", chosen->name, error.c_str());
    return 2;
  }
  // The header is written only once the evaluation has succeeded, so a failed single request
  // leaves standard output empty, unlike a batch.
  if (request.format == Format::csv) put(std::string(chosen->csv_header) + "\n");
  put(output);
  return 0;
}
