// The wait for one key press, read raw from the controlling terminal, and the signals that may
// come during it.
#include "key_wait.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>

#include "console.h"

namespace {

constexpr int console_not_opened = -2;
int console = console_not_opened;
int pending_code = 0;

// The user's mode and the raw one. While a wait is under way, signals are caught so that the user
// never gets the terminal back in raw mode: a stop (Ctrl+Z, or a background read or mode change)
// puts the user's mode back, and raw mode returns when the program is continued in the
// foreground; a signal that ends the program puts the user's mode back first and then ends it by
// that same signal, so that the shell sees what happened.
termios saved_mode, raw_mode;
volatile std::sig_atomic_t waiting = 0;      // A wait is under way and wants raw mode.
volatile std::sig_atomic_t raw_applied = 0;  // Raw mode may be in effect.

constexpr int stopping_signals[] = {SIGTSTP, SIGTTIN, SIGTTOU};
// Every signal whose default action ends the process and that may come from outside.
constexpr int ending_signals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGUSR1,   SIGUSR2,   SIGPIPE,
                                  SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ,   SIGVTALRM, SIGPROF,
                                  SIGIO,   SIGPWR,  SIGSYS,  SIGSTKFLT, SIGILL,    SIGTRAP,
                                  SIGABRT, SIGBUS,  SIGFPE,  SIGSEGV};
// The signals that report a fault of the program itself. A handler that a tool such as a
// sanitizer has put there is left alone: it reports the fault.
bool is_fault_signal(int number) {
  return number == SIGILL || number == SIGTRAP || number == SIGABRT || number == SIGBUS ||
         number == SIGFPE || number == SIGSEGV;
}

constexpr int realtime_count = 32;
constexpr int guarded_most = sizeof stopping_signals / sizeof stopping_signals[0] + 1 +
                             sizeof ending_signals / sizeof ending_signals[0] + realtime_count;
struct Guard {
  int number;
  struct sigaction previous;
};
Guard guards[guarded_most];
int guard_count = 0;

bool in_foreground() { return tcgetpgrp(console) == getpgrp(); }

// Both are safe in a signal handler: tcsetattr is async-signal-safe, errno is kept.
void apply_raw_mode() {
  const int saved_errno = errno;
  raw_applied = 1;
  while (tcsetattr(console, TCSANOW, &raw_mode) != 0 && errno == EINTR) {
  }
  errno = saved_errno;
}
void restore_user_mode() {
  const int saved_errno = errno;
  if (raw_applied != 0) {
    while (tcsetattr(console, TCSANOW, &saved_mode) != 0 && errno == EINTR) {
    }
    raw_applied = 0;
  }
  errno = saved_errno;
}

void set_default_and_raise(int number) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(number, &action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, number);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(number);
}

void catch_signal(int number);

void on_ending_signal(int number) {
  restore_user_mode();
  set_default_and_raise(number);
}

void on_stopping_signal(int number) {
  const int saved_errno = errno;
  restore_user_mode();
  set_default_and_raise(number);  // The program stops here until it is continued.
  catch_signal(number);
  if (waiting != 0 && in_foreground()) apply_raw_mode();
  errno = saved_errno;
}

void on_continue(int) {
  const int saved_errno = errno;
  if (waiting != 0 && in_foreground()) apply_raw_mode();
  errno = saved_errno;
}

struct sigaction action_for(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  // One handler at a time: no other guarded signal interrupts the change of mode.
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < guard_count; ++i) sigaddset(&action.sa_mask, guards[i].number);
  return action;
}

void (*handler_for(int number))(int) {
  if (number == SIGCONT) return on_continue;
  for (int stopping : stopping_signals) {
    if (number == stopping) return on_stopping_signal;
  }
  return on_ending_signal;
}

void catch_signal(int number) {
  const struct sigaction action = action_for(handler_for(number));
  sigaction(number, &action, nullptr);
}

// Catches every guarded signal, except those ignored from the start, which stay ignored, and
// fault signals that already have a handler.
void guard_signals() {
  guard_count = 0;
  auto consider = [](int number) {
    struct sigaction previous {};
    if (sigaction(number, nullptr, &previous) != 0) return;
    if (previous.sa_handler == SIG_IGN) return;
    if (is_fault_signal(number) && previous.sa_handler != SIG_DFL) return;
    guards[guard_count++] = {number, previous};
  };
  for (int number : stopping_signals) consider(number);
  consider(SIGCONT);
  for (int number : ending_signals) consider(number);
  for (int number = SIGRTMIN; number <= SIGRTMAX && guard_count < guarded_most; ++number) {
    consider(number);
  }
  for (int i = 0; i < guard_count; ++i) catch_signal(guards[i].number);
}

