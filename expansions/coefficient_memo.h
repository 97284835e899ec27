// The memo of Clebsch-Gordan coefficients that the expansions of three and four momenta share.
#ifndef EXPANSIONS_COEFFICIENT_MEMO_H
#define EXPANSIONS_COEFFICIENT_MEMO_H

#include <array>
#include <cstddef>
#include <vector>

#include "kernel.h"

// Remembers the plain Clebsch-Gordan coefficients <ja ma, jb mb | jc mc> of one coupling (value,
// error bound and doubled spins, as clebsch_gordan_plain gives them), by ma and mb, so that each
// is computed once although many terms and states share it; clebsch_gordan_product then decides
// each printed product from them. The coupling is named by ja, jb and a key that holds the rest
// of what the coefficients depend on (jc, the total projection where that is fixed, and any j
// that fixes mb); a new coupling forgets everything. Projections are whole or
// half-whole. A coupling of more than 2^19 product states (24 MB of slots) is not remembered:
// each of its coefficients is computed again. Not for use from several threads at once.
class CoefficientMemo {
 public:
  void prepare(const std::array<double, 4>& key, double ja, double jb) {
    if (key == key_ && ja == ja_ && jb == jb_ && !slots_.empty()) return;
    key_ = key;
    ja_ = ja;
    jb_ = jb;
    columns_ = static_cast<std::size_t>(2 * jb + 1);
    const double size = (2 * ja + 1) * (2 * jb + 1);
    slots_.assign(size <= largest ? static_cast<std::size_t>(size) : 0, Slot{});
  }

  template <typename Compute>
  PlainCoefficient get(double ma, double mb, Compute compute) {
    const double row = ma + ja_, column = mb + jb_;
    const double index = row * static_cast<double>(columns_) + column;
    if (!(index >= 0 && index < static_cast<double>(slots_.size()))) return compute();
    Slot& slot = slots_[static_cast<std::size_t>(index)];
    if (!slot.known) slot = {compute(), true};
    return slot.coefficient;
  }

 private:
  static constexpr double largest = 1 << 19;  // Beyond, computing again is cheaper than memory.
  struct Slot {
    PlainCoefficient coefficient{};
    bool known = false;
  };
  std::array<double, 4> key_{};
  double ja_ = 0, jb_ = 0;
  std::size_t columns_ = 0;
  std::vector<Slot> slots_;
};

#endif  // EXPANSIONS_COEFFICIENT_MEMO_H
