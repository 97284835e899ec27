// Standard output with the four symbols and checked writes, and standard input with checked reads.
#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console.h"
#include "console_internal.h"

// ---- Standard output --------------------------------------------------------------------------

namespace {

// Whole lines gathered in one block for a pipe or a file, and written out before any other
// output and at exit: large writes, of up to a megabyte. Each page of the block costs a fault
// when first touched, which a short run would feel, and each write a system call, which a long
// run would: the block is written when it holds about the square root of 16384 times the bytes
// written so far, at least 128 kB and at most a megabyte.
constexpr std::size_t block_size = 1 << 20;
constexpr std::size_t short_run_block = 1 << 17;
char block[block_size];
std::size_t block_length = 0;
std::size_t block_limit = short_run_block;

// Bytes handed to standard output so far.
unsigned long long bytes_written = 0;

// The name that the messages of a failed write or read begin with; null for the name the
// program was invoked by.
const char* program_name = nullptr;

const char* message_name() {
  return program_name != nullptr ? program_name : program_invocation_short_name;
}

// A failed write loses the user's output: say so, and end at once with status 1 rather than
// compute on into a destination that no longer takes it.
[[noreturn]] void fail_writing(int error) {
  end_progress();
  std::fprintf(stderr, "%s: write error: %s\n", message_name(),
               std::strerror(error != 0 ? error : EIO));
  _exit(1);
}

// The one checked writer: every byte of standard output goes through here, the dialogue's and
// the command line's, and through stdio, so that the kernel's own messages (printed with
// printf) keep their place among the lines.
void put_bytes(const char* bytes, std::size_t length) {
  errno = 0;
  if (std::fwrite(bytes, 1, length, stdout) != length || std::ferror(stdout) != 0) {
    fail_writing(errno);
  }
  bytes_written += length;
}

void write_block() {
  const std::size_t length = block_length;
  block_length = 0;
  put_bytes(block, length);
  // Faults cost about 1.5 us a page of the block, writes about 7 us each beyond their bytes
  // (the file's times are updated at every write): for n bytes in all, blocks of about
  // sqrt(19000 n) bytes cost least, so the block grows as that of the bytes written so far.
  const double best = std::sqrt(static_cast<double>(bytes_written) * 16384.0);
  block_limit =
      best >= static_cast<double>(block_size)
          ? block_size
          : std::max(short_run_block, static_cast<std::size_t>(best) & ~std::size_t{4095});
  tick_progress();
}

// At exit: the last block, stdio's buffer and the descriptor itself, each checked, since a full
// disk or a closed pipe may show itself only at the final flush or close.
void finish_output() {
  flush_output();
  end_progress();
  errno = 0;
  if (std::fclose(stdout) != 0) fail_writing(errno);
}

enum class Destination { unknown, file, terminal_ascii, terminal_utf8 };
Destination destination = Destination::unknown;

bool locale_uses_utf8() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = current != nullptr ? current : "C";
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    const char* codeset = nl_langinfo(CODESET);
    utf8 = codeset != nullptr &&
           (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  }
  std::setlocale(LC_CTYPE, saved.c_str());
  return utf8;
}

// Decided once, before the first byte is written, as setvbuf requires.
Destination output_destination() {
  if (destination == Destination::unknown) {
    if (isatty(STDOUT_FILENO) == 0) {
      // Long expansions are written in large blocks.
      std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
      destination = Destination::file;
    } else {
      std::setvbuf(stdout, nullptr, _IONBF, 0);
      destination = locale_uses_utf8() ? Destination::terminal_utf8 : Destination::terminal_ascii;
    }
    std::atexit(finish_output);
  }
  return destination;
}

// The four symbols as a terminal shows them: in UTF-8, or spelt in ASCII.
struct Spellings {
  const char* plus_minus;  // 0xF1
  const char* identical;   // 0xF0
  const char* root;        // 0xFB
  const char* sum;         // 0xE4
};
constexpr Spellings utf8_spellings = {"\xC2\xB1", "\xE2\x89\xA1", "\xE2\x88\x9A", "\xCE\xA3"};
constexpr Spellings ascii_spellings = {"+-", "==", "sqrt", "Sum"};

