// The kernel as it was at commit 76a4d38, the benchmark's yardstick for large spins: its exact
// 3j, 6j and 9j symbols on doubled spins, the values it gave wherever its double arithmetic could
// not be trusted (exact_three_j, exact_six_j and exact_nine_j of that commit's kernel_internal.h:
// Racah's single sums, and the 9j sum over x of three of them, as fractions of GMP integers, the
// square root taken in integers and rounded once to the nearest double, halfway cases to even).
//
// The library that exports these (libreference_76a4d38.so, built from that commit's kernel/ as
// `git archive` gives it, see bench/CMakeLists.txt) exports nothing else: its own copies of the
// old kernel's functions, which share their names with no symbol of today's kernel only by
// accident of its namespace, stay local to it, so a program can hold both.
//
// Arguments: doubled spins in the order of <angmom.h>'s functions, (j1 j2 j3; m1 m2 m3),
// {j1 j2 j3; j4 j5 j6} row by row, {j11 j12 j13; j21 j22 j23; j31 j32 j33} row by row, each j at
// most 2000 (400 for the 9j symbol) and no argument out of the domain (no negative j). A symbol
// that a selection rule makes zero (a broken triad, a projection that does not belong to its spin
// or projections that do not add up) is +0.0 without evaluation.
//
// Accuracy: the exact value correctly rounded in the normal range of doubles; a value below it
// (6j symbols at the largest spins reach 1e-604) was rounded by ldexp after a rounding to 53 bits,
// so twice, or flushed to a zero of its sign.
//
// State and threads: the old kernel keeps a table of exact factorials n! and GMP working numbers
// in plain statics, reused from call to call; no two threads may call these at once. Only the
// factorials are remembered, no symbol: a second pass over the same symbols does the same work.
#ifndef BENCH_REFERENCE_KERNEL_H
#define BENCH_REFERENCE_KERNEL_H

#ifdef __cplusplus
extern "C" {
#endif

double reference_3j(int two_j1, int two_j2, int two_j3, int two_m1, int two_m2, int two_m3);
double reference_6j(int two_j1, int two_j2, int two_j3, int two_j4, int two_j5, int two_j6);
double reference_9j(int two_j11, int two_j12, int two_j13, int two_j21, int two_j22, int two_j23,
                    int two_j31, int two_j32, int two_j33);

#ifdef __cplusplus
}
#endif

#endif  // BENCH_REFERENCE_KERNEL_H
