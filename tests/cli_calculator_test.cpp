// The calculators' command line, run as programs: every format, the forms of values, the errors
// and their exit statuses, and batches; the printed numbers read back and compared with the
// library angmom bit for bit. And output that cannot be written, for the command lines of both
// families.
#include <angmom.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "angmom_version.h"
#include "program_run.h"

namespace {

// Runs the calculator programs as child processes and checks what they print, first against fixed
// text, then against numbers computed in this process. Case rows go through run, and their three
// results are compared exactly. The later tests hold requests as doubled integer spins, type them
// as arguments or batch lines, parse the JSON or CSV that comes back, and compare it in request
// order with library_value, library_square or the stored reference table. run_unwritable spawns
// its child itself, because it has to choose the name in argv[0] and break standard output.
struct Case {
  const char* program;
  std::vector<std::string> arguments;
  const char* input;  // standard input
  const char* output;
  const char* errors;
  int status;
};

ProgramRun run(const std::string& program, const std::vector<std::string>& arguments,
               const std::string& input = "") {
  return run_program(std::string(PROGRAM_DIR) + "/" + program, input, 60, arguments);
}

// Quoting each argument keeps an empty one, or one with spaces, visible in a failure message.
std::string describe(const Case& row) {
  std::string text = row.program;
  for (const std::string& argument : row.arguments) text += " '" + argument + "'";
  return text + " < '" + row.input + "'";
}

// The table is a local static, so it is built once, on the first call, and the returned reference
// stays good for the rest of the run.
const std::vector<Case>& cases() {
  // In CSV the error column comes last. A good row therefore ends with a comma and an empty field,
  // while a failed 3j line has ten commas, for its six spins and four results, before the message.
  // The version rows join ANGMOM_VERSION_STRING to the text around it, which works only while that
  // macro is a string literal.
  static const std::vector<Case> table = {
      // ---- Formats of one value ----
      {"coupling_3j",
       {"1", "1", "0", "0", "0", "0"},
       "",
       "-\u221A(1/3) = -0.5773502691896257\n",
       "",
       0},
      {"coupling_3j",
       {"--format=text", "1", "1", "1", "1", "-1", "0"},
       "",
       "\u221A(1/6) = 0.408248290463863\n",
       "",
       0},
      {"coupling_3j",
       {"--format=csv", "1", "1", "1", "1", "-1", "0"},
       "",
       "j1,j2,j3,m1,m2,m3,value,sign,square,exact,error\n"
       "1,1,1,1,-1,0,0.408248290463863,1,1/6,sqrt(1/6),\n",
       "",
       0},
      {"coupling_3j",
       {"--format=json", "3/2", "1/2", "1", "1/2", "-1/2", "0"},
       "",
       "{\"j1\": 1.5, \"j2\": 0.5, \"j3\": 1, \"m1\": 0.5, \"m2\": -0.5, \"m3\": 0, \"value\": "
       "-0.408248290463863, \"sign\": -1, \"square\": \"1/6\", \"exact\": \"-sqrt(1/6)\"}\n",
       "",
       0},
      {"coupling_3j",
       {"--format=latex", "1", "1", "1", "1", "-1", "0"},
       "",
       "\\begin{pmatrix} 1 & 1 & 1 \\\\ 1 & -1 & 0 \\end{pmatrix} = \\sqrt{\\frac{1}{6}}\n",
       "",
       0},
      {"recoupling_6j", {"1", "1", "1", "1", "1", "1"}, "", "1/6 = 0.16666666666666666\n", "", 0},
      {"recoupling_6j",
       {"1", "2", "3", "2", "3", "2"},
       "",
       "\u221A(24/1225) = 0.13997084244475302\n",
       "",
       0},
      {"recoupling_6j",
       {"--format=latex", "1/2", "0.5", "1", "1/2", "1/2", "0"},
       "",
       "\\begin{Bmatrix} \\tfrac{1}{2} & \\tfrac{1}{2} & 1 \\\\ \\tfrac{1}{2} & \\tfrac{1}{2} & 0 "
       "\\end{Bmatrix} = \\frac{1}{2}\n",
       "",
       0},
      {"recoupling_9j",
       {"--format=csv", "1/2", "1/2", "1", "1/2", "1/2", "1", "1", "1", "2"},
       "",
       "j11,j12,j13,j21,j22,j23,j31,j32,j33,value,sign,square,exact,error\n"
       "0.5,0.5,1,0.5,0.5,1,1,1,2,0.1111111111111111,1,1/81,1/9,\n",
       "",
       0},
      // ---- Forms of values: decimals with trailing zeros, a plus sign, a fraction of 2 ----
      {"coupling_3j",
       {"2.50", "+1.5", "4/2", "-0.5", "1/2", "0"},
       "",
       "\u221A(1/70) = 0.11952286093343936\n",
       "",
       0},
      {"coupling_3j",
       {"2", "3", "4", "1", "-1", "0"},
       "",
       "-\u221A(5/126) = -0.19920476822239894\n",
       "",
       0},
      // ---- Selection-rule zeros ----
      {"coupling_3j", {"1", "1", "3", "0", "0", "0"}, "", "0 = 0\n", "", 0},
      // A projection beyond its spin, however large, makes the symbol zero; only spins have a
      // range, called so whatever their notation.
      {"coupling_3j", {"1", "1", "0", "99999999999999999999", "0", "0"}, "", "0 = 0\n", "", 0},
      {"coupling_3j",
       {"1", "1", "99999999999999999999/2", "0", "0", "0"},
       "",
       "",
       "coupling_3j: j3 '99999999999999999999/2' is out of range (2j up to 2000)\n",
       2},
      {"coupling_3j",
       {"1e3", "1", "1", "0", "0", "0"},
       "",
       "",
       "coupling_3j: j1 '1e3' is written in a notation that is not read (give 1000, 1.5 or 3/2)\n",
       2},
      {"recoupling_9j", {"1", "1", "1", "1", "1", "1", "1", "1", "1"}, "", "0 = 0\n", "", 0},
      {"recoupling_6j",
       {"--format=json", "1", "1", "3", "1", "1", "1"},
       "",
       "{\"j1\": 1, \"j2\": 1, \"j3\": 3, \"j4\": 1, \"j5\": 1, \"j6\": 1, \"value\": 0.0, "
       "\"sign\": 0, \"square\": \"0/1\", \"exact\": \"0\"}\n",
       "",
       0},
      // ---- Bad values, domain and range ----
      {"coupling_3j",
       {"1.3", "1", "1", "0", "0", "0"},
       "",
       "",
       "coupling_3j: j1 '1.3' is not a whole or half-whole number\n",
       2},
      {"recoupling_6j",
       {"1", "1/3", "1", "1", "1", "1"},
       "",
       "",
       "recoupling_6j: j2 '1/3' is not a whole or half-whole number\n",
       2},
      {"recoupling_9j",
       {"1", "1", "1", "1", "x", "1", "1", "1", "1"},
       "",
       "",
       "recoupling_9j: j22 'x' is not a number\n",
       2},
      {"coupling_3j",
       {"-1", "1", "1", "0", "0", "0"},
       "",
       "",
       "coupling_3j: a spin j is negative\n",
       2},
      {"recoupling_6j",
       {"1001", "1", "1001", "1", "1", "1"},
       "",
       "",
       "recoupling_6j: j1 '1001' is out of range (2j up to 2000)\n",
       2},
      {"recoupling_9j",
       {"201", "1", "201", "1", "1", "1", "201", "1", "201"},
       "",
       "",
       "recoupling_9j: j11 '201' is out of range (2j up to 400 for a 9j symbol)\n",
       2},
      // ---- Usage ----
      {"coupling_3j",
       {"1", "1"},
       "",
       "",
       "coupling_3j: expected 6 values (j1 j2 j3 m1 m2 m3), got 2; try 'coupling_3j --help'\n",
       2},
      {"recoupling_9j",
       {"--frobnicate"},
       "",
       "",
       "recoupling_9j: unknown option '--frobnicate'; try 'recoupling_9j --help'\n",
       2},
      {"recoupling_6j",
       {"--format=xml", "1", "1", "1", "1", "1", "1"},
       "",
       "",
       "recoupling_6j: unknown format 'xml' (text, value, csv, json, jsonl or latex); try 'recoupling_6j "
       "--help'\n",
       2},
      {"coupling_3j",
       {"--version"},
       "",
       "coupling_3j (angmom suite) " ANGMOM_VERSION_STRING "\n",
       "",
       0},
      {"recoupling_9j",
       {"1", "--version"},
       "",
       "recoupling_9j (angmom suite) " ANGMOM_VERSION_STRING "\n",
       "",
       0},
      // ---- Batches: one bad line, the next goes on ----
      {"coupling_3j",
       {"--format=csv", "-"},
       "1 1 0 0 0 0\n1.3 1 1 0 0 0\n2,2,2,0,0,0\n",
       "j1,j2,j3,m1,m2,m3,value,sign,square,exact,error\n"
       "1,1,0,0,0,0,-0.5773502691896257,-1,1/3,-sqrt(1/3),\n"
       ",,,,,,,,,,line 2: j1 '1.3' is not a whole or half-whole number\n"
       "2,2,2,0,0,0,-0.23904572186687872,-1,2/35,-sqrt(2/35),\n",
       "coupling_3j: line 2: j1 '1.3' is not a whole or half-whole number\n",
       2},
      {"recoupling_6j",
       {"-"},
       "1 1 1 1 1 1\n\n1 1 1\n1, 1, 3, 1, 1, 1",
       "1 1 1 1 1 1: 1/6 = 0.16666666666666666\n"
       "line 3: error: expected 6 values (j1 j2 j3 j4 j5 j6), got 3\n"
       "1 1 3 1 1 1: 0 = 0\n",
       "recoupling_6j: line 3: expected 6 values (j1 j2 j3 j4 j5 j6), got 3\n",
       2},
      {"recoupling_9j",
       {"--format=json", "-"},
       "1/2 1/2 1 1/2 1/2 1 1 1 2\n",
       "{\"j11\": 0.5, \"j12\": 0.5, \"j13\": 1, \"j21\": 0.5, \"j22\": 0.5, \"j23\": 1, \"j31\": "
       "1, \"j32\": 1, \"j33\": 2, \"value\": 0.1111111111111111, \"sign\": 1, \"square\": "
       "\"1/81\", \"exact\": \"1/9\"}\n",
       "",
       0},
      {"coupling_3j",
       {"-", "1"},
       "",
       "",
       "coupling_3j: a batch '-' takes its values from standard input, not beside it; try "
       "'coupling_3j --help'\n",
       2},
  };
  return table;
}

TEST(CalculatorCommandLine, PrintsEachCaseAndExitStatus) {
  for (const Case& row : cases()) {
    const ProgramRun result = run(row.program, row.arguments, row.input);
    // Fatal, because WEXITSTATUS in the next line has a meaning only for a child that exited
    // normally.
    ASSERT_TRUE(WIFEXITED(result.status)) << describe(row);
    EXPECT_EQ(WEXITSTATUS(result.status), row.status) << describe(row);
    EXPECT_EQ(result.output, row.output) << describe(row);
    EXPECT_EQ(result.errors, row.errors) << describe(row);
  }
}

TEST(CalculatorCommandLine, HelpShowsUsageExamplesAndExitStatuses) {
  for (const char* program : {"coupling_3j", "recoupling_6j", "recoupling_9j"}) {
    for (const char* option : {"--help", "-h"}) {
      const ProgramRun result = run(program, {option});
      ASSERT_TRUE(WIFEXITED(result.status)) << program << " " << option;
      EXPECT_EQ(WEXITSTATUS(result.status), 0) << program << " " << option;
      EXPECT_EQ(result.errors, "") << program;
      // rfind with position 0 can match only at the start of the text, so this asks whether the
      // help begins with the usage line, not whether it appears somewhere.
      EXPECT_EQ(result.output.rfind(std::string("Usage: ") + program, 0), 0u) << result.output;
      // The first example must follow the heading directly and start with the program's own name,
      // so help text shared between the calculators cannot show another one's command first.
      EXPECT_NE(result.output.find("Examples:\n  " + std::string(program)), std::string::npos);
      EXPECT_NE(result.output.find("Exit status: 0"), std::string::npos) << program;
    }
  }
}

// ---- Output that cannot be written ----

// How standard output is given to a run that cannot write it.
enum class Unwritable { full_device, closed };

// status is the raw wait status, to be read with WIFEXITED and WEXITSTATUS. Its initial -1 does
// not count as a normal exit, so a run that never started fails the check in the test.
struct FaultRun {
  int status = -1;
  std::string errors;
};

// Runs `program` in a new session under the name `invoked_as` (its argv[0]) with `arguments`,
// standard input from the file `input` and standard output unwritable, and gives the wait status
// and standard error.
FaultRun run_unwritable(const std::string& program, const char* invoked_as,
                        const std::vector<std::string>& arguments, const char* input,
                        Unwritable output) {
  FaultRun run;
  int errors[2];
  // Close-on-exec keeps both pipe ends out of the started program. The copy made on its standard
  // error by the dup2 action below does not inherit the flag and stays open.
  if (pipe2(errors, O_CLOEXEC) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input, O_RDONLY, 0);
  // Linux's /dev/full opens normally but fails each write with ENOSPC, so the error shows only
  // when buffered output is flushed. With descriptor 1 closed the write fails with EBADF instead.
  // The two give the two different system messages in the rows below.
  if (output == Unwritable::full_device) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/full", O_WRONLY, 0);
  } else {
    posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
  }
  posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // In a session of its own the child has no controlling terminal, so it cannot reach the user's
  // terminal through /dev/tty.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  std::vector<std::string> words = {invoked_as};
  words.insert(words.end(), arguments.begin(), arguments.end());
  // argv holds pointers into the strings of words, so words must be complete before this loop and
  // must not change until posix_spawn has returned.
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  // posix_spawn finds the end of the arguments by this null pointer.
  argv.push_back(nullptr);
  const std::string path = std::string(PROGRAM_DIR) + "/" + program;
  pid_t child = -1;
  // posix_spawn returns an error number directly, 0 for success, and the program is found by its
  // full path whatever argv[0] says.
  const int spawned =
      posix_spawn(&child, path.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // The parent's copy of the write end has to go before the loop below. While it is open, read
  // would never report the end of the stream and the test would hang.
  close(errors[1]);
  char buffer[4096];
  // Standard error is drained before waitpid: a child that filled the pipe would block in its
  // write and never exit. read gives 0 once the last write end is closed.
  for (ssize_t got; (got = read(errors[0], buffer, sizeof buffer)) > 0;) {
    run.errors.append(buffer, static_cast<std::size_t>(got));
  }
  close(errors[0]);
  // Skipped when the spawn failed, since child may then still be -1, and waitpid would take that
  // to mean any child of this process.
  if (spawned == 0) waitpid(child, &run.status, 0);
  return run;
}

// The command lines of the calculators and of the expansions, which write through the same
// checked output, say they cannot write in one line under their own name, whatever name they
// were started by (the dialogues use the name they were started by), and end with status 1: in
// the course of a long table, at the flush before a batch's message, or at the final flush and
// close.
TEST(CommandLine, OutputThatCannotBeWrittenEndsWithStatus1) {
  // The rows below keep a pointer from batch.c_str(), so this string must outlive them and stay
  // unmodified.
  const std::string batch = testing::TempDir() + "calculator_cli_batch";
  std::FILE* file = std::fopen(batch.c_str(), "w");
  ASSERT_NE(file, nullptr);
  // The file is closed before any program is started, so the child reads all three lines. The x in
  // the second is the bad value that forces a flush with one result already waiting.
  std::fputs("1 1 0 0 0 0\nx\n2 2 2 0 0 0\n", file);
  std::fclose(file);
  // program chooses the binary and invoked_as only its argv[0]. Where the two differ, the expected
  // message shows which of them the program reports.
  struct Row {
    const char* program;
    const char* invoked_as;
    std::vector<std::string> arguments;
    const char* input;
    Unwritable output;
    const char* errors;
  } const rows[] = {
      {"coupling_3j",
       "coupling_3j",
       {"1", "1", "0", "0", "0", "0"},
       "/dev/null",
       Unwritable::full_device,
       "coupling_3j: write error: No space left on device\n"},
      {"recoupling_6j",
       "renamed",
       {"--format=json", "1", "1", "1", "1", "1", "1"},
       "/dev/null",
       Unwritable::full_device,
       "recoupling_6j: write error: No space left on device\n"},
      {"recoupling_9j",
       "renamed",
       {"--help"},
       "/dev/null",
       Unwritable::closed,
       "recoupling_9j: write error: Bad file descriptor\n"},
      // The bad second line flushes the first before its message, and that flush fails.
      {"coupling_3j",
       "renamed",
       {"--format=csv", "-"},
       batch.c_str(),
       Unwritable::full_device,
       "coupling_3j: write error: No space left on device\n"},
      // The expansions' command line writes the same way; a long table fails in its course.
      {"add_two",
       "renamed",
       {"--format=latex", "1", "1/2"},
       "/dev/null",
       Unwritable::closed,
       "add_two: write error: Bad file descriptor\n"},
      {"add_three_13",
       "renamed",
       {"--format=json", "6", "5", "4"},
       "/dev/null",
       Unwritable::full_device,
       "add_three_13: write error: No space left on device\n"},
      {"add_four_pair",
       "add_four_pair",
       {"--version"},
       "/dev/null",
       Unwritable::full_device,
       "add_four_pair: write error: No space left on device\n"},
      // The dialogues, for contrast.
      {"coupling_3j",
       "renamed",
       {},
       "/dev/null",
       Unwritable::full_device,
       "renamed: write error: No space left on device\n"},
      {"add_two",
       "renamed",
       {},
       "/dev/null",
       Unwritable::full_device,
       "renamed: write error: No space left on device\n"},
  };
  for (const Row& row : rows) {
    const FaultRun result =
        run_unwritable(row.program, row.invoked_as, row.arguments, row.input, row.output);
    std::string context = std::string(row.program) + " as " + row.invoked_as;
    for (const std::string& argument : row.arguments) context += " " + argument;
    EXPECT_TRUE(WIFEXITED(result.status) && WEXITSTATUS(result.status) == 1)
        << context << ": status " << result.status;
    EXPECT_EQ(result.errors, row.errors) << context;
  }
}

// ---- Printed numbers read back against the library ----

struct Symbol {
  // The name chooses the library function in library_value and library_square. Any name other than
  // the first two is treated as a 9j symbol.
  const char* program;
  // Listed in the order the program takes its values: six for a 3j or 6j symbol, nine for a 9j.
  // The indexing in the library helpers is unchecked, so a shorter list would read past the end.
  std::vector<int> two;  // the doubled spins
};

double library_value(const Symbol& symbol) {
  const std::vector<int>& t = symbol.two;
  const std::string program = symbol.program;
  if (program == "coupling_3j") return angmom_3j(t[0], t[1], t[2], t[3], t[4], t[5]);
  if (program == "recoupling_6j") return angmom_6j(t[0], t[1], t[2], t[3], t[4], t[5]);
  return angmom_9j(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8]);
}

