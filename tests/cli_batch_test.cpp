// The calculators' batches, run as programs: a line with a byte that no value holds (a NUL,
// invalid UTF-8), a line too long to hold and a blank line cost no other line, every request
// gives one output line in its place, and the results reach a pipe or a terminal read line by
// line before the program waits for the next request.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "program_run.h"

namespace {

std::string path_of(const char* program) { return std::string(PROGRAM_DIR) + "/" + program; }

int exit_status(const ProgramRun& result) {
  return WIFEXITED(result.status) ? WEXITSTATUS(result.status) : -1;
}

struct BatchCase {
  const char* description;
  const char* format;
  std::string input;
  std::string output;
  std::string errors;
  int status;
};

// Made-up lines: the 3j symbol (1 1 0; 0 0 0) = -√(1/3) and (2 2 0; 0 0 0) = √(1/5).
const std::string first = "1 1 0 0 0 0";
const std::string second = "2 2 0 0 0 0";
const std::string first_text = "1 1 0 0 0 0: -\u221A(1/3) = -0.5773502691896257\n";
const std::string second_text = "2 2 0 0 0 0: \u221A(1/5) = 0.4472135954999579\n";

std::vector<BatchCase> batch_cases() {
  const std::string nul(1, '\0');
  const std::string long_line(2 << 20, '1');
  return {
      {"a NUL before a line's values", "text", nul + first + "\n" + second + "\n",
       "line 1: error: byte 1 is a NUL (0x00), not part of a value\n" + second_text,
       "coupling_3j: line 1: byte 1 is a NUL (0x00), not part of a value\n", 2},
      {"a NUL inside a line: neither it nor the next merge", "text",
       "1 1 0" + nul + " 0 0 0\n" + second + "\n" + first + "\n",
       "line 1: error: byte 6 is a NUL (0x00), not part of a value\n" + second_text + first_text,
       "coupling_3j: line 1: byte 6 is a NUL (0x00), not part of a value\n", 2},
      {"invalid UTF-8, and the numbers of later lines as typed", "text",
       first + "\n\xff\xfe\n\n" + second + "\n1 x 0 0 0 0\n",
       first_text + "line 2: error: byte 1 is not ASCII (0xff), not part of a value\n" +
           second_text + "line 5: error: j2 'x' is not a number\n",
       "coupling_3j: line 2: byte 1 is not ASCII (0xff), not part of a value\n"
       "coupling_3j: line 5: j2 'x' is not a number\n",
       2},
      {"an escape sequence is a control byte, never echoed", "text",
       "\x1b]0;title\x07\n" + first + "\n",
       "line 1: error: byte 1 is a control character (0x1b), not part of a value\n" + first_text,
       "coupling_3j: line 1: byte 1 is a control character (0x1b), not part of a value\n", 2},
      {"a line longer than 1 MiB is refused, the next computed", "text",
       long_line + "\n" + first + "\n", "line 1: error: longer than 1048576 bytes\n" + first_text,
       "coupling_3j: line 1: longer than 1048576 bytes\n", 2},
      {"blank lines are no requests; CRLF and a last line without newline are read", "text",
       "\n   \n" + first + "\r\n\r\n" + second, first_text + second_text, "", 0},
      {"CSV: an error row in the failing line's place", "csv",
       first + "\n" + nul + "\n" + second + "\n",
       "j1,j2,j3,m1,m2,m3,value,sign,square,exact,error\n"
       "1,1,0,0,0,0,-0.5773502691896257,-1,1/3,-sqrt(1/3),\n"
       ",,,,,,,,,,\"line 2: byte 1 is a NUL (0x00), not part of a value\"\n"
       "2,2,0,0,0,0,0.4472135954999579,1,1/5,sqrt(1/5),\n",
       "coupling_3j: line 2: byte 1 is a NUL (0x00), not part of a value\n", 2},
      {"JSON Lines: an error object in its place, its message escaped", "jsonl",
       "1 \"1\" 0 0 0 0\n" + first + "\n",
       "{\"line\": 1, \"error\": \"j2 '\\\"1\\\"' is not a number\"}\n"
       "{\"j1\": 1, \"j2\": 1, \"j3\": 0, \"m1\": 0, \"m2\": 0, \"m3\": 0, \"value\": "
       "-0.5773502691896257, \"sign\": -1, \"square\": \"1/3\", \"exact\": \"-sqrt(1/3)\"}\n",
       "coupling_3j: line 1: j2 '\"1\"' is not a number\n", 2},
      {"value: nan in the failing line's place", "value",
       first + "\n1e3 1 1 0 0 0\n" + second + "\n",
       "-0.5773502691896257\nnan\n0.4472135954999579\n",
       "coupling_3j: line 2: j1 '1e3' is written in a notation that is not read (give 1000, 1.5 "
       "or 3/2)\n",
       2},
  };
}

TEST(CalculatorBatch, EveryRequestLineGivesOneLineInItsPlace) {
  for (const BatchCase& row : batch_cases()) {
    const ProgramRun result = run_program(path_of("coupling_3j"), row.input, 60,
                                          {std::string("--format=") + row.format, "-"});
    EXPECT_EQ(result.output, row.output) << row.description;
    EXPECT_EQ(result.errors, row.errors) << row.description;
    EXPECT_EQ(exit_status(result), row.status) << row.description;
  }
}

// ---- Line by line ---------------------------------------------------------------------------

// Reads from `descriptor` until `text` holds a newline or 10 s pass (a hang, not a timing).
std::string read_line(int descriptor, std::string& pending) {
  for (int waited = 0; pending.find('\n') == std::string::npos && waited < 100; ++waited) {
    pollfd ready = {descriptor, POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t got = read(descriptor, buffer, sizeof buffer);
    if (got <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(got));
  }
  const std::size_t newline = pending.find('\n');
  if (newline == std::string::npos) return "(no line: " + pending + ")";
  std::string line = pending.substr(0, newline + 1);
  pending.erase(0, newline + 1);
  return line;
}

// A batch with both ends of its standard streams held by this test: a pipe each way, as a
// coprocess has, or one pseudo-terminal, as a user typing has.
struct Session {
  pid_t child = -1;
  int to_program = -1, from_program = -1;

  ~Session() {
    if (to_program >= 0) close(to_program);
    if (from_program >= 0 && from_program != to_program) close(from_program);
    if (child > 0) {
      kill(child, SIGKILL);
      int status = 0;
      waitpid(child, &status, 0);
    }
  }
};

void spawn(Session& session, int input, int output, bool new_session) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (new_session) posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  std::string program = path_of("coupling_3j"), batch = "-";
  char* arguments[] = {program.data(), batch.data(), nullptr};
  const int spawned =
      posix_spawn(&session.child, program.c_str(), &actions, &attributes, arguments, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ASSERT_EQ(spawned, 0) << std::strerror(spawned);
}

TEST(CalculatorBatch, AnswersAPipeLineByLine) {
  int input[2], output[2];
  ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
  Session session;
  spawn(session, input[0], output[1], true);
  close(input[0]);
  close(output[1]);
  session.to_program = input[1];
  session.from_program = output[0];
  std::string pending;
  // Each answer comes while the pipe stays open and the program waits for the next line.
  for (const auto& [request, answer] :
       {std::pair{first, first_text}, {second, second_text}, {first, first_text}}) {
    const std::string line = request + "\n";
    ASSERT_EQ(write(session.to_program, line.data(), line.size()),
              static_cast<ssize_t>(line.size()));
    EXPECT_EQ(read_line(session.from_program, pending), answer);
  }
  // A killed run has shown every finished result: nothing is left waiting in a buffer.
  kill(session.child, SIGKILL);
  EXPECT_EQ(read_line(session.from_program, pending).rfind("(no line", 0), 0u);
}

TEST(CalculatorBatch, AnswersATerminalBeforeTheEndOfInput) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios modes{};
  tcgetattr(slave, &modes);
  modes.c_lflag &= static_cast<tcflag_t>(~ECHO);  // only the program's answers come back
  modes.c_oflag &= static_cast<tcflag_t>(~ONLCR);
  tcsetattr(slave, TCSANOW, &modes);
  Session session;
  spawn(session, slave, slave, true);
  close(slave);
  session.to_program = session.from_program = master;
  std::string pending;
  const std::string line = second + "\n";
  ASSERT_EQ(write(master, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  EXPECT_EQ(read_line(master, pending), second_text);
}

}  // namespace
