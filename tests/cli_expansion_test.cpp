// The expansions' command line, run as programs: the formats, the forms of values, the errors and
// their exit statuses; the CSV and JSON read back, each state's squares summing to 1 exactly and
// each value the correctly rounded root of its square; and the states and terms against the
// dialogue's own.
#include <gmpxx.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "program_run.h"

namespace {

// Checks the expansion programs in two ways, through one helper that starts them as child
// processes. Fixed rows in `cases()` pin the exact texts, errors and exit statuses. The rows of
// `inputs()` are checked without stored numbers: `csv_terms` and `json_terms` turn the output into
// `Term` records, `check_terms` tests these with exact fractions, and `headers_and_kets` reduces
// the text format and the dialogue to lists that must agree. The parsers lean on the layout, such
// as columns counted from the end and one json state per line, so a change of format has to be
// followed there.
ProgramRun run(const std::string& program, const std::vector<std::string>& arguments,
               const std::string& input = "") {
  return run_program(std::string(PROGRAM_DIR) + "/" + program, input, 60, arguments);
}

// -1 stands for a run that did not exit normally. No real exit status is negative, so comparing
// with the expected one fails without a separate check.
int exit_status(const ProgramRun& result) {
  return WIFEXITED(result.status) ? WEXITSTATUS(result.status) : -1;
}

std::string describe(const std::string& program, const std::vector<std::string>& arguments) {
  std::string text = program;
  for (const std::string& argument : arguments) text += " '" + argument + "'";
  return text;
}

struct Case {
  const char* program;
  std::vector<std::string> arguments;
  const char* output;  // the whole of standard output, or its start where `prefix` is set
  const char* errors;
  int status;
  // Stands last with a default, so that rows compared in full can leave it out.
  bool prefix = false;
};

const std::vector<Case>& cases() {
  // The typed order is always j1, j2, j3, but the output follows the coupling: add_three_13 lists
  // m1, m3, m2, and add_three_23 shows 1/2, 1/2, 0 as |0.5,0.0,0.5. The limit is on the sum, and
  // the message names the spin that crosses it: 600 + 401 = 1001 blames j2, and 750 + 250.5 =
  // 1000.5 blames j4. The number of states is the product of the 2j + 1, so four spins of 1/2 give
  // 16.
  static const std::vector<Case> table = {
      // ---- Each format for a small input ----
      {"add_two",
       {"1/2", "1/2"},
       "     There are 4 |j1,j2;j12,m12> states where,\n"
       "\n |j1,j2;j12,m12> = \u03A3 <j1,j2;m1,m2|j1,j2;j12,m12>|j1,j2;m1,m2>\n"
       "\n1. |0.5,0.5;1.0,1.0>\n"
       "                    = 1 |0.5,0.5;0.5,0.5>\n"
       "\n2. |0.5,0.5;1.0,0.0>\n"
       "                    = +\u221A(1/2) |0.5,0.5;0.5,-0.5>\n"
       "                    + +\u221A(1/2) |0.5,0.5;-0.5,0.5>\n"
       "\n3. |0.5,0.5;1.0,-1.0>\n"
       "                    = 1 |0.5,0.5;-0.5,-0.5>\n"
       "\n4. |0.5,0.5;0.0,0.0>\n"
       "                    = +\u221A(1/2) |0.5,0.5;0.5,-0.5>\n"
       "                    + -\u221A(1/2) |0.5,0.5;-0.5,0.5>\n",
       "",
       0},
      {"add_two",
       {"--format=csv", "1", "0.5"},
       "state,j12,m12,m1,m2,value,exact\n"
       "1,1.5,1.5,1,0.5,1,1\n"
       "2,1.5,0.5,1,-0.5,0.5773502691896257,\u221A(1/3)\n"
       "2,1.5,0.5,0,0.5,0.816496580927726,\u221A(2/3)\n"
       "3,1.5,-0.5,0,-0.5,0.816496580927726,\u221A(2/3)\n"
       "3,1.5,-0.5,-1,0.5,0.5773502691896257,\u221A(1/3)\n"
       "4,1.5,-1.5,-1,-0.5,1,1\n"
       "5,0.5,0.5,1,-0.5,0.816496580927726,\u221A(2/3)\n"
       "5,0.5,0.5,0,0.5,-0.5773502691896257,-\u221A(1/3)\n"
       "6,0.5,-0.5,0,-0.5,0.5773502691896257,\u221A(1/3)\n"
       "6,0.5,-0.5,-1,0.5,-0.816496580927726,-\u221A(2/3)\n",
       "",
       0},
      {"add_two",
       {"--format=json", "1/2", "0"},
       "{\"program\": \"add_two\", \"j1\": 0.5, \"j2\": 0, \"states\": [\n"
       "{\"state\": 1, \"j12\": 0.5, \"m12\": 0.5, \"terms\": [{\"m1\": 0.5, \"m2\": 0, \"value\": "
       "1, \"exact\": \"1\", \"sign\": 1, \"square\": \"1/1\"}]},\n"
       "{\"state\": 2, \"j12\": 0.5, \"m12\": -0.5, \"terms\": [{\"m1\": -0.5, \"m2\": 0, "
       "\"value\": 1, \"exact\": \"1\", \"sign\": 1, \"square\": \"1/1\"}]}\n"
       "]}\n",
       "",
       0},
      {"add_two",
       {"--format=latex", "1", "1/2"},
       "\\begin{align*}\n"
       "|1,\\frac{1}{2};\\frac{3}{2},\\frac{3}{2}\\rangle &= |1,\\frac{1}{2};1,\\frac{1}{2}\\rangle "
       "\\\\\n"
       "|1,\\frac{1}{2};\\frac{3}{2},\\frac{1}{2}\\rangle &= \\sqrt{\\frac{1}{3}}\\,|1,\\frac{1}{2};"
       "1,-\\frac{1}{2}\\rangle + \\sqrt{\\frac{2}{3}}\\,|1,\\frac{1}{2};0,\\frac{1}{2}\\rangle \\\\\n",
       "",
       0,
       true},
      {"add_three_12",
       {"--format=csv", "1/2", "1/2", "1/2"},
       "state,j12,J,M,m1,m2,m3,value,exact\n"
       "1,1,1.5,1.5,0.5,0.5,0.5,1,1\n"
       "2,1,1.5,0.5,-0.5,0.5,0.5,0.5773502691896257,\u221A(1/3)\n",
       "",
       0,
       true},
      {"add_three_13",
       {"--format=csv", "1/2", "1", "1/2"},
       "state,j13,J,M,m1,m3,m2,value,exact\n"
       "1,1,2,2,0.5,0.5,1,1,1\n"
       "2,1,2,1,-0.5,0.5,1,0.5,1/2\n",
       "",
       0,
       true},
      {"add_three_23",
       {"1/2", "1/2", "0"},
       "     There are 4 |j2,j3,j1;j23,J,M> states.\n"
       "\n1. |0.5,0.0,0.5;0.5,1.0,1.0>\n"
       "                    = 1 |0.5,0.0,0.5;0.5,-0.0,0.5>\n",
       "",
       0,
       true},
      {"add_four_serial",
       {"--format=csv", "1/2", "1/2", "0", "0"},
       "state,j12,j123,J,M,m1,m2,m3,m4,value,exact\n"
       "1,1,1,1,1,0.5,0.5,0,0,1,1\n"
       "2,1,1,1,0,-0.5,0.5,0,0,0.7071067811865476,\u221A(1/2)\n"
       "2,1,1,1,0,0.5,-0.5,0,0,0.7071067811865476,\u221A(1/2)\n"
       "3,1,1,1,-1,-0.5,-0.5,0,0,1,1\n"
       "4,0,0,0,0,-0.5,0.5,0,0,-0.7071067811865476,-\u221A(1/2)\n"
       "4,0,0,0,0,0.5,-0.5,0,0,0.7071067811865476,\u221A(1/2)\n",
       "",
       0},
      {"add_four_pair",
       {"1/2", "1/2", "1/2", "1/2"},
       "     There are 16 |j1,j2,j3,j4;j12,j34,J,M> states.\n"
       "\n1. |0.5,0.5,0.5,0.5;1.0,1.0,2.0,2.0>\n"
       "                    = 1 |0.5,0.5,0.5,0.5;0.5,0.5,0.5,0.5>\n"
       "\n2. |0.5,0.5,0.5,0.5;1.0,1.0,2.0,1.0>\n"
       "                    = +1/2 |0.5,0.5,0.5,0.5;-0.5,0.5,0.5,0.5>\n",
       "",
       0,
       true},
      // ---- Values: fractions, decimals, integers give the same table ----
      {"add_two",
       {"--format=csv", "2/2", "0.50"},
       "state,j12,m12,m1,m2,value,exact\n1,1.5,1.5,1,0.5,1,1\n",
       "",
       0,
       true},
      // ---- Value errors ----
      {"add_two", {"0.7", "1"}, "", "add_two: 0.7 is not a whole or half-whole number\n", 2},
      {"add_three_12",
       {"1", "1/3", "1"},
       "",
       "add_three_12: 1/3 is not a whole or half-whole number\n",
       2},
      {"add_three_13", {"1", "-1/2", "1"}, "", "add_three_13: j2 = -1/2 is negative\n", 2},
      {"add_four_serial", {"-1", "1", "1", "1"}, "", "add_four_serial: j1 = -1 is negative\n", 2},
      {"add_two",
       {"600", "401"},
       "",
       "add_two: j2 = 401 is too large: the typed spins add up to at most 1000\n",
       2},
      {"add_four_pair",
       {"250", "250", "250", "250.5"},
       "",
       "add_four_pair: j4 = 250.5 is too large: the typed spins add up to at most 1000\n",
       2},
      // ---- Usage errors ----
      {"add_two",
       {"1"},
       "",
       "add_two: expected 2 values (j1 j2), got 1; try 'add_two --help'\n",
       2},
      {"add_three_23",
       {"1", "1", "1", "1"},
       "",
       "add_three_23: expected 3 values (j1 j2 j3), got 4; try 'add_three_23 --help'\n",
       2},
      {"add_four_pair",
       {"1", "1", "1"},
       "",
       "add_four_pair: expected 4 values (j1 j2 j3 j4), got 3; try 'add_four_pair --help'\n",
       2},
      {"add_two",
       {"--foo", "1", "1"},
       "",
       "add_two: unknown option '--foo'; try 'add_two --help'\n",
       2},
      {"add_three_12",
       {"--format=xml", "1", "1", "1"},
       "",
       "add_three_12: unknown format 'xml' (text, csv, json or latex); try 'add_three_12 --help'\n",
       2},
      // ---- Help and version ----
      {"add_two", {"--help"}, "Usage: add_two [--format=text|csv|json|latex] j1 j2\n", "", 0, true},
      {"add_four_serial",
       {"1", "-h"},
       "Usage: add_four_serial [--format=text|csv|json|latex] j1 j2 j3 j4\n",
       "",
       0,
       true},
      {"add_three_13", {"--version"}, "add_three_13 (angmom suite) 1.0\n", "", 0},
      {"add_four_pair", {"--version"}, "add_four_pair (angmom suite) 1.0\n", "", 0},
  };
  return table;
}

TEST(ExpansionCommandLine, PrintsTheExpectedOutputAndStatus) {
  for (const Case& row : cases()) {
    const ProgramRun result = run(row.program, row.arguments);
    const std::string context = describe(row.program, row.arguments);
    if (row.prefix) {
      // An output shorter than the expected start is taken whole by `substr`, so the comparison
      // fails and shows it.
      EXPECT_EQ(result.output.substr(0, std::string(row.output).size()), row.output) << context;
    } else {
      EXPECT_EQ(result.output, row.output) << context;
    }
    EXPECT_EQ(result.errors, row.errors) << context;
    EXPECT_EQ(exit_status(result), row.status) << context;
  }
}

TEST(ExpansionCommandLine, HelpNamesExamplesAndExitStatuses) {
  for (const char* program : {"add_two", "add_three_12", "add_three_13", "add_three_23",
                              "add_four_serial", "add_four_pair"}) {
    const ProgramRun result = run(program, {"--help"});
    // The blank after the name makes sure that the example goes on with arguments.
    EXPECT_NE(result.output.find("Examples:\n  " + std::string(program) + " "), std::string::npos)
        << program;
    EXPECT_NE(result.output.find("Exit status: 0"), std::string::npos) << program;
    EXPECT_EQ(exit_status(result), 0) << program;
  }
}

// ---- Read back ----------------------------------------------------------------------------------

struct Term {
  // Numbers the state the term belongs to; `check_terms` groups by it.
  long long state;
  // Spelled differently by the two parsers: "0.5,0," from csv, but with the keys from json.
  std::string projections;  // the projections' fields as printed
  double value;
  std::string exact;
  int sign;
  // The square of the coefficient as p/q, so the coefficient is `sign` times √(p/q).
  mpz_class p, q;
};

// The nearest double to sign·√(p/q), checked against its neighbours at 300 bits.
bool is_correctly_rounded(double value, int sign, const mpz_class& p, const mpz_class& q) {
  // Zero has no rounding to check, and either sign of zero is accepted.
  if (sign == 0) return value == 0;
  // 300 bits against the 53 of a double leave the error of the root far too small to matter in the
  // comparisons below.
  mpf_class root(0, 300);
  mpf_class ratio(p, 300);
  ratio /= mpf_class(q, 300);
  mpf_sqrt(root.get_mpf_t(), ratio.get_mpf_t());
  // The root is taken of the positive ratio, and the sign is put on afterwards.
  if (sign < 0) root = -root;
  const mpf_class error = abs(mpf_class(value, 300) - root);
  // The squares of a state add up to 1, so a value lies between -1 and 1; 2 and -2 are beyond it
  // on either side and give the next double up and the next one down.
  for (const double neighbour : {std::nextafter(value, 2.0), std::nextafter(value, -2.0)}) {
    // Only a strictly nearer neighbour refutes the value; an equal distance passes.
    if (abs(mpf_class(neighbour, 300) - root) < error) return false;
  }
  return true;
}

// The exact text the square and sign give: "√(2/3)", "-3/70", "1", "0".
std::string exact_text(int sign, const mpz_class& p, const mpz_class& q) {
  if (sign == 0) return "0";
  std::string text = sign < 0 ? "-" : "";
  // For a fraction in lowest terms the root is rational exactly when p and q are both squares:
  // 9/4900 gives 3/70, while 2/3 stays under the root. `check_terms` tests separately that the
  // terms are lowest.
  if (mpz_perfect_square_p(p.get_mpz_t()) != 0 && mpz_perfect_square_p(q.get_mpz_t()) != 0) {
    const mpz_class root_q = sqrt(q);
    // A denominator of 1 is not written, so 1/1 gives "1".
    return text + mpz_class(sqrt(p)).get_str() + (root_q == 1 ? "" : "/" + root_q.get_str());
  }
  return text + "\u221A(" + p.get_str() + "/" + q.get_str() + ")";
}

std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> parts;
  std::stringstream stream(line);
  std::string part;
  while (std::getline(stream, part, ',')) parts.push_back(part);
  return parts;
}

