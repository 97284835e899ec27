// The progress line of a long run. A large expansion written to a file can run for hours with
// nothing on the screen. When standard error is a terminal and standard output is not, a run
// that has taken a second shows one line there, rewritten a few times a second and erased at the
// end: "state 12345 of 40401 (30.6%), 93.4 MB written, about 2 min 10 s left".
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "console.h"
#include "console_internal.h"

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

// The time left is the time so far, scaled by the steps still to come.
void show_progress(ProgressClock::time_point now) {
  progress_due = now + progress_interval;
  if (progress_done <= 0) return;
  const double elapsed = std::chrono::duration<double>(now - progress_start).count();
  const double done = static_cast<double>(progress_done);
  const double left = elapsed * (progress_total - done) / done;
  const double megabytes = static_cast<double>(output_bytes_so_far()) / 1e6;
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

}  // namespace

void tick_progress() {
  if (!progress_wanted) return;
  const auto now = ProgressClock::now();
  if (now >= progress_due) show_progress(now);
}

void start_progress(double total_steps) {
  progress_wanted = isatty(STDERR_FILENO) != 0 && isatty(STDOUT_FILENO) == 0;
  progress_total = total_steps;
  progress_done = 0;
  progress_start = ProgressClock::now();
  progress_due = progress_start + progress_delay;
}

void count_progress_step() {
  ++progress_done;
  tick_progress();
}

void end_progress() {
  progress_wanted = false;
  if (!progress_shown) return;
  progress_shown = false;
  put_progress("\r\x1b[K", 4);
}
