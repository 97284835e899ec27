// The key wait and the console symbols on a pseudo-terminal of the test's own: add_two runs with
// that terminal as its controlling terminal and standard output, and its input from a pipe.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

struct Session {
  int master = -1;
  int slave = -1;  // Held open by the test, so the terminal outlives the program.
  pid_t child = -1;
  termios mode_before{};
  std::string output;
  bool ended = false;
  int status = 0;
};

// Starts add_two on a new pseudo-terminal with `typed` on its standard input.
Session start(const std::string& typed, const char* locale) {
  Session session;
  if (openpty(&session.master, &session.slave, nullptr, nullptr, nullptr) != 0) {
    ADD_FAILURE() << "openpty: " << std::strerror(errno);
    return session;
  }
  tcgetattr(session.slave, &session.mode_before);
  int input[2];
  if (pipe(input) != 0) ADD_FAILURE() << "pipe";
  session.child = fork();
  if (session.child == 0) {
    setsid();
    ioctl(session.slave, TIOCSCTTY, 0);
    dup2(input[0], STDIN_FILENO);
    dup2(session.slave, STDOUT_FILENO);
    dup2(session.slave, STDERR_FILENO);
    close(input[0]);
    close(input[1]);
    close(session.master);
    close(session.slave);
    setenv("LC_ALL", locale, 1);
    execl(ADD_TWO, ADD_TWO, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(input[0]);
  if (write(input[1], typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) {
    ADD_FAILURE() << "write to the program's input";
  }
  close(input[1]);
  return session;
}

// Reads the terminal until `text` has appeared, the program has ended or `seconds` have passed.
void read_until(Session& session, const std::string& text, double seconds) {
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < deadline) {
    if (!text.empty() && session.output.find(text) != std::string::npos) return;
    pollfd ready{session.master, POLLIN, 0};
    if (poll(&ready, 1, 20) > 0) {
      char buffer[4096];
      const ssize_t got = read(session.master, buffer, sizeof buffer);
      if (got > 0) session.output.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (!session.ended && waitpid(session.child, &session.status, WNOHANG) == session.child) {
      session.ended = true;
    }
    if (session.ended) return;  // Nothing more to read and nobody left to write it.
  }
}

void finish(Session& session) {
  if (!session.ended) {
    kill(session.child, SIGKILL);
    waitpid(session.child, &session.status, 0);
  }
  close(session.master);
  close(session.slave);
}

constexpr char prompt_end[] = "Press any key...";

TEST(KeyWait, BlocksUntilAKeyThenConsumesItWholeAndRestoresTheTerminal) {
  struct Key {
    const char* name;
    const char* bytes;
  } const keys[] = {
      {"letter", "x"},         {"Enter", "\r"},
      {"cursor up", "\x1b[A"}, {"F5", "\x1b[15~"},
      {"F1 (SS3)", "\x1bOP"},  {"Alt+x", "\x1bx"},
      {"Ctrl+C", "\x03"},      {"e acute (UTF-8)", "\xc3\xa9"},
  };
  for (const Key& key : keys) {
    SCOPED_TRACE(key.name);
    Session session = start("0.5,0.5\n", "C.UTF-8");
    read_until(session, prompt_end, 10);
    ASSERT_NE(session.output.find(prompt_end), std::string::npos) << session.output;

    // Still waiting a while later: nothing from the piped input ends the wait.
    read_until(session, "", 0.3);
    EXPECT_FALSE(session.ended);

    const std::size_t before_key = session.output.size();
    ASSERT_EQ(write(session.master, key.bytes, std::strlen(key.bytes)),
              static_cast<ssize_t>(std::strlen(key.bytes)));
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!session.ended && Clock::now() < deadline) read_until(session, "", 0.1);
    ASSERT_TRUE(session.ended);
    EXPECT_TRUE(WIFEXITED(session.status) && WEXITSTATUS(session.status) == 0);

    // No echo of the key: only the final line break (the terminal writes it as CR LF).
    EXPECT_EQ(session.output.substr(before_key), "\r\n");

    // Every byte of the key was consumed, so none reaches the shell afterwards.
    int unread = -1;
    ASSERT_EQ(ioctl(session.slave, FIONREAD, &unread), 0);
    EXPECT_EQ(unread, 0);

    termios mode_after{};
    tcgetattr(session.slave, &mode_after);
    EXPECT_EQ(mode_after.c_iflag, session.mode_before.c_iflag);
    EXPECT_EQ(mode_after.c_oflag, session.mode_before.c_oflag);
    EXPECT_EQ(mode_after.c_cflag, session.mode_before.c_cflag);
    EXPECT_EQ(mode_after.c_lflag, session.mode_before.c_lflag);
    EXPECT_EQ(std::memcmp(mode_after.c_cc, session.mode_before.c_cc, sizeof mode_after.c_cc), 0);
    finish(session);
  }
}

TEST(ConsoleSymbols, AreUtf8OnAUtf8TerminalAndCodePage437Otherwise) {
  struct Case {
    const char* locale;
    const char* note;
    const char* sum;
  } const cases[] = {
      {"C.UTF-8",
       "Note:    [\xC2\xB1"
       "a] \xE2\x89\xA1 \xC2\xB1\xE2\x88\x9A"
       "a \r\n",
       "= \xCE\xA3 <j1"},
      {"C",
       "Note:    [\xF1"
       "a] \xF0 \xF1\xFB"
       "a \r\n",
       "= \xE4 <j1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    Session session = start("0,0\n", c.locale);
    read_until(session, prompt_end, 10);
    EXPECT_NE(session.output.find(c.note), std::string::npos) << session.output;
    EXPECT_NE(session.output.find(c.sum), std::string::npos) << session.output;
    ASSERT_EQ(write(session.master, "k", 1), 1);
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!session.ended && Clock::now() < deadline) read_until(session, "", 0.1);
    EXPECT_TRUE(session.ended);
    finish(session);
  }
}

}  // namespace