// Checks what every format must hold: each term's value the correctly rounded root of its square,
// its exact text that of its square, and each state's squares adding up to 1 exactly.
void check_terms(const std::vector<Term>& terms, const std::string& context) {
  // Without terms the loops below would have nothing to check. A failure here leaves only this
  // function, and the calling test goes on.
  ASSERT_FALSE(terms.empty()) << context;
  // The sums are exact fractions, so the comparison with 1 needs no tolerance.
  std::map<long long, mpq_class> sums;
  for (const Term& term : terms) {
    EXPECT_TRUE(is_correctly_rounded(term.value, term.sign, term.p, term.q))
        << context << " state " << term.state << " " << term.exact;
    EXPECT_EQ(term.exact, exact_text(term.sign, term.p, term.q)) << context;
    // Reducing a copy shows whether p/q was already in lowest terms: 2/4 would become 1/2, and 1
    // differs from 2. GMP's arithmetic also needs fractions in this form, so it comes before the
    // addition.
    mpq_class square(term.p, term.q);
    square.canonicalize();
    EXPECT_EQ(square.get_num(), term.p) << context << ": not in lowest terms";
    sums[term.state] += square;
  }
  // A lost, repeated or wrong term shows here, as it moves its state's sum away from 1.
  for (const auto& [state, sum] : sums) EXPECT_EQ(sum, 1) << context << " state " << state;
}

