// The expansions' command line over the term generators of the dialogue and the library angmom's
// exact Clebsch-Gordan coefficients.
#include "expansion_cli.h"

#include <angmom.h>
#include <gmpxx.h>

#include <angmom.hpp>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "arguments.h"
#include "console.h"
#include "exact_coefficients.h"
#include "four_momenta.h"
#include "printing.h"
#include "three_momenta.h"
#include "two_momenta.h"

namespace {

// ---- Number texts -----------------------------------------------------------------------------

// Spins as the dialogue prints them, "%1.1lf" each (the same bytes as "%.1f", "-0.0" included),
// separated by commas.
std::string dialogue_spins(const double values[], int count) {
  std::string text;
  char spin[64];
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += ',';
    const int length = std::snprintf(spin, sizeof spin, "%.1f", values[i]);
    text.append(spin, static_cast<std::size_t>(length));
  }
  return text;
}

std::string latex_spins(const int two_values[], int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += (i > 0 ? "," : "") + spin_latex(two_values[i]);
  return text;
}

// ---- Exact coefficients -----------------------------------------------------------------------

// A term's coefficient as the formats write it: sign × √(p / q) with p/q in lowest terms, and
// the double nearest to it.
struct Coefficient {
  const ExactCoefficient& exact;
  std::string magnitude;        // "√(2/3)", "3/70", "1", "0"
  std::string latex_magnitude;  // "\sqrt{\frac{2}{3}}", "\frac{3}{70}", "1", "0"

  explicit Coefficient(const ExactCoefficient& c) : exact(c) {
    if (c.sign == 0) {
      magnitude = latex_magnitude = "0";
    } else if (c.rational_root) {
      if (c.root_q == "1") {
        magnitude = latex_magnitude = c.root_p;
      } else {
        magnitude = c.root_p + "/" + c.root_q;
        latex_magnitude = "\\frac{" + c.root_p + "}{" + c.root_q + "}";
      }
    } else {
      magnitude = "\u221A(" + c.p + "/" + c.q + ")";
      latex_magnitude = "\\sqrt{\\frac{" + c.p + "}{" + c.q + "}}";
    }
  }
  int sign() const { return exact.sign; }
  double value() const { return exact.value; }
  // "+√(2/3)", "-3/70", "1", "-1", "0": the sign written except for 0 and 1.
  std::string signed_text() const {
    if (sign() == 0) return "0";
    if (sign() > 0 && magnitude == "1") return "1";
    return (sign() < 0 ? "-" : "+") + magnitude;
  }
  // "√(2/3)", "-3/70", "0", as the calculators write an exact value.
  std::string exact_text() const { return (sign() < 0 ? "-" : "") + magnitude; }
  std::string square() const { return exact.p + "/" + exact.q; }
};

// ---- The names of the kets -------------------------------------------------------------------

// The names in a coupled ket "|j1,j3,j2;j13,J,M>": the projections of the typed momenta before
// the semicolon ("m1", "m3", "m2") and the coupled momenta after it ("j13", "J", "M").
struct KetNames {
  std::vector<std::string> projections, coupled;
};

KetNames ket_names(const char* coupled_ket) {
  KetNames names;
  std::vector<std::string>* part = &names.projections;
  std::string name;
  for (const char* at = coupled_ket + 1; *at != '\0'; ++at) {
    if (*at == ',' || *at == ';' || *at == '>') {
      // The typed momentum jN has the projection mN.
      part->push_back(part == &names.projections ? "m" + name.substr(1) : name);
      name.clear();
      if (*at == ';') part = &names.coupled;
    } else {
      name += *at;
    }
  }
  return names;
}

// The doubled typed spins in ket order: the typed momenta in the order they couple.
std::array<int, 4> ket_order(const ExpansionProgram& e, const int two_typed[]) {
  std::array<int, 4> ket = {};
  for (int i = 0; i < typed_spin_count(e); ++i) ket[i] = two_typed[i < 3 ? e.order[i] : i];
  return ket;
}

// ---- The table --------------------------------------------------------------------------------

// One expansion's output in one format: the generators give the states and their terms, in the
// dialogue's order; this prints them. It takes no estimate: each coefficient is the library's.
class Table final : public ExactTermSink {
 public:
  Table(const ExpansionProgram& expansion, Format format, const int two_typed[])
      : e_(expansion),
        format_(format),
        coefficients_(expansion.scheme, ket_order(expansion, two_typed).data()),
        count_(typed_spin_count(expansion)),
        names_(ket_names(expansion.coupled_ket)) {
    for (int i = 0; i < count_; ++i) typed_[i] = two_typed[i] / 2.0;
    // The ket lists the typed momenta in coupling order.
    for (int i = 0; i < count_; ++i) {
      const int index = i < 3 ? e_.order[i] : i;
      ket_[i] = typed_[index];
      two_ket_[i] = two_typed[index];
    }
    two_typed_.assign(two_typed, two_typed + count_);
  }

