// What the batches of the command line share: standard input read as request lines that lose
// nothing (a NUL is a byte like any other, an overlong line is refused as it streams past), the
// test for bytes that no value has, and the flushing that lets a terminal, a program at the
// other end of a pipe and a killed run see every finished result. One thread: these read
// standard input and write through the console's output (console.h).
#ifndef CLI_BATCH_H
#define CLI_BATCH_H

#include <cstddef>
#include <string>
#include <vector>

#include "arguments.h"

// The longest request line read; a longer one is refused as it streams past, never held.
inline constexpr std::size_t longest_batch_line = std::size_t{1} << 20;

// Why a line cannot hold values, before they are read: a NUL, another control byte, or a byte
// that is not ASCII (no value has one), as "byte 3 is a NUL (0x00), not part of a value"; empty
// when there is none.
std::string foreign_byte(const std::string& line);

// Standard input, read in blocks with read(2) and split into lines. Before it waits for input
// that has not come, it writes out what is printed (flush_output).
class BatchLines {
 public:
  // The next line, without its newline, in `line`; `too_long` when it passed
  // longest_batch_line (its bytes then dropped, never held). False at the end of the input, or
  // on a read error (read_failed).
  bool next(std::string& line, bool& too_long);
  bool read_failed() const { return failed_; }
  int read_error() const { return error_; }

 private:
  bool fill();
  char buffer_[1 << 16];
  std::size_t at_ = 0, end_ = 0;
  bool ended_ = false, failed_ = false;
  int error_ = 0;
};

// Writes out what is printed, then "PROGRAM: read error: REASON" (strerror of `error`) on
// standard error.
void report_read_error(const char* program, int error);

// Flushes the output at each tick that comes more than 0.2 s after the last flush: a slow batch
// shows its results at most about that long after they are done, a fast one keeps its
// throughput.
class PeriodicFlush {
 public:
  PeriodicFlush();
  void tick();

 private:
  double last_;
};

// Runs a batch over standard input: each request line, numbered from 1 as typed, split into its
// values (blank lines are no requests); answer(values, error) evaluates and writes a request's
// result, or gives false with the reason in `error`; a line that cannot hold values (a foreign
// byte, too long) fails without being answered. fail(line_number, error) reports each failing
// line, after what came before it has been written out. Gives the exit status: 0, 2 when a line
// failed, 1 after "PROGRAM: read error: REASON" on standard error (`program`).
template <typename Answer, typename Fail>
int run_batch_requests(const char* program, Answer answer, Fail fail) {
  bool any_failed = false, too_long = false;
  long line_number = 0;
  std::string line, error;
  BatchLines reader;
  PeriodicFlush flush;
  while (reader.next(line, too_long)) {
    ++line_number;
    error = too_long ? "longer than " + std::to_string(longest_batch_line) + " bytes"
                     : foreign_byte(line);
    std::vector<std::string> values;
    if (error.empty()) {
      values = split_values(line);
      if (values.empty()) continue;  // a blank line is no request
    }
    if (!error.empty() || !answer(values, error)) {
      fail(line_number, error);
      any_failed = true;
    }
    flush.tick();
  }
  if (reader.read_failed()) {
    report_read_error(program, reader.read_error());
    return 1;
  }
  return any_failed ? 2 : 0;
}

#endif  // CLI_BATCH_H