// The terms of a CSV table; the sign and square come from the exact text.
std::vector<Term> csv_terms(const std::string& output, int projection_count) {
  std::vector<Term> terms;
  std::stringstream stream(output);
  std::string line;
  std::getline(stream, line);  // the header
  while (std::getline(stream, line)) {
    const std::vector<std::string> parts = fields(line);
    Term term;
    term.state = std::stoll(parts[0]);
    // Counted from the end, because the number of coupled columns before the projections differs
    // between programs. For add_two a line has 7 fields, so with 2 projections i runs over 7 - 2 -
    // 2 = 3 and 4, the columns m1 and m2.
    for (std::size_t i = parts.size() - 2 - static_cast<std::size_t>(projection_count);
         i < parts.size() - 2; ++i) {
      term.projections += parts[i] + ",";
    }
    term.value = std::stod(parts[parts.size() - 2]);
    term.exact = parts.back();
    std::string text = term.exact;
    // The exact text carries the sign as a leading minus; "0" is tested first, as it has neither
    // sign.
    term.sign = text == "0" ? 0 : text[0] == '-' ? -1 : 1;
    if (text[0] == '-') text = text.substr(1);
    if (term.sign == 0) {
      // Zero is held as 0/1.
      term.p = 0;
      term.q = 1;
    } else if (text.rfind("\u221A(", 0) == 0) {
      // The root sign takes three bytes in UTF-8, so the length to skip is measured from the
      // string and not counted in characters.
      const std::string square = text.substr(std::string("\u221A(").size());
      const std::size_t slash = square.find('/');
      term.p = mpz_class(square.substr(0, slash));
      // Drops the slash and the closing bracket: in "2/3)" the length is 4 and the slash is at 1,
      // which leaves 4 - 1 - 2 = 1 character, "3".
      term.q = mpz_class(square.substr(slash + 1, square.size() - slash - 2));
    } else {
      const std::size_t slash = text.find('/');
      // A rational coefficient is squared to match the meaning of p and q: "1/2" gives 1/4.
      // Without a slash, npos makes `substr` take the whole text and the denominator is 1.
      const mpz_class a(text.substr(0, slash));
      const mpz_class b(slash == std::string::npos ? "1" : text.substr(slash + 1));
      term.p = a * a;
      term.q = b * b;
    }
    terms.push_back(term);
  }
  return terms;
}

