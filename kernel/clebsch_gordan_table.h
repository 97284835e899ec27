// Every Clebsch-Gordan coefficient of one coupling ja + jb -> J at once, each with a rigorous
// bound on its distance from the exact value, at a few dozen floating-point operations per
// coefficient whatever the spins.
//
// Method. For one total projection M, the coefficients <ja ma, jb M-ma | J M> over ma are the
// components of the unit eigenvector of J² = Ja² + Jb² + 2 Jaz Jbz + Ja+ Jb- + Ja- Jb+ in the
// product states of that M, for the eigenvalue J(J + 1), which is known exactly. There J² is
// tridiagonal with positive off-diagonal elements, so its three-term recurrence gives the
// eigenvector: summed down from the highest ma as long as the solution grows (where it is stable)
// and up from the lowest ma to that point, and the two joined there.
//
// The result is checked rather than trusted. The residual r = (J² - J(J + 1)) u of the computed
// vector, evaluated with a bound on its own rounding, bounds its distance from the exact
// eigenvector: the other eigenvalues J'(J' + 1) of the block lie at least 2J or 2(J + 1) away,
// so the part of u off the eigenvector is at most |r| / gap (Davis and Kahan). The sign comes from
// a component whose exact sign is known: with the Condon-Shortley phase the coefficient of the
// highest ma is positive and that of the lowest has the sign (-1)^(ja + jb - J); where those are
// too small to tell, a diagonally dominant stretch of rows carries their sign to a larger one.
// Where no bound or sign can be had, the coefficients of that M carry an infinite bound.
//
// Bounds met: 1e-15 to 1e-13 for spins up to 10 (the largest at J = 0, where the gap is 2), up to
// 5e-12 at 2j = 120, growing as the product of the spins over the gap; only for J within a few
// tens of 0 at spins of hundreds do they exceed 1e-11 (2e-11 at 2j = 1000, J = 20).
#ifndef KERNEL_CLEBSCH_GORDAN_TABLE_H
#define KERNEL_CLEBSCH_GORDAN_TABLE_H

#include <cmath>
#include <cstddef>
#include <vector>

#include "bounded.h"

namespace angmom::kernel {

// The coefficients of one coupling, by ma and mb. State: the table and its working storage, at
// most 3 (2ja + 1)(2jb + 1) doubles and a few columns; one object must not be used from several
// threads at once, separate objects may.
class ClebschGordanTable {
 public:
  // Sets the table to the coupling (ja jb J) of doubled spins, or keeps it when the table already
  // holds that coupling. The coefficients of each M are formed when first read, together with
  // those of -M. Requires 0 <= two_ja, two_jb, two_j, two_ja + two_jb <=
  // 4000, |two_ja - two_jb| <= two_j <= two_ja + two_jb and an even two_ja + two_jb + two_j.
  void prepare(int two_ja, int two_jb, int two_j);

  // The coefficients of one M, |M| <= J, given as its doubled projection two_m of the parity of
  // J, with their common bound: values[k] is that of ma = two_ma_lowest / 2 + k, for ma up to
  // min(ja, M + jb). Valid until the next prepare.
  struct Column {
    const double* values;
    int two_ma_lowest;
    double error;
  };
  Column column(int two_m) {
    const std::size_t index = static_cast<std::size_t>((two_m + two_j_) / 2);
    if (!solved_[index]) solve_projection(two_m < 0 ? -two_m : two_m);
    return {values_.data() + starts_[index],
            two_m - two_jb_ > -two_ja_ ? two_m - two_jb_ : -two_ja_, errors_[index]};
  }

  // <ja ma, jb mb | J ma+mb> with its bound, for |ma| <= ja, |mb| <= jb and |ma + mb| <= J, in
  // doubled projections of the parities of ja and jb: the entry of column(two_ma + two_mb).
  Bounded at(int two_ma, int two_mb) {
    const Column c = column(two_ma + two_mb);
    return {c.values[(two_ma - c.two_ma_lowest) / 2], c.error};
  }

 private:
  // Forms the column of M >= 0 and, from it, that of -M, whose coefficients are those of M in
  // reverse order times (-1)^(ja + jb - J): the eigenvector from the two recurrences joined,
  // normalised, bounded by its residual and given its sign.
  void solve_projection(int two_m);

  int two_ja_ = -1, two_jb_ = -1, two_j_ = -1;
  std::vector<double> values_;         // by M, then ma: each M's column in one piece
  std::vector<std::size_t> starts_;    // by M, where its column starts
  std::vector<double> errors_;         // by M, one bound for all the coefficients of that M
  std::vector<unsigned char> solved_;  // by M, whether its column is formed yet
  // The off-diagonal elements of J² and their reciprocals, for each M >= 0 of the last ja and jb,
  // formed when first needed.
  int elements_ja_ = -1, elements_jb_ = -1;
  std::vector<double> elements_;             // by M: n elements, then n reciprocals
  std::vector<std::size_t> element_starts_;  // by M / 2 (rounded down)
  std::vector<unsigned char> elements_ready_;
  // Working columns of one M, by the index of ma from the lowest: the diagonal of J² less the
  // eigenvalue, the two partial solutions and the joined vector.
  std::vector<double> diagonal_, upward_, downward_, vector_;
};

}  // namespace angmom::kernel

// The expansions build on the tables and on the bounded values they give.
using angmom::kernel::Bounded;
using angmom::kernel::ClebschGordanTable;
using angmom::kernel::times;

#endif  // KERNEL_CLEBSCH_GORDAN_TABLE_H