// The function gives the square as text and returns the sign through the reference. The static
// buffer is overwritten by each call, but the return copies it into a std::string, so earlier
// results are not affected.
std::string library_square(const Symbol& symbol, int& sign) {
  static char square[ANGMOM_EXACT_SIZE];
  const std::vector<int>& t = symbol.two;
  const std::string program = symbol.program;
  if (program == "coupling_3j") {
    sign = angmom_3j_exact(square, sizeof square, t[0], t[1], t[2], t[3], t[4], t[5]);
  } else if (program == "recoupling_6j") {
    sign = angmom_6j_exact(square, sizeof square, t[0], t[1], t[2], t[3], t[4], t[5]);
  } else {
    sign = angmom_9j_exact(square, sizeof square, t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7],
                           t[8]);
  }
  return square;
}

// The doubled spins as typed arguments, half-whole ones as fractions.
std::vector<std::string> typed(const Symbol& symbol) {
  std::vector<std::string> words;
  for (int two : symbol.two) {
    // An even number is typed whole and an odd one over 2: 4 gives 2, 5 gives 5/2. A negative odd
    // number has remainder -1, which is also not 0, so -1 gives -1/2.
    words.push_back(two % 2 == 0 ? std::to_string(two / 2) : std::to_string(two) + "/2");
  }
  return words;
}