// The spelling of a code-page-437 symbol, or null for any other byte.
const char* spelling_of(char byte, const Spellings& spellings) {
  switch (static_cast<unsigned char>(byte)) {
    case 0xF1:
      return spellings.plus_minus;
    case 0xF0:
      return spellings.identical;
    case 0xFB:
      return spellings.root;
    case 0xE4:
      return spellings.sum;
    default:
      return nullptr;
  }
}

// Writes text with each code-page-437 symbol replaced by its spelling.
void write_spelt(const char* text, std::size_t length, const Spellings& spellings) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const char* spelling = spelling_of(text[i], spellings);
    if (spelling == nullptr) continue;
    put_bytes(text + start, i - start);
    put_bytes(spelling, std::strlen(spelling));
    start = i + 1;
  }
  put_bytes(text + start, length - start);
}

// Writes text as the destination takes it.
void put_text(const char* text, std::size_t length) {
  switch (output_destination()) {
    case Destination::terminal_utf8:
      write_spelt(text, length, utf8_spellings);
      break;
    case Destination::terminal_ascii:
      write_spelt(text, length, ascii_spellings);
      break;
    default:
      put_bytes(text, length);
      break;
  }
}

}  // namespace

std::string in_utf8(const char* text) {
  std::string spelt;
  for (const char* at = text; *at != '\0'; ++at) {
    const char* spelling = spelling_of(*at, utf8_spellings);
    spelt += spelling != nullptr ? spelling : std::string(1, *at);
  }
  return spelt;
}

unsigned long long output_bytes_so_far() { return bytes_written + block_length; }

bool output_is_terminal() {
  const Destination where = output_destination();
  return where == Destination::terminal_utf8 || where == Destination::terminal_ascii;
}

void flush_output() {
  if (block_length != 0) write_block();
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) fail_writing(errno);
}

void write_out(const char* bytes, std::size_t length) {
  output_destination();
  if (block_length != 0) write_block();
  put_bytes(bytes, length);
}

void name_program(const char* program) { program_name = program; }

void print_out(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  output_destination();
  if (block_length != 0) write_block();
  std::va_list copy;
  va_copy(copy, arguments);
  char line[1024];
  const int length = std::vsnprintf(line, sizeof line, format, arguments);
  if (length >= 0 && static_cast<std::size_t>(length) < sizeof line) {
    put_text(line, static_cast<std::size_t>(length));
  } else if (length >= 0) {
    // A decimal of a huge coefficient can run to hundreds of digits.
    std::string long_line(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(long_line.data(), long_line.size(), format, copy);
    put_text(long_line.data(), static_cast<std::size_t>(length));
  }
  va_end(copy);
  va_end(arguments);
}

char* begin_line() {
  // The destination is known after the first line.
  if (destination != Destination::file && output_destination() != Destination::file) {
    return block;  // written at once
  }
  if (block_length + longest_line > block_limit) write_block();
  return block + block_length;
}

void end_line(const char* line, std::size_t length) {
  if (line == block + block_length && destination == Destination::file) {
    block_length += length;  // already in place
    return;
  }
  if (block_length != 0) write_block();
  put_text(line, length);
}

// ---- Standard input ---------------------------------------------------------------------------

namespace {

// A read error is not the end of the input: the typed values never arrived.
[[noreturn]] void fail_reading(int error) {
  end_progress();
  std::fprintf(stderr, "%s: read error: %s\n", message_name(),
               std::strerror(error != 0 ? error : EIO));
  std::exit(1);
}

}  // namespace

int scan_value(bool after_comma, double* value) {
  errno = 0;
  const int converted = std::scanf(after_comma ? ",%lf" : "%lf", value);
  if (std::ferror(stdin) != 0) fail_reading(errno);
  return converted;
}

int next_typed_character() {
  errno = 0;
  const int character = std::getchar();
  if (character == EOF && std::ferror(stdin) != 0) fail_reading(errno);
  return character;
}
