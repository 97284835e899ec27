// What every program shares around the kernel: output to the console, the reading of the typed
// spins of an expansion, the term line, and the wait for a key press.
#ifndef EXPANSIONS_FRAME_H
#define EXPANSIONS_FRAME_H

#include <cstddef>

#include "kernel.h"

// ---- Console output --------------------------------------------------------------------------

// printf-style output to standard output. The texts hold the symbols ±, ≡, √ and Σ as the
// code-page-437 bytes 0xF1, 0xF0, 0xFB and 0xE4; they go out as those bytes to a pipe or file,
// and as UTF-8 to a terminal whose locale is UTF-8. Every write reaches a terminal at once;
// other output is buffered, and flushed and closed at exit. Every write, flush and close is
// checked: at the first failure (a full disk, a closed descriptor, a broken pipe whose signal is
// ignored) the program prints "PROGRAM: write error: REASON" on standard error and ends at once
// with status 1. A broken pipe with SIGPIPE at its default ends the program by that signal.
void print_out(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---- Reading standard input -------------------------------------------------------------------

// scanf(",%lf", value) when `after_comma`, else scanf("%lf", value), and getchar(). The end of the
// input is given back as EOF, as scanf and getchar give it; a read error (standard input a
// directory, a closed descriptor, a failing device) is not an end: the program prints
// "PROGRAM: read error: REASON" on standard error and ends with status 1.
int scan_value(bool after_comma, double* value);
int next_typed_character();

// The notation line of the expansion programs: "Note: [±a] ≡ ±√a".
extern const char* const expansion_note_line;

// ---- Reading the typed spins of an expansion -------------------------------------------------

// Reads `count` (at most 4) spins separated by commas, as "%lf,%lf,...", and tests them in typed
// order, each for being present, not below 0, within range and whole or half-whole. Gives true
// when all pass. Otherwise it gives false after printing: nothing for a negative value or a NaN
// (the documented way out), the `expected_message` for a missing value, "\n!! jN is too
// large\n" where jN takes the sum of the spins so far beyond 1000, the largest total momentum
// with exact answers (an infinite value among them, which would never end the enumeration), and
// "\n!! jN must be a whole or half-whole number\n" for a value such as 0.7.
bool read_typed_spins(int count, double spins[], const char* expected_message);

// ---- Progress of a long run -------------------------------------------------------------------

// Starts the progress line of an expansion of `total_states` coupled states: when standard error
// is a terminal and standard output is not, a run that has taken about a second shows on standard
// error the states done of all, the percentage, the megabytes written and an estimate of the time
// left, rewritten four times a second and erased when the states are done. Each
// print_state_header counts one state. Nothing reaches standard output.
void start_progress(double total_states);

// ---- One coupled state ------------------------------------------------------------------------

// Prints the number of a coupled state and its header, "\n7. |1.0,1.0;1.0,0.0>\n": the values
// of `left`, a semicolon, the values of `right`, each as "%1.1lf" prints it.
void print_state_header(long long number, const double left[], int left_count, const double right[],
                        int right_count);

// The bytes that "%1.1lf" and "%lf" print for a value, written to `text` (room for 400 bytes);
// the number of bytes. Exact integer work for whole and half-whole values and for coefficients
// below 2^20, printf for anything else.
std::size_t format_spin(double value, char* text);
std::size_t format_decimal(double value, char* text);

// Prints one term line: 20 spaces, the lead character ('=' for the first term of a state, '+'
// after it), the coefficient in the form its exact-form record selects ("(0.046524)", "[  1 ]"
// or "[+1/2]"), then the ket "|j,...;m,...> \n" of the typed j values and their projections.
void print_term(char lead, double coefficient, const double j[], const double m[], int count);

// ---- Projections ---------------------------------------------------------------------------

// Whether the terms of a state are generated directly rather than found by scanning every
// combination of projections. Both give the same terms in the same order whenever the typed
// spins are whole or half-whole; other values, and builds with SUITE_LITERAL_SCAN, scan.
bool generate_terms_directly(const double j[], int count);

// The value that a loop over the projections of j holds when it reaches m: loops that run upward
// start at -j (so a j of 0 gives -0.0) and loops that run downward at j; every later value
// that is zero is +0.0.
inline double upward_projection(double j, double m) { return m == -j ? -j : m + 0.0; }
inline double downward_projection(double j, double m) { return m == j ? j : m + 0.0; }

// Bounds the work of a run, for fuzzing: once `lines` state and term lines are written, the next
// one calls `reached` instead of being written; `reached` must not return (a fuzz target throws).
// Each call starts the count afresh; 0 lines means no bound, as in the programs.
void limit_output_lines(long long lines, void (*reached)());

// Prints the closing line, waits for a key press and ends the line.
void finish_expansion();

// Writes out everything printed so far (checked as every write is).
void flush_output();

// ---- Key wait ----------------------------------------------------------------------------------

// One key press from the controlling terminal, read raw (no echo, no line editing, no signal
// keys) whatever standard input is: the character's code; for a key that sends an escape
// sequence (cursor and function keys) 224 now and a second, non-zero code at the next call; for
// Ctrl+@, which sends a NUL byte, 0 now and 3 at the next call; -1 when there is no terminal or
// the read fails. The terminal's mode is restored before it returns.
int read_console_key();

// Waits for one key press, reading keys while they give the code 0, when standard output is a
// terminal, so that the user can read the output before the program ends. Output to a pipe or a
// file is read elsewhere (a pager may own the terminal): then the terminal is not touched.
// During the wait a stop signal (Ctrl+Z) gives the user's mode back and raw mode returns when the
// program is continued in the foreground; a signal that ends the program gives the user's mode
// back first and ends the program by that same signal; signals ignored from the start stay
// ignored.
void wait_for_key();

#endif  // EXPANSIONS_FRAME_H
