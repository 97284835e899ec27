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

#include "angmom_version.h"
#include "program_run.h"

namespace {

// The bare program name is looked up under PROGRAM_DIR. Tests of the command line leave `input`
// empty and pass arguments; the comparison with the dialogue does the reverse, passing no
// arguments and the spins on standard input.
ProgramRun run(const std::string& program, const std::vector<std::string>& arguments,
               const std::string& input = "") {
  return run_program(std::string(PROGRAM_DIR) + "/" + program, input, 60, arguments);
}

// The status is the raw wait status, which must be decoded before it is compared with a number. A
// program ended by a signal gives -1, which matches no expected status here, so a crash can't pass
// for an ordinary error exit.
int exit_status(const ProgramRun& result) {
  return WIFEXITED(result.status) ? WEXITSTATUS(result.status) : -1;
}

// Names the failing run in assertion messages. Quoting each argument keeps an empty one, or one
// holding a space, visible: add_two '1' '1/2'.
std::string describe(const std::string& program, const std::vector<std::string>& arguments) {
  std::string text = program;
  for (const std::string& argument : arguments) text += " '" + argument + "'";
  return text;
}

// One run and what it must give. Rows that leave out the last member get `prefix` false and so
// compare the whole output; `errors` is compared whole in either case. A row with `prefix` set
// needs a non-empty `output`, since an empty start matches anything.
struct Case {
  const char* program;
  std::vector<std::string> arguments;
  const char* output;  // the whole of standard output, or its start where `prefix` is set
  const char* errors;
  int status;
  bool prefix = false;
};

// The table is a local static, built on the first call, so the returned reference stays valid for
// the rest of the run.
const std::vector<Case>& cases() {
  // Successful rows expect empty errors and status 0; failing rows expect empty output and status
  // 2. The range rows sit just past the limit: 600 + 401 = 1001, and 250 + 250 + 250 + 250.5 =
  // 1000.5, with the last value blamed because the ones before it still fit. The text format joins
  // terms with the minus sign U+2212, while negative numbers keep the ASCII hyphen, so the two
  // must not be swapped when rows are edited.
  static const std::vector<Case> table = {
      // ---- Each format for a small input ----
      {"add_two",
       {"1/2", "1/2"},
       "     There are 4 |j1,j2;j12,m12> states where,\n"
       "\n |j1,j2;j12,m12> = \u03A3 <j1,j2;m1,m2|j1,j2;j12,m12>|j1,j2;m1,m2>\n"
       "\n1. |1/2,1/2;1,1> = |1/2,1/2;1/2,1/2>\n"
       "\n2. |1/2,1/2;1,0> = \u221A(1/2) |1/2,1/2;1/2,-1/2>\n"
       "                 + \u221A(1/2) |1/2,1/2;-1/2,1/2>\n"
       "\n3. |1/2,1/2;1,-1> = |1/2,1/2;-1/2,-1/2>\n"
       "\n4. |1/2,1/2;0,0> = \u221A(1/2) |1/2,1/2;1/2,-1/2>\n"
       "                 \u2212 \u221A(1/2) |1/2,1/2;-1/2,1/2>\n",
       "",
       0},
      {"add_two",
       {"--format=csv", "1", "0.5"},
       "j1,j2,state,j12,m12,m1,m2,value,sign,square,exact\n"
       "1,0.5,1,1.5,1.5,1,0.5,1,1,1/1,1\n"
       "1,0.5,2,1.5,0.5,1,-0.5,0.5773502691896257,1,1/3,sqrt(1/3)\n"
       "1,0.5,2,1.5,0.5,0,0.5,0.816496580927726,1,2/3,sqrt(2/3)\n"
       "1,0.5,3,1.5,-0.5,0,-0.5,0.816496580927726,1,2/3,sqrt(2/3)\n"
       "1,0.5,3,1.5,-0.5,-1,0.5,0.5773502691896257,1,1/3,sqrt(1/3)\n"
       "1,0.5,4,1.5,-1.5,-1,-0.5,1,1,1/1,1\n"
       "1,0.5,5,0.5,0.5,1,-0.5,0.816496580927726,1,2/3,sqrt(2/3)\n"
       "1,0.5,5,0.5,0.5,0,0.5,-0.5773502691896257,-1,1/3,-sqrt(1/3)\n"
       "1,0.5,6,0.5,-0.5,0,-0.5,0.5773502691896257,1,1/3,sqrt(1/3)\n"
       "1,0.5,6,0.5,-0.5,-1,0.5,-0.816496580927726,-1,2/3,-sqrt(2/3)\n",
       "",
       0},
      {"add_two",
       {"--format=json", "1/2", "0"},
       "{\"program\": \"add_two\", \"j1\": 0.5, \"j2\": 0, \"states\": [\n"
       "{\"state\": 1, \"j12\": 0.5, \"m12\": 0.5, \"terms\": [{\"m1\": 0.5, \"m2\": 0, \"value\": "
       "1.0, \"sign\": 1, \"square\": \"1/1\", \"exact\": \"1\"}]},\n"
       "{\"state\": 2, \"j12\": 0.5, \"m12\": -0.5, \"terms\": [{\"m1\": -0.5, \"m2\": 0, "
       "\"value\": 1.0, \"sign\": 1, \"square\": \"1/1\", \"exact\": \"1\"}]}\n"
       "]}\n",
       "",
       0},
      {"add_two",
       {"--format", "jsonl", "1/2", "1/2"},
       "{\"j1\": 0.5, \"j2\": 0.5, \"state\": 1, \"j12\": 1, \"m12\": 1, \"m1\": 0.5, \"m2\": 0.5, "
       "\"value\": 1.0, \"sign\": 1, \"square\": \"1/1\", \"exact\": \"1\"}\n"
       "{\"j1\": 0.5, \"j2\": 0.5, \"state\": 2, \"j12\": 1, \"m12\": 0, \"m1\": 0.5, \"m2\": -0.5, "
       "\"value\": 0.7071067811865476, \"sign\": 1, \"square\": \"1/2\", \"exact\": "
       "\"sqrt(1/2)\"}\n",
       "",
       0,
       true},
      {"add_two",
       {"--format=value", "1/2", "1/2"},
       "1\n0.7071067811865476\n0.7071067811865476\n1\n0.7071067811865476\n-0.7071067811865476\n",
       "",
       0},
      {"add_two",
       {"--format=latex", "1", "1/2"},
       "% add_two: the states |j1,j2;j12,m12>, one align* each. Needs \\usepackage{amsmath}.\n"
       "\\begingroup\\allowdisplaybreaks\n"
       "\\begin{align*}\n"
       "|1,\\tfrac{1}{2};\\tfrac{3}{2},\\tfrac{3}{2}\\rangle &= |1,\\tfrac{1}{2};1,\\tfrac{1}{2}"
       "\\rangle\n"
       "\\end{align*}\n"
       "\\begin{align*}\n"
       "|1,\\tfrac{1}{2};\\tfrac{3}{2},\\tfrac{1}{2}\\rangle &= \\sqrt{\\frac{1}{3}}\\,|1,"
       "\\tfrac{1}{2};1,-\\tfrac{1}{2}\\rangle + \\sqrt{\\frac{2}{3}}\\,|1,\\tfrac{1}{2};0,"
       "\\tfrac{1}{2}\\rangle\n"
       "\\end{align*}\n",
       "",
       0,
       true},
      {"add_three_12",
       {"--format=csv", "1/2", "1/2", "1/2"},
       "j1,j2,j3,state,j12,J,M,m1,m2,m3,value,sign,square,exact\n"
       "0.5,0.5,0.5,1,1,1.5,1.5,0.5,0.5,0.5,1,1,1/1,1\n"
       "0.5,0.5,0.5,2,1,1.5,0.5,-0.5,0.5,0.5,0.5773502691896257,1,1/3,sqrt(1/3)\n",
       "",
       0,
       true},
      // A rational coefficient is written as itself, not as a root.
      {"add_three_13",
       {"--format=csv", "1/2", "1", "1/2"},
       "j1,j2,j3,state,j13,J,M,m1,m3,m2,value,sign,square,exact\n"
       "0.5,1,0.5,1,1,2,2,0.5,0.5,1,1,1,1/1,1\n"
       "0.5,1,0.5,2,1,2,1,-0.5,0.5,1,0.5,1,1/4,1/2\n",
       "",
       0,
       true},
      {"add_three_23",
       {"1/2", "1/2", "0"},
       "     There are 4 |j2,j3,j1;j23,J,M> states.\n"
       "\n1. |1/2,0,1/2;1/2,1,1> = |1/2,0,1/2;1/2,0,1/2>\n",
       "",
       0,
       true},
      {"add_four_serial",
       {"--format=csv", "1/2", "1/2", "0", "0"},
       "j1,j2,j3,j4,state,j12,j123,J,M,m1,m2,m3,m4,value,sign,square,exact\n"
       "0.5,0.5,0,0,1,1,1,1,1,0.5,0.5,0,0,1,1,1/1,1\n"
       "0.5,0.5,0,0,2,1,1,1,0,-0.5,0.5,0,0,0.7071067811865476,1,1/2,sqrt(1/2)\n"
       "0.5,0.5,0,0,2,1,1,1,0,0.5,-0.5,0,0,0.7071067811865476,1,1/2,sqrt(1/2)\n"
       "0.5,0.5,0,0,3,1,1,1,-1,-0.5,-0.5,0,0,1,1,1/1,1\n"
       "0.5,0.5,0,0,4,0,0,0,0,-0.5,0.5,0,0,-0.7071067811865476,-1,1/2,-sqrt(1/2)\n"
       "0.5,0.5,0,0,4,0,0,0,0,0.5,-0.5,0,0,0.7071067811865476,1,1/2,sqrt(1/2)\n",
       "",
       0},
      {"add_four_pair",
       {"1/2", "1/2", "1/2", "1/2"},
       "     There are 16 |j1,j2,j3,j4;j12,j34,J,M> states.\n"
       "\n1. |1/2,1/2,1/2,1/2;1,1,2,2> = |1/2,1/2,1/2,1/2;1/2,1/2,1/2,1/2>\n"
       "\n2. |1/2,1/2,1/2,1/2;1,1,2,1> = 1/2 |1/2,1/2,1/2,1/2;-1/2,1/2,1/2,1/2>\n"
       "                             + 1/2 |1/2,1/2,1/2,1/2;1/2,-1/2,1/2,1/2>\n",
       "",
       0,
       true},
      // ---- Values and options: fractions, decimals, integers; "--", options anywhere ----
      {"add_two", {"--format=csv", "2/2", "0.50"}, "j1,j2,state,j12,m12,m1,m2,", "", 0, true},
      {"add_two", {"1", "--format=csv", "--", "1/2"}, "j1,j2,state,j12,m12,m1,m2,", "", 0, true},
      {"add_two", {"--form=value", "0", "0"}, "1\n", "", 0},
      // ---- Value errors: the value quoted, the cause named ----
      {"add_two", {"0.7", "1"}, "", "add_two: j1 '0.7' is not a whole or half-whole number\n", 2},
      {"add_three_12",
       {"1", "1/3", "1"},
       "",
       "add_three_12: j2 '1/3' is not a whole or half-whole number\n",
       2},
      {"add_two", {"1", "abc"}, "", "add_two: j2 'abc' is not a number\n", 2},
      {"add_two",
       {"1e3", "1"},
       "",
       "add_two: j1 '1e3' is written in a notation that is not read (give 1000, 1.5 or 3/2)\n",
       2},
      {"add_three_13", {"1", "-1/2", "1"}, "", "add_three_13: j2 '-1/2' is negative\n", 2},
      {"add_four_serial", {"-1", "1", "1", "1"}, "", "add_four_serial: j1 '-1' is negative\n", 2},
      {"add_two",
       {"600", "401"},
       "",
       "add_two: j2 '401' is out of range: the typed spins add up to at most 1000\n",
       2},
      {"add_four_pair",
       {"250", "250", "250", "250.5"},
       "",
       "add_four_pair: j4 '250.5' is out of range: the typed spins add up to at most 1000\n",
       2},
      // Out of range whatever the notation.
      {"add_two",
       {"99999999999999999999/2", "1"},
       "",
       "add_two: j1 '99999999999999999999/2' is out of range: the typed spins add up to at most "
       "1000\n",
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
      {"add_two",
       {"--foo", "1", "1"},
       "",
       "add_two: unknown option '--foo'; try 'add_two --help'\n",
       2},
      {"add_three_12",
       {"--format=xml", "1", "1", "1"},
       "",
       "add_three_12: unknown format 'xml' (text, value, csv, json, jsonl or latex); try "
       "'add_three_12 --help'\n",
       2},
      {"add_two",
       {"1", "1", "--format"},
       "",
       "add_two: option '--format' needs an argument; try 'add_two --help'\n",
       2},
      {"add_two",
       {"--exact=most", "1", "1"},
       "",
       "add_two: unknown exact length 'most' (short or full); try 'add_two --help'\n",
       2},
      {"add_two",
       {"-"},
       "",
       "add_two: reads no batch ('-'): give the spins as arguments; try 'add_two --help'\n",
       2},
      // ---- Help and version ----
      {"add_two", {"--help"}, "Usage: add_two [OPTION]... j1 j2\n", "", 0, true},
      {"add_four_serial",
       {"1", "-h"},
       "Usage: add_four_serial [OPTION]... j1 j2 j3 j4\n",
       "",
       0,
       true},
      {"add_three_13",
       {"--version"},
       "add_three_13 (angmom suite) " ANGMOM_VERSION_STRING "\n",
       "",
       0},
      {"add_four_pair",
       {"--vers"},
       "add_four_pair (angmom suite) " ANGMOM_VERSION_STRING "\n",
       "",
       0},
  };
  return table;
}

TEST(ExpansionCommandLine, PrintsTheExpectedOutputAndStatus) {
  // The checks are EXPECTs, so one failing row doesn't hide the rows after it.
  for (const Case& row : cases()) {
    const ProgramRun result = run(row.program, row.arguments);
    const std::string context = describe(row.program, row.arguments);
    if (row.prefix) {
      // Cutting from position 0 can't throw: output shorter than the expected start is taken as it
      // is and compares unequal.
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
    // The space after the name in the search below makes the first example start with the complete
    // program name, not with a longer name that begins the same way.
    const ProgramRun result = run(program, {"--help"});
    EXPECT_NE(result.output.find("Examples:\n  " + std::string(program) + " "), std::string::npos)
        << program;
    EXPECT_NE(result.output.find("Exit status: 0"), std::string::npos) << program;
    EXPECT_EQ(exit_status(result), 0) << program;
  }
}

// ---- Read back ----------------------------------------------------------------------------------

struct Term {
  // Terms with the same number belong to one state; check_terms groups the squares by it.
  long long state;
  // Held in JSON form whatever the source, for example "m1": 0.5, "m2": -0.5, with the trailing
  // comma and space, so that terms read from CSV and JSON can be compared as strings.
  std::string projections;  // the projections' fields as printed
  double value;
  std::string exact;
  int sign;
  // Numerator and denominator of the square exactly as printed, not reduced on reading, so that
  // check_terms can tell whether the program reduced them. The square has no sign of its own;
  // `sign` carries that of the coefficient.
  mpz_class p, q;
};

// The nearest double to sign·√(p/q), checked against its neighbours at 300 bits.
bool is_correctly_rounded(double value, int sign, const mpz_class& p, const mpz_class& q) {
  // A zero has no root to bracket. A value of -0.0 passes as well, since it compares equal to 0.
  if (sign == 0) return value == 0;
  // The precision is given to each mpf_class explicitly, since GMP's default would be much
  // shorter. A double has 53 significant bits, so at 300 bits the error of the root itself is
  // negligible beside the gap between neighbouring doubles.
  mpf_class root(0, 300);
  mpf_class ratio(p, 300);
  ratio /= mpf_class(q, 300);
  mpf_sqrt(root.get_mpf_t(), ratio.get_mpf_t());
  // The root is taken of the magnitude, so the sign goes on afterwards.
  if (sign < 0) root = -root;
  const mpf_class error = abs(mpf_class(value, 300) - root);
  // Coefficients lie between -1 and 1, so stepping towards 2 and towards -2 gives the next double
  // above and the next below. For 1/3 the value 0.5773502691896257 has neighbours about 1.1e-16
  // away, and it passes only if neither is strictly closer to the root.
  for (const double neighbour : {std::nextafter(value, 2.0), std::nextafter(value, -2.0)}) {
    if (abs(mpf_class(neighbour, 300) - root) < error) return false;
  }
  return true;
}

// The exact text, as sympy reads it, that the square and sign give: "sqrt(2/3)", "-3/70", "1".
std::string exact_text(int sign, const mpz_class& p, const mpz_class& q) {
  // Zero is written without a root or a denominator, matching the square 0/1.
  if (sign == 0) return "0";
  std::string text = sign < 0 ? "-" : "";
  // With p/q in lowest terms the root is rational exactly when both p and q are perfect squares:
  // 9/4900 gives 3/70, while 2/3 stays sqrt(2/3). An unreduced 2/8 would come out as sqrt(2/8)
  // instead of 1/2, so the result relies on reduced input.
  if (mpz_perfect_square_p(p.get_mpz_t()) != 0 && mpz_perfect_square_p(q.get_mpz_t()) != 0) {
    // The integer sqrt of gmpxx truncates, which loses nothing here because both numbers have just
    // been found to be perfect squares.
    const mpz_class root_q = sqrt(q);
    // A denominator of 1 is dropped, so 1/1 gives "1". Wrapping sqrt(p) in mpz_class turns the
    // unevaluated gmpxx expression into a number that has get_str.
    return text + mpz_class(sqrt(p)).get_str() + (root_q == 1 ? "" : "/" + root_q.get_str());
  }
  return text + "sqrt(" + p.get_str() + "/" + q.get_str() + ")";
}

// Plain splitting at commas, with no quoting rules. An empty field in the middle is kept, but one
// after a final comma is lost, which csv_terms then sees as a row of the wrong length.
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
  // With no terms every loop below would pass without checking anything. The ASSERT leaves only
  // this function; the calling test goes on.
  ASSERT_FALSE(terms.empty()) << context;
  // Sums are kept as exact fractions, so the comparison with 1 needs no tolerance: 1/3 + 2/3 is 1,
  // where doubles might miss it. A state's entry starts at 0 when its first term is added.
  std::map<long long, mpq_class> sums;
  for (const Term& term : terms) {
    EXPECT_TRUE(is_correctly_rounded(term.value, term.sign, term.p, term.q))
        << context << " state " << term.state << " " << term.exact;
    EXPECT_EQ(term.exact, exact_text(term.sign, term.p, term.q)) << context;
    // mpq_class doesn't reduce a fraction built from two integers, and GMP's arithmetic expects
    // reduced operands, so canonicalize must come before the addition.
    mpq_class square(term.p, term.q);
    square.canonicalize();
    // Reducing changes the numerator of a nonzero square if there was a common factor: 2/4 becomes
    // 1/2, and 1 differs from the printed 2.
    EXPECT_EQ(square.get_num(), term.p) << context << ": not in lowest terms";
    sums[term.state] += square;
  }
  for (const auto& [state, sum] : sums) EXPECT_EQ(sum, 1) << context << " state " << state;
}

// Expects the form p/q with the slash present, even for whole squares, which the formats write as
// 1/1. mpz_class throws std::invalid_argument if either part isn't an integer.
void read_square(const std::string& square, Term& term) {
  const std::size_t slash = square.find('/');
  term.p = mpz_class(square.substr(0, slash));
  term.q = mpz_class(square.substr(slash + 1));
}

// The terms of a CSV table, its columns found by the header's names; the projections are the
// fields between M (or m12) and value.
std::vector<Term> csv_terms(const std::string& output, const std::vector<std::string>& spins) {
  std::vector<Term> terms;
  std::stringstream stream(output);
  std::string line;
  // The first line is the header and is consumed here, so the loop below sees data rows only.
  std::getline(stream, line);
  const std::vector<std::string> header = fields(line);
  std::map<std::string, std::size_t> column;
  for (std::size_t i = 0; i < header.size(); ++i) column[header[i]] = i;
  // This function returns a value, and gtest's ASSERT macros need a void function, so its checks
  // are EXPECTs with an explicit break where going on would be wrong.
  EXPECT_EQ(header.back(), "exact");
  while (std::getline(stream, line)) {
    const std::vector<std::string> parts = fields(line);
    EXPECT_EQ(parts.size(), header.size()) << line;
    // The EXPECT above only records the failure. Stopping here keeps the column numbers taken from
    // the header from reaching past the end of a short row.
    if (parts.size() != header.size()) break;
    // Every row holds the typed spins.
    for (std::size_t i = 0; i < spins.size(); ++i) {
      EXPECT_EQ(parts[i], spins[i]) << line;
    }
    Term term;
    term.state = std::stoll(parts[column["state"]]);
    // There is one projection per spin, in the columns just before value. For add_two, value is
    // column 7 counting from 0 and there are 2 spins, so columns 5 and 6, m1 and m2, are taken.
    // Using the header's names keeps the order in which add_three_13 prints them: m1, m3, m2.
    for (std::size_t i = column["value"] - spins.size(); i < column["value"]; ++i) {
      term.projections += "\"" + header[i] + "\": " + parts[i] + ", ";
    }
    term.value = std::stod(parts[column["value"]]);
    term.sign = std::stoi(parts[column["sign"]]);
    read_square(parts[column["square"]], term);
    term.exact = parts[column["exact"]];
    terms.push_back(term);
  }
  return terms;
}

// Groups in order: 1 all projections together, 2 the last single projection, 3 value, 4 sign, 5
// square, 6 exact. The opening brace is left out because JSON has it directly before the
// projections, while JSON Lines puts the spins and the state's fields in between. Adding or
// removing a group shifts the offsets in matched_term.
const char* const term_fields =
    "((\"m[0-9]\": [-0-9.e]+, )+)\"value\": ([-0-9.e]+), \"sign\": (-?[01]), \"square\": "
    "\"([0-9]+/[0-9]+)\", \"exact\": \"([^\"]*)\"\\}";

// A term from the groups of term_fields, which start after group `base`.
Term matched_term(long long state, const std::smatch& match, std::size_t base) {
  // Group base + 2 is skipped: it belongs to the repeated inner part and holds only its last
  // repetition. `base` is the number of groups the caller's pattern has before term_fields, 0 for
  // JSON and 2 for JSON Lines.
  Term term;
  term.state = state;
  term.projections = match[base + 1];
  term.value = std::stod(match[base + 3]);
  term.sign = std::stoi(match[base + 4]);
  read_square(match[base + 5], term);
  term.exact = match[base + 6];
  return term;
}

// The terms of a JSON table, one state per line.
std::vector<Term> json_terms(const std::string& output) {
  std::vector<Term> terms;
  // Only lines that open a state match; the heading line with the program and its spins, and the
  // closing "]}", are passed over.
  const std::regex state_pattern("^\\{\"state\": ([0-9]+),");
  // The brace must be followed directly by a projection, so the state's own opening brace is not
  // taken for a term.
  const std::regex term_pattern(std::string("\\{") + term_fields);
  std::stringstream stream(output);
  std::string line;
  while (std::getline(stream, line)) {
    std::smatch state;
    if (!std::regex_search(line, state, state_pattern)) continue;
    // The iterator walks through the term objects on the line. Its matches point into `line`,
    // which must therefore stay unchanged until the loop ends; matched_term copies what it keeps.
    for (std::sregex_iterator it(line.begin(), line.end(), term_pattern), end; it != end; ++it) {
      terms.push_back(matched_term(std::stoll(state[1]), *it, 0));
    }
  }
  return terms;
}

// The terms of JSON Lines, one object a line, each with the typed spins and its state's fields.
std::vector<Term> jsonl_terms(const std::string& output, const std::vector<std::string>& spins) {
  std::vector<Term> terms;
  std::string typed;
  // Builds the start shared by every line, such as "j1": 2.5, "j2": 1.5, so a row with other spins
  // fails to match.
  for (std::size_t i = 0; i < spins.size(); ++i) {
    typed += "\"j" + std::to_string(i + 1) + "\": " + spins[i] + ", ";
  }
  // The state's fields are matched lazily (+?) because their pattern also fits m1 and m2. A greedy
  // match would swallow every projection but the last, leaving term_fields with "m2" alone. Taking
  // as few as possible stops at m1: the two digits of m12 don't fit the single digit term_fields
  // allows, so m12 stays with the state.
  const std::regex line_pattern(std::string("^\\{") + typed +
                                "\"state\": ([0-9]+), (\"[jJMm][0-9]*\": [-0-9.]+, )+?" +
                                term_fields + "$");
  std::stringstream stream(output);
  std::string line;
  while (std::getline(stream, line)) {
    std::smatch match;
    const bool matched = std::regex_match(line, match, line_pattern);
    EXPECT_TRUE(matched) << line;
    // After a failed match the groups are empty and std::stoll would throw on them, so reading
    // stops at the first bad line.
    if (!matched) break;
    terms.push_back(matched_term(std::stoll(match[1]), match, 2));
  }
  return terms;
}

// One set of spins in three spellings, which must agree in order and number. csv_terms compares
// `decimals` with the leading columns as text, so "1.50" would fail where "1.5" passes.
struct Input {
  const char* program;
  std::vector<std::string> spins;
  std::vector<std::string> decimals;  // the same spins as the machine formats write them
  const char* dialogue_input;         // the same spins as the dialogue reads them
};

// Each of the six programs appears at least once. A new row must give more than 10 headers and
// terms together, or the comparison with the dialogue stops at its size check.
const std::vector<Input>& inputs() {
  static const std::vector<Input> table = {
      {"add_two", {"5/2", "3/2"}, {"2.5", "1.5"}, "2.5,1.5\n"},
      {"add_three_12", {"1", "3/2", "1/2"}, {"1", "1.5", "0.5"}, "1,1.5,0.5\n"},
      {"add_three_13", {"3/2", "1", "1"}, {"1.5", "1", "1"}, "1.5,1,1\n"},
      {"add_three_23", {"1/2", "2", "3/2"}, {"0.5", "2", "1.5"}, "0.5,2,1.5\n"},
      {"add_four_serial", {"1", "1/2", "3/2", "1"}, {"1", "0.5", "1.5", "1"}, "1,0.5,1.5,1\n"},
      {"add_four_pair", {"3/2", "1", "1/2", "1"}, {"1.5", "1", "0.5", "1"}, "1.5,1,0.5,1\n"},
      // A spin of 0, whose projection the dialogue's loops hold as -0.0 in some places.
      {"add_two", {"0", "7/2"}, {"0", "3.5"}, "0,3.5\n"},
      {"add_three_13", {"3/2", "0", "1"}, {"1.5", "0", "1"}, "1.5,0,1\n"},
      {"add_four_serial", {"1/2", "0", "1", "3/2"}, {"0.5", "0", "1", "1.5"}, "0.5,0,1,1.5\n"},
      {"add_four_pair", {"0", "1/2", "1", "1"}, {"0", "0.5", "1", "1"}, "0,0.5,1,1\n"},
      // Whole spins, whose expansions hold terms of coefficient 0 (<1 0, 1 0 | 1 0> = 0).
      {"add_two", {"1", "1"}, {"1", "1"}, "1,1\n"},
  };
  return table;
}

std::vector<std::string> with_format(const char* format, const std::vector<std::string>& spins) {
  std::vector<std::string> arguments = {std::string("--format=") + format};
  arguments.insert(arguments.end(), spins.begin(), spins.end());
  return arguments;
}

// Runs each input in four formats and checks the mathematics on the CSV terms. The other formats
// are then compared with the CSV term by term, so the checks needn't be repeated for them.
TEST(ExpansionCommandLine, MachineFormatsReadBackExactAndCorrectlyRounded) {
  for (const Input& input : inputs()) {
    const ProgramRun csv = run(input.program, with_format("csv", input.spins));
    const ProgramRun json = run(input.program, with_format("json", input.spins));
    const ProgramRun jsonl = run(input.program, with_format("jsonl", input.spins));
    const ProgramRun value = run(input.program, with_format("value", input.spins));
    // Stops before parsing if a run failed, since the readers expect a complete table.
    for (const ProgramRun* result : {&csv, &json, &jsonl, &value}) {
      ASSERT_EQ(exit_status(*result), 0) << input.program << result->errors;
    }
    const std::vector<Term> from_csv = csv_terms(csv.output, input.decimals);
    const std::vector<Term> from_json = json_terms(json.output);
    const std::vector<Term> from_jsonl = jsonl_terms(jsonl.output, input.decimals);
    check_terms(from_csv, std::string(input.program) + " csv");
    // The formats hold the same terms, in the same order; value the doubles alone.
    ASSERT_EQ(from_csv.size(), from_json.size()) << input.program;
    // Both size checks are ASSERTs because the loop below uses one index for all three lists.
    ASSERT_EQ(from_csv.size(), from_jsonl.size()) << input.program;
    std::stringstream values(value.output);
    for (std::size_t i = 0; i < from_csv.size(); ++i) {
      for (const Term* other : {&from_json[i], &from_jsonl[i]}) {
        EXPECT_EQ(from_csv[i].state, other->state) << input.program << " term " << i;
        EXPECT_EQ(from_csv[i].projections, other->projections) << input.program << " term " << i;
        EXPECT_EQ(from_csv[i].exact, other->exact) << input.program << " term " << i;
        // Compared as numbers, since the spelling differs: CSV writes 1 where JSON writes 1.0.
        // Exact equality of the doubles is intended.
        EXPECT_EQ(from_csv[i].value, other->value) << input.program << " term " << i;
        EXPECT_EQ(from_csv[i].p, other->p) << input.program << " term " << i;
      }
      // `line` is fresh for each term, so if the value format has too few lines it stays empty and
      // std::stod throws, failing the test.
      std::string line;
      std::getline(values, line);
      EXPECT_EQ(std::stod(line), from_csv[i].value) << input.program << " term " << i;
    }
    // json_terms skips lines that aren't states, so it would not notice a table left unclosed; the
    // last four characters are checked here.
    EXPECT_EQ(json.output.substr(json.output.size() - 4), "\n]}\n") << input.program;
  }
}

// A ket's spins as numbers, from "1/2", "-1.5" or "-0.0".
std::vector<double> spins_of(const std::string& ket) {
  std::vector<double> spins;
  std::string field;
  // The leading bar is dropped, and the added comma ends the last field even if the ket has no
  // closing '>'.
  for (const char c : ket.substr(1) + ",") {
    if (c == ',' || c == ';' || c == '>') {
      // Where the ket does end in '>', the added comma finds nothing collected and is skipped.
      if (field.empty()) continue;
      const std::size_t slash = field.find('/');
      // Spins and projections are whole or half-whole, so the denominator is taken to be 2 without
      // being read: "-3/2" gives -1.5.
      spins.push_back(slash == std::string::npos ? std::stod(field)
                                                 : std::stod(field.substr(0, slash)) / 2);
      field.clear();
    } else {
      field += c;
    }
  }
  return spins;
}

// The state headers and the kets of the terms, in order, as numbers, from a table as the
// dialogue or the text format prints it; a state's header is marked by its number first.
std::vector<std::vector<double>> headers_and_kets(const std::string& output) {
  std::vector<std::vector<double>> lines;
  const std::regex header("^([0-9]+)\\. (\\|[^>]*>)");
  // No bar may occur inside the match and it must end the line, so the last ket is taken, after
  // any coefficient.
  const std::regex ket("(\\|[^|>]*>) ?$");
  // Alternatives are used rather than a bracket expression because U+2212 takes several bytes in
  // UTF-8, and a bracket would match them one at a time. Headings such as "There are 4 ..." are
  // indented too, but have no sign after the spaces.
  const std::regex term("^ +(=|\\+|\u2212)");
  std::stringstream stream(output);
  std::string line;
  while (std::getline(stream, line)) {
    std::smatch match;
    if (std::regex_search(line, match, header)) {
      // A term's ket starts with a spin, which is never negative, so the leading -1 can't be
      // confused with one. State 2 with ket |1/2,1/2;1,0> becomes -1, 2, 0.5, 0.5, 1, 0.
      std::vector<double> numbers = {-1, std::stod(match[1])};
      for (const double spin : spins_of(match[2])) numbers.push_back(spin);
      lines.push_back(numbers);
      // This has to be a copy: the match points into `line`, which is overwritten below.
      const std::string rest = match.suffix();
      if (rest.rfind(" = ", 0) != 0) continue;  // the dialogue's terms start on the next line
      // The text format puts the first term on the header's line. Rewriting the remainder as an
      // indented "  = ..." line lets the term check below treat it like the others.
      line = "  " + rest.substr(1);
    }
    if (std::regex_search(line, term) && std::regex_search(line, match, ket)) {
      lines.push_back(spins_of(match[1]));
    }
  }
  return lines;
}

TEST(ExpansionCommandLine, StatesAndTermsAreTheDialogues) {
  for (const Input& input : inputs()) {
    // Given no arguments the program reads its spins from standard input, as the dialogue.
    const ProgramRun dialogue = run(input.program, {}, input.dialogue_input);
    const ProgramRun text = run(input.program, input.spins);
    ASSERT_EQ(exit_status(text), 0) << input.program << text.errors;
    const auto expected = headers_and_kets(dialogue.output);
    const auto actual = headers_and_kets(text.output);
    // Two empty lists would be equal, so output the parser failed to recognise must not reach the
    // comparison.
    ASSERT_GT(expected.size(), 10u) << input.program;
    // The numbers are compared, not the text, so 1/2 equals 0.5 and a projection of -0.0 equals 0.
    // Order counts too; the coefficients take no part.
    EXPECT_EQ(actual, expected) << input.program;
  }
}

// Every format has one entry a term, the terms of coefficient 0 included.
TEST(ExpansionCommandLine, EveryFormatKeepsTheZeroTerms) {
  const std::vector<std::string> spins = {"1", "1"};  // <1 0, 1 0 | 1 0> = 0
  const ProgramRun csv = run("add_two", with_format("csv", spins));
  const ProgramRun text = run("add_two", spins);
  const ProgramRun latex = run("add_two", with_format("latex", spins));
  const ProgramRun value = run("add_two", with_format("value", spins));
  // Counts occurrences, moving on by one character after each, so overlapping ones would count
  // separately.
  auto count = [](const std::string& output, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = output.find(what); at != std::string::npos;
         at = output.find(what, at + 1)) {
      ++n;
    }
    return n;
  };
  // Each CSV row ends in a newline, and the header's is taken off.
  const std::size_t terms = count(csv.output, "\n") - 1;
  // For spins 1 and 1, the total spins 2, 1 and 0 have 9, 7 and 3 terms, which makes 19. The count
  // includes the zero term of the state with total spin 1 and projection 0, whose three pairs are
  // (1,-1), (0,0) and (-1,1).
  EXPECT_EQ(terms, 19u);
  EXPECT_EQ(count(csv.output, ",0,0/1,0\n"), 1u);
  EXPECT_EQ(count(text.output, " 0 |1,1;0,0>"), 1u);
  EXPECT_EQ(count(latex.output, "+ 0\\,|1,1;0,0\\rangle"), 1u);
  // The 9 is the number of states, 5 + 3 + 1, each with one ket on its left side: 28 kets in all
  // less 9 leaves 19.
  EXPECT_EQ(count(text.output, "|1,1;") - 9, terms);  // each state's ket and its terms' kets
  // Each equation has one "&=" and one ket to its left, so subtracting these leaves the kets of
  // the terms.
  EXPECT_EQ(count(latex.output, "\\rangle") - count(latex.output, "&="), terms);
  EXPECT_EQ(count(value.output, "\n"), terms);
}

// An exact form longer than a line is its double in text and LaTeX, and whole with --exact=full;
// the machine formats always write it whole.
TEST(ExpansionCommandLine, LongExactFormsAreShortenedUnlessFull) {
  const std::vector<std::string> spins = {"40", "30"};
  const ProgramRun text = run("add_two", spins);
  std::vector<std::string> full_arguments = {"--exact=full"};
  full_arguments.insert(full_arguments.end(), spins.begin(), spins.end());
  const ProgramRun full = run("add_two", full_arguments);
  const ProgramRun csv = run("add_two", with_format("csv", spins));
  ASSERT_EQ(exit_status(text), 0);
  ASSERT_EQ(exit_status(full), 0);
  // The sign U+2248 marks a coefficient given as its double. It must appear in the default text
  // and be absent with --exact=full.
  EXPECT_NE(text.output.find("+ \u2248"), std::string::npos);
  EXPECT_EQ(full.output.find("\u2248"), std::string::npos);
  std::size_t longest = 0;
  std::stringstream stream(text.output);
  std::string line;
  while (std::getline(stream, line)) longest = std::max(longest, line.size());
  // Sizes are in bytes, and signs such as the root take several bytes each, so the printed width
  // is no greater than the number compared here.
  EXPECT_LT(longest, 120u);
  // The longest root of the full text is in the CSV too.
  std::size_t longest_full = 0;
  std::stringstream full_stream(full.output);
  while (std::getline(full_stream, line)) {
    if (line.size() <= longest_full) continue;
    longest_full = line.size();
  }
  // Shows that these spins really give lines above the limit when written whole, so the short
  // lines of the default text come from shortening and not from a small input.
  EXPECT_GT(longest_full, 120u);
  EXPECT_EQ(csv.output.find("\u2248"), std::string::npos);
}

}  // namespace
