// The shared frame: console output with the four symbols, the reading of the typed spins, the
// term line and the key wait, over POSIX terminals.
#include "frame.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cmath>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

const char* const expansion_note_line =
    "\n              Note:    [\xF1"
    "a] \xF0 \xF1\xFB"
    "a \n";

// ---- Console output --------------------------------------------------------------------------

namespace {

// Whole lines gathered in one block for a pipe or a file, and written out before any other
// output and at exit.
constexpr std::size_t block_size = 1 << 16;
constexpr std::size_t longest_line = 1536;
char block[block_size];
std::size_t block_length = 0;

// Bytes handed to standard output so far, for the progress line.
unsigned long long bytes_written = 0;

void erase_progress();

// A failed write loses the user's output: say so, and end at once with status 1 rather than
// compute on into a destination that no longer takes it.
[[noreturn]] void fail_writing(int error) {
  erase_progress();
  std::fprintf(stderr, "%s: write error: %s\n", program_invocation_short_name,
               std::strerror(error != 0 ? error : EIO));
  _exit(1);
}

// Every byte of standard output goes through here, and through stdio, so that the kernel's own
// messages (printed with printf) keep their place among the lines.
void put_bytes(const char* bytes, std::size_t length) {
  errno = 0;
  if (std::fwrite(bytes, 1, length, stdout) != length || std::ferror(stdout) != 0) {
    fail_writing(errno);
  }
  bytes_written += length;
}

void tick_progress();

void write_block() {
  const std::size_t length = block_length;
  block_length = 0;
  put_bytes(block, length);
  tick_progress();
}

// At exit: the last block, stdio's buffer and the descriptor itself, each checked, since a full
// disk or a closed pipe may show itself only at the final flush or close.
void finish_output() {
  flush_output();
  erase_progress();
  errno = 0;
  if (std::fclose(stdout) != 0) fail_writing(errno);
}

enum class Destination { unknown, file, terminal_cp437, terminal_utf8 };
Destination destination = Destination::unknown;

bool locale_uses_utf8() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = current != nullptr ? current : "C";
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    const char* codeset = nl_langinfo(CODESET);
    utf8 = codeset != nullptr &&
           (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  }
  std::setlocale(LC_CTYPE, saved.c_str());
  return utf8;
}

// Decided once, before the first byte is written, as setvbuf requires.
Destination output_destination() {
  if (destination == Destination::unknown) {
    if (isatty(STDOUT_FILENO) == 0) {
      // Long expansions are written in large blocks.
      std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
      destination = Destination::file;
    } else {
      std::setvbuf(stdout, nullptr, _IONBF, 0);
      destination = locale_uses_utf8() ? Destination::terminal_utf8 : Destination::terminal_cp437;
    }
    std::atexit(finish_output);
  }
  return destination;
}

// Writes text with each code-page-437 symbol replaced by its UTF-8 form.
void write_as_utf8(const char* text, std::size_t length) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const char* utf8 = nullptr;
    switch (static_cast<unsigned char>(text[i])) {
      case 0xF1:
        utf8 = "\xC2\xB1";
        break;  // ±
      case 0xF0:
        utf8 = "\xE2\x89\xA1";
        break;  // ≡
      case 0xFB:
        utf8 = "\xE2\x88\x9A";
        break;  // √
      case 0xE4:
        utf8 = "\xCE\xA3";
        break;  // Σ
      default:
        continue;
    }
    put_bytes(text + start, i - start);
    put_bytes(utf8, std::strlen(utf8));
    start = i + 1;
  }
  put_bytes(text + start, length - start);
}

// Writes text as the destination takes it.
void put_text(const char* text, std::size_t length) {
  if (output_destination() == Destination::terminal_utf8) {
    write_as_utf8(text, length);
  } else {
    put_bytes(text, length);
  }
}

}  // namespace

void flush_output() {
  if (block_length != 0) write_block();
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) fail_writing(errno);
}