  void run() {
    begin();
    switch (e_.scheme) {
      case ExpansionScheme::two:
        two_momenta_states(typed_[0], typed_[1], [&](const double coupled[2]) {
          state(coupled);
          two_momenta_terms(typed_[0], typed_[1], coupled[0], coupled[1], *this);
          end_state();
        });
        break;
      case ExpansionScheme::three: {
        const CouplingOrder order = {e_.order[0], e_.order[1], e_.order[2], "", ""};
        three_momenta_states(order, typed_, [&](const double coupled[3]) {
          state(coupled);
          three_momenta_terms(order, typed_, coupled[0], coupled[1], coupled[2], *this);
          end_state();
        });
        break;
      }
      case ExpansionScheme::four_serial:
      case ExpansionScheme::four_pair: {
        const FourMomentaScheme scheme = e_.scheme == ExpansionScheme::four_serial
                                             ? FourMomentaScheme::serial
                                             : FourMomentaScheme::pair;
        four_momenta_states(scheme, typed_, [&](const CoupledState& s) {
          const double coupled[] = {s.jX, s.jY, s.J, s.M};
          state(coupled);
          four_momenta_terms(scheme, typed_, s, *this);
          end_state();
        });
        break;
      }
    }
    end();
  }

  // A term of the current state: its coefficient from the library, not the generator's double.
  void term(const double m[], const TermCoefficient&) override {
    int two_m[4];
    for (int i = 0; i < count_; ++i) two_m[i] = doubled_if_half_whole(m[i]);
    const Coefficient c(coefficients_.term(two_coupled_, two_m));
    std::string line;
    switch (format_) {
      case Format::text:
        line = std::string(20, ' ') + (first_term_ ? '=' : '+') + " " + c.signed_text() + " |" +
               dialogue_spins(ket_, count_) + ";" + dialogue_spins(m, count_) + ">\n";
        break;
      case Format::csv:
        line = std::to_string(number_) + ",";
        for (int i = 0; i < coupled_count(); ++i) line += spin_text(two_coupled_[i]) + ",";
        for (int i = 0; i < count_; ++i) line += spin_text(two_m[i]) + ",";
        line += shortest(c.value()) + "," + c.exact_text() + "\n";
        break;
      case Format::json:
        line = first_term_ ? "" : ", ";
        line += "{";
        for (int i = 0; i < count_; ++i) {
          line += "\"" + names_.projections[static_cast<std::size_t>(i)] +
                  "\": " + spin_text(two_m[i]) + ", ";
        }
        line += "\"value\": " + shortest(c.value()) + ", \"exact\": \"" + c.exact_text() +
                "\", \"sign\": " + std::to_string(c.sign()) + ", \"square\": \"" + c.square() +
                "\"}";
        break;
      case Format::latex:
        // Zero terms add nothing to the sum.
        if (c.sign() == 0) break;
        if (!first_latex_term_) line = c.sign() < 0 ? " - " : " + ";
        if (first_latex_term_ && c.sign() < 0) line = "-";
        if (c.latex_magnitude != "1") line += c.latex_magnitude + "\\,";
        line += "|" + latex_spins(two_ket_, count_) + ";" + latex_spins(two_m, count_) + "\\rangle";
        first_latex_term_ = false;
        break;
    }
    first_term_ = false;
    put(line);
  }

 private:
  int coupled_count() const { return static_cast<int>(names_.coupled.size()); }

  void begin() {
    std::string text;
    switch (format_) {
      case Format::text: {
        unsigned long long states = 1;
        for (int i = 0; i < count_; ++i)
          states *= static_cast<unsigned long long>(two_typed_[static_cast<std::size_t>(i)]) + 1;
        // The count line of the dialogue, and add_two's formula after it.
        text = "     There are " + std::to_string(states) + " " + e_.coupled_ket + " states" +
               (e_.formula_line != nullptr ? " where,\n" + in_utf8(e_.formula_line) : ".\n");
        break;
      }
      case Format::csv:
        text = "state,";
        for (const std::string& name : names_.coupled) text += name + ",";
        for (const std::string& name : names_.projections) text += name + ",";
        text += "value,exact\n";
        break;
      case Format::json:
        text = "{\"program\": \"" + std::string(e_.name) + "\"";
        for (int i = 0; i < count_; ++i) {
          text += ", \"j" + std::to_string(i + 1) +
                  "\": " + spin_text(two_typed_[static_cast<std::size_t>(i)]);
        }
        text += ", \"states\": [\n";
        break;
      case Format::latex:
        text = "\\begin{align*}\n";
        break;
    }
    put(text);
  }

