// The console layer: standard output with the four symbols of the programs' texts and checked
// writes, standard input with checked reads, and the progress line of long runs, over POSIX.
//
// State: the destination of standard output (decided at the first write), the block of lines
// waiting to be written, the count of bytes written, the program's name in messages and the
// progress line. One thread: nothing here may be called from several threads at once.
#ifndef CONSOLE_CONSOLE_H
#define CONSOLE_CONSOLE_H

#include <cstddef>
#include <string>

// ---- Standard output --------------------------------------------------------------------------

// printf-style output to standard output. The texts hold the symbols ±, ≡, √ and Σ as the
// code-page-437 bytes 0xF1, 0xF0, 0xFB and 0xE4. They go out as those bytes to a pipe or a
// file, as UTF-8 to a terminal whose locale is UTF-8, and spelt in ASCII ("+-", "==", "sqrt",
// "Sum") to any other terminal, where a code-page-437 byte would show as a blank. Every write
// reaches a terminal at once; other output is gathered in blocks, and flushed and closed at exit.
// Every write, flush and close is checked: at the first failure (a full disk, a closed
// descriptor, a broken pipe whose signal is ignored) the program prints "PROGRAM: write error:
// REASON" on standard error and ends at once with status 1. A broken pipe with SIGPIPE at its
// default ends the program by that signal.
void print_out(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes `length` bytes to standard output as they are, with no code-page symbol spelt: text
// already in the encoding it is to be read in (the command line's UTF-8). The same checked
// writer lies under print_out and the blocks of lines: the bytes come after everything printed
// before them, reach a terminal at once and are buffered otherwise, and a failure here, or at
// the flush and close at exit, prints "PROGRAM: write error: REASON" and ends the program at once
// with status 1, as for print_out; nothing needs to be called at the end.
void write_out(const char* bytes, std::size_t length);

// `text` with each of the four code-page-437 symbols in UTF-8, as a UTF-8 terminal shows it:
// the dialogue's texts as the command line writes them.
std::string in_utf8(const char* text);

// The longest line that begin_line gives room for.
constexpr std::size_t longest_line = 1536;

// Room for one line of at most longest_line bytes, formatted in place: into the block when the
// output is gathered, so that the line costs no copy. end_line then writes the line (`length`
// bytes at `line`), as print_out would; nothing else may be written between the two.
char* begin_line();
void end_line(const char* line, std::size_t length);

// Writes out everything printed so far (checked as every write is).
void flush_output();

// Whether standard output is a terminal, where the user reads the output as it comes.
bool output_is_terminal();

// Names the program in the messages of a failed write or read ("PROGRAM: write error: REASON")
// as `program`, which must outlive the run; until then they name it as it was invoked
// (program_invocation_short_name).
void name_program(const char* program);

// ---- Standard input ---------------------------------------------------------------------------

// scanf(",%lf", value) when `after_comma`, else scanf("%lf", value), and getchar(). The end of
// the input is given back as EOF, as scanf and getchar give it; a read error (standard input a
// directory, a closed descriptor, a failing device) is not an end: the program prints "PROGRAM:
// read error: REASON" on standard error and ends with status 1.
int scan_value(bool after_comma, double* value);
int next_typed_character();

// ---- Progress of a long run -------------------------------------------------------------------

// Starts the progress line of a run over `total_steps` steps (the coupled states of an
// expansion): when standard error is a terminal and standard output is not, a run that has taken
// about a second shows on standard error the steps done of all, the percentage, the megabytes
// written and an estimate of the time left, rewritten four times a second. count_progress_step
// counts one step; end_progress erases the line. Nothing reaches standard output.
void start_progress(double total_steps);
void count_progress_step();
void end_progress();

#endif  // CONSOLE_CONSOLE_H
