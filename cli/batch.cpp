// Request lines from standard input, and the flushing of batches.
#include "batch.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console.h"

namespace {

// Cuts standard input into request lines and decides when finished output is flushed.
// BatchLines::next takes bytes from the buffer and calls fill only when it is used up; fill
// flushes before a read that would wait, and PeriodicFlush covers input that keeps coming. A
// failed read ends the lines as the end of input does, told apart by failed_.
double seconds_now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace

std::string foreign_byte(const std::string& line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    // Tab and carriage return pass because split_values treats them as separators.
    if (c == '\t' || c == '\r' || (c >= 0x20 && c < 0x7f)) continue;
    char text[96];
    std::snprintf(text, sizeof text, "byte %zu is %s (0x%02x), not part of a value", i + 1,
                  c == 0     ? "a NUL"
                  : c < 0x80 ? "a control character"
                             : "not ASCII",
                  c);
    return text;
  }
  return {};
}

bool BatchLines::next(std::string& line, bool& too_long) {
  line.clear();
  too_long = false;
  bool any = false;
  while (true) {
    if (at_ == end_) {
      // A last line without a newline still counts: the bytes gathered so far are returned, and
      // the next call gives false.
      if (!fill()) return any;
    }
    any = true;
    const char* start = buffer_ + at_;
    const void* newline = std::memchr(start, '\n', end_ - at_);
    const std::size_t length =
        newline != nullptr ? static_cast<std::size_t>(static_cast<const char*>(newline) - start)
                           : end_ - at_;
    // An overlong line is still scanned to its newline, so that the next call starts on the
    // following request.
    if (!too_long) {
      if (line.size() + length > longest_batch_line) {
        too_long = true;
        line.clear();
        line.shrink_to_fit();
      } else {
        line.append(start, length);
      }
    }
    at_ += length;
    if (newline != nullptr) {
      ++at_;
      return true;
    }
  }
}

bool BatchLines::fill() {
  at_ = end_ = 0;
  // Once input has ended or failed, it is not read again.
  if (ended_) return false;
  pollfd input = {STDIN_FILENO, POLLIN, 0};
  // A timeout of 0 only asks whether input is ready.
  if (poll(&input, 1, 0) == 0) flush_output();  // nothing has come yet: show what is done
  while (true) {
    const ssize_t got = read(STDIN_FILENO, buffer_, sizeof buffer_);
    if (got > 0) {
      end_ = static_cast<std::size_t>(got);
      return true;
    }
    // A signal interrupted the read before any byte came, so it is repeated.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      failed_ = true;
      error_ = errno;
    }
    ended_ = true;
    return false;
  }
}

void report_read_error(const char* program, int error) {
  flush_output();
  std::fprintf(stderr, "%s: read error: %s\n", program, std::strerror(error));
}

PeriodicFlush::PeriodicFlush() : last_(seconds_now()) {}

void PeriodicFlush::tick() {
  const double now = seconds_now();
  if (now - last_ > 0.2) {
    flush_output();
    last_ = now;
  }
}