void print_out(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  output_destination();
  if (block_length != 0) write_block();
  std::va_list copy;
  va_copy(copy, arguments);
  char line[1024];
  const int length = std::vsnprintf(line, sizeof line, format, arguments);
  if (length >= 0 && static_cast<std::size_t>(length) < sizeof line) {
    put_text(line, static_cast<std::size_t>(length));
  } else if (length >= 0) {
    // A decimal of a huge coefficient can run to hundreds of digits.
    std::string long_line(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(long_line.data(), long_line.size(), format, copy);
    put_text(long_line.data(), static_cast<std::size_t>(length));
  }
  va_end(copy);
  va_end(arguments);
}

// ---- Reading standard input ------------------------------------------------------------------

namespace {

// A read error is not the end of the input: the typed values never arrived.
[[noreturn]] void fail_reading(int error) {
  erase_progress();
  std::fprintf(stderr, "%s: read error: %s\n", program_invocation_short_name,
               std::strerror(error != 0 ? error : EIO));
  std::exit(1);
}

}  // namespace

int scan_value(bool after_comma, double* value) {
  errno = 0;
  const int converted = std::scanf(after_comma ? ",%lf" : "%lf", value);
  if (std::ferror(stdin) != 0) fail_reading(errno);
  return converted;
}

int next_typed_character() {
  errno = 0;
  const int character = std::getchar();
  if (character == EOF && std::ferror(stdin) != 0) fail_reading(errno);
  return character;
}

// ---- Progress of a long run -------------------------------------------------------------------
//
// A large expansion written to a file can run for hours with nothing on the screen. When standard
// error is a terminal and standard output is not, a run that has taken a second shows one line
// there, rewritten a few times a second and erased at the end.

namespace {

using ProgressClock = std::chrono::steady_clock;
bool progress_wanted = false;
bool progress_shown = false;
double progress_total = 0;
long long progress_done = 0;
ProgressClock::time_point progress_start, progress_due;
constexpr auto progress_delay = std::chrono::seconds(1);
constexpr auto progress_interval = std::chrono::milliseconds(250);

void put_progress(const char* text, std::size_t length) {
  // Standard error is the user's screen; a failure there must not end the run.
  if (write(STDERR_FILENO, text, length) < 0) progress_wanted = false;
}

void erase_progress() {
  if (!progress_shown) return;
  progress_shown = false;
  put_progress("\r\x1b[K", 4);
}

// "3 h 05 min", "2 min 10 s" or "12 s".
std::string duration_text(double seconds) {
  char text[64];
  const auto whole = static_cast<long long>(seconds + 0.5);
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%lld h %02lld min", whole / 3600, whole % 3600 / 60);
  } else if (whole >= 60) {
    std::snprintf(text, sizeof text, "%lld min %02lld s", whole / 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld s", whole);
  }
  return text;
}

void show_progress(ProgressClock::time_point now) {
  progress_due = now + progress_interval;
  if (progress_done <= 0) return;
  const double elapsed = std::chrono::duration<double>(now - progress_start).count();
  const double done = static_cast<double>(progress_done);
  const double left = elapsed * (progress_total - done) / done;
  const double megabytes = static_cast<double>(bytes_written + block_length) / 1e6;
  char text[160];
  const int length = std::snprintf(text, sizeof text,
                                   "\rstate %lld of %.0f (%.1f%%), %.1f MB written, about %s left"
                                   "\x1b[K",
                                   progress_done, progress_total, 100 * done / progress_total,
                                   megabytes, duration_text(left).c_str());
  if (length <= 0) return;
  put_progress(text, std::min(static_cast<std::size_t>(length), sizeof text - 1));
  progress_shown = true;
}

// Called for every state and every block written: cheap unless a line is due.
void tick_progress() {
  if (!progress_wanted) return;
  const auto now = ProgressClock::now();
  if (now >= progress_due) show_progress(now);
}

}  // namespace

void start_progress(double total_states) {
  progress_wanted = isatty(STDERR_FILENO) != 0 && isatty(STDOUT_FILENO) == 0;
  progress_total = total_states;
  progress_done = 0;
  progress_start = ProgressClock::now();
  progress_due = progress_start + progress_delay;
}

// ---- Reading the typed spins ---------------------------------------------------------------

bool read_typed_spins(int count, double spins[], const char* expected_message) {
  // One value at a time is the same conversion as "%lf,%lf,...": each comma must follow its
  // number directly, blanks before a number are skipped, and the first mismatch ends the read.
  int supplied = 0;
  while (supplied < count && scan_value(supplied != 0, &spins[supplied]) == 1) {
    ++supplied;
  }
  // The coupled momenta reach the sum of the typed spins; up to a sum of 1000 every
  // coefficient is right to the last bit or two of its double.
  double sum = 0;
  for (int i = 0; i < count; ++i) {
    if (i >= supplied) {
      print_out("%s", expected_message);
      return false;
    }
    if (!(spins[i] >= 0)) return false;
    sum += spins[i];
    if (!(sum * 2 <= largest_exact_doubled_spin)) {
      print_out("\n!! j%i is too large\n", i + 1);
      return false;
    }
    // A spin such as 0.7 has no states: its projections would not step down to -j.
    if (spins[i] * 2 != std::floor(spins[i] * 2)) {
      print_out("\n!! j%i must be a whole or half-whole number\n", i + 1);
      return false;
    }
  }
  return true;
}

// ---- Projections -----------------------------------------------------------------------------

bool generate_terms_directly(const double j[], int count) {
#ifdef SUITE_LITERAL_SCAN
  (void)j;
  (void)count;
  return false;
#else
  for (int i = 0; i < count; ++i) {
    if (j[i] * 2 != std::floor(j[i] * 2)) return false;
  }
  return true;
#endif
}

// ---- State headers and term lines -------------------------------------------------------------
//
// These lines are most of the output, so they are formatted here rather than by printf, into
// the same bytes: "%1.1lf" of a whole or half-whole value, "%lf" of a coefficient up to 2^20 and
// "%i" are exact integer work. Any other value goes to printf.

namespace {

// "%1.1lf" of k / 2 for |k| up to 1024, the spins and projections of nearly every run.
constexpr int tabulated_halves = 1024;
struct SpinText {
  char text[8];
  std::size_t length;
};
const std::array<SpinText, 2 * tabulated_halves + 1> spin_texts = [] {
  std::array<SpinText, 2 * tabulated_halves + 1> texts{};
  for (int k = -tabulated_halves; k <= tabulated_halves; ++k) {
    SpinText& entry = texts[static_cast<std::size_t>(k + tabulated_halves)];
    std::size_t length = 0;
    if (k < 0) entry.text[length++] = '-';
    const int halves = k < 0 ? -k : k;
    char digits[8];
    int count = 0;
    for (int whole = halves / 2; count == 0 || whole != 0; whole /= 10) {
      digits[count++] = static_cast<char>('0' + whole % 10);
    }
    while (count > 0) entry.text[length++] = digits[--count];
    entry.text[length++] = '.';
    entry.text[length++] = halves % 2 != 0 ? '5' : '0';
    entry.length = length;
  }
  return texts;
}();

// A bound on the lines of one run, for fuzzing: 0 for none.
long long line_limit = 0;
long long lines_formatted = 0;
void (*line_limit_reached)() = nullptr;

// One line, formatted in place at the end of the block.
struct Line {
  char* text;
  std::size_t length = 0;

  Line() {
    if (block_length + longest_line > block_size) write_block();
    text = block + block_length;
  }
  explicit Line(char* storage) : text(storage) {}

  void put(char c) { text[length++] = c; }
  void put(const char* s) {
    while (*s != '\0') text[length++] = *s++;
  }
  void put_integer(unsigned long long value, int least_digits = 1) {
    // Two digits at a time, from the right.
    static constexpr char pairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    char digits[24];
    int count = 0;
    while (value >= 100) {
      const auto pair = static_cast<std::size_t>(value % 100) * 2;
      value /= 100;
      digits[count++] = pairs[pair + 1];
      digits[count++] = pairs[pair];
    }
    if (value >= 10) {
      const auto pair = static_cast<std::size_t>(value) * 2;
      digits[count++] = pairs[pair + 1];
      digits[count++] = pairs[pair];
    } else {
      digits[count++] = static_cast<char>('0' + value);
    }
    while (count < least_digits) digits[count++] = '0';
    while (count > 0) text[length++] = digits[--count];
  }
  void put_printf(bool six_decimals, double value) {
    const int written = std::snprintf(text + length, 400, six_decimals ? "%lf" : "%1.1lf", value);
    if (written > 0) length += static_cast<std::size_t>(written);
  }

  void put(const char* bytes, std::size_t count) {
    std::memcpy(text + length, bytes, count);
    length += count;
  }

  // What "%1.1lf" prints; a negative zero prints as -0.0.
  void put_spin(double value) {
    const double twice = value * 2;
    if (twice >= -tabulated_halves && twice <= tabulated_halves && twice == std::floor(twice) &&
        !(value == 0 && std::signbit(value))) {
      const SpinText& entry = spin_texts[static_cast<std::size_t>(twice + tabulated_halves)];
      put(entry.text, entry.length);
      return;
    }
    put_general_spin(value);
  }

  void put_general_spin(double value) {
    const double magnitude = std::fabs(value);
    const double twice = magnitude * 2;
    if (!(twice < 9007199254740992.0) || twice != std::floor(twice)) {
      put_printf(false, value);
      return;
    }
    if (std::signbit(value)) put('-');
    const auto halves = static_cast<unsigned long long>(twice);
    put_integer(halves / 2);
    put(halves % 2 != 0 ? ".5" : ".0");
  }

  // What "%lf" prints: the exact binary value rounded to six decimals, halfway cases to even.
  void put_decimal(double value) {
    const double magnitude = std::fabs(value);
    if (!(magnitude < 1048576.0)) {
      put_printf(true, value);
      return;
    }
    // magnitude = mantissa × 2^-shift, read off its bits, so the millionths are
    // mantissa × 10^6 shifted right by `shift` bits.
    unsigned long long bits = 0;
    std::memcpy(&bits, &magnitude, sizeof bits);
    const int biased_exponent = static_cast<int>(bits >> 52);
    unsigned long long mantissa = bits & ((1ULL << 52) - 1);
    if (biased_exponent != 0) mantissa |= 1ULL << 52;  // not subnormal
    const int shift = 1075 - (biased_exponent != 0 ? biased_exponent : 1);
    __extension__ typedef unsigned __int128 Wide;
    const Wide scaled = static_cast<Wide>(mantissa) * 1000000u;
    unsigned long long millionths = 0;
    if (shift < 128) {
      const Wide quotient = scaled >> shift;
      const Wide remainder = scaled - (quotient << shift);
      const Wide half = static_cast<Wide>(1) << (shift - 1);
      millionths = static_cast<unsigned long long>(quotient);
      if (remainder > half || (remainder == half && millionths % 2 != 0)) ++millionths;
    }
    if (std::signbit(value)) put('-');
    put_integer(millionths / 1000000);
    put('.');
    put_integer(millionths % 1000000, 6);
  }

  void put_values(const double values[], int count) {
    for (int i = 0; i < count; ++i) {
      if (i > 0) put(',');
      put_spin(values[i]);
    }
  }

  // Keeps the line in the block, or writes it at once to a terminal.
  void write() const {
    if (line_limit != 0 && ++lines_formatted > line_limit) line_limit_reached();
    switch (output_destination()) {
      case Destination::terminal_utf8:
        write_as_utf8(text, length);
        break;
      case Destination::terminal_cp437:
        put_bytes(text, length);
        break;
      default:
        block_length += length;
        break;
    }
  }
};

}  // namespace

void limit_output_lines(long long lines, void (*reached)()) {
  line_limit = lines;
  lines_formatted = 0;
  line_limit_reached = reached;
}

std::size_t format_spin(double value, char* text) {
  Line line(text);
  line.put_spin(value);
  return line.length;
}

std::size_t format_decimal(double value, char* text) {
  Line line(text);
  line.put_decimal(value);
  return line.length;
}

void print_state_header(long long number, const double left[], int left_count, const double right[],
                        int right_count) {
  ++progress_done;
  tick_progress();
  Line line;
  line.put('\n');
  line.put_integer(static_cast<unsigned long long>(number));
  line.put(". |");
  line.put_values(left, left_count);
  line.put(';');
  line.put_values(right, right_count);
  line.put(">\n");
  line.write();
}

void print_term(char lead, double coefficient, const double j[], const double m[], int count) {
  const SquareFraction record = exact_form(coefficient);
  Line line;
  line.put("                    ");
  line.put(lead);
  if (record.numerator == -1) {
    line.put('(');
    line.put_decimal(coefficient);
    line.put(')');
  } else if (record.numerator == 0 || record.numerator == record.denominator) {
    line.put("[  ");
    line.put_integer(static_cast<unsigned long long>(record.numerator));
    line.put(" ]");
  } else {
    line.put('[');
    line.put(record.sign);
    line.put_integer(static_cast<unsigned long long>(record.numerator));
    line.put('/');
    line.put_integer(static_cast<unsigned long long>(record.denominator));
    line.put(']');
  }
  // The typed spins open every ket of a run: formatted once.
  static double ket_spins[4];
  static int ket_count = 0;
  static char ket_text[longest_line];
  static Line ket_start(ket_text);
  bool same_spins = count == ket_count;
  for (int i = 0; same_spins && i < count; ++i) {
    // Bit for bit, so that 0.0 and -0.0 count as different.
    same_spins = std::signbit(ket_spins[i]) == std::signbit(j[i]) && ket_spins[i] == j[i];
  }
  if (!same_spins) {
    std::memcpy(ket_spins, j, sizeof(double) * static_cast<std::size_t>(count));
    ket_count = count;
    ket_start.length = 0;
    ket_start.put('|');
    ket_start.put_values(j, count);
    ket_start.put(';');
  }
  line.put(ket_start.text, ket_start.length);
  line.put_values(m, count);
  line.put("> \n");
  line.write();
}

void finish_expansion() {
  erase_progress();
  progress_wanted = false;
  print_out("\n Done! Press any key...");
  wait_for_key();
  print_out("\n");
}

// ---- Key wait ----------------------------------------------------------------------------------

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
  if (isatty(STDOUT_FILENO) == 0) return;
  while (read_console_key() == 0) {
  }
}