// The text after `"key": ` up to the next ',' or '}', quotes removed.
std::string json_field(const std::string& line, const std::string& key) {
  const std::size_t at = line.find("\"" + key + "\": ");
  // The marker names the key, so a failed comparison shows which field was not found.
  if (at == std::string::npos) return "<missing " + key + ">";
  // The 4 covers the key's two quotes, the colon and the space. For square that is 6 + 4 = 10
  // characters from the opening quote to the start of the value.
  std::size_t from = at + key.size() + 4;
  // Cutting at the first comma or brace suits numbers and fractions. A string value holding either
  // character would come back cut short.
  std::size_t to = line.find_first_of(",}", from);
  std::string field = line.substr(from, to - from);
  if (!field.empty() && field.front() == '"') field = field.substr(1, field.size() - 2);
  return field;
}

// Spins are doubled, as the library takes them: the first row is the 3j symbol with spins 5/2,
// 3/2, 2 and projections -1/2, 1/2, 0. The JSON and the CSV test both go through this list, so a
// row added here is checked in both formats.
const Symbol symbols[] = {
    {"coupling_3j", {5, 3, 4, -1, 1, 0}},
    {"coupling_3j", {6, 5, 5, 2, -3, 1}},
    {"coupling_3j", {40, 40, 40, 0, 0, 0}},
    {"coupling_3j", {2, 2, 6, 0, 0, 0}},  // triangle broken: zero
    {"recoupling_6j", {5, 3, 4, 3, 5, 6}},
    {"recoupling_6j", {40, 41, 39, 37, 38, 40}},
    {"recoupling_9j", {1, 1, 2, 1, 1, 2, 2, 2, 4}},
    {"recoupling_9j", {6, 5, 3, 4, 5, 3, 4, 4, 2}},
};

