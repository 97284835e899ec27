// Every program fed a few hundred inputs built from what people type, paste or pipe in: numbers
// in every form scanf takes, separators, line ends, text, NUL and high bytes, lines cut short.
// Each run must end by itself with status 0, write nothing to standard error (where the
// sanitizers report) and print only the program's own texts.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "program_run.h"

namespace {

// Spins small enough to keep the tables short, in many spellings, and values that are refused.
const std::vector<std::string> small_spins = {
    "0",       "0.5",  "1",   "1.5",  "-0", "+1",   "1e0",
    "0x1p-1",  "5e-1", "0.3", "0.70", "1.", "00.5", "0.49999999999999999999",
    "0x1.8p0", ".5"};
// Only the expansion programs draw from this list, for about 15 in 100 of the values that are not
// junk; the calculators take every such value from calculator_spins.
const std::vector<std::string> refused_values = {"-1",
                                                 "-0.49",
                                                 "-0.3",
                                                 "nan",
                                                 "NaN(12)",
                                                 "-nan",
                                                 "inf",
                                                 "-inf",
                                                 "INFINITY",
                                                 "1e400",
                                                 "-1e400",
                                                 "1e-400",
                                                 "1001",
                                                 "4503599627370496",
                                                 "123456789012345678901234567890",
                                                 "1e300"};
// Spins for the calculators, up to and beyond the range of exact answers.
const std::vector<std::string> calculator_spins = {
    "0",  "0.5",  "1",      "1.5",        "2",           "2.5",  "3",    "7.5", "10",    "20",
    "-0", "-0.5", "-1",     "-2",         "0.49",        "0.99", "-0.3", "1e1", "0x1p1", "45.5",
    "86", "1000", "1000.5", "2147483647", "-2147483649", "1e10", "nan",  "inf", "-inf",  "1e400"};
// Repeats are weights: a plain comma fills three of the twelve places, so it is picked a quarter
// of the time. The empty entry glues neighbours together, so that "1" and "0.5" arrive as "10.5".
const std::vector<std::string> separators = {",",  ",",  ",", " ",  "\t",   ", ",
                                             " ,", ",,", ";", "\n", "\r\n", ""};
// The NUL entry needs the count constructor: a plain "\0" literal would be taken as a C string and
// give an empty one.
const std::vector<std::string> junk = {
    "abc",      "x",      "-",   "+",    ".",  "e5",  std::string(1, '\0'),
    "\xff\xfe", "\xf1",   "j1=", "0x",   "1e", "1e+", "--1",
    "0,5",      "\x1b[A", "\n",  "\r\n", "",   "   "};

// Builds one input from the generator's next draws. The generator is taken by reference, so each
// call continues the sequence, and adding, removing or reordering a draw changes every input after
// it. The standard fixes the output of mt19937 but not that of the distributions, so a seed may
// give other inputs with another standard library.
std::string generated_input(std::mt19937& generator, bool calculator) {
  // The list must not be empty: size() - 1 would wrap around to the largest std::size_t.
  auto pick = [&generator](const std::vector<std::string>& from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(generator)];
  };
  // Draws 0 to 99, so chance(10) holds for the ten values 0 to 9.
  auto chance = [&generator](int percent) {
    return std::uniform_int_distribution<int>(0, 99)(generator) < percent;
  };
  std::string input;
  // The expansion programs get one generated line, though a "\n" picked as separator or junk can
  // still split it.
  const int lines = calculator ? std::uniform_int_distribution<int>(1, 12)(generator) : 1;
  for (int line = 0; line < lines; ++line) {
    // Zero values leave the line empty, unless the junk below is added.
    const int values = std::uniform_int_distribution<int>(0, 6)(generator);
    for (int i = 0; i < values; ++i) {
      if (i > 0) input += pick(separators);
      if (chance(10)) {
        input += pick(junk);
      } else if (calculator) {
        input += pick(calculator_spins);
      } else {
        input += chance(15) ? pick(refused_values) : pick(small_spins);
      }
    }
    // No separator goes in front, so the junk can change the last value: "1" followed by "e5"
    // becomes "1e5".
    if (chance(10)) input += pick(junk);
    // Of 100 lines about 80 end in "\n", 10 in "\r\n" and 10 in nothing; after the last kind the
    // next line's first value runs straight on from this one.
    input += chance(80) ? "\n" : chance(50) ? "\r\n" : "";
  }
  // Cut short: the input ends mid-line or mid-number.
  if (chance(15) && !input.empty()) {
    // The new length is at most size() - 1, so at least one byte goes and possibly all of them.
    // The check for an empty input keeps that subtraction from wrapping.
    input.resize(std::uniform_int_distribution<std::size_t>(0, input.size() - 1)(generator));
  }
  return input;
}

