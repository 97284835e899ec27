// The key wait and the console symbols on a pseudo-terminal of the test's own: add_two runs with
// that terminal as its controlling terminal and standard output, and its input from a pipe.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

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

TEST(ConsoleSymbols, AreUtf8OnAUtf8TerminalAndAsciiOnAnyOther) {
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
      // A code-page-437 byte would show as a blank on the UTF-8 terminal most likely here.
      {"C", "Note:    [+-a] == +-sqrta \r\n", "= Sum <j1"},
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

// ---- The key wait under job control -----------------------------------------------------------
//
// As a shell runs a job: a session leader of the test's own ("the shell") owns the terminal and
// starts add_two in a process group of its own, which it makes the terminal's foreground group.
// The program's group is then not orphaned, so stop signals really stop it. The shell reports the
// program's process id, and at the end its status, through a pipe.

struct Job {
  int master = -1;
  int slave = -1;
  int report = -1;
  pid_t shell = -1;
  pid_t program = -1;
  termios mode_before{};
  std::string output;  // What the program wrote to the terminal, or to its pipe.
  int output_pipe = -1;
};

struct JobOptions {
  bool output_to_pipe = false;
  bool ignore_sigint = false;
};

Job start_job(const std::string& typed, JobOptions options) {
  Job job;
  if (openpty(&job.master, &job.slave, nullptr, nullptr, nullptr) != 0) {
    ADD_FAILURE() << "openpty: " << std::strerror(errno);
    return job;
  }
  tcgetattr(job.slave, &job.mode_before);
  int input[2], report[2], output[2] = {-1, -1};
  if (pipe(input) != 0 || pipe(report) != 0) ADD_FAILURE() << "pipe";
  if (options.output_to_pipe && pipe(output) != 0) ADD_FAILURE() << "pipe";
  job.shell = fork();
  if (job.shell == 0) {
    setsid();
    ioctl(job.slave, TIOCSCTTY, 0);
    const pid_t program = fork();
    if (program == 0) {
      setpgid(0, 0);
      dup2(input[0], STDIN_FILENO);
      dup2(options.output_to_pipe ? output[1] : job.slave, STDOUT_FILENO);
      dup2(job.slave, STDERR_FILENO);
      for (int descriptor : {input[0], input[1], report[0], report[1], output[0], output[1],
                             job.master, job.slave}) {
        if (descriptor > STDERR_FILENO) close(descriptor);
      }
      if (options.ignore_sigint) signal(SIGINT, SIG_IGN);
      setenv("LC_ALL", "C.UTF-8", 1);
      execl(ADD_TWO, ADD_TWO, static_cast<char*>(nullptr));
      _exit(127);
    }
    setpgid(program, program);
    tcsetpgrp(job.slave, program);
    if (write(report[1], &program, sizeof program) != sizeof program) _exit(1);
    int status = 0;
    waitpid(program, &status, 0);
    if (write(report[1], &status, sizeof status) != sizeof status) _exit(1);
    _exit(0);
  }
  close(input[0]);
  close(report[1]);
  if (output[1] >= 0) close(output[1]);
  job.report = report[0];
  job.output_pipe = output[0];
  if (read(job.report, &job.program, sizeof job.program) != sizeof job.program) {
    ADD_FAILURE() << "no process id from the shell";
  }
  if (write(input[1], typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) {
    ADD_FAILURE() << "write to the program's input";
  }
  close(input[1]);
  return job;
}

// Reads what the program writes until `text` has appeared (after `from_offset`) or `seconds` have
// passed.
void read_job_output(Job& job, const std::string& text, double seconds,
                     std::size_t from_offset = 0) {
  const int from = job.output_pipe >= 0 ? job.output_pipe : job.master;
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < deadline && job.output.find(text, from_offset) == std::string::npos) {
    pollfd ready{from, POLLIN, 0};
    if (poll(&ready, 1, 20) <= 0) continue;
    char buffer[4096];
    const ssize_t got = read(from, buffer, sizeof buffer);
    if (got <= 0) return;
    job.output.append(buffer, static_cast<std::size_t>(got));
  }
}

bool terminal_is_raw(const Job& job) {
  termios mode{};
  tcgetattr(job.slave, &mode);
  return (mode.c_lflag & ICANON) == 0;
}

bool terminal_is_as_before(const Job& job) {
  termios mode{};
  tcgetattr(job.slave, &mode);
  return mode.c_iflag == job.mode_before.c_iflag && mode.c_oflag == job.mode_before.c_oflag &&
         mode.c_cflag == job.mode_before.c_cflag && mode.c_lflag == job.mode_before.c_lflag &&
         std::memcmp(mode.c_cc, job.mode_before.c_cc, sizeof mode.c_cc) == 0;
}

// Waits until `condition` holds, for at most ten seconds (only a guard against a hang).
template <typename Condition>
bool eventually(Condition condition) {
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return condition();
}

// The program's status once it has ended, as its shell saw it; false while it runs after
// `seconds`.
bool job_ended(Job& job, int& status, double seconds) {
  pollfd ready{job.report, POLLIN, 0};
  if (poll(&ready, 1, static_cast<int>(seconds * 1000)) <= 0) return false;
  return read(job.report, &status, sizeof status) == sizeof status;
}

// Whether the program is stopped, as /proc tells it.
bool program_stopped(const Job& job) {
  FILE* stat = std::fopen(("/proc/" + std::to_string(job.program) + "/stat").c_str(), "r");
  if (stat == nullptr) return false;
  int pid = 0;
  char name[64] = {0}, state = 0;
  const bool read_state = std::fscanf(stat, "%d %63s %c", &pid, name, &state) == 3;
  std::fclose(stat);
  return read_state && state == 'T';
}

void finish_job(Job& job) {
  kill(job.program, SIGKILL);
  waitpid(job.shell, nullptr, 0);
  for (int descriptor : {job.master, job.slave, job.report, job.output_pipe}) {
    if (descriptor >= 0) close(descriptor);
  }
}

TEST(KeyWait, IsSkippedWhenTheOutputGoesToAPipe) {
  // A key typed in advance stays for whoever reads the terminal next (a pager, the shell).
  Job job = start_job("0.5,0.5\n", {true, false});
  ASSERT_EQ(write(job.master, "q\n", 2), 2);
  int status = -1;
  ASSERT_TRUE(job_ended(job, status, 10));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  read_job_output(job, "Press any key...\n", 10);
  EXPECT_NE(job.output.find(" Done! Press any key...\n"), std::string::npos) << job.output;
  EXPECT_TRUE(terminal_is_as_before(job));
  // What is written to the master reaches the slave's input through a kernel work queue, which a
  // busy machine may run late: the key must show up there, unread.
  int unread = -1;
  EXPECT_TRUE(eventually([&] { return ioctl(job.slave, FIONREAD, &unread) == 0 && unread == 2; }))
      << unread << " bytes unread";
  finish_job(job);
}

TEST(KeyWait, StopsInTheUsersModeAndWaitsOnRawWhenContinued) {
  Job job = start_job("0.5,0.5\n", {});
  read_job_output(job, prompt_end, 10);
  ASSERT_TRUE(eventually([&] { return terminal_is_raw(job); }));

  kill(job.program, SIGTSTP);
  ASSERT_TRUE(eventually([&] { return program_stopped(job); }));
  EXPECT_TRUE(terminal_is_as_before(job));

  kill(job.program, SIGCONT);
  ASSERT_TRUE(eventually([&] { return terminal_is_raw(job); }));
  int status = -1;
  EXPECT_FALSE(job_ended(job, status, 0.2));

  // One key ends the wait, without echo, as before the stop.
  const std::size_t before_key = job.output.size();
  ASSERT_EQ(write(job.master, "k", 1), 1);
  ASSERT_TRUE(job_ended(job, status, 10));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  read_job_output(job, "\r\n", 2, before_key);
  EXPECT_EQ(job.output.substr(before_key), "\r\n");
  EXPECT_TRUE(terminal_is_as_before(job));
  finish_job(job);
}

TEST(KeyWait, SignalsKeepTheirMeaningAndNeverLeaveTheTerminalRaw) {
  {
    SCOPED_TRACE("SIGINT ignored by the parent stays ignored");
    Job job = start_job("0.5,0.5\n", {false, true});
    read_job_output(job, prompt_end, 10);
    ASSERT_TRUE(eventually([&] { return terminal_is_raw(job); }));
    kill(job.program, SIGINT);
    int status = -1;
    EXPECT_FALSE(job_ended(job, status, 0.3));
    EXPECT_TRUE(terminal_is_raw(job));
    ASSERT_EQ(write(job.master, "k", 1), 1);
    ASSERT_TRUE(job_ended(job, status, 10));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(terminal_is_as_before(job));
    finish_job(job);
  }
  for (int number : {SIGUSR1, SIGALRM, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(number));
    Job job = start_job("0.5,0.5\n", {});
    read_job_output(job, prompt_end, 10);
    ASSERT_TRUE(eventually([&] { return terminal_is_raw(job); }));
    kill(job.program, number);
    int status = -1;
    ASSERT_TRUE(job_ended(job, status, 10));
    // Ended by that signal, so the shell can tell, and the user's mode is back.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == number) << status;
    EXPECT_TRUE(terminal_is_as_before(job));
    finish_job(job);
  }
}

// ---- Progress of a long run -----------------------------------------------------------------

// Runs add_two with `arguments` (after the program's name, null-terminated) and `typed` on its
// standard input, its output to /dev/null and its standard error to a terminal, until the
// terminal has shown two progress lines of `states` states or a minute has passed; gives what
// the terminal showed and the number of progress lines in it.
std::ptrdiff_t progress_shown(std::vector<const char*> arguments, const std::string& typed,
                              const char* states, std::string& shown) {
  int master = -1, slave = -1, input[2];
  EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(pipe(input), 0);
  arguments.insert(arguments.begin(), ADD_TWO);
  arguments.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(input[0], STDIN_FILENO);
    const int null_device = open("/dev/null", O_WRONLY);
    dup2(null_device, STDOUT_FILENO);
    dup2(slave, STDERR_FILENO);
    for (int descriptor : {input[0], input[1], master, slave, null_device}) close(descriptor);
    execv(ADD_TWO, const_cast<char* const*>(arguments.data()));
    _exit(127);
  }
  close(input[0]);
  EXPECT_EQ(write(input[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  close(input[1]);

  // Progress lines, each rewriting the one before: "\r" opens it, "ESC [K" clears the rest.
  const std::regex line(std::string("\rstate [0-9]+ of ") + states +
                        " \\([0-9]+\\.[0-9]%\\), [0-9]+\\.[0-9] MB written, about "
                        "([0-9]+ h [0-9]{2} min|[0-9]+ min [0-9]{2} s|[0-9]+ s) left\x1b\\[K");
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  std::ptrdiff_t lines = 0;
  while (Clock::now() < deadline && lines < 2) {
    pollfd ready{master, POLLIN, 0};
    if (poll(&ready, 1, 50) <= 0) continue;
    char buffer[4096];
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got <= 0) break;
    shown.append(buffer, static_cast<std::size_t>(got));
    lines = std::distance(std::sregex_iterator(shown.begin(), shown.end(), line),
                          std::sregex_iterator());
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(master);
  close(slave);
  // Nothing but progress lines, the last one perhaps cut short by the kill: no message, no
  // output of the table.
  const std::string rest = std::regex_replace(shown, line, "");
  EXPECT_TRUE(rest.empty() || rest.rfind("\rstate ", 0) == 0) << shown;
  return lines;
}

TEST(Progress, ALongRunToAFileShowsItsProgressOnTheTerminal) {
  // add_two 500,500 writes about 40 GB, far more than a second's work.
  std::string shown;
  EXPECT_GE(progress_shown({}, "500,500\n", "1002001", shown), 2) << shown;
}

TEST(Progress, TheCommandLineShowsItsProgressToo) {
  // 401 x 401 coupled states, minutes of work in any format.
  std::string shown;
  EXPECT_GE(progress_shown({"--format=csv", "200", "200"}, "", "160801", shown), 2) << shown;
}

}  // namespace
