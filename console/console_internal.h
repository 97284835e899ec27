// What the parts of the console layer tell each other.
#ifndef CONSOLE_CONSOLE_INTERNAL_H
#define CONSOLE_CONSOLE_INTERNAL_H

// The bytes printed so far, written or waiting in the block.
unsigned long long output_bytes_so_far();

// Rewrites the progress line if it is due; cheap otherwise. Called for every block written, so
// that the line moves on also while a single step runs long.
void tick_progress();

#endif  // CONSOLE_CONSOLE_INTERNAL_H