TEST(CalculatorCommandLine, JsonValuesAreTheLibrarys) {
  for (const Symbol& symbol : symbols) {
    const ProgramRun result = run(symbol.program, [&] {
      std::vector<std::string> words = typed(symbol);
      words.insert(words.begin(), "--format=json");
      return words;
    }());
    ASSERT_TRUE(WIFEXITED(result.status)) << symbol.program;
    ASSERT_EQ(WEXITSTATUS(result.status), 0) << symbol.program << result.errors;
    int sign = 0;
    const std::string square = library_square(symbol, sign);
    // The comparison is exact, with no tolerance, so the program must print enough digits for
    // strtod to return the same double. As == is used, 0.0 and -0.0 pass as equal; the bit-for-bit
    // test below tells them apart.
    EXPECT_EQ(std::strtod(json_field(result.output, "value").c_str(), nullptr),
              library_value(symbol))
        << result.output;
    EXPECT_EQ(json_field(result.output, "square"), square) << result.output;
    EXPECT_EQ(json_field(result.output, "sign"), std::to_string(sign)) << result.output;
  }
}

TEST(CalculatorCommandLine, CsvBatchValuesAreTheLibrarys) {
  for (const char* program : {"coupling_3j", "recoupling_6j", "recoupling_9j"}) {
    std::string input;
    std::vector<const Symbol*> sent;
    for (const Symbol& symbol : symbols) {
      if (std::string(symbol.program) != program) continue;
      // The comma after every value, the last one included, also checks that a trailing separator
      // does not count as a further, empty value.
      for (const std::string& word : typed(symbol)) input += word + ",";
      input += "\n";
      // The pointers refer to the namespace-level array, so they stay valid, and their order is
      // the order of the output lines.
      sent.push_back(&symbol);
    }
    const ProgramRun result = run(program, {"--format=csv", "-"}, input);
    ASSERT_TRUE(WIFEXITED(result.status)) << program;
    ASSERT_EQ(WEXITSTATUS(result.status), 0) << program << result.errors;
    std::istringstream lines(result.output);
    std::string line;
    std::getline(lines, line);  // the header
    for (const Symbol* symbol : sent) {
      ASSERT_TRUE(std::getline(lines, line)) << program;
      std::vector<std::string> fields;
      std::stringstream split(line);
      for (std::string field; std::getline(split, field, ',');) fields.push_back(field);
      // getline gives no field for the empty error column after the last comma. A 3j row of 11
      // columns thus splits into 10 fields, 6 + 4, and an error message in the row would make it
      // 11.
      ASSERT_EQ(fields.size(), symbol->two.size() + 4) << line;  // value, sign, square, exact
      for (std::size_t i = 0; i < symbol->two.size(); ++i) {
        // Halving an integer is exact in a double, for example 5 to 2.5, so the printed spins can
        // be compared without a tolerance.
        EXPECT_EQ(std::strtod(fields[i].c_str(), nullptr), symbol->two[i] / 2.0) << line;
      }
      EXPECT_EQ(std::strtod(fields[symbol->two.size()].c_str(), nullptr), library_value(*symbol))
          << line;
    }
  }
}

