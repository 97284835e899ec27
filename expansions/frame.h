// What every program shares around the kernel: output to the console, the reading of the typed
// spins of an expansion, the term line, and the wait for a key press.
#ifndef EXPANSIONS_FRAME_H
#define EXPANSIONS_FRAME_H

#include "kernel.h"

// ---- Console output --------------------------------------------------------------------------

// printf-style output to standard output. The texts hold the symbols ±, ≡, √ and Σ as the
// code-page-437 bytes 0xF1, 0xF0, 0xFB and 0xE4; they go out as those bytes to a pipe or file,
// and as UTF-8 to a terminal whose locale is UTF-8. Every write reaches a terminal at once;
// other output is buffered until exit.
void print_out(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The notation line of the expansion programs: "Note: [±a] ≡ ±√a".
extern const char* const expansion_note_line;

// ---- Reading the typed spins of an expansion -------------------------------------------------

// Largest typed spin an expansion accepts: from 2^52 on a step of 1.0 no longer reaches the
// bound of a loop, so the enumeration would never end.
extern const double largest_expansion_spin;

// Reads `count` (at most 4) spins separated by commas, as "%lf,%lf,...", and tests them in typed
// order. Gives true when all are present, not below 0 and not too large. Otherwise it gives false
// after printing: nothing for a negative value or a NaN (the documented way out), the
// `expected_message` for a missing value, and "\n!! jN is too large\n" for an infinite or huge one.
bool read_typed_spins(int count, double spins[], const char* expected_message);

// ---- One coupled state ------------------------------------------------------------------------

// Prints the start of a term line: 20 spaces, the lead character ('=' for the first term of a
// state, '+' after it) and the coefficient in the form its exact-form record selects:
// "(0.046524)", "[  1 ]" or "[+1/2]". The caller prints the ket after it.
void print_term_form(char lead, const SquareFraction& record, double coefficient);

// Prints the closing line, waits for a key press and ends the line.
void finish_expansion();

// ---- Key wait ----------------------------------------------------------------------------------

// One key press from the controlling terminal, read raw (no echo, no line editing, no signal
// keys) whatever standard input is: the character's code; for a key that sends an escape
// sequence (cursor and function keys) 224 now and a second, non-zero code at the next call; for
// Ctrl+@, which sends a NUL byte, 0 now and 3 at the next call; -1 when there is no terminal or
// the read fails. The terminal's mode is restored before it returns.
int read_console_key();

// Waits for one key press: reads keys while they give the code 0.
void wait_for_key();

#endif  // EXPANSIONS_FRAME_H
