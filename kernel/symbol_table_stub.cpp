// Empty tables, for the generator of the real ones: every lookup misses, and each symbol is
// evaluated by its other paths.
#include "symbol_tables.h"

namespace {

// A hash table header giving 2^1 entries, then two empty entries (keys 0xFFFFFFFF).
#define EMPTY_TABLE                                                                              \
  {                                                                                              \
    1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, \
        0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0                \
  }

// The families' table of 6j symbols: the same header, then two empty 16-byte entries (keys of
// eight bytes 0xFF).
#define EMPTY_WIDE_TABLE                                                                          \
  {                                                                                               \
    1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,     \
        0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, \
        0, 0, 0, 0                                                                                \
  }

}  // namespace

extern "C" {
// A 3j header giving no values.
alignas(64) extern const unsigned char angmom_kernel_three_j_table[64] = {};
alignas(64) extern const unsigned char angmom_kernel_six_j_table[48] = EMPTY_TABLE;
// A 9j header giving no buckets.
alignas(64) extern const unsigned char angmom_kernel_nine_j_table[16] = {};
alignas(64) extern const unsigned char angmom_kernel_six_j_beyond_table[48] = EMPTY_WIDE_TABLE;
}