// The line patterns a program may print.
const std::string spin = R"(-?\d+\.\d)";
// The outer group confines the alternatives. Without it, a pattern such as label + " = " + decimal
// would split at each bar, and a bare "nan" would match as a whole line.
const std::string decimal = R"((-?\d+\.\d{6}|-?nan|-?inf))";
const std::string spins = spin + "(," + spin + ")*";
// Matches, for example, "|1.0,0.5;1.0,-0.5>". The number of spins on either side of the semicolon
// is left open, so one pattern serves the couplings of two, three and four momenta.
const std::string ket = R"(\|)" + spins + ";" + spins + ">";
// After twenty spaces and a sign comes one of three coefficient forms: "[  1 ]", "[+1/2]" or
// "(0.707107)". The space after the ket is part of the line and must be matched too.
const std::string term =
    R"( {20}[=+](\[  [01] \]|\[[+-]\d+/\d+\]|\()" + decimal + R"(\)))" + ket + " ";
// The literal is split after \xF1 and \xFB because a hex escape takes in every hex digit that
// follows: the "a" would become part of it. The bytes also rule out a raw string, hence the
// doubled backslashes.
const std::string note_expansion =
    " {14}Note: {4}\\[\xF1"
    "a\\] \xF0 \xF1\xFB"
    "a ";
const std::string note_calculator =
    " {10}Note: \\[\xF1"
    "a\\] = \xF1\xFB"
    "a ";
const std::string triangle = R"(!! \(-?\d+,-?\d+,-?\d+\) breaks triangle rule: try again)";

// Each entry is a regular expression for one whole line, and so are the arguments: callers must
// escape characters such as "+" and "|". The list says which lines may appear, not in what order,
// how often or whether they must.
std::vector<std::string> expansion_lines(const std::string& banner, const std::string& coupling,
                                         const std::string& prompt, const std::string& count,
                                         const std::string& expected) {
  return {"",
          banner,
          coupling,
          prompt,
          R"( {5}There are \d+ )" + count,
          R"( \|j1,j2;j12,m12> = \xE4 <j1,j2;m1,m2\|j1,j2;j12,m12>\|j1,j2;m1,m2>)",
          " ",
          note_expansion,
          R"(\d+\. )" + ket,
          term,
          " Done! Press any key...",
          "!! " + expected + " as decimals separated by commas",
          R"(!! j\d is too large)",
          R"(!! j\d must be a whole or half-whole number)"};
}

// A result may take three forms after the label: a decimal, a bare 0 or 1, or a signed fraction
// followed by its decimal, as in "[+1/2] = 0.707107".
std::vector<std::string> calculator_lines(const std::string& banner, const std::string& title,
                                          const std::string& arguments,
                                          const std::vector<std::string>& prompts,
                                          const std::string& label, const std::string& end) {
  std::vector<std::string> lines = {"",
                                    banner,
                                    title,
                                    " {6}" + arguments + " ",
                                    note_calculator,
                                    " " + label + " = " + decimal,
                                    " " + label + " =  [01]  ",
                                    " " + label + R"( = \[[+-]\d+/\d+\] = )" + decimal,
                                    triangle,
                                    "!! Not a number; try again",
                                    "!! Spins this large are out of range; try again",
                                    end};
  // Besides prompts, callers pass messages that only their program prints, such as the m value
  // refusals of coupling_3j.
  lines.insert(lines.end(), prompts.begin(), prompts.end());
  return lines;
}

// Empty output passes, since only lines that are present get checked. The ASSERT leaves just this
// function: after an unknown line the rest of that output is skipped, but feed_random_inputs goes
// on with its next input.
void expect_own_texts(const std::string& output, const std::vector<std::string>& patterns,
                      const std::string& input) {
  std::vector<std::regex> expressions;
  for (const std::string& pattern : patterns) expressions.emplace_back(pattern);
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    bool known = false;
    for (const std::regex& expression : expressions) {
      // regex_match must cover the whole line, so a missing or extra trailing space makes a line
      // unknown.
      if (std::regex_match(line, expression)) {
        known = true;
        break;
      }
    }
    ASSERT_TRUE(known) << "unexpected line \"" << line << "\" for input \"" << input << "\"";
  }
}

// One generator serves all 150 inputs, so a failing input can be generated again only by running
// through those before it. A bad status or any error text ends the loop for this program.
void feed_random_inputs(const std::string& program, bool calculator,
                        const std::vector<std::string>& patterns, unsigned seed) {
  std::mt19937 generator(seed);
  for (int index = 0; index < 150; ++index) {
    const std::string input = generated_input(generator, calculator);
    // Detached from any terminal; killed if it has not ended by itself after ten seconds.
    const ProgramRun run = run_program(std::string(PROGRAM_DIR) + "/" + program, input, 10);
    // WEXITSTATUS means something only for a process that exited, so WIFEXITED has to be tested
    // first; a run ended by a signal fails here.
    ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0)
        << program << " ended with status " << run.status << (run.killed ? " (killed)" : "")
        << " for input \"" << input << "\"";
    ASSERT_EQ(run.errors, "") << program << " for input \"" << input << "\"";
    expect_own_texts(run.output, patterns, input);
  }
}

