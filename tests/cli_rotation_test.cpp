// The rotation matrices' command line (run_wigner_d_command, run_wigner_D_command) through a
// stand-in for a table of subcommands: formats, the whole matrix, batches, errors, and the
// printed values read back against the library's.
#include <gtest/gtest.h>

#include <angmom.hpp>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "program_run.h"

namespace {

// Checks the rotation commands from outside, by starting the driver program as a separate process
// and comparing its output, error text and exit status with what is expected. Most checks go
// through run(), which hands the words and standard input to run_program. The table compares exact
// bytes, while the large matrix is parsed back into doubles and compared with a direct call to the
// library. The write failure needs a redirection, so that test goes through the shell instead.
struct Case {
  std::vector<std::string> arguments;  // the subcommand first
  const char* input;                   // standard input
  const char* output;
  const char* errors;
  int status;
};

// The driver drops its own name before calling the command, so the first word here becomes the
// command's argv[0], which is the name its messages begin with. Leaving out input gives the
// command an empty standard input.
ProgramRun run(const std::vector<std::string>& arguments, const std::string& input = "") {
  return run_program(ROTATION_DRIVER, input, 60, arguments);
}

// Names a failing row by its words, quoted one by one so that spaces and empty words show, and by
// its input. The input is appended as a C string, so a row without any must hold "" and not null.
std::string describe(const Case& row) {
  std::string text;
  for (const std::string& argument : row.arguments) text += " '" + argument + "'";
  return text + " < '" + row.input + "'";
}

TEST(RotationCommandLine, OutputsAndErrors) {
  // The numbers can be checked by hand. For j = 1, m1 = 1, m2 = 0 the element is -sin(0.9)/√2 =
  // -0.5539; in the whole matrix it stands in the last row, middle column, because m1 runs down
  // and m2 across, both from -j up. D multiplies d by exp(-i(m1 alpha + m2 gamma)): with both
  // projections and both angles 1 and beta 0 this is exp(-2i) = -0.416 - 0.909i.
  const Case cases[] = {
      // ---- One value in each format ----
      {{"wigner_d", "1/2", "1/2", "-1/2", "1.2"}, "", "-0.5646424733950354\n", "", 0},
      {{"wigner_d", "--format=csv", "1", "1", "0", "0.9"},
       "",
       "j,m1,m2,beta,value\n1,1,0,0.9,-0.5538957696834954\n",
       "",
       0},
      {{"wigner_d", "--format=json", "1.5", "-0.5", "3/2", "-2"},
       "",
       "{\"j\": 1.5, \"m1\": -0.5, \"m2\": 1.5, \"beta\": -2, \"value\": 0.6626370871085421}\n",
       "",
       0},
      {{"wigner_d", "--format=latex", "1", "1", "0", "0.9"},
       "",
       "d^{1}_{1,0}(0.9) = -0.5538957696834954\n",
       "",
       0},
      // A projection that names no state of j is the element 0.
      {{"wigner_d", "1", "2", "0", "0.9"}, "", "0\n", "", 0},
      // ---- The whole matrix ----
      {{"wigner_d", "1", "0.9"},
       "",
       "0.8108049841353322 0.5538957696834954 0.18919501586466778\n"
       "-0.5538957696834954 0.6216099682706644 0.5538957696834954\n"
       "0.18919501586466778 -0.5538957696834954 0.8108049841353322\n",
       "",
       0},
      {{"wigner_d", "--format=json", "1/2", "0.9"},
       "",
       "{\"j\": 0.5, \"beta\": 0.9, \"m\": [-0.5, 0.5], \"matrix\": [[0.9004471023526769, "
       "0.43496553411123023], [-0.43496553411123023, 0.9004471023526769]]}\n",
       "",
       0},
      {{"wigner_d", "--format=csv", "1/2", "0.9"},
       "",
       "j,beta,m1,m2,value\n0.5,0.9,-0.5,-0.5,0.9004471023526769\n"
       "0.5,0.9,-0.5,0.5,0.43496553411123023\n0.5,0.9,0.5,-0.5,-0.43496553411123023\n"
       "0.5,0.9,0.5,0.5,0.9004471023526769\n",
       "",
       0},
      {{"wigner_d", "--format=latex", "1/2", "0"},
       "",
       "d^{\\tfrac{1}{2}}(0) = \\begin{pmatrix} 1 & 0 \\\\ 0 & 1 \\end{pmatrix}\n",
       "",
       0},
      // ---- D ----
      {{"wigner_D", "1/2", "1/2", "-1/2", "0.3", "1.2", "0.7"},
       "",
       "-0.5533872166040866 - 0.11217714232785982i\n",
       "",
       0},
      {{"wigner_D", "--format=json", "1", "0", "0", "5", "1.5", "-7"},
       "",
       "{\"j\": 1, \"m1\": 0, \"m2\": 0, \"alpha\": 5, \"beta\": 1.5, \"gamma\": -7, \"real\": "
       "0.0707372016677029, \"imag\": -0}\n",
       "",
       0},
      {{"wigner_D", "--format=csv", "1", "1", "1", "1", "0", "1"},
       "",
       "j,m1,m2,alpha,beta,gamma,real,imag\n1,1,1,1,0,1,-0.4161468365471424,"
       "-0.9092974268256817\n",
       "",
       0},
      // ---- Batches ----
      {{"wigner_d", "-"},
       "1 1 0 0.9\n\n1/2, 1/2, 1/2, 0.5\n",
       "-0.5538957696834954\n0.9689124217106447\n",
       "",
       0},
      {{"wigner_d", "--format=csv", "-"},
       "1 1 0 0.9\n1 x\n1/2 1/2 1/2 0.5",
       "j,m1,m2,beta,value\n1,1,0,0.9,-0.5538957696834954\n0.5,0.5,0.5,0.5,0.9689124217106447\n",
       "wigner_d: line 2: x is not an angle (a finite decimal number of radians)\n",
       2},
      {{"wigner_D", "-"}, "1 1 1 1 0 1\n", "-0.4161468365471424 - 0.9092974268256817i\n", "", 0},
      // ---- Errors ----
      {{"wigner_d", "1", "2", "3"},
       "",
       "",
       "wigner_d: expected J M1 M2 BETA, or J BETA for the whole matrix, got 3 values; try "
       "'wigner_d --help'\n",
       2},
      {{"wigner_D", "1", "0", "0", "1"},
       "",
       "",
       "wigner_D: expected J M1 M2 ALPHA BETA GAMMA, got 4 values; try 'wigner_D --help'\n",
       2},
      {{"wigner_d", "1", "0", "0", "zz"},
       "",
       "",
       "wigner_d: zz is not an angle (a finite decimal number of radians)\n",
       2},
      {{"wigner_d", "1", "0", "0", "1e999"},
       "",
       "",
       "wigner_d: 1e999 is not an angle (a finite decimal number of radians)\n",
       2},
      {{"wigner_d", "1", "0", "0", "0x1p3"},
       "",
       "",
       "wigner_d: 0x1p3 is not an angle (a finite decimal number of radians)\n",
       2},
      {{"wigner_d", "0.7", "0", "0", "1"},
       "",
       "",
       "wigner_d: '0.7' is not a whole or half-whole number\n",
       2},
      {{"wigner_d", "-1", "0", "0", "1"}, "", "", "wigner_d: the spin j is negative\n", 2},
      {{"wigner_d", "2001/2", "1/2", "1/2", "1"},
       "",
       "",
       "wigner_d: spins beyond the range (2j up to 2000)\n",
       2},
      {{"wigner_D", "--bogus", "1", "0", "0", "1", "1", "1"},
       "",
       "",
       "wigner_D: unknown option '--bogus'; try 'wigner_D --help'\n",
       2},
      {{"wigner_D", "--version"}, "", "wigner_D (angmom suite) 1.0.0\n", "", 0},
  };
  // Batch rows also fix how input lines are treated: blank ones give no output, commas may
  // separate values, and a last line without a newline still counts. A bad line is reported with
  // its number and the following lines are still computed, but the exit status becomes 2. Among
  // the errors, 1e999 is refused because it overflows a double, 0x1p3 because only decimal is
  // accepted, and 2001/2 because 2j = 2001 passes the limit of 2000.
  for (const Case& row : cases) {
    const ProgramRun result = run(row.arguments, row.input);
    // WEXITSTATUS means something only after a normal exit, so a process ended by a signal stops
    // the test here, with its error text shown.
    ASSERT_TRUE(WIFEXITED(result.status)) << describe(row) << ": " << result.errors;
    EXPECT_EQ(WEXITSTATUS(result.status), row.status) << describe(row);
    EXPECT_EQ(result.output, row.output) << describe(row);
    EXPECT_EQ(result.errors, row.errors) << describe(row);
  }
}

// --help shows both forms and the examples, on standard output, and exits 0.
TEST(RotationCommandLine, Help) {
  for (const char* command : {"wigner_d", "wigner_D"}) {
    const ProgramRun result = run({command, "--help"});
    ASSERT_TRUE(WIFEXITED(result.status));
    EXPECT_EQ(WEXITSTATUS(result.status), 0);
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the output begins with the usage line.
    EXPECT_EQ(result.output.rfind(std::string("Usage: ") + command + " ", 0), 0u);
    EXPECT_NE(result.output.find("Examples:"), std::string::npos);
    EXPECT_NE(result.output.find("(Edmonds; SymPy's"), std::string::npos);
    EXPECT_EQ(result.errors, "");
  }
}

// The whole matrix at a large spin, printed as text, reads back as the library's matrix.
TEST(RotationCommandLine, LargeMatrixReadsBackAsTheLibrarysValues) {
  // Twice the spin 301/2. The matrix has two_j + 1 = 302 rows and columns, 91204 values in all.
  const int two_j = 301;
  const ProgramRun result = run({"wigner_d", "301/2", "2.5"});
  ASSERT_TRUE(WIFEXITED(result.status));
  ASSERT_EQ(WEXITSTATUS(result.status), 0);
  // The angle 2.5 is exact in binary, so the command and this call work from the same double.
  const std::vector<double> matrix = angmom::wigner_d_matrix(two_j, 2.5);
  std::istringstream lines(result.output);
  std::string line;
  int row = 0;
  while (std::getline(lines, line)) {
    std::istringstream values(line);
    double value = 0;
    int column = 0;
    // Extraction stops at the end of the line or at text that is not a number, so a malformed
    // value shows up as a short column count below.
    while (values >> value) {
      // The library's vector is flat and stored row by row. Equality is exact, with no tolerance,
      // because the printed digits must be enough to restore the same double.
      EXPECT_EQ(value, matrix[row * (two_j + 1) + column]) << "row " << row << " column " << column;
      ++column;
    }
    EXPECT_EQ(column, two_j + 1);
    ++row;
  }
  // Without this count, empty or truncated output would pass, since the loop checks only the lines
  // that arrive.
  EXPECT_EQ(row, two_j + 1);
}

// A write that fails ends the command with status 1 and its one line.
TEST(RotationCommandLine, WriteErrorEndsTheCommand) {
  // Writes to /dev/full fail as if the disk were full. Spin 100 gives a matrix of 201 by 201, or
  // 40401 values, so there is plenty to write. The single quotes keep a driver path with spaces as
  // one shell word.
  const std::string command =
      std::string("'") + ROTATION_DRIVER + "' wigner_d 100 1 > /dev/full 2> /dev/null";
  // std::system returns a wait status, hence the same two macros as above. The shell passes on the
  // command's own exit status, and 1 differs from the shell's 127 for a program not found and from
  // the driver's 64 for an unknown subcommand.
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

}  // namespace
