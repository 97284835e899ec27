// The command line's reading of values and options, shared by the calculators and the
// expansions: a value typed as an integer, a decimal or a fraction becomes a doubled spin, the
// options (read by getopt_long) choose the output format and the length of exact forms or ask
// for help or the version, and a value echoed in a message is made safe for a terminal. Nothing
// here keeps state or writes; parse_arguments uses getopt_long's globals (one thread), the rest
// may be called from any thread.
#ifndef CLI_ARGUMENTS_H
#define CLI_ARGUMENTS_H

#include <string>
#include <vector>

// Reads `text` as the library's angmom_parse_spin does ("1", "-2", "1.5", "+0.50", "3/2",
// "-1/2") and gives twice its value in `two_value` when that is whole, held at 1e9 with its sign
// beyond that; anything else ("1.25", "1/3", "1/0", "1e3", text, an empty string) gives false
// and leaves `two_value` alone.
bool parse_spin(const std::string& text, int& two_value);

// The same reading with the library's status (ANGMOM_PARSE_OK, ANGMOM_PARSE_NOT_A_NUMBER,
// ANGMOM_PARSE_NOT_HALF_WHOLE, ANGMOM_PARSE_NOTATION).
int read_spin(const std::string& text, int& two_value);

// How a result is printed: text for people; the double alone, one a line; CSV with a header;
// one JSON document; JSON Lines (one object a line); LaTeX for a paper.
enum class Format { text, value, csv, json, jsonl, latex };

// How long an exact form may be in the text format: cut to its sign and digit counts past about
// 60 characters, or whole.
enum class ExactLength { short_form, full };

// What the arguments ask for.
struct Request {
  enum class Action { evaluate, batch, help, version, usage_error } action = Action::evaluate;
  Format format = Format::text;
  ExactLength exact = ExactLength::short_form;
  std::vector<std::string> values;  // the value arguments, in order, as typed
  std::string error;                // for usage_error: the message, without the program's name
};

// Sorts the arguments argv[1] .. argv[argc - 1] with getopt_long: "--help" or "-h" and
// "--version" win wherever they stand; "--format=F" or "--format F" chooses text, value, csv,
// json, jsonl or latex; "--exact=full" or "--exact=short" (the default) chooses the length of
// exact forms; long options may be abbreviated as getopt_long allows; "--" ends the options; an
// argument that is "-" or starts with '-' followed by a digit, '.' or '+' is a value, not an
// option; a lone "-" as the only value asks for a batch read from standard input. Any other
// argument beginning with '-' is an unknown option. Messages quote what was typed (quoted).
Request parse_arguments(int argc, char** argv);

// Splits a batch line at blanks (spaces, tabs, a carriage return) and commas; empty fields
// between two separators are not values.
std::vector<std::string> split_values(const std::string& line);

// `text` as a message may echo it to a terminal: in single quotes, with control characters,
// DEL, the C1 controls, quotes, backslashes and bytes that are not UTF-8 escaped (\n, \t, \x1b,
// \u009b, \', \\), and cut with "..." after 60 characters (a UTF-8 character counts as one).
std::string quoted(const std::string& text);

// The message for a value that angmom_parse_spin refused with `status`: "NAME 'TEXT' is not a
// number", "... is not a whole or half-whole number", "... is written in a notation that is not
// read (give 1000, 1.5 or 3/2)"; NAME is left out when empty.
std::string spin_message(const std::string& name, const std::string& text, int status);

#endif  // CLI_ARGUMENTS_H
