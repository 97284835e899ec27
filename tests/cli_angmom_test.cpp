// The program angmom: each subcommand's output in each format, its values against the library
// bit for bit, batches, help, and the errors with their exit statuses.
#include <angmom.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <angmom.hpp>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "angmom_cli.h"
#include "program_run.h"

namespace {

// Starts the program angmom as a child process and compares its standard output, standard error
// and exit status with expected text or with values computed in this process. Each test goes
// through run, which starts the same binary under PROGRAM_DIR, and reads the outcome with
// exit_status. The fixed cases make no library call. The last test parses printed numbers with
// read_double and compares them through bits_of with direct library calls, which take spins
// doubled. The help test takes its list from angmom_subcommands, so a subcommand added there is
// covered without a change here.
ProgramRun run(const std::vector<std::string>& arguments, const std::string& input = "") {
  return run_program(std::string(PROGRAM_DIR) + "/angmom", input, 60, arguments);
}

// WEXITSTATUS has a meaning only after a normal exit, so a child ended by a signal gives -1 here.
// No case expects a negative status, so a crash fails the comparison instead of passing for an
// exit code.
int exit_status(const ProgramRun& run) {
  return WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1;
}

struct Case {
  std::vector<std::string> arguments;
  // A C string ends at its first NUL when run turns it into a std::string, so a row cannot carry a
  // NUL byte. Inputs that need one are built with an explicit length in the last test.
  const char* input;
  // Compared whole, final newline included, so one digit more or less in a printed double fails
  // the row.
  const char* output;
  const char* errors;
  int status;
};

TEST(AngmomCommandLine, PrintsEachCaseAndExitStatus) {
  const Case cases[] = {
      // One value of each subcommand of a single symbol, as text.
      {{"3j", "1", "1", "0", "0", "0", "0"}, "", "-\u221A(1/3) = -0.5773502691896257\n", "", 0},
      {{"cg", "1/2", "1/2", "1/2", "-1/2", "1", "0"},
       "",
       "\u221A(1/2) = 0.7071067811865476\n",
       "",
       0},
      {{"6j", "2", "2", "2", "2", "2", "2"}, "", "-3/70 = -0.04285714285714286\n", "", 0},
      {{"9j", "1", "1", "0", "1", "1", "0", "0", "0", "0"},
       "",
       "1/3 = 0.3333333333333333\n",
       "",
       0},
      {{"racah-w", "1", "1", "1", "1", "1", "1"}, "", "1/6 = 0.16666666666666666\n", "", 0},
      {{"gaunt", "1", "1", "2", "1", "1", "-2"},
       "",
       "\u221A(3/10)/\u221A\u03C0 = 0.30901936161855165\n",
       "",
       0},
      {{"real-gaunt", "1", "1", "2", "-1", "1", "-2"},
       "",
       "\u221A(3/20)/\u221A\u03C0 = 0.2185096861184158\n",
       "",
       0},
      {{"gaunt", "1", "1", "1", "0", "0", "0"}, "", "0 = 0\n", "", 0},  // l1 + l2 + l3 odd
      // Formats, options before and after the subcommand.
      {{"--format=json", "racah-w", "1", "1", "1", "1", "1", "1"},
       "",
       "{\"a\": 1, \"b\": 1, \"c\": 1, \"d\": 1, \"e\": 1, \"f\": 1, \"value\": "
       "0.16666666666666666, \"exact\": \"1/6\", \"sign\": 1, \"square\": \"1/36\"}\n",
       "",
       0},
      {{"gaunt", "--format=json", "1", "1", "2", "1", "1", "-2"},
       "",
       "{\"l1\": 1, \"l2\": 1, \"l3\": 2, \"m1\": 1, \"m2\": 1, \"m3\": -2, \"value\": "
       "0.30901936161855165, \"exact\": \"\u221A(3/10)/\u221A\u03C0\", \"sign\": 1, "
       "\"square_times_pi\": \"3/10\"}\n",
       "",
       0},
      {{"3j-family", "1", "1", "0", "0"},
       "",
       "0 -0.5773502691896257\n1 0\n2 0.3651483716701107\n",
       "",
       0},
      {{"3j-family", "--format=csv", "1/2", "1", "1/2", "0"},
       "",
       "j1,j2,m1,m2,j3,value\n0.5,1,0.5,0,0.5,0.408248290463863\n"
       "0.5,1,0.5,0,1.5,0.408248290463863\n",
       "",
       0},
      {{"6j-family", "--format=json", "1", "1", "1", "1", "1"},
       "",
       "{\"j1\": 1, \"j2\": 1, \"j4\": 1, \"j5\": 1, \"j6\": 1, \"j3_min\": 0, \"values\": "
       "[-0.3333333333333333, 0.16666666666666666, 0.16666666666666666]}\n",
       "",
       0},
      {{"cg-table", "1/2", "1/2", "1"},
       "",
       "-1 -0.5 -0.5 1\n0 -0.5 0.5 0.7071067811865476\n0 0.5 -0.5 0.7071067811865476\n"
       "1 0.5 0.5 1\n",
       "",
       0},
      {{"cg-table", "--format=json", "1/2", "1/2", "0"},
       "",
       "{\"j1\": 0.5, \"j2\": 0.5, \"J\": 0, \"rows\": [[-0.7071067811865476, "
       "0.7071067811865476]]}\n",
       "",
       0},
      {{"3j-family", "1", "1", "2", "2"}, "", "", "", 0},  // |m1 + m2| > j1 + j2: no j3
      // A batch: one result a line, a bad line reported by its number, status 2.
      {{"--format=csv", "racah-w", "-"},
       "1 1 1 1 1 1\n\n1 x 1 1 1 1\n2,2,2,2,2,2\n",
       "a,b,c,d,e,f,value,exact\n1,1,1,1,1,1,0.16666666666666666,1/6\n"
       "2,2,2,2,2,2,-0.04285714285714286,-3/70\n",
       "angmom: racah-w: line 3: 'x' is not a number\n",
       2},
      // Errors.
      {{}, "", "", "angmom: a subcommand is needed; try 'angmom --help'\n", 2},
      {{"7j", "1"}, "", "", "angmom: unknown subcommand '7j'; try 'angmom --help'\n", 2},
      {{"3j", "1", "1"},
       "",
       "",
       "angmom: expected 6 values (j1 j2 j3 m1 m2 m3), got 2; try 'angmom --help'\n",
       2},
      {{"--format=latex", "3j", "1", "1", "0", "0", "0", "0"},
       "",
       "",
       "angmom: angmom prints text, csv or json; try 'angmom --help'\n",
       2},
      {{"gaunt", "1/2", "1/2", "1", "1/2", "1/2", "-1"},
       "",
       "",
       "angmom: gaunt: degrees and orders must be whole numbers and no degree negative\n",
       2},
      {{"racah-w", "1", "1", "1", "1", "1", "1001"},
       "",
       "",
       "angmom: racah-w: spins beyond the range (2j up to 2000)\n",
       2},
      {{"9j", "201", "1", "201", "1", "1", "0", "201", "1", "201"},
       "",
       "",
       "angmom: 9j: spins beyond the range (2j up to 400 for a 9j symbol)\n",
       2},
      {{"3j-family", "600", "600", "0", "0"},
       "",
       "",
       "angmom: 3j-family: j1 + j2 beyond the range (2j3 up to 2000)\n",
       2},
      {{"3j", "-1", "1", "0", "0", "0", "0"}, "", "", "angmom: 3j: a spin j is negative\n", 2},
      {{"--version"}, "", "angmom (angmom suite) 1.0.0\n", "", 0},
      // The rotation matrices' subcommands, with an option before the subcommand passed on.
      {{"wigner-d", "1", "0", "0", "0"}, "", "1\n", "", 0},
      {{"--format=csv", "wigner-D", "1/2", "1/2", "1/2", "0", "0", "0"},
       "",
       "j,m1,m2,alpha,beta,gamma,real,imag\n0.5,0.5,0.5,0,0,0,1,-0\n",
       "",
       0},
      {{"wigner-d", "1", "x", "0", "0"}, "", "", "angmom wigner-d: 'x' is not a number\n", 2},
  };
  for (const Case& row : cases) {
    std::string what = "angmom";
    for (const std::string& argument : row.arguments) what += " " + argument;
    // The trace puts the command line on every failure of this iteration. The EXPECT checks are
    // not fatal, so one wrong row does not hide the rows after it.
    SCOPED_TRACE(what);
    const ProgramRun result = run(row.arguments, row.input);
    EXPECT_EQ(result.output, row.output);
    EXPECT_EQ(result.errors, row.errors);
    EXPECT_EQ(exit_status(result), row.status);
  }
}

TEST(AngmomCommandLine, HelpNamesEverySubcommandWithAnExample) {
  const ProgramRun help = run({"--help"});
  EXPECT_EQ(exit_status(help), 0);
  for (const Subcommand& s : angmom_subcommands()) {
    SCOPED_TRACE(s.name);
    // The two spaces before the name and the one after it make this a match of the whole name: 3j
    // is not satisfied by the line of 3j-family, nor gaunt by that of real-gaunt.
    EXPECT_NE(help.output.find(std::string("  ") + s.name + " "), std::string::npos);
    EXPECT_NE(help.output.find(std::string("angmom ") + s.name + " " + s.example),
              std::string::npos);
    // Each example runs, and the subcommand's own help names its values.
    std::vector<std::string> arguments = {s.name};
    // The example is split into separate arguments because run passes them as argv words without a
    // shell. An example kept as one word would reach the program as a single value.
    for (const std::string& value : split_values(s.example)) arguments.push_back(value);
    const ProgramRun example = run(arguments);
    EXPECT_EQ(exit_status(example), 0) << example.errors;
    EXPECT_FALSE(example.output.empty());
    const ProgramRun own = run({s.name, "--help"});
    EXPECT_NE(own.output.find(s.value_names), std::string::npos);
  }
}

// from_chars ignores the locale and rounds correctly, so a double printed with enough digits comes
// back unchanged. It stops at the first character that is not part of the number, and text with no
// number leaves the 0 set above.
double read_double(const std::string& text) {
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// Comparing bit patterns is stricter than == on doubles: 0.0 and -0.0 differ here, and a NaN
// equals itself when its bits do. memcpy reads the bits without breaking the aliasing rules.
std::uint64_t bits_of(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

TEST(AngmomCommandLine, FamilyValuesAreTheLibrarysBitForBit) {
  // A family at large spins, beyond the table: the printed doubles read back as the library's.
  const ProgramRun family = run({"3j-family", "60", "41.5", "3", "-2.5"});
  ASSERT_EQ(exit_status(family), 0) << family.errors;
  // The library takes doubled spins as integers: 60, 41.5, 3 and -2.5 become 120, 83, 6 and -5. A
  // change to the typed arguments above must be made here too.
  const angmom::Family expected = angmom::three_j_family(120, 83, 6, -5);
  std::size_t at = 0, count = 0;
  while (at < family.output.size()) {
    // Each text line is j3, a space and the value, so the value lies between the space and the
    // newline.
    const std::size_t space = family.output.find(' ', at), end = family.output.find('\n', at);
    // Fatal on purpose: it guards the index into expected.values below, and ends the loop if the
    // program prints more lines than the library has values.
    ASSERT_LT(count, expected.values.size());
    EXPECT_EQ(bits_of(read_double(family.output.substr(space + 1, end - space - 1))),
              bits_of(expected.values[count]))
        << family.output.substr(at, end - at);
    ++count;
    at = end + 1;
  }
  // The loop checks only the lines that were printed, so this catches a family cut short.
  EXPECT_EQ(count, expected.values.size());
  // A batch line with a NUL or a byte no value has is an error of its own, numbered as typed;
  // a line past the limit is refused; the other lines are answered.
  const std::string input = std::string("1 1 1 1 1 1\n1 1\0 1 1 1 1\n\n1 1 1 1 1 1\xc2\xa0\n", 40) +
                            std::string(1100000, '1') + "\n2 2 2 2 2 2\n";
  const ProgramRun batch = run({"racah-w", "-"}, input);
  EXPECT_EQ(exit_status(batch), 2);
  EXPECT_EQ(batch.output, "1/6 = 0.16666666666666666\n-3/70 = -0.04285714285714286\n");
  EXPECT_EQ(batch.errors,
            "angmom: racah-w: line 2: byte 4 is a NUL (0x00), not part of a value\n"
            "angmom: racah-w: line 4: byte 12 is not ASCII (0xc2), not part of a value\n"
            "angmom: racah-w: line 5: longer than 1048576 bytes\n");
  // The rotation matrices' batches read the same way.
  const ProgramRun rotation = run({"wigner-d", "-"}, std::string("1 0 0 0\n1\0 0 0 0\n", 17));
  EXPECT_EQ(exit_status(rotation), 2);
  EXPECT_EQ(rotation.output, "1\n");
  // The rotation subcommands prefix their messages with the program and subcommand together,
  // without the colon that follows angmom in the messages of racah-w above.
  EXPECT_EQ(rotation.errors,
            "angmom wigner-d: line 2: byte 2 is a NUL (0x00), not part of a value\n");
  // Gaunt coefficients in a JSON batch beyond the table.
  const ProgramRun gaunt =
      run({"--format=json", "gaunt", "-"}, "40 30 20 5 -3 -2\n100 100 100 0 0 0\n");
  ASSERT_EQ(exit_status(gaunt), 0) << gaunt.errors;
  // Degrees and orders are doubled as well: 40 30 20 5 -3 -2 becomes 80, 60, 40, 10, -6, -4.
  const double first = angmom_gaunt(80, 60, 40, 10, -6, -4);
  const double second = angmom_gaunt(200, 200, 200, 0, 0, 0);
  auto value_in = [](const std::string& line) {
    // The 9 is the length of the searched text, both quotes, the colon and the space included, so
    // from is the first character of the number. The number ends at the comma before the next key.
    const std::size_t from = line.find("\"value\": ") + 9;
    return read_double(line.substr(from, line.find(',', from) - from));
  };
  const std::size_t newline = gaunt.output.find('\n');
  EXPECT_EQ(bits_of(value_in(gaunt.output.substr(0, newline))), bits_of(first));
  EXPECT_EQ(bits_of(value_in(gaunt.output.substr(newline + 1))), bits_of(second));
}

}  // namespace