const std::string three_banner = "Addition of Three Angular Momenta j1, j2 and j3";
const std::string three_prompt =
    "Input j1, j2 and j3 as decimals separated by commas or -1 to end: ";
const std::string four_banner = "Addition of Four Angular Momenta j1, j2, j3 and j4";
const std::string four_instruction =
    "Input j1, j2, j3, and j4 as decimals separated by commas or -1 to end.";

TEST(RandomInput, AddTwo) {
  auto lines = expansion_lines("Addition of Two Angular Momenta j1 and j2", "",
                               "Input j1 and j2 as decimals separated by commas or -1 to end: ",
                               R"(\|j1,j2;j12,m12> states where,)", "Expected j1 and j2");
  feed_random_inputs("add_two", false, lines, 2);
}

TEST(RandomInput, AddThree) {
  // Each row holds the program, its coupling line and the labels of its states. The plus signs are
  // escaped because a bare "+" would mean repetition: "j1+j2" would match "j1j2" but not the
  // printed text.
  const char* orders[][3] = {
      {"add_three_12", "Coupling scheme: j1\\+j2=j12, j12\\+j3=J", "j1,j2,j3;j12"},
      {"add_three_13", "Coupling Scheme: j1\\+j3=j13, j13\\+j2=J", "j1,j3,j2;j13"},
      {"add_three_23", "Coupling Scheme: j2\\+j3=j23, j23\\+j1=J", "j2,j3,j1;j23"}};
  unsigned seed = 3;
  for (const auto& order : orders) {
    auto lines = expansion_lines(three_banner, order[1], three_prompt,
                                 std::string(R"(\|)") + order[2] + ",J,M> states.",
                                 "Expected j1, j2 and j3");
    feed_random_inputs(order[0], false, lines, seed++);
  }
}

TEST(RandomInput, AddFour) {
  const char* schemes[][3] = {
      {"add_four_serial", " coupling: j1\\+j2=j12,j12\\+j3=j123, j123\\+j4=J ", "j12,j123"},
      {"add_four_pair", " coupling: j1\\+j2=j12,j3\\+j4=j34, j12\\+j34=J ", "j12,j34"}};
  // Inputs depend only on the seed and the calculator flag, so seeds 4 and 5 give these two
  // programs the same inputs as add_three_13 and add_three_23.
  unsigned seed = 4;
  for (const auto& scheme : schemes) {
    auto lines = expansion_lines(four_banner, scheme[1], four_instruction,
                                 std::string(R"(\|j1,j2,j3,j4;)") + scheme[2] + ",J,M> states.",
                                 "Expected j1, j2, j3 and j4");
    // These programs print the instruction and the prompt as separate lines, while expansion_lines
    // has room for one, so the prompt is added here.
    lines.push_back("Enter j1,j2,j3,j4: ");
    feed_random_inputs(scheme[0], false, lines, seed++);
  }
}

TEST(RandomInput, Coupling3j) {
  // Literal brackets are escaped in the arguments and prompts. Left bare, a pair would form a
  // group that matches no bracket, and the lone ")" in the first prompt would make the expression
  // invalid.
  feed_random_inputs(
      "coupling_3j", true,
      calculator_lines(
          "Angular Momentum", "3-j coupling coefficients", R"(W\(j1,j2,J,m1,m2,M\))",
          {R"(Input j1 as a decimal or -1 to end\): )",
           R"(Input j2, J, m1, m2 and -M \(separated by commas\): )",
           "!! ma\\+mb\\+mc not zero; try again", "!! An m values is too big; try again",
           "!! An m does not match a j; try again"},
          "3j coefficient", "End 3-j coupling coefficients"),
      31);
}

TEST(RandomInput, Recoupling6j) {
  feed_random_inputs(
      "recoupling_6j", true,
      calculator_lines("Angular momentum", "6j recoupling coefficients", R"(W\(ja,jb,J,jc,j',j"\))",
                       {"Input ja as a decimal or -1 end: ",
                        "Input jb, J, jc, j' and j\" separated by commas: ", "  Press any key..."},
                       "6j coefficeint", "End of 6j recoupling coefficients"),
      61);
}

TEST(RandomInput, Recoupling9j) {
  feed_random_inputs(
      "recoupling_9j", true,
      calculator_lines(
          "Angular momentum", "9j recoupling coefficients", R"(W\(ja,jb,jab,jc,jd,jcd,jac,jbd,J\))",
          {"Input ja as a decimals or -1 to end: ", "Input jb and jab separated by commas: ",
           "Input jc, jd and jcd separated by commas: ",
           "Input jac, jbd and J separated by commas: "},
          "9j coefficeint", "End 9j recoupling coefficients"),
      91);
}

}  // namespace