// The terms of a JSON table, one state per line.
std::vector<Term> json_terms(const std::string& output) {
  std::vector<Term> terms;
  // Anchored at the line's start, so the opening line with the program's name and the closing "]}"
  // are passed over.
  const std::regex state_pattern("^\\{\"state\": ([0-9]+),");
  // Group 1 is the whole run of projections and group 2 only its last repeat, so the value is
  // group 3, the exact text 4, the sign 5, and p and q are 6 and 7.
  const std::regex term_pattern(
      "\\{((\"m[0-9]\": [-0-9.e]+, )+)\"value\": ([-0-9.e]+), \"exact\": \"([^\"]*)\", "
      "\"sign\": (-?[01]), \"square\": \"([0-9]+)/([0-9]+)\"\\}");
  std::stringstream stream(output);
  std::string line;
  while (std::getline(stream, line)) {
    std::smatch state;
    if (!std::regex_search(line, state, state_pattern)) continue;
    // Walks through the terms of one state's line. A match can start only at a brace followed by a
    // projection's key, so the brace that opens the state itself is skipped.
    for (std::sregex_iterator it(line.begin(), line.end(), term_pattern), end; it != end; ++it) {
      Term term;
      term.state = std::stoll(state[1]);
      term.projections = (*it)[1];
      term.value = std::stod((*it)[3]);
      term.exact = (*it)[4];
      term.sign = std::stoi((*it)[5]);
      term.p = mpz_class((*it)[6].str());
      term.q = mpz_class((*it)[7].str());
      terms.push_back(term);
    }
  }
  return terms;
}

