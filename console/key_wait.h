// The wait for a key press at the end of a run, over POSIX terminals.
//
// State: the controlling terminal, opened at the first read and kept open, a pending second code
// of an extended key, and the signal handlers installed for the length of one read. One thread.
#ifndef CONSOLE_KEY_WAIT_H
#define CONSOLE_KEY_WAIT_H

// One key press from the controlling terminal, read raw (no echo, no line editing, no signal
// keys) whatever standard input is: the character's code; for a key that sends an escape
// sequence (cursor and function keys) 224 now and a second, non-zero code at the next call; for
// Ctrl+@, which sends a NUL byte, 0 now and 3 at the next call; -1 when there is no terminal or
// the read fails. The terminal's mode is restored before it returns.
//
// During the read a stop signal (Ctrl+Z from another terminal, a background read or change of
// mode) gives the user's mode back before the program stops, and raw mode returns when it is
// continued in the foreground; a signal that ends the program gives the user's mode back first
// and then ends the program by that same signal, so that the shell sees what happened. Signals
// ignored from the start stay ignored, and a fault signal that already has a handler (a
// sanitizer's) keeps it.
int read_console_key();

// Writes out all output, then, when standard output is a terminal, waits for one key press,
// reading keys while they give the code 0, so that the user can read the output before the
// program ends. Output to a pipe or a file is read elsewhere (a pager may own the terminal): then
// the terminal is neither read nor changed.
void wait_for_key();

#endif  // CONSOLE_KEY_WAIT_H
