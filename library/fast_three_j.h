// A fast, certified evaluation of 3j symbols and Clebsch-Gordan coefficients at small spins.
#ifndef LIBRARY_FAST_THREE_J_H
#define LIBRARY_FAST_THREE_J_H

// The largest doubled spin the fast evaluation takes.
constexpr int fast_largest_two_j = 40;

// For an admissible 3j symbol (j1 j2 j3; m1 m2 m3) with every doubled j at most
// fast_largest_two_j: sets `value` to `sign` × (the symbol) × (weight)^(1/2), correctly rounded
// to the nearest double, and gives true; or gives false where the evaluation cannot prove its
// rounding (about one symbol in many millions, near a halfway point), and the caller evaluates
// exactly. `weight` is 1 for the 3j symbol and 2J + 1 for a Clebsch-Gordan coefficient (at most
// 81), `sign` is +1 or -1.
//
// Method: the binomial form of the single sum, (j1 j2 j3; m1 m2 m3) = (-1)^(j1-j2-m3) B
// √(Π(j ± m)! / ((J + 1)! a! b! c!)), with J = j1 + j2 + j3, the triad's a = j1 + j2 - j3,
// b = j1 - j2 + j3, c = -j1 + j2 + j3 and the integer B = Σ_k (-1)^k C(a, k) C(b, j1 - m1 - k)
// C(c, j2 + m2 - k), exact in 128 bits; the root in double-double arithmetic, within 2^-97 of
// its value relative. The double nearest to the result is accepted only where the whole interval
// of that width around it rounds to that double.
//
// State: a table of factorials in double-double, built once (thread-safe), 1.3 kB. Safe from
// several threads at once.
bool fast_three_j(int two_j1, int two_j2, int two_j3, int two_m1, int two_m2, int two_m3,
                  int weight, int sign, double& value);

// For an admissible 6j symbol {j1 j2 j3; j4 j5 j6} (its four triads hold) with every doubled j
// at most fast_largest_two_j: sets `value` to the symbol correctly rounded and gives true, or
// gives false where the rounding cannot be proved (cancellation in the sum, or a value near a
// halfway point) and the caller evaluates exactly. Racah's single sum in double-double
// arithmetic, each term from the one before by an exact ratio, with a bound on the error from
// the sum of the terms' magnitudes. State and threads: as fast_three_j.
bool fast_six_j(int two_j1, int two_j2, int two_j3, int two_j4, int two_j5, int two_j6,
                double& value);

#endif  // LIBRARY_FAST_THREE_J_H
