// Runs one of the suite's programs the way a test needs it, with no shell in between: the path
// goes to posix_spawn as it is, so a build folder whose path holds a space or a quote works. The
// program runs in a new session, so it has no controlling terminal and a key wait can never block
// a test. Its standard input comes from a pipe that is written while both outputs are read, so
// that a large output cannot deadlock against a large input.
#ifndef TESTS_PROGRAM_RUN_H
#define TESTS_PROGRAM_RUN_H

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

struct ProgramRun {
  int status = -1;      // The raw wait status; -1 when the program could not be started.
  bool killed = false;  // Killed with SIGKILL on reaching the time limit.
  std::string output;   // All of standard output.
  std::string errors;   // All of standard error; when the program could not be started, why.
};

// Runs `path` with the command-line `arguments` (none by default), `standard_input` on its standard
// input, and gives back both outputs whole and the wait status. A program still running after
// `limit_seconds` is killed with SIGKILL, together with anything it started in its session: the
// limit only keeps a hang from stopping the test run, and says nothing about speed.
inline ProgramRun run_program(const std::string& path, const std::string& standard_input,
                              double limit_seconds = 60,
                              const std::vector<std::string>& arguments = {}) {
  ProgramRun run;
  auto close_end = [](int& descriptor) {
    if (descriptor >= 0) close(descriptor);
    descriptor = -1;
  };
  // Close-on-exec, so that the program keeps only the three ends it is given below.
  int input[2] = {-1, -1}, output[2] = {-1, -1}, errors[2] = {-1, -1};
  if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0 ||
      pipe2(errors, O_CLOEXEC) != 0) {
    run.errors = std::string("pipe: ") + std::strerror(errno);
    for (int* pair : {input, output, errors}) {
      close_end(pair[0]);
      close_end(pair[1]);
    }
    return run;
  }

  // A new session, and SIGPIPE at its default whatever the test process does with it: a
  // program's response to a reader that has gone depends on it.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &pipe_signal);
  posix_spawnattr_setflags(&attributes,
                           static_cast<short>(POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF));
  std::string program = path;
  std::vector<std::string> words = arguments;
  std::vector<char*> argument_vector = {program.data()};
  for (std::string& word : words) argument_vector.push_back(word.data());
  argument_vector.push_back(nullptr);
  pid_t child = -1;
  const int spawned =
      posix_spawn(&child, path.c_str(), &actions, &attributes, argument_vector.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close_end(input[0]);
  close_end(output[1]);
  close_end(errors[1]);
  if (spawned != 0) {
    run.errors = "posix_spawn " + path + ": " + std::strerror(spawned);
    close_end(input[1]);
    close_end(output[0]);
    close_end(errors[0]);
    return run;
  }

  // A program that ends without reading all of its input makes the write fail with EPIPE; the
  // SIGPIPE that comes with it is held blocked in this thread and then taken, so that it cannot
  // end the test.
  sigset_t mask_before;
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &mask_before);
  bool broken_pipe = false;
  fcntl(input[1], F_SETFL, O_NONBLOCK);
  std::size_t written = 0;
  if (standard_input.empty()) close_end(input[1]);

  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::duration<double>(limit_seconds);
  auto milliseconds_left = [&deadline] {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::clamp<long long>(left.count() + 1, 0, 1000));
  };
  while (output[0] >= 0 || errors[0] >= 0) {
    if (Clock::now() >= deadline) {
      run.killed = true;
      break;
    }
    int* descriptors[3];
    pollfd ready[3];
    nfds_t count = 0;
    for (int* descriptor : {&input[1], &output[0], &errors[0]}) {
      if (*descriptor < 0) continue;
      descriptors[count] = descriptor;
      const short wanted = descriptor == &input[1] ? POLLOUT : POLLIN;
      ready[count] = {*descriptor, wanted, 0};
      ++count;
    }
    if (poll(ready, count, milliseconds_left()) < 0 && errno != EINTR) {
      run.errors += std::string("poll: ") + std::strerror(errno);
      run.killed = true;
      break;
    }
    for (nfds_t i = 0; i < count; ++i) {
      if (ready[i].revents == 0) continue;
      int& descriptor = *descriptors[i];
      if (&descriptor == &input[1]) {
        const std::size_t chunk = std::min<std::size_t>(standard_input.size() - written, 65536);
        const ssize_t put = write(descriptor, standard_input.data() + written, chunk);
        if (put > 0) written += static_cast<std::size_t>(put);
        if (put < 0 && errno == EPIPE) broken_pipe = true;
        // Done, or the program reads no more (EPIPE): its input ends here.
        if (written == standard_input.size() || (put < 0 && errno != EAGAIN && errno != EINTR)) {
          close_end(descriptor);
        }
        continue;
      }
      char buffer[65536];
      const ssize_t got = read(descriptor, buffer, sizeof buffer);
      if (got > 0) {
        (&descriptor == &output[0] ? run.output : run.errors)
            .append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        close_end(descriptor);
      }
    }
  }
  close_end(input[1]);
  close_end(output[0]);
  close_end(errors[0]);
  if (broken_pipe) {
    const timespec no_wait{0, 0};
    sigtimedwait(&pipe_signal, nullptr, &no_wait);
  }
  pthread_sigmask(SIG_SETMASK, &mask_before, nullptr);

  // Both outputs have ended; the program itself ends a moment later.
  while (!run.killed) {
    const pid_t ended = waitpid(child, &run.status, WNOHANG);
    if (ended == child) return run;
    if (ended < 0 && errno != EINTR) {
      run.errors += std::string("waitpid: ") + std::strerror(errno);
      run.status = -1;
      return run;
    }
    if (Clock::now() >= deadline) {
      run.killed = true;
      break;
    }
    const timespec pause{0, 100000};
    nanosleep(&pause, nullptr);
  }
  // Its session holds the program and anything it started.
  kill(-child, SIGKILL);
  kill(child, SIGKILL);
  while (waitpid(child, &run.status, 0) < 0 && errno == EINTR) {
  }
  return run;
}

#endif  // TESTS_PROGRAM_RUN_H
