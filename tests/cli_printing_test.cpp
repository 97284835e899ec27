// The command line's pieces in process: the options as getopt_long reads them, the quoting of
// echoed values, and the forms of numbers and exact values in each format.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "arguments.h"
#include "printing.h"

namespace {

// Rows of inputs and expected texts are fed straight to the option parser and the printing
// helpers, with no child process. For options, a row's words become an argv in parsed(), and the
// Request that comes back is compared field by field. For printing, the append_ functions add to a
// string passed in, so the loops declare fresh empty strings for each row and compare them with
// the expected bytes. The tests share no state and can run in any order. Mismatches are reported
// with EXPECT, so one bad row does not hide the rows after it.
struct OptionCase {
  std::vector<std::string> arguments;  // after the program's name
  Request::Action action;
  Format format;
  ExactLength exact;
  std::vector<std::string> values;
  const char* error;
};

// Builds what main would receive: a program name first, then the words, then a null pointer that
// argc does not count. The words are copied because argv needs writable char pointers. They must
// all be in place before data() is taken, since growing the vector afterwards could move the
// strings. They are destroyed on return, so the Request has to own any text it keeps. Calls follow
// one another in one process, so no scanning position may carry over from the previous row.
Request parsed(const std::vector<std::string>& arguments) {
  std::vector<std::string> words = {"coupling_3j"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return parse_arguments(static_cast<int>(words.size()), argv.data());
}

TEST(Arguments, ReadsOptionsAsGetoptLongDoes) {
  using A = Request::Action;
  const ExactLength s = ExactLength::short_form, full = ExactLength::full;
  // A dash followed by a digit or a point starts a value, so "-1/2" is kept while "-x" is an
  // error. Shortened names work when they fit one option: "--form" is read as --format and "--e"
  // as --exact. A rejected option leaves values empty and the format at text, but the row with "-"
  // beside "1" still expects both values next to its error.
  const OptionCase cases[] = {
      // Both spellings of an argument, abbreviations, options after values.
      {{"--format", "json", "1", "2"}, A::evaluate, Format::json, s, {"1", "2"}, ""},
      {{"1", "--format=csv", "2"}, A::evaluate, Format::csv, s, {"1", "2"}, ""},
      {{"--form=jsonl", "--exact", "full", "1"}, A::evaluate, Format::jsonl, full, {"1"}, ""},
      // Negative values and "--" are never options.
      {{"-1", "-1/2", "-.5", "+1"}, A::evaluate, Format::text, s, {"-1", "-1/2", "-.5", "+1"}, ""},
      {{"--", "--format=csv", "-x"}, A::evaluate, Format::text, s, {"--format=csv", "-x"}, ""},
      {{"-"}, A::batch, Format::text, s, {"-"}, ""},
      // Help and version win over errors, wherever they stand.
      {{"--bad", "-h"}, A::help, Format::text, s, {}, ""},
      {{"1", "--vers"}, A::version, Format::text, s, {"1"}, ""},
      // Errors, with what was typed quoted.
      {{"--format=xml"},
       A::usage_error,
       Format::text,
       s,
       {},
       "unknown format 'xml' (text, value, csv, json, jsonl or latex)"},
      {{"--exact=half"},
       A::usage_error,
       Format::text,
       s,
       {},
       "unknown exact length 'half' (short or full)"},
      {{"--format"}, A::usage_error, Format::text, s, {}, "option '--format' needs an argument"},
      {{"-x"}, A::usage_error, Format::text, s, {}, "unknown option '-x'"},
      {{"--e=full", "1"}, A::evaluate, Format::text, full, {"1"}, ""},
      {{"--\x1b[2J"}, A::usage_error, Format::text, s, {}, "unknown option '--\\x1b[2J'"},
      {{"-", "1"},
       A::usage_error,
       Format::text,
       s,
       {"-", "1"},
       "a batch '-' takes its values from standard input, not beside it"},
  };
  for (const OptionCase& row : cases) {
    std::string context;
    for (const std::string& argument : row.arguments) context += " '" + argument + "'";
    const Request request = parsed(row.arguments);
    EXPECT_EQ(request.action, row.action) << context;
    EXPECT_EQ(request.error, row.error) << context;
    // Help and version requests are judged by action and error alone, so the other columns of
    // those rows are not compared.
    if (row.action == A::help || row.action == A::version) continue;
    EXPECT_EQ(request.format, row.format) << context;
    EXPECT_EQ(request.exact, row.exact) << context;
    EXPECT_EQ(request.values, row.values) << context;
  }
}

// Quotes and backslashes gain a backslash, control characters become visible escapes, and bytes
// that do not form valid UTF-8 are written one by one as \xNN. The limit is 60 characters: 60
// nines come back whole, while 61 give 60 nines and three dots inside the closing quote.
TEST(Arguments, QuotedValuesCannotReachTheTerminal) {
  const struct {
    // Held as std::string, not char pointers, so that the row built with an explicit length of 3
    // keeps its zero byte.
    std::string text, quoted;
  } cases[] = {
      {"1.5", "'1.5'"},
      {"", "''"},
      {"a'b\\c", "'a\\'b\\\\c'"},
      {"\x1b]0;title\x07", "'\\x1b]0;title\\x07'"},  // an escape sequence that sets a title
      {"1\n2\t3\r", "'1\\n2\\t3\\r'"},               // one message, one line
      {std::string("a\0b", 3), "'a\\x00b'"},
      {"\x7f", "'\\x7f'"},
      {"\xc2\x9b"
       "2J",
       "'\\u009b2J'"},                                 // the C1 control CSI, in UTF-8
      {"\xff\xc3", "'\\xff\\xc3'"},                    // not UTF-8
      {"\xe0\x80\xaf", "'\\xe0\\x80\\xaf'"},           // overlong
      {"\xed\xa0\x80", "'\\xed\\xa0\\x80'"},           // a surrogate
      {"\u221A\u00BD\u0661", "'\u221A\u00BD\u0661'"},  // printable UTF-8 stays
      {std::string(61, '9'), "'" + std::string(60, '9') + "...'"},
      {std::string(60, '9'), "'" + std::string(60, '9') + "'"},
      {std::string(131072, 'x'), "'" + std::string(60, 'x') + "...'"},
  };
  // The failure message shows the expected, escaped form, so the raw control bytes are not what
  // gets streamed.
  for (const auto& row : cases) EXPECT_EQ(quoted(row.text), row.quoted) << row.quoted;
}

TEST(Printing, NumbersKeepTheirSignAndType) {
  const struct {
    double value;
    // Both forms use the fewest digits that read back as the same double, hence 5e-324 for
    // 4.9e-324. The JSON form adds ".0" only when the text has neither a point nor an exponent: 1
    // becomes 1.0, but 1e+300 stays. Comparing texts also tells -0 from 0, which compare equal as
    // doubles.
    const char *shortest, *json;
  } cases[] = {
      {0.0, "0", "0.0"},
      {-0.0, "-0", "-0.0"},  // a negative symbol that underflowed
      {1.0, "1", "1.0"},
      {-0.5773502691896257, "-0.5773502691896257", "-0.5773502691896257"},
      {1e300, "1e+300", "1e+300"},
      {4.9e-324, "5e-324", "5e-324"},
  };
  for (const auto& row : cases) {
    std::string json;
    append_json_number(json, row.value);
    EXPECT_EQ(shortest(row.value), row.shortest);
    EXPECT_EQ(json, row.json);
  }
}

TEST(Printing, SpinsInEachForm) {
  const struct {
    // Twice the spin, so half-whole spins stay integers: -3 stands for -3/2 and prints as -1.5,
    // and even numbers print whole in all three forms.
    int two;
    const char *decimal, *fraction, *latex;
  } cases[] = {{0, "0", "0", "0"},
               {1, "0.5", "1/2", "\\tfrac{1}{2}"},
               {-3, "-1.5", "-3/2", "-\\tfrac{3}{2}"},
               {4, "2", "2", "2"},
               {-2000, "-1000", "-1000", "-1000"}};
  for (const auto& row : cases) {
    std::string decimal, fraction, latex;
    append_spin_decimal(decimal, row.two);
    append_spin_fraction(fraction, row.two);
    append_spin_latex(latex, row.two);
    EXPECT_EQ(decimal, row.decimal) << row.two;
    EXPECT_EQ(fraction, row.fraction) << row.two;
    EXPECT_EQ(latex, row.latex) << row.two;
  }
}

TEST(Printing, ExactValuesInEachForm) {
  // These have 41 and 45 digits, so with the sign, root, parentheses and slash the whole form
  // takes 91 characters, well past 60.
  const mpz_class big_p("1" + std::string(40, '3')), big_q("7" + std::string(44, '1'));
  const struct {
    int sign;
    mpz_class p, q;
    // A null full marks the row whose long forms are built from p and q in the loop.
    const char *text, *full, *machine, *square, *latex;
  } cases[] = {
      {-1, 1, 3, "-\u221A(1/3)", "-\u221A(1/3)", "-sqrt(1/3)", "1/3", "-\\sqrt{\\frac{1}{3}}"},
      {1, 9, 4900, "3/70", "3/70", "3/70", "9/4900", "\\frac{3}{70}"},
      {1, 1, 1, "1", "1", "1", "1/1", "1"},
      {-1, 4, 1, "-2", "-2", "-2", "4/1", "-2"},
      {0, 0, 1, "0", "0", "0", "0/1", "0"},
      // Past 60 characters: the sign and the digit counts, unless whole is asked for.
      {-1, big_p, big_q, "-\u221A(p/q), p and q of 41 and 45 digits", nullptr, nullptr, nullptr,
       nullptr},
  };
  for (const auto& row : cases) {
    // The value is sign times the root of p/q. For 9/4900 both parts are perfect squares, so the
    // root is taken and 3/70 printed, while 1/3 stays under the root. The square form drops the
    // sign and keeps the denominator: -2 gives 4/1.
    const ExactValue value = {row.sign, row.p, row.q};
    std::string text, full, machine, square, latex;
    append_exact_text(text, value, false);
    append_exact_text(full, value, true);
    append_exact_machine(machine, value);
    append_square(square, value);
    append_exact_latex(latex, value);
    EXPECT_EQ(text, row.text);
    if (row.full == nullptr) {
      EXPECT_EQ(full, "-\u221A(" + row.p.get_str() + "/" + row.q.get_str() + ")");
      EXPECT_EQ(machine, "-sqrt(" + row.p.get_str() + "/" + row.q.get_str() + ")");
      continue;
    }
    EXPECT_EQ(full, row.full);
    EXPECT_EQ(machine, row.machine);
    EXPECT_EQ(square, row.square);
    EXPECT_EQ(latex, row.latex);
  }
}

// At width 6, "a bb" takes 4 columns and adding " ccc" would make 8, so the line breaks there. A
// word longer than the width stays whole on its own line, a newline in the input counts as a
// space, and the result ends with a newline.
TEST(Printing, WrapsWithinTheWidth) {
  EXPECT_EQ(wrapped("a bb ccc dddd", 6), "a bb\nccc\ndddd\n");
  EXPECT_EQ(wrapped("averyverylongword b", 6), "averyverylongword\nb\n");
  EXPECT_EQ(wrapped("one\ntwo", 79), "one two\n");
}

TEST(Printing, CsvAndJsonQuoteWhatTheyMust) {
  std::string csv, json;
  append_csv_field(csv, "line 2: j1 'a,\"b' is not a number");
  append_json_string(json, "j1 '\"' \\ \x01");
  EXPECT_EQ(csv, "\"line 2: j1 'a,\"\"b' is not a number\"");
  EXPECT_EQ(json, "\"j1 '\\\"' \\\\ \\u0001\"");
}

}  // namespace