  void state(const double coupled[]) {
    ++number_;
    for (int i = 0; i < coupled_count(); ++i) two_coupled_[i] = doubled_if_half_whole(coupled[i]);
    first_term_ = first_latex_term_ = true;
    std::string text;
    switch (format_) {
      case Format::text:
        text = "\n" + std::to_string(number_) + ". |" + dialogue_spins(ket_, count_) + ";" +
               dialogue_spins(coupled, coupled_count()) + ">\n";
        break;
      case Format::csv:
        break;
      case Format::json:
        text = number_ == 1 ? "" : ",\n";
        text += "{\"state\": " + std::to_string(number_);
        for (int i = 0; i < coupled_count(); ++i) {
          text += ", \"" + names_.coupled[static_cast<std::size_t>(i)] +
                  "\": " + spin_text(two_coupled_[i]);
        }
        text += ", \"terms\": [";
        break;
      case Format::latex:
        text = number_ == 1 ? "" : " \\\\\n";
        text += "|" + latex_spins(two_ket_, count_) + ";" +
                latex_spins(two_coupled_, coupled_count()) + "\\rangle &= ";
        break;
    }
    put(text);
  }

  void end_state() {
    if (format_ == Format::json) put("]}");
  }

  void end() {
    if (format_ == Format::json) put("\n]}\n");
    if (format_ == Format::latex) put("\n\\end{align*}\n");
  }

  const ExpansionProgram& e_;
  Format format_;
  ExactCoefficients coefficients_;
  int count_;
  KetNames names_;
  double typed_[4] = {};
  double ket_[4] = {};
  int two_ket_[4] = {};
  std::vector<int> two_typed_;
  int two_coupled_[4] = {};
  long long number_ = 0;
  bool first_term_ = true;
  bool first_latex_term_ = true;
};

// ---- Messages ---------------------------------------------------------------------------------

std::string value_names(const ExpansionProgram& e) {
  std::string names;
  for (int i = 0; i < typed_spin_count(e); ++i) {
    names += (i == 0 ? "j" : " j") + std::to_string(i + 1);
  }
  return names;
}

std::string help_text(const ExpansionProgram& e) {
  return std::string("Usage: ") + e.name + " [--format=text|csv|json|latex] " + value_names(e) +
         "\n" + e.description +
         "With no argument the program asks for the spins in a dialogue.\n"
         "\n"
         "Values are integers, decimals or fractions (1, 1.5, 3/2), each whole or half-whole and\n"
         "not negative, adding up to at most 1000. The states and terms are the dialogue's, in its\n"
         "order; each coefficient is exact (a sign and the root of a fraction in lowest terms)\n"
         "and the nearest double.\n"
         "\n"
         "  --format=FORMAT  text (default), csv, json or latex\n"
         "  -h, --help       show this help and exit\n"
         "      --version    show the version and exit\n"
         "\n"
         "Examples:\n" +
         e.examples +
         "\n"
         "Exit status: 0 on success, 1 on an output error, 2 on a usage or value error.\n";
}

int usage_error(const ExpansionProgram& e, const std::string& message) {
  std::fprintf(stderr, "%s: %s; try '%s --help'\n", e.name, message.c_str(), e.name);
  return 2;
}

int value_error(const ExpansionProgram& e, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", e.name, message.c_str());
  return 2;
}

}  // namespace

int run_command_line(const ExpansionProgram& expansion, int argc, char** argv) {
  const ExpansionProgram& e = expansion;
  name_program(e.name);
  const Request request = parse_arguments(argc, argv);
  switch (request.action) {
    case Request::Action::help:
      put(help_text(e));
      return 0;
    case Request::Action::version:
      put(version_line(e.name));
      return 0;
    case Request::Action::usage_error:
      return usage_error(e, request.error);
    case Request::Action::batch:
      return usage_error(e,
                         "a lone '-' (a batch) is for the calculators; give the spins as values");
    case Request::Action::evaluate:
      break;
  }
  const int count = typed_spin_count(e);
  if (request.values.size() != static_cast<std::size_t>(count)) {
    return usage_error(e, "expected " + std::to_string(count) + " values (" + value_names(e) +
                              "), got " + std::to_string(request.values.size()));
  }
  // Tested in typed order as the dialogue tests them: the sum of the spins so far stays within
  // the range where every coupled momentum has an exact coefficient, 2j up to 2000.
  int two[4] = {};
  long long sum = 0;
  for (int i = 0; i < count; ++i) {
    const std::string& value = request.values[static_cast<std::size_t>(i)];
    const std::string name = "j" + std::to_string(i + 1);
    if (!parse_spin(value, two[i])) {
      return value_error(e, value + " is not a whole or half-whole number");
    }
    if (two[i] < 0) return value_error(e, name + " = " + value + " is negative");
    sum += two[i];
    if (sum > ANGMOM_LARGEST_TWO_J) {
      return value_error(
          e, name + " = " + value + " is too large: the typed spins add up to at most 1000");
    }
  }
  Table table(e, request.format, two);
  table.run();
  return 0;
}
