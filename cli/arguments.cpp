// Values and options of the command line of the calculators and the expansions.
#include "arguments.h"

#include <angmom.h>

#include <cstring>

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool parse_spin(const std::string& text, int& two_value) {
  return angmom_parse_spin(text.data(), text.size(), &two_value) == ANGMOM_PARSE_OK;
}

Request parse_arguments(int argc, char** argv) {
  Request request;
  bool batch = false;
  std::string error;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      request.action = Request::Action::help;
      return request;
    }
    if (argument == "--version") {
      request.action = Request::Action::version;
      return request;
    }
    if (!error.empty()) continue;  // still looking for --help or --version
    if (argument.rfind("--format=", 0) == 0) {
      const std::string name = argument.substr(std::strlen("--format="));
      if (name == "text") {
        request.format = Format::text;
      } else if (name == "csv") {
        request.format = Format::csv;
      } else if (name == "json") {
        request.format = Format::json;
      } else if (name == "latex") {
        request.format = Format::latex;
      } else {
        error = "unknown format '" + name + "' (text, csv, json or latex)";
      }
    } else if (argument == "-") {
      batch = true;
    } else if (argument.size() > 1 && argument[0] == '-' &&
               !(is_digit(argument[1]) || argument[1] == '.')) {
      error = "unknown option '" + argument + "'";
    } else {
      request.values.push_back(argument);
    }
  }
  if (error.empty() && batch && !request.values.empty()) {
    error = "a batch '-' takes its values from standard input, not beside it";
  }
  if (!error.empty()) {
    request.action = Request::Action::usage_error;
    request.error = error;
  } else if (batch) {
    request.action = Request::Action::batch;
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
  if (!field.empty()) values.push_back(field);
  return values;
}
