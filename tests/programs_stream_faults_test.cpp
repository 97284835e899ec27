// Output that cannot be written and input that cannot be read: every program must say so on
// standard error in one line and end with status 1, never report success for output that did not
// arrive, and never compute on into a pipe nobody reads. Each program runs detached from any
// terminal (a new session), started directly, with no shell in between.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>

namespace {

// What a program is given in each case: a request that it answers with output.
struct Program {
  const char* name;
  const char* typed;
};
constexpr Program programs[] = {
    {"add_two", "1,1\n"},
    {"add_three_12", "1,1,1\n"},
    {"add_three_13", "1,1,1\n"},
    {"add_three_23", "1,1,1\n"},
    {"add_four_serial", "1,1,1,1\n"},
    {"add_four_pair", "1,1,1,1\n"},
    {"coupling_3j", "1\n1,1,1,-1,0\n-1\n"},
    {"recoupling_6j", "1\n1,1,1,1,1\n-1\n"},
    {"recoupling_9j", "1\n1,2\n1,1,2\n2,2,2\n-1\n"},
};

enum class Input { typed, directory, closed };
enum class Output { null_device, full_device, closed, pipe_closed_early };

struct Ending {
  int status = 0;
  std::string errors;
};

std::string path_of(const char* program) { return std::string(PROGRAM_DIR) + "/" + program; }

// Reads a descriptor to its end, giving up after `seconds` so that a fault cannot hang the test;
// `ended` tells which.
std::string read_all(int descriptor, double seconds, bool& ended) {
  std::string text;
  ended = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd ready{descriptor, POLLIN, 0};
    if (poll(&ready, 1, 50) <= 0) continue;
    char buffer[4096];
    const ssize_t got = read(descriptor, buffer, sizeof buffer);
    if (got <= 0) {
      ended = true;
      break;
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

// Runs `program` with the given input and output, SIGPIPE ignored or not. A pipe on standard
// output is read for its first 100 bytes and then closed, as `head -c 100` does.
Ending run(const Program& program, Input input, Output output, bool ignore_sigpipe) {
  int typed[2], errors[2], out[2] = {-1, -1};
  if (pipe(typed) != 0 || pipe(errors) != 0) ADD_FAILURE() << "pipe: " << std::strerror(errno);
  if (output == Output::pipe_closed_early && pipe(out) != 0) ADD_FAILURE() << "pipe";
  const std::string path = path_of(program.name);
  const pid_t child = fork();
  if (child == 0) {
    setsid();
    if (input == Input::typed) dup2(typed[0], STDIN_FILENO);
    if (input == Input::directory) {
      const int directory = open(PROGRAM_DIR, O_RDONLY | O_DIRECTORY);
      dup2(directory, STDIN_FILENO);
      close(directory);
    }
    if (input == Input::closed) close(STDIN_FILENO);
    if (output == Output::full_device || output == Output::null_device) {
      const int device = open(output == Output::full_device ? "/dev/full" : "/dev/null", O_WRONLY);
      dup2(device, STDOUT_FILENO);
      close(device);
    }
    if (output == Output::closed) close(STDOUT_FILENO);
    if (output == Output::pipe_closed_early) dup2(out[1], STDOUT_FILENO);
    dup2(errors[1], STDERR_FILENO);
    for (int descriptor : {typed[0], typed[1], errors[0], errors[1], out[0], out[1]}) {
      if (descriptor > STDERR_FILENO) close(descriptor);
    }
    signal(SIGPIPE, ignore_sigpipe ? SIG_IGN : SIG_DFL);
    execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(typed[0]);
  close(errors[1]);
  // A program whose input is a directory or closed never reads the pipe, which may then have no
  // reader left: nothing to write. A program that ends before it reads shows as a failed write,
  // not as a SIGPIPE that would end the test.
  signal(SIGPIPE, SIG_IGN);
  if (input == Input::typed) {
    const std::size_t length = std::strlen(program.typed);
    if (write(typed[1], program.typed, length) != static_cast<ssize_t>(length)) {
      ADD_FAILURE() << "write to the program's input";
    }
  }
  close(typed[1]);
  if (output == Output::pipe_closed_early) {
    close(out[1]);
    std::string first;
    while (first.size() < 100) {
      char buffer[100];
      const ssize_t got = read(out[0], buffer, sizeof buffer - first.size());
      if (got <= 0) break;
      first.append(buffer, static_cast<std::size_t>(got));
    }
    close(out[0]);
  }
  Ending ending;
  // A program that computes on into the closed pipe never closes its standard error: the
  // deadline only keeps such a fault from hanging the test run.
  bool ended = false;
  ending.errors = read_all(errors[0], 60, ended);
  close(errors[0]);
  if (!ended) {
    kill(child, SIGKILL);
    ADD_FAILURE() << program.name << " did not end";
  }
  waitpid(child, &ending.status, 0);
  return ending;
}

bool exited_with(const Ending& ending, int status) {
  return WIFEXITED(ending.status) && WEXITSTATUS(ending.status) == status;
}

TEST(StreamFaults, EveryProgramReportsAStreamItCannotUse) {
  struct Case {
    const char* description;
    Input input;
    Output output;
    const char* message;  // After "PROGRAM: ".
  } const cases[] = {
      {"standard output on a full device", Input::typed, Output::full_device,
       "write error: No space left on device"},
      {"standard output closed", Input::typed, Output::closed, "write error: Bad file descriptor"},
      // A read error is not the end of the input.
      {"standard input a directory", Input::directory, Output::null_device,
       "read error: Is a directory"},
      {"standard input closed", Input::closed, Output::null_device,
       "read error: Bad file descriptor"},
  };
  for (const Case& c : cases) {
    for (const Program& program : programs) {
      SCOPED_TRACE(std::string(program.name) + ", " + c.description);
      const Ending ending = run(program, c.input, c.output, false);
      EXPECT_TRUE(exited_with(ending, 1)) << "status " << ending.status;
      EXPECT_EQ(ending.errors, std::string(program.name) + ": " + c.message + "\n");
    }
  }
}

// A table far longer than any pipe holds: the program must notice the reader has gone at the
// first write after it, not after computing the whole table.
constexpr Program long_table = {"add_two", "500,500\n"};

TEST(StreamFaults, AReaderThatLeavesEndsTheProgramAtOnce) {
  // With SIGPIPE ignored, as some shells and job runners set it, the write fails with EPIPE.
  const Ending ignored = run(long_table, Input::typed, Output::pipe_closed_early, true);
  EXPECT_TRUE(exited_with(ignored, 1)) << "status " << ignored.status;
  EXPECT_EQ(ignored.errors, "add_two: write error: Broken pipe\n");

  // With SIGPIPE at its default, the signal ends the program, as for any pipeline.
  const Ending by_signal = run(long_table, Input::typed, Output::pipe_closed_early, false);
  EXPECT_TRUE(WIFSIGNALED(by_signal.status) && WTERMSIG(by_signal.status) == SIGPIPE)
      << "status " << by_signal.status;
  EXPECT_EQ(by_signal.errors, "");
}

}  // namespace
