// The reading of the typed spins, the state header, the run's settings and the end of an
// expansion; the term lines are the term printer's.
#include "expansion.h"

#include <cmath>
#include <cstddef>

#include "console.h"
#include "format.h"
#include "kernel.h"
#include "key_wait.h"
#include "term_printer.h"

const char* const expansion_note_line =
    "\n              Note:    [\xF1"
    "a] \xF0 \xF1\xFB"
    "a \n";

bool read_typed_spins(int count, double spins[], const char* expected_message) {
  // One value at a time is the same conversion as "%lf,%lf,...": each comma must follow its
  // number directly, blanks before a number are skipped, and the first mismatch ends the read.
  int supplied = 0;
  while (supplied < count && scan_value(supplied != 0, &spins[supplied]) == 1) ++supplied;
  // The coupled momenta reach the sum of the typed spins; up to a sum of 1000 every
  // coefficient has an exact value to be checked against.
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

using namespace expansion_settings;

namespace {

void end_expansion_line(const char* text, std::size_t length) {
  count_line();
  end_line(text, length);
}

}  // namespace

void evaluate_every_coefficient(bool every) { every_coefficient_evaluated = every; }

void print_through_term_printer(bool forced) { term_printer_forced = forced; }

void limit_output_lines(long long lines, void (*reached)()) {
  line_limit = lines;
  lines_written = 0;
  line_limit_reached = reached;
}

void print_state_header(long long number, const double left[], int left_count, const double right[],
                        int right_count) {
  count_progress_step();
  LineText line(begin_line());
  line.put('\n');
  line.put_integer(static_cast<unsigned long long>(number));
  line.put(". |");
  line.put_spins(left, left_count);
  line.put(';');
  line.put_spins(right, right_count);
  line.put(">\n");
  end_expansion_line(line.text(), line.length());
}

void start_expansion(double states) { start_progress(states); }

void finish_expansion() {
  end_progress();
  print_out("\n Done! Press any key...");
  wait_for_key();
  print_out("\n");
}