// The exact squares against sympy's, from the stored table of the library's tests: every 3j,
// 6j and 9j row whose square is stored whole, sent as one batch per program in JSON Lines.
struct Reference {
  int kind;
  // Doubled, which is why the test types each one over 2. Only the first count entries of the
  // matching program are sent.
  int spins[9];
  int sign;
  const char* square;
  // The length of the complete square. When the text in square is shorter, the row does not hold
  // it whole, and the test passes over it.
  std::size_t length;
  double value;
};
// The included file supplies the rows of this initializer, so the order and types of the fields in
// Reference must match what it lists.
constexpr Reference references[] = {
#include "reference/angmom_table.inc"
};

TEST(CalculatorCommandLine, ExactSquaresAreSympys) {
  struct Program {
    int kind, count;
    const char* name;
  } const programs[] = {{3, 6, "coupling_3j"}, {6, 6, "recoupling_6j"}, {9, 9, "recoupling_9j"}};
  for (const Program& program : programs) {
    std::string input;
    std::vector<const Reference*> sent;
    for (const Reference& row : references) {
      if (row.kind != program.kind || std::string(row.square).size() != row.length) continue;
      // Writing every value over 2 needs no parity check: 4/2 is read as 2 and 3/2 as itself.
      for (int i = 0; i < program.count; ++i) input += std::to_string(row.spins[i]) + "/2 ";
      input += "\n";
      sent.push_back(&row);
    }
    // If the filter let no row through, the loop below would compare nothing and the test would
    // pass without having checked the program.
    ASSERT_FALSE(sent.empty()) << program.name;
    const ProgramRun result = run(program.name, {"--format=json", "-"}, input);
    ASSERT_TRUE(WIFEXITED(result.status) && WEXITSTATUS(result.status) == 0)
        << program.name << result.errors;
    std::istringstream lines(result.output);
    std::string line;
    for (const Reference* row : sent) {
      ASSERT_TRUE(std::getline(lines, line)) << program.name;
      // Compared as text, so the fraction must also be written alike: 2/12 would fail against 1/6.
      EXPECT_EQ(json_field(line, "square"), row->square) << program.name << " " << line;
      EXPECT_EQ(json_field(line, "sign"), std::to_string(row->sign)) << program.name << " " << line;
    }
  }
}

