// Transitional: the exact values now live in exact_arithmetic.h.
#ifndef KERNEL_EXACT_SQUARE_H
#define KERNEL_EXACT_SQUARE_H
#include "exact_arithmetic.h"
using angmom::kernel::ExactSquare;
using angmom::kernel::nearest_signed_root;
#endif