struct Input {
  const char* program;
  // Given as arguments, with half-whole spins as fractions.
  std::vector<std::string> spins;
  const char* dialogue_input;  // the same spins as the dialogue reads them
};

// Used by both tests below, so a new row must suit the read-back and the dialogue and give more
// than 10 lines of states and terms.
const std::vector<Input>& inputs() {
  static const std::vector<Input> table = {
      {"add_two", {"5/2", "3/2"}, "2.5,1.5\n"},
      {"add_three_12", {"1", "3/2", "1/2"}, "1,1.5,0.5\n"},
      {"add_three_13", {"3/2", "1", "1"}, "1.5,1,1\n"},
      {"add_three_23", {"1/2", "2", "3/2"}, "0.5,2,1.5\n"},
      {"add_four_serial", {"1", "1/2", "3/2", "1"}, "1,0.5,1.5,1\n"},
      {"add_four_pair", {"3/2", "1", "1/2", "1"}, "1.5,1,0.5,1\n"},
      // A spin of 0, whose projection the dialogue's loops hold as -0.0 in some places.
      {"add_two", {"0", "7/2"}, "0,3.5\n"},
      {"add_three_13", {"3/2", "0", "1"}, "1.5,0,1\n"},
      {"add_four_serial", {"1/2", "0", "1", "3/2"}, "0.5,0,1,1.5\n"},
      {"add_four_pair", {"0", "1/2", "1", "1"}, "0,0.5,1,1\n"},
  };
  return table;
}

