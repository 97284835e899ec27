// The command line's reading of values and options, shared by the calculators and the
// expansions: a value typed as an integer, a decimal or a fraction becomes a doubled spin, and the
// options choose the output format or ask for help, the version or a batch read from standard
// input. Nothing here keeps state or writes; any thread may call it.
#ifndef CLI_ARGUMENTS_H
#define CLI_ARGUMENTS_H

#include <string>
#include <vector>

// Reads `text` as the library's angmom_parse_spin does ("1", "-2", "1.5", "+0.50", "3/2",
// "-1/2") and gives twice its value in `two_value` when that is whole, held at 1e9 with its sign
// beyond that; anything else ("1.25", "1/3", "1/0", "1e3", text, an empty string) gives false
// and leaves `two_value` alone.
bool parse_spin(const std::string& text, int& two_value);

// How a result is printed.
enum class Format { text, csv, json, latex };

// What the arguments ask for.
struct Request {
  enum class Action { evaluate, batch, help, version, usage_error } action = Action::evaluate;
  Format format = Format::text;
  std::vector<std::string> values;  // the value arguments, in order, as typed
  std::string error;                // for usage_error: the message, without the program's name
};

// Sorts the arguments argv[1] .. argv[argc - 1]: "--help" or "-h" and "--version" win wherever
// they stand; "--format=F" chooses text, csv, json or latex; a lone "-" asks for a batch read
// from standard input (with no value beside it); an argument that starts with '-' followed by a
// digit or a '.' is a negative value; any other argument beginning with '-' is an unknown option.
Request parse_arguments(int argc, char** argv);

// Splits a batch line at blanks (spaces, tabs, a carriage return) and commas; empty fields
// between two separators are not values.
std::vector<std::string> split_values(const std::string& line);

#endif  // CLI_ARGUMENTS_H
