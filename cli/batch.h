// What the batches of the command line share: standard input read as request lines that lose
// nothing (a NUL is a byte like any other, an overlong line is refused as it streams past), the
// test for bytes that no value has, and the flushing that lets a terminal, a program at the
// other end of a pipe and a killed run see every finished result. One thread: these read
// standard input and write through the console's output (console.h).
#ifndef CLI_BATCH_H
#define CLI_BATCH_H

#include <cstddef>
#include <string>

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

#endif  // CLI_BATCH_H