// Every value printed is the library's double bit for bit, the sign of a zero included: the
// command line rounds the exact value it prints once, and that must be what angmom_3j, angmom_6j
// and angmom_9j give. The requests: every 3j symbol of spins up to 3/2, and 6j and 9j symbols
// with spins up to 1 (zeros by selection rules among them), then large spins that take the exact
// paths, up to the top of the range.
TEST(CalculatorCommandLine, BatchValuesAreTheLibrarysBitForBit) {
  struct Batch {
    const char* program;
    std::vector<std::vector<int>> requests;
  };
  std::vector<Batch> batches = {{"coupling_3j", {}}, {"recoupling_6j", {}}, {"recoupling_9j", {}}};
  for (int a = 0; a <= 3; ++a) {
    for (int b = 0; b <= 3; ++b) {
      for (int c = 0; c <= 3; ++c) {
        // Doubled projections go in steps of 2 to keep the parity of their spin: for a = 3 they
        // are -3, -1, 1 and 3.
        for (int ma = -a; ma <= a; ma += 2) {
          for (int mb = -b; mb <= b; mb += 2) {
            // The third projection makes the sum zero, but it may not fit its spin: a = b = ma =
            // mb = 3 with c = 0 gives -6. Such requests must still be answered with status 0. The
            // loops make 10 * 10 * 4 = 400 requests.
            batches[0].requests.push_back({a, b, c, ma, mb, -ma - mb});
          }
        }
      }
    }
  }
  // 729 is 3 to the 6th, so the base-3 digits of i, lowest first, run through every set of six
  // doubled spins from 0 to 2. For i = 5 the set is 2, 1, 0, 0, 0, 0.
  for (int i = 0; i < 729; ++i) {
    std::vector<int> six, nine;
    for (int k = 0, rest = i; k < 6; ++k, rest /= 3) six.push_back(rest % 3);
    batches[1].requests.push_back(six);
    // Nine digits would need 19683 sets, so this takes 729 of them, spread by the factor 7: i = 1
    // gives 10, hence 1, 0, 1 and six zeros. The largest number, 5099, is below 3 to the 8th, so
    // the ninth spin is 0 in each.
    for (int k = 0, rest = i * 7 + 3; k < 9; ++k, rest /= 3) nine.push_back(rest % 3);
    batches[2].requests.push_back(nine);
  }
  batches[0].requests.insert(
      batches[0].requests.end(),
      {{2000, 2000, 2000, 0, 0, 0}, {1999, 1001, 1000, 1, -1, 0}, {60, 61, 59, 3, -5, 2}});
  batches[1].requests.insert(batches[1].requests.end(),
                             {{2000, 2000, 2000, 2000, 2000, 2000}, {100, 101, 99, 97, 98, 100}});
  // A 9j symbol has the lower limit of 400 for a doubled spin, against 2000 for the other two, so
  // its first row sits exactly on that limit.
  batches[2].requests.insert(
      batches[2].requests.end(),
      {{400, 400, 400, 400, 400, 400, 400, 400, 400}, {60, 59, 61, 58, 57, 61, 60, 58, 62}});
  for (const Batch& batch : batches) {
    std::string input;
    for (const std::vector<int>& request : batch.requests) {
      for (int two : request) input += std::to_string(two) + "/2 ";
      input += "\n";
    }
    const ProgramRun result = run(batch.program, {"--format=csv", "-"}, input);
    ASSERT_TRUE(WIFEXITED(result.status) && WEXITSTATUS(result.status) == 0)
        << batch.program << result.errors;
    std::istringstream lines(result.output);
    std::string line;
    std::getline(lines, line);  // the header
    for (const std::vector<int>& request : batch.requests) {
      ASSERT_TRUE(std::getline(lines, line)) << batch.program;
      // The value follows the spins.
      std::size_t start = 0;
      // Each step moves start just past the next comma. After six steps for a 3j row, or nine for
      // a 9j, it stands on the first character of the value.
      for (std::size_t k = 0; k < request.size(); ++k) start = line.find(',', start) + 1;
      const std::size_t end = line.find(',', start);
      const double printed = std::strtod(line.substr(start, end - start).c_str(), nullptr);
      const double library = library_value({batch.program, request});
      // memcmp sees the sign of a zero, which == would ignore, so a printed 0 fails where the
      // library gives -0.0.
      EXPECT_EQ(std::memcmp(&printed, &library, sizeof printed), 0)
          << line << ": the library gives " << library
          << (std::signbit(library) ? " (negative)" : "");
    }
  }
}

}  // namespace
