// The expansions generate only the terms that pass the projection tests; the literal programs
// scan every combination. Both must print the same bytes for every whole and half-whole input.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string output_of(const std::string& program, const std::string& typed) {
  char input_path[] = "/tmp/direct_generation_XXXXXX";
  const int descriptor = mkstemp(input_path);
  FILE* input = fdopen(descriptor, "w");
  std::fputs(typed.c_str(), input);
  std::fclose(input);
  FILE* output = popen(("setsid -w " + program + " < " + input_path).c_str(), "r");
  std::string text;
  char buffer[65536];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, output)) > 0) text.append(buffer, got);
  pclose(output);
  std::remove(input_path);
  return text;
}

// Every list of `count` spins from 0 to `largest_doubled` / 2 in halves, as typed.
std::vector<std::string> all_inputs(int count, int largest_doubled) {
  std::vector<std::string> inputs = {""};
  for (int i = 0; i < count; ++i) {
    std::vector<std::string> longer;
    for (const std::string& start : inputs) {
      for (int two_j = 0; two_j <= largest_doubled; ++two_j) {
        const std::string spin = std::to_string(two_j / 2) + (two_j % 2 != 0 ? ".5" : "");
        longer.push_back(start.empty() ? spin : start + "," + spin);
      }
    }
    inputs = longer;
  }
  return inputs;
}

void expect_same_output(const char* program, int count) {
  for (const std::string& typed : all_inputs(count, 4)) {
    const std::string fast = output_of(std::string(PROGRAM_DIR) + "/" + program, typed + "\n");
    const std::string literal =
        output_of(std::string(LITERAL_SCAN_DIR) + "/" + program, typed + "\n");
    ASSERT_FALSE(fast.empty());
    ASSERT_EQ(fast, literal) << program << " " << typed;
  }
}

TEST(DirectGeneration, AddTwo) { expect_same_output("add_two", 2); }
TEST(DirectGeneration, AddThree12) { expect_same_output("add_three_12", 3); }
TEST(DirectGeneration, AddThree13) { expect_same_output("add_three_13", 3); }
TEST(DirectGeneration, AddThree23) { expect_same_output("add_three_23", 3); }
TEST(DirectGeneration, AddFourSerial) { expect_same_output("add_four_serial", 4); }
TEST(DirectGeneration, AddFourPair) { expect_same_output("add_four_pair", 4); }

// Values a person may type that are whole or half-whole in other spellings, or not at all:
// the latter take the literal scan in both programs.
TEST(DirectGeneration, UnusualSpellingsAndOtherValues) {
  for (const char* typed : {"-0,1", "1e0,0.5", "0.3,0.7", "1.25,1"}) {
    EXPECT_EQ(output_of(std::string(PROGRAM_DIR) + "/add_two", std::string(typed) + "\n"),
              output_of(std::string(LITERAL_SCAN_DIR) + "/add_two", std::string(typed) + "\n"))
        << typed;
  }
  for (const char* typed : {"-0,-0,0.5", "0.3,1,0.5"}) {
    for (const char* program : {"add_three_12", "add_three_13"}) {
      EXPECT_EQ(output_of(std::string(PROGRAM_DIR) + "/" + program, std::string(typed) + "\n"),
                output_of(std::string(LITERAL_SCAN_DIR) + "/" + program, std::string(typed) + "\n"))
          << program << " " << typed;
    }
  }
  for (const char* typed : {"-0,0.5,-0,1", "0.5,0.2,1,0"}) {
    for (const char* program : {"add_four_serial", "add_four_pair"}) {
      EXPECT_EQ(output_of(std::string(PROGRAM_DIR) + "/" + program, std::string(typed) + "\n"),
                output_of(std::string(LITERAL_SCAN_DIR) + "/" + program, std::string(typed) + "\n"))
          << program << " " << typed;
    }
  }
}

}  // namespace
