// The generated tables (symbol_tables.h), linked in as read-only data. SYMBOL_TABLE_DIRECTORY is
// the build's folder of the generator's output.
#include "symbol_tables.h"

#ifndef SYMBOL_TABLE_DIRECTORY
#error "SYMBOL_TABLE_DIRECTORY names the folder of the generated tables"
#endif

// Each table's bytes under its C name, aligned to a cache line, hidden from other modules.
#define LINKED_TABLE(name, file)                   \
  asm(".pushsection .rodata\n"                     \
      ".balign 64\n"                               \
      ".globl " #name                              \
      "\n"                                         \
      ".hidden " #name                             \
      "\n"                                         \
      ".type " #name ", @object\n" #name           \
      ":\n"                                        \
      ".incbin \"" SYMBOL_TABLE_DIRECTORY "/" file \
      "\"\n"                                       \
      ".size " #name ", . - " #name                \
      "\n"                                         \
      ".popsection\n")

LINKED_TABLE(angmom_kernel_three_j_table, "three_j.table");
LINKED_TABLE(angmom_kernel_six_j_table, "six_j.table");
LINKED_TABLE(angmom_kernel_nine_j_table, "nine_j.table");
LINKED_TABLE(angmom_kernel_six_j_beyond_table, "six_j_beyond.table");
