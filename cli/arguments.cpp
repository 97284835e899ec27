// Values and options of the command line of the calculators and the expansions.
#include "arguments.h"

#include <angmom.h>
#include <getopt.h>

#include <cstdio>
#include <cstring>

namespace {

// Turns the raw command line into one Request and supplies the helpers that read, split and echo
// values. parse_arguments separates values from options itself, gives only the options to
// getopt_long, looks their words up in small tables with choose, and settles the action after
// everything has been scanned. Spin values stay text there; read_spin hands them to the library
// later, when a caller asks. Text echoed in a message passes through quoted first.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// "-1", "-.5", "-+1" and "-" are values; getopt_long must not take them for options.
bool is_negative_value(const char* argument) {
  // The order of the tests matters: argument[1] is read only after a '-', so an empty argument is
  // not read past its terminator.
  return argument[0] == '-' &&
         (argument[1] == '\0' || is_digit(argument[1]) || argument[1] == '.' || argument[1] == '+');
}

// One accepted word of an option and its enumerator, held as an int so that both tables can share
// choose; parse_arguments casts it back.
struct Choice {
  const char* name;
  int value;
};

constexpr Choice formats[] = {
    {"text", static_cast<int>(Format::text)},   {"value", static_cast<int>(Format::value)},
    {"csv", static_cast<int>(Format::csv)},     {"json", static_cast<int>(Format::json)},
    {"jsonl", static_cast<int>(Format::jsonl)}, {"latex", static_cast<int>(Format::latex)}};
constexpr Choice exact_lengths[] = {{"short", static_cast<int>(ExactLength::short_form)},
                                    {"full", static_cast<int>(ExactLength::full)}};

// The match is exact, case included, and a word that is not found leaves `value` alone.
template <std::size_t N>
bool choose(const Choice (&choices)[N], const char* name, int& value) {
  for (const Choice& choice : choices) {
    if (std::strcmp(choice.name, name) == 0) {
      value = choice.value;
      return true;
    }
  }
  return false;
}

// The options without a short letter start at 256, beyond any character getopt_long returns, so
// they cannot collide with 'h', ':' or '?'.
enum Option { help = 'h', version = 256, format, exact };

constexpr option long_options[] = {{"help", no_argument, nullptr, Option::help},
                                   {"version", no_argument, nullptr, Option::version},
                                   {"format", required_argument, nullptr, Option::format},
                                   {"exact", required_argument, nullptr, Option::exact},
                                   {nullptr, 0, nullptr, 0}};

// Whether a long option as typed ("--form", "--format") names one that takes an argument, so
// that the next argument is its argument however it looks.
bool takes_separate_argument(const char* argument) {
  // "--format=csv" carries its argument with it, so the next one must stay free to be a value.
  if (std::strncmp(argument, "--", 2) != 0 || std::strchr(argument, '=') != nullptr) return false;
  const std::size_t length = std::strlen(argument + 2);
  // An empty name would be a prefix of every name in the loop below.
  if (length == 0) return false;
  for (const char* name : {"format", "exact"}) {
    // Compares as a prefix, as getopt_long does with abbreviations: "--fo" matches "format", while
    // "--formats" fails at its seventh character.
    if (std::strncmp(name, argument + 2, length) == 0) return true;
  }
  return false;
}

}  // namespace

bool parse_spin(const std::string& text, int& two_value) {
  return read_spin(text, two_value) == ANGMOM_PARSE_OK;
}

int read_spin(const std::string& text, int& two_value) {
  return angmom_parse_spin(text.data(), text.size(), &two_value);
}

