// Wigner's rotation matrices: the small d^j_{m'm}(β) and the full D^j_{m'm}(α, β, γ), on doubled
// spins (two_j = 2j, two_m1 = 2m', two_m2 = 2m).
//
// Convention (Edmonds; SymPy's Rotation.d and Rotation.D): a rotation by the Euler angles α, β,
// γ, each positive angle turning counterclockwise (right-handed) about its axis, is
// R = exp(-iαJ_z) exp(-iβJ_y) exp(-iγJ_z), active, and
//   d^j_{m'm}(β) = <j m'| exp(-iβJ_y) |j m>,
//   D^j_{m'm}(α, β, γ) = <j m'| R |j m> = exp(-im'α) d^j_{m'm}(β) exp(-imγ).
// So d^{1/2}_{1/2,-1/2}(β) = -sin(β/2), d^1_{1,0}(β) = -sin(β)/√2, d^j_{m'm}(0) = δ_{m'm}, and
// Wigner's sum is
//   d^j_{m'm}(β) = Σ_k (-1)^(m'-m+k) √((j+m')!(j-m')!(j+m)!(j-m)!)
//                  cos(β/2)^(2j+m-m'-2k) sin(β/2)^(m'-m+2k) / ((j+m-k)! k! (m'-m+k)! (j-m'-k)!).
// The first index m' is the row (the bra), the second m the column (the ket).
//
// Range and zeros: 0 <= two_j <= largest_two_j_rotation and every finite double angle, the
// caller guarantees both. A projection with |m| > j or with j + m not whole stands for no state
// of spin j: its element is +0.0.
//
// Accuracy: every value is within 2 ulps (in practice within one) of the function evaluated
// exactly at the given doubles, also below the normal range (there within 2 of the smallest
// subnormal), for every j in range. The angles are taken exactly: cos(β/2) and sin(β/2) of the
// double β itself, whatever its size, and the phase m'α + mγ formed exactly before its cosine
// and sine are taken (MPFR, correctly rounded).
//
// Paths:
// - β = ±0: the identity, exactly.
// - a column of d (a fixed m) by the three-term recurrence over m' that follows from
//   (cos β J_z + sin β J_x) R|j m> = m R|j m>, in double-double, started at both ends from the
//   closed forms d^j_{±j,m} and run inwards to the classical centre m' = m cos β, so that each
//   half runs through its classically forbidden region in the direction in which the solution
//   grows. Each value carries a running bound on its error (tight where the solution grows, the
//   tails down to far below the subnormals), and the whole column a second one from its
//   residual: for a vector w and the exact eigenvector v, the other eigenvalues of
//   cos β J_z + sin β J_x lie at least 1 from m, so |w - v| <= |r| + |(w, w) - 1| + |r|^2 with r
//   the residual, evaluated with its own bound. A value is kept where either bound is below
//   2^-54 of it.
// - Wigner's sum in MPFR, with a rigorous bound on its error and the precision raised until the
//   bound is below 2^-100 of the sum: for the values that neither bound settles (values very
//   near a zero of d, rare) and for β so small (|sin(β/2)| < 2^-600) that the recurrence's
//   coefficients would overflow; there every element two or more off the diagonal is below
//   2^-1100 and is given as a zero.
// - the whole matrix: the columns m >= 0 (the others by d^j_{m'm} = (-1)^(m-m') d^j_{mm'} =
//   d^j_{-m,-m'}), in groups of consecutive columns whose recurrences run side by side, one
//   column in each lane of a vector: eight lanes of 512-bit vectors where the processor has
//   AVX-512F, four of 256-bit ones where it has AVX2 and FMA, two columns interleaved in scalar
//   code otherwise (chosen at run time, once). Each lane does the lone column's operations in the
//   same order, so every element of the matrix has the bits of the single value, on every
//   processor.
// Costs (one core of an AMD EPYC with AVX-512): MPFR's correctly rounded sine and cosine, about
// 2 µs a call; a single value is one column, O(2j + 1): about 5.5 µs at 2j = 100, 70 µs at
// 2j = 2000. The whole matrix is O((2j + 1)^2) time with O(2j + 1) working memory (about 0.5 kB
// a row, 1 MB at 2j = 2000): 3.6 µs at 2j = 20, 16 µs at 2j = 100 (22 µs with AVX2 only, 65 µs
// with neither), 0.18 ms at 2j = 400, 6 ms at 2j = 2000 (1.1 to 1.5 ns an element beyond
// 2j = 100). An element by Wigner's sum in MPFR costs some microseconds at small j and about
// 0.3 ms next to a zero at 2j = 2000.
//
// State and threads: none kept but MPFR's caches, which it keeps per thread and which are freed
// when the thread ends; every function may run in several threads at once (MPFR's working
// numbers are locals).
#ifndef KERNEL_WIGNER_D_H
#define KERNEL_WIGNER_D_H

namespace angmom::kernel {

// The largest doubled spin j of the rotation matrices.
constexpr int largest_two_j_rotation = 2000;

// d^j_{m'm}(β), two_m1 = 2m' (row), two_m2 = 2m (column).
double wigner_small_d(int two_j, int two_m1, int two_m2, double beta);

// The whole matrix d^j(β) into `matrix`, (2j + 1)^2 doubles row by row: the element of row r
// and column c is d^j_{m'm}(β) with m' = -j + r and m = -j + c.
void wigner_small_d_matrix(int two_j, double beta, double* matrix);

// The whole matrix as wigner_small_d_matrix gives it, with its columns in groups of `group`: 8
// in the lanes of 512-bit vectors, 4 in those of 256-bit ones or 2 in scalar code; a width that
// the processor lacks is taken as 2. Gives the width used. The same bits for every width (for
// tests and benchmarks of each path on one machine).
int wigner_small_d_matrix_in_groups(int two_j, double beta, double* matrix, int group);

// D^j_{m'm}(α, β, γ) as its real and imaginary parts, each within 2 ulps of the exact part.
void wigner_big_d(int two_j, int two_m1, int two_m2, double alpha, double beta, double gamma,
                  double& real, double& imaginary);

}  // namespace angmom::kernel

#endif  // KERNEL_WIGNER_D_H