TEST(ExpansionCommandLine, CsvAndJsonReadBackExactAndCorrectlyRounded) {
  for (const Input& input : inputs()) {
    // Each typed spin has one projection per term, so this is also the number of projection
    // columns in the csv.
    const int count = static_cast<int>(input.spins.size());
    std::vector<std::string> csv_arguments = {"--format=csv"}, json_arguments = {"--format=json"};
    csv_arguments.insert(csv_arguments.end(), input.spins.begin(), input.spins.end());
    json_arguments.insert(json_arguments.end(), input.spins.begin(), input.spins.end());
    const ProgramRun csv = run(input.program, csv_arguments);
    const ProgramRun json = run(input.program, json_arguments);
    ASSERT_EQ(exit_status(csv), 0) << input.program << csv.errors;
    ASSERT_EQ(exit_status(json), 0) << input.program << json.errors;
    const std::vector<Term> from_csv = csv_terms(csv.output, count);
    const std::vector<Term> from_json = json_terms(json.output);
    check_terms(from_csv, std::string(input.program) + " csv");
    check_terms(from_json, std::string(input.program) + " json");
    // The two formats hold the same terms.
    ASSERT_EQ(from_csv.size(), from_json.size()) << input.program;
    for (std::size_t i = 0; i < from_csv.size(); ++i) {
      EXPECT_EQ(from_csv[i].state, from_json[i].state) << input.program << " term " << i;
      // Csv gives p and q only through the exact text while json also prints the square, so equal
      // texts tie the two formats together.
      EXPECT_EQ(from_csv[i].exact, from_json[i].exact) << input.program << " term " << i;
      EXPECT_EQ(from_csv[i].value, from_json[i].value) << input.program << " term " << i;
    }
    EXPECT_EQ(json.output.back(), '\n');
    // The last four characters must close the list of states and the outer object on a line of
    // their own, so a table cut short is noticed.
    EXPECT_EQ(json.output.substr(json.output.size() - 4), "\n]}\n") << input.program;
  }
}

// The state headers and the kets of the terms, in order, from a table as the dialogue or the
// text format prints it.
std::vector<std::string> headers_and_kets(const std::string& output) {
  std::vector<std::string> lines;
  // The number must open the line, which passes over the title and the formula line that starts
  // with a blank.
  const std::regex header("^[0-9]+\\. \\|[^>]*>");
  // Takes the last ket of a line that starts with 20 blanks and = or +. The coefficient before it
  // is not kept, so the comparison is about which states and terms appear and in what order.
  const std::regex ket("^ {20}[=+].*(\\|[^|>]*>) ?$");
  std::stringstream stream(output);
  std::string line;
  while (std::getline(stream, line)) {
    std::smatch match;
    // A header may have more text after its ket, so it is searched for; a term has to match as a
    // whole line.
    if (std::regex_search(line, match, header)) {
      lines.push_back(match[0]);
    } else if (std::regex_match(line, match, ket)) {
      // The two blanks set a term apart from a header, so the one cannot stand in for the other in
      // the comparison.
      lines.push_back("  " + match[1].str());
    }
  }
  return lines;
}

TEST(ExpansionCommandLine, StatesAndTermsAreTheDialogues) {
  for (const Input& input : inputs()) {
    // Without arguments the program runs its dialogue and reads the spins from standard input.
    const ProgramRun dialogue = run(input.program, {}, input.dialogue_input);
    const ProgramRun text = run(input.program, input.spins);
    ASSERT_EQ(exit_status(text), 0) << input.program << text.errors;
    const std::vector<std::string> expected = headers_and_kets(dialogue.output);
    const std::vector<std::string> actual = headers_and_kets(text.output);
    // Two empty lists would be equal, so this catches patterns that no longer match the output.
    // The smallest input, spins 0 and 7/2, has 8 states of one term each and so 16 lines.
    ASSERT_GT(expected.size(), 10u) << input.program;
    EXPECT_EQ(actual, expected) << input.program;
  }
}

}  // namespace