Request parse_arguments(int argc, char** argv) {
  Request request;
  // Values go after a "--" of their own, in their order, so that getopt_long sees the options
  // alone and a negative value is never an option; an option's separate argument stays with it.
  std::vector<char*> options = {argv[0]};
  std::vector<char*> values;
  bool options_ended = false;
  // For example, "--format csv -1 1/2" leaves "--format" and "csv" in the options and "-1" and
  // "1/2" in the values.
  for (int i = 1; i < argc; ++i) {
    char* argument = argv[i];
    // After "--" everything is a value, even "--help" or a second "--".
    if (options_ended || argument[0] != '-' || is_negative_value(argument)) {
      values.push_back(argument);
    } else if (std::strcmp(argument, "--") == 0) {
      options_ended = true;
    } else {
      options.push_back(argument);
      // Taking the next argument here keeps "--format -1" together, so that "-1" is refused as a
      // format and not counted as a value. With nothing left to take, getopt_long reports the
      // missing argument.
      if (takes_separate_argument(argument) && i + 1 < argc) options.push_back(argv[++i]);
    }
  }
  // Counted before the null pointer is added, which ends the array as argv itself ends.
  const int option_count = static_cast<int>(options.size());
  options.push_back(nullptr);

  std::string error;
  bool help_asked = false, version_asked = false;
  // Silences getopt_long's own messages; the leading ':' of the option string makes a missing
  // argument come back as ':' and not as '?'.
  opterr = 0;
  optind = 0;  // getopt_long starts afresh (GNU), also when called again
  while (true) {
    // The index of the element about to be scanned, kept because optind moves on during the call;
    // it lets a message quote the option as typed. An optind of 0 means the scan begins at 1.
    const int previous = optind == 0 ? 1 : optind;
    const int option = getopt_long(option_count, options.data(), ":h", long_options, nullptr);
    if (option == -1) break;
    const char* typed = options[static_cast<std::size_t>(previous)];
    int chosen = 0;
    switch (option) {
      case Option::help:
        help_asked = true;
        break;
      case Option::version:
        version_asked = true;
        break;
      case Option::format:
        if (!choose(formats, optarg, chosen)) {
          // Only the first error is kept, but the scan goes on, so that a later --help is still
          // seen.
          if (error.empty()) {
            error =
                "unknown format " + quoted(optarg) + " (text, value, csv, json, jsonl or latex)";
          }
        } else {
          request.format = static_cast<Format>(chosen);
        }
        break;
      case Option::exact:
        if (!choose(exact_lengths, optarg, chosen)) {
          if (error.empty()) error = "unknown exact length " + quoted(optarg) + " (short or full)";
        } else {
          request.exact = static_cast<ExactLength>(chosen);
        }
        break;
      case ':':
        if (error.empty()) error = "option " + quoted(typed) + " needs an argument";
        break;
      default:
        // An unknown option, or a long option abbreviated to more than one.
        if (error.empty()) error = "unknown option " + quoted(typed);
        break;
    }
  }
  for (const char* value : values) request.values.emplace_back(value);
  // The order of these tests is the precedence: help, version, then errors, so "--bogus --help"
  // shows the help.
  if (help_asked) {
    request.action = Request::Action::help;
  } else if (version_asked) {
    request.action = Request::Action::version;
  } else if (!error.empty()) {
    request.action = Request::Action::usage_error;
    request.error = error;
  } else if (request.values.size() == 1 && request.values[0] == "-") {
    request.action = Request::Action::batch;
  } else {
    // Reached with any number of values, even none; their count is left to the caller, which knows
    // how many it needs.
    for (const std::string& value : request.values) {
      if (value == "-") {
        request.action = Request::Action::usage_error;
        request.error = "a batch '-' takes its values from standard input, not beside it";
      }
    }
  }
  return request;
}

std::vector<std::string> split_values(const std::string& line) {
  std::vector<std::string> values;
  std::string field;
  for (const char c : line) {
    if (c == ' ' || c == '\t' || c == '\r' || c == ',') {
      if (!field.empty()) values.push_back(field);
      field.clear();
    } else {
      field += c;
    }
  }
  // The last field has no separator after it to store it.
  if (!field.empty()) values.push_back(field);
  return values;
}

std::string quoted(const std::string& text) {
  constexpr int longest = 60;
  std::string out = "'";
  // Read as unsigned, so that bytes from 0x80 up compare as 128 to 255 and print as two
  // hexadecimal digits.
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t length = text.size();
  int characters = 0;
  char escape[16];
  for (std::size_t at = 0; at < length;) {
    // Tested only while text remains, so exactly 60 characters are shown without "...".
    if (characters == longest) {
      out += "...";
      break;
    }
    ++characters;
    const unsigned char c = bytes[at];
    if (c == '\'' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++at;
      continue;
    }
    if (c == '\n' || c == '\t' || c == '\r') {
      out += c == '\n' ? "\\n" : c == '\t' ? "\\t" : "\\r";
      ++at;
      continue;
    }
    if (c < 0x20 || c == 0x7f) {
      std::snprintf(escape, sizeof escape, "\\x%02x", c);
      out += escape;
      ++at;
      continue;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++at;
      continue;
    }
    // A UTF-8 sequence: its length from the lead byte, its continuation bytes 10xxxxxx, and no
    // overlong form, surrogate or value beyond U+10FFFF.
    std::size_t size = c >= 0xc2 && c <= 0xdf   ? 2
                       : c >= 0xe0 && c <= 0xef ? 3
                       : c >= 0xf0 && c <= 0xf4 ? 4
                                                : 0;
    // Keeps the lead byte's payload bits; each continuation byte adds six. For 0xc3 0xa9, 3
    // becomes (3 << 6) | 0x29 = 0xe9.
    unsigned long point = size == 2 ? c & 0x1fu : size == 3 ? c & 0x0fu : c & 0x07u;
    // The length test comes first, so a sequence cut off by the end of the text is never read
    // beyond it.
    bool valid = size != 0 && at + size <= length;
    for (std::size_t k = 1; valid && k < size; ++k) {
      valid = (bytes[at + k] & 0xc0) == 0x80;
      point = (point << 6) | (bytes[at + k] & 0x3fu);
    }
    if (valid) {
      valid = !(size == 3 && point < 0x800) && !(size == 4 && point < 0x10000) &&
              !(point >= 0xd800 && point <= 0xdfff) && point <= 0x10ffff;
    }
    if (!valid) {
      std::snprintf(escape, sizeof escape, "\\x%02x", c);
      out += escape;
      // Steps over one byte only, so that a readable character after a broken lead byte is still
      // shown.
      ++at;
      continue;
    }
    if (point < 0xa0) {
      // The C1 controls, which a terminal obeys as it obeys an escape sequence.
      std::snprintf(escape, sizeof escape, "\\u%04lx", point);
      out += escape;
    } else {
      out.append(text, at, size);
    }
    at += size;
  }
  return out + "'";
}

std::string spin_message(const std::string& name, const std::string& text, int status) {
  // The library's reason completes the sentence after "is"; the fallback keeps a null pointer out
  // of the string.
  const char* reason = angmom_parse_message(status);
  return (name.empty() ? "" : name + " ") + quoted(text) + " is " +
         (reason != nullptr ? reason : "not a number");
}
