// The expansions print each coefficient from the coupling tables' estimate wherever every value
// within reach of it prints alike, and from the coefficient's own evaluation elsewhere. Here each
// run is made three times in process, once that way, once evaluating every coefficient and once
// through the term printer (which the dialogue's own loops replace up to spins of 512), and the
// outputs must agree byte for byte: for every whole and half-whole input up to 3 in every
// program, for larger inputs where the evaluation takes its exact path, and for spins beyond 512,
// which only the term printer serves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "console.h"
#include "expansion.h"
#include "expansion_program.h"
#include "four_momenta.h"
#include "three_momenta.h"
#include "two_momenta.h"

namespace {

struct Program {
  const char* name;
  int spin_count;
  std::function<int()> run;
};

// Each program's dialogue from its descriptor, as its main runs it.
const Program add_two = {"add_two", 2, [] { return run_expansion_dialogue(add_two_program); }};
const Program add_three_12 = {"add_three_12", 3,
                              [] { return run_expansion_dialogue(add_three_12_program); }};
const Program add_three_13 = {"add_three_13", 3,
                              [] { return run_expansion_dialogue(add_three_13_program); }};
const Program add_three_23 = {"add_three_23", 3,
                              [] { return run_expansion_dialogue(add_three_23_program); }};
const Program add_four_serial = {"add_four_serial", 4,
                                 [] { return run_expansion_dialogue(add_four_serial_program); }};
const Program add_four_pair = {"add_four_pair", 4,
                               [] { return run_expansion_dialogue(add_four_pair_program); }};

// The typed input of a run, in a file of its own.
const std::string& input_path() {
  static const std::string path = [] {
    char name[] = "/tmp/print_paths_XXXXXX";
    if (mkdtemp(name) == nullptr) std::abort();
    return std::string(name) + "/typed";
  }();
  return path;
}

// Runs one dialogue with `typed` as its input and its standard output in memory: a memory file
// rather than a file on disk, since the runs below write gigabytes.
// How a run prints: `every` evaluates every coefficient, `term_printer` prints through the term
// printer.
struct Mode {
  bool every;
  bool term_printer;
};

void run_dialogue(const Program& program, const std::string& typed, Mode mode, int output) {
  std::ofstream(input_path()) << typed << "\n";
  if (std::freopen(input_path().c_str(), "r", stdin) == nullptr) std::abort();
  // The test's own standard output is set aside for the run.
  flush_output();
  const int test_output = dup(STDOUT_FILENO);
  if (test_output < 0 || ftruncate(output, 0) != 0 || lseek(output, 0, SEEK_SET) != 0 ||
      dup2(output, STDOUT_FILENO) < 0) {
    std::abort();
  }
  evaluate_every_coefficient(mode.every);
  print_through_term_printer(mode.term_printer);
  program.run();
  flush_output();
  evaluate_every_coefficient(false);
  print_through_term_printer(false);
  if (dup2(test_output, STDOUT_FILENO) < 0) std::abort();
  close(test_output);
}

// The line of the output that holds byte `at`.
std::string line_at(int output, off_t at) {
  const off_t start = at > 200 ? at - 200 : 0;
  char text[400];
  const ssize_t got = pread(output, text, sizeof text, start);
  const std::string around(text, got > 0 ? static_cast<std::size_t>(got) : 0);
  const auto offset = static_cast<std::size_t>(at - start);
  const std::size_t begin = around.rfind('\n', offset == 0 ? 0 : offset - 1);
  const std::size_t from = begin == std::string::npos || begin >= offset ? 0 : begin + 1;
  return around.substr(from, around.find('\n', offset) - from);
}

// The run in `mode` compared with the settled run in `settled`; on a difference, the first line
// that differs.
void expect_same_as_settled(const Program& program, const std::string& typed, int settled,
                            Mode mode, const char* name) {
  static const int other = memfd_create("other", 0);
  ASSERT_GE(other, 0);
  run_dialogue(program, typed, mode, other);
  const off_t size = lseek(settled, 0, SEEK_END);
  const bool same_size = size == lseek(other, 0, SEEK_END);
  static char a[1 << 16], b[1 << 16];
  for (off_t at = 0; at < size; at += static_cast<off_t>(sizeof a)) {
    const ssize_t got_a = pread(settled, a, sizeof a, at), got_b = pread(other, b, sizeof b, at);
    if (got_a == got_b && std::memcmp(a, b, static_cast<std::size_t>(got_a)) == 0) continue;
    off_t differs = at;
    while (differs - at < got_a && differs - at < got_b && a[differs - at] == b[differs - at]) {
      ++differs;
    }
    ADD_FAILURE() << program.name << " " << typed << ": the outputs differ at byte " << differs
                  << ":\n  from the estimate: " << line_at(settled, differs) << "\n  " << name
                  << ": " << line_at(other, differs);
    return;
  }
  EXPECT_TRUE(same_size) << program.name << " " << typed << ": the outputs differ in length ("
                         << name << ")";
}

// The three ways of printing, compared.
void expect_same_output(const Program& program, const std::string& typed) {
  static const int settled = memfd_create("settled", 0);
  ASSERT_GE(settled, 0);
  run_dialogue(program, typed, {false, false}, settled);
  expect_same_as_settled(program, typed, settled, {true, false}, "evaluated        ");
  expect_same_as_settled(program, typed, settled, {false, true}, "term printer     ");
}

// Every list of `count` spins from 0 to 3 in halves, as typed.
std::vector<std::string> inputs_up_to_3(int count) {
  std::vector<std::string> inputs = {""};
  for (int i = 0; i < count; ++i) {
    std::vector<std::string> longer;
    for (const std::string& start : inputs) {
      for (int two_j = 0; two_j <= 6; ++two_j) {
        const std::string spin = std::to_string(two_j / 2) + (two_j % 2 != 0 ? ".5" : "");
        longer.push_back(start.empty() ? spin : start + "," + spin);
      }
    }
    inputs = longer;
  }
  return inputs;
}

// The inputs up to 3 whose first spin is 2 × first_two_j / 2, so that each program's inputs
// come in seven parts that can run side by side.
void expect_same_for_inputs_up_to_3(const Program& program, int first_two_j) {
  const std::string first = std::to_string(first_two_j / 2) + (first_two_j % 2 != 0 ? ".5" : "");
  for (const std::string& rest : inputs_up_to_3(program.spin_count - 1)) {
    expect_same_output(program, rest.empty() ? first : first + "," + rest);
    if (testing::Test::HasFailure()) return;
  }
}

class PrintPathsUpTo3 : public testing::TestWithParam<int> {};

TEST_P(PrintPathsUpTo3, AddTwo) { expect_same_for_inputs_up_to_3(add_two, GetParam()); }
TEST_P(PrintPathsUpTo3, AddThree12) { expect_same_for_inputs_up_to_3(add_three_12, GetParam()); }
TEST_P(PrintPathsUpTo3, AddThree13) { expect_same_for_inputs_up_to_3(add_three_13, GetParam()); }
TEST_P(PrintPathsUpTo3, AddThree23) { expect_same_for_inputs_up_to_3(add_three_23, GetParam()); }
TEST_P(PrintPathsUpTo3, AddFourSerial) {
  expect_same_for_inputs_up_to_3(add_four_serial, GetParam());
}
TEST_P(PrintPathsUpTo3, AddFourPair) { expect_same_for_inputs_up_to_3(add_four_pair, GetParam()); }

INSTANTIATE_TEST_SUITE_P(FirstSpin, PrintPathsUpTo3, testing::Range(0, 7),
                         [](const testing::TestParamInfo<int>& row) {
                           return "TwiceJ1Is" + std::to_string(row.param);
                         });

// Larger inputs: from about 2j = 27 the evaluation meets cancellation and takes the exact path
// for some coefficients, from 2j = 86 for all; 13,8 holds a line the double arithmetic alone
// printed wrongly.
TEST(PrintPaths, AddTwoLarger) {
  for (const char* typed : {"10,10", "13,8", "20,20", "20.5,19.5", "30,12", "40,40"}) {
    expect_same_output(add_two, typed);
  }
}
TEST(PrintPaths, AddTwo60) { expect_same_output(add_two, "60,60"); }
// Spins beyond 512, whose projections the dialogue's own loops have no texts for.
TEST(PrintPaths, BeyondTabulatedSpins) {
  expect_same_output(add_two, "600,0.5");
  expect_same_output(add_two, "0,513");
  expect_same_output(add_three_13, "0.5,0,600");
  expect_same_output(add_four_serial, "0,0,0.5,520");
}
TEST(PrintPaths, ThreeAndFourLarger) {
  expect_same_output(add_three_12, "4,4,4");
  expect_same_output(add_three_13, "6,2.5,4.5");
  expect_same_output(add_three_23, "10,9.5,0.5");
  expect_same_output(add_four_serial, "3,3,3,3");
  expect_same_output(add_four_pair, "3,3,3,3");
  expect_same_output(add_four_pair, "5,4.5,0.5,6");
}

}  // namespace