// Puts back what the signals did before; signals that arrived meanwhile are then delivered.
void release_signals() {
  for (int i = 0; i < guard_count; ++i) sigaction(guards[i].number, &guards[i].previous, nullptr);
  guard_count = 0;
}

// Ends a wait: with the signals held back, the user's mode is back and the signals' own actions
// restored before any of them acts.
void end_wait() {
  sigset_t held, before;
  sigemptyset(&held);
  for (int i = 0; i < guard_count; ++i) sigaddset(&held, guards[i].number);
  sigprocmask(SIG_BLOCK, &held, &before);
  waiting = 0;
  restore_user_mode();
  release_signals();
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

// One byte from the console; -1 at a timeout (when timeout_ms >= 0), at the end or on an error.
int read_byte(int timeout_ms) {
  for (;;) {
    if (timeout_ms >= 0) {
      pollfd ready{console, POLLIN, 0};
      const int polled = poll(&ready, 1, timeout_ms);
      if (polled < 0 && errno == EINTR) continue;
      if (polled <= 0) return -1;
    }
    unsigned char byte = 0;
    const ssize_t got = read(console, &byte, 1);
    if (got == 1) return byte;
    if (got < 0 && errno == EINTR) continue;
    return -1;
  }
}

// The rest of a sequence arrives together with its first byte; a short wait tells a lone Esc
// from the start of a sequence.
constexpr int sequence_gap_ms = 50;

// Consumes the rest of an escape sequence; gives its final byte, or 0 for a lone Esc.
int rest_of_escape_sequence() {
  const int second = read_byte(sequence_gap_ms);
  if (second < 0) return 0;
  if (second == '[') {
    // Control sequence: parameter and intermediate bytes, then one final byte in 0x40..0x7E.
    for (;;) {
      const int next = read_byte(sequence_gap_ms);
      if (next < 0 || (next >= 0x40 && next <= 0x7E)) return next < 0 ? '[' : next;
    }
  }
  if (second == 'O') {
    const int final_byte = read_byte(sequence_gap_ms);
    return final_byte < 0 ? 'O' : final_byte;
  }
  return second;  // Alt with a key.
}

// Consumes the continuation bytes of a UTF-8 character that starts with `lead`.
void rest_of_utf8_character(int lead) {
  const int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  for (int i = 0; i < more; ++i) {
    if (read_byte(sequence_gap_ms) < 0) return;
  }
}

}  // namespace

int read_console_key() {
  if (pending_code != 0) {
    const int code = pending_code;
    pending_code = 0;
    return code;
  }
  if (console == console_not_opened) console = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (console < 0) return -1;

  if (tcgetattr(console, &saved_mode) != 0) return -1;
  raw_mode = saved_mode;
  raw_mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw_mode.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
  raw_mode.c_cc[VMIN] = 1;
  raw_mode.c_cc[VTIME] = 0;
  guard_signals();
  waiting = 1;
  // From the background, the change of mode stops the program (SIGTTOU) until it is brought to
  // the foreground; the handler then puts raw mode in effect, and the call is made again.
  for (;;) {
    raw_applied = 1;
    if (tcsetattr(console, TCSANOW, &raw_mode) == 0) break;
    if (errno != EINTR) {
      end_wait();
      return -1;
    }
  }

  int code = read_byte(-1);
  if (code == 0x1B) {
    const int final_byte = rest_of_escape_sequence();
    if (final_byte != 0) {
      code = 224;  // An extended key: its code comes in two parts, as on a PC keyboard.
      pending_code = final_byte;
    }
  } else if (code == 0) {
    pending_code = 3;  // Ctrl+@ sends a NUL byte: the extended key 0, 3.
  } else if (code >= 0xC0) {
    rest_of_utf8_character(code);
  }

  end_wait();
  return code;
}

void wait_for_key() {
  flush_output();
  // The wait is for a user who reads the output on the terminal. Output to a pipe or a file is
  // read elsewhere (a pager may own the terminal): the program ends without touching it.
  if (!output_is_terminal()) return;
  while (read_console_key() == 0) {
  }
}
