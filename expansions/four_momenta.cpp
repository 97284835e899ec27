// Four angular momenta, coupled in a chain (j1+j2=j12, j12+j3=j123, j123+j4=J) or in pairs
// (j1+j2=j12, j3+j4=j34, j12+j34=J). Each coupled state is expanded in the product states
// |j1 m1>|j2 m2>|j3 m3>|j4 m4> with the product of three Clebsch-Gordan coefficients.
#include "four_momenta.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "coefficient_memo.h"
#include "console.h"
#include "dialogue_lines.h"
#include "expansion_program.h"
#include "kernel.h"
#include "term_printer.h"

namespace {

// The four spins' projections and the intermediate ones of a term.
struct Projections {
  double m1, m2, m3, m4, m12, mY;  // mY: m123 (serial) or m34 (pair)
};

// A term's three coefficients, evaluated on their own where the tables' estimate leaves the
// print open, as the double arithmetic's product (CG1 × CG2) × CG3 of the plain coefficients,
// each formed once for as long as its coupling stays the same.
class SerialProduct final : public TermCoefficient {
 public:
  double evaluated() const override {
    const PlainCoefficient factors[] = {
        firsts.get(p.m1, p.m2,
                   [&] { return clebsch_gordan_plain(j[0], p.m1, j[1], p.m2, j12, p.m12); }),
        seconds.get(p.m12, p.m3,
                    [&] { return clebsch_gordan_plain(j12, p.m12, j[2], p.m3, j123, p.mY); }),
        thirds.get(p.mY, 0, [&] { return clebsch_gordan_plain(j123, p.mY, j[3], p.m4, J, M); })};
    return clebsch_gordan_product(factors, 3);
  }
  mutable CoefficientMemo firsts, seconds, thirds;
  const double* j = nullptr;
  double j12 = 0, j123 = 0, J = 0, M = 0;
  Projections p{};
};

// The same for the pair coupling, whose third coefficient is formed once for each m12.
class PairProduct final : public TermCoefficient {
 public:
  double evaluated() const override {
    if (!third_known) third = clebsch_gordan_plain(j12, p.m12, j34, p.mY, J, M);
    third_known = true;
    const PlainCoefficient factors[] = {
        firsts.get(p.m1, p.m2,
                   [&] { return clebsch_gordan_plain(j[0], p.m1, j[1], p.m2, j12, p.m12); }),
        seconds.get(p.m3, p.m4,
                    [&] { return clebsch_gordan_plain(j[2], p.m3, j[3], p.m4, j34, p.mY); }),
        third};
    return clebsch_gordan_product(factors, 3);
  }
  mutable CoefficientMemo firsts, seconds;
  mutable PlainCoefficient third{};
  mutable bool third_known = false;
  const double* j = nullptr;
  double j12 = 0, j34 = 0, J = 0, M = 0;
  Projections p{};
};

// Terms in ascending order of m1, then m2, then m3.
template <class Sink>
void serial_terms(const double j[4], const CoupledState& state, Sink& sink) {
  const double j12 = state.jX, j123 = state.jY, J = state.J, M = state.M;
  // The tables and memos of the three couplings serve as long as the couplings stay the same.
  static ClebschGordanTable first_table, second_table, third_table;
  static SerialProduct coefficient;
  if constexpr (reads_coupling_tables<Sink>) {
    first_table.prepare(doubled_if_half_whole(j[0]), doubled_if_half_whole(j[1]),
                        doubled_if_half_whole(j12));
    second_table.prepare(doubled_if_half_whole(j12), doubled_if_half_whole(j[2]),
                         doubled_if_half_whole(j123));
    third_table.prepare(doubled_if_half_whole(j123), doubled_if_half_whole(j[3]),
                        doubled_if_half_whole(J));
    coefficient.firsts.prepare({j12, 0, 0, 0}, j[0], j[1]);
    coefficient.seconds.prepare({j12, j123, 0, 0}, j12, j[2]);
    coefficient.thirds.prepare({j123, J, M, j[3]}, j123, 0);  // m4 = M - m123
  }
  coefficient.j = j;
  coefficient.j12 = j12;
  coefficient.j123 = j123;
  coefficient.J = J;
  coefficient.M = M;
  ClebschGordanTable::Column third_column = {nullptr, 0, 0.0};
  if constexpr (reads_coupling_tables<Sink>)
    third_column = third_table.column(doubled_if_half_whole(M));
  for (double m1 = -j[0]; m1 <= j[0]; m1 += 1.0) {
    // m12 = m1 + m2 within [-j12, j12].
    const double highest_m2 = std::min(j[1], j12 - m1);
    for (double sum2 = std::max(-j[1], -j12 - m1); sum2 <= highest_m2; sum2 += 1.0) {
      const double m2 = upward_projection(j[1], sum2);
      const double m12 = upward_projection(j12, m1 + m2);
      const int two_m1 = doubled_if_half_whole(m1), two_m2 = doubled_if_half_whole(m2),
                two_m12 = two_m1 + two_m2;
      Bounded first{};
      if constexpr (reads_coupling_tables<Sink>) first = first_table.at(two_m1, two_m2);
      // m123 = m12 + m3 within [-j123, j123], and m4 = M - m123 within [-j4, j4].
      const double highest_m3 = std::min({j[2], j123 - m12, M + j[3] - m12});
      for (double sum3 = std::max({-j[2], -j123 - m12, M - j[3] - m12}); sum3 <= highest_m3;
           sum3 += 1.0) {
        const double m3 = upward_projection(j[2], sum3);
        const double m123 = upward_projection(j123, m12 + m3);
        const double m4 = upward_projection(j[3], M - m123);
        if (reads_coupling_tables<Sink> && sink.wants_estimate()) {
          const int two_m3 = doubled_if_half_whole(m3), two_m123 = two_m12 + two_m3;
          const Bounded third = {third_column.values[(two_m123 - third_column.two_ma_lowest) / 2],
                                 third_column.error};
          coefficient.estimate = times(times(first, second_table.at(two_m12, two_m3)), third);
        }
        coefficient.p = {m1, m2, m3, m4, m12, m123};
        const double m[] = {m1, m2, m3, m4};
        sink.term(m, coefficient);
      }
    }
  }
}

// Terms in ascending order of m12, then m1, then m3.
template <class Sink>
void pair_terms(const double j[4], const CoupledState& state, Sink& sink) {
  const double j12 = state.jX, j34 = state.jY, J = state.J, M = state.M;
  // m34 = M - m12 within [-j34, j34], m2 = m12 - m1 within [-j2, j2], m4 = m34 - m3 within
  // [-j4, j4]. The tables and memos of the couplings serve as long as the couplings stay the
  // same; the third plain coefficient is formed once for each m12.
  static ClebschGordanTable first_table, second_table, third_table;
  static PairProduct coefficient;
  if constexpr (reads_coupling_tables<Sink>) {
    first_table.prepare(doubled_if_half_whole(j[0]), doubled_if_half_whole(j[1]),
                        doubled_if_half_whole(j12));
    second_table.prepare(doubled_if_half_whole(j[2]), doubled_if_half_whole(j[3]),
                         doubled_if_half_whole(j34));
    third_table.prepare(doubled_if_half_whole(j12), doubled_if_half_whole(j34),
                        doubled_if_half_whole(J));
    coefficient.firsts.prepare({j12, 0, 0, 0}, j[0], j[1]);
    coefficient.seconds.prepare({j34, 0, 0, 0}, j[2], j[3]);
  }
  coefficient.j = j;
  coefficient.j12 = j12;
  coefficient.j34 = j34;
  coefficient.J = J;
  coefficient.M = M;
  const int two_m = doubled_if_half_whole(M);
  const double highest_m12 = std::min(j12, M + j34);
  for (double sum12 = std::max(-j12, M - j34); sum12 <= highest_m12; sum12 += 1.0) {
    const double m12 = upward_projection(j12, sum12);
    const double m34 = upward_projection(j34, M - m12);
    const int two_m12 = doubled_if_half_whole(m12), two_m34 = two_m - two_m12;
    Bounded third_estimate{};
    if constexpr (reads_coupling_tables<Sink>) third_estimate = third_table.at(two_m12, two_m34);
    coefficient.third_known = false;
    const double highest_m1 = std::min(j[0], m12 + j[1]);
    for (double sum1 = std::max(-j[0], m12 - j[1]); sum1 <= highest_m1; sum1 += 1.0) {
      const double m1 = upward_projection(j[0], sum1);
      const double m2 = upward_projection(j[1], m12 - m1);
      Bounded first{};
      if constexpr (reads_coupling_tables<Sink>) {
        const int two_m1 = doubled_if_half_whole(m1);
        first = first_table.at(two_m1, two_m12 - two_m1);
      }
      const double highest_m3 = std::min(j[2], m34 + j[3]);
      const double lowest_m3 = std::max(-j[2], m34 - j[3]);
      // 2 m3, counted up with m3.
      int two_m3 = doubled_if_half_whole(lowest_m3);
      for (double sum3 = lowest_m3; sum3 <= highest_m3; sum3 += 1.0, two_m3 += 2) {
        const double m3 = upward_projection(j[2], sum3);
        const double m4 = upward_projection(j[3], m34 - m3);
        if (reads_coupling_tables<Sink> && sink.wants_estimate()) {
          coefficient.estimate =
              times(times(first, second_table.at(two_m3, two_m34 - two_m3)), third_estimate);
        }
        coefficient.p = {m1, m2, m3, m4, m12, m34};
        const double m[] = {m1, m2, m3, m4};
        sink.term(m, coefficient);
      }
    }
  }
}

}  // namespace

namespace {

template <class Sink>
void four_momenta_terms_into(FourMomentaScheme scheme, const double j[4], const CoupledState& state,
                             Sink& sink) {
  if (scheme == FourMomentaScheme::serial) {
    serial_terms(j, state, sink);
  } else {
    pair_terms(j, state, sink);
  }
}

}  // namespace

void four_momenta_terms(FourMomentaScheme scheme, const double j[4], const CoupledState& state,
                        TermSink& sink) {
  four_momenta_terms_into(scheme, j, state, sink);
}

void four_momenta_terms(FourMomentaScheme scheme, const double j[4], const CoupledState& state,
                        ExactTermSink& sink) {
  four_momenta_terms_into(scheme, j, state, sink);
}

void four_momenta_states(FourMomentaScheme scheme, const double j[4],
                         const std::function<void(const CoupledState&)>& state) {
  // The states of one total J, for M from J down to -J.
  auto expand_projections = [&](double jX, double jY, double J) {
    for (double M = J; M >= -J; M -= 1.0) state({jX, jY, J, M});
  };
  for (double j12 = j[0] + j[1]; j12 >= std::fabs(j[0] - j[1]); j12 -= 1.0) {
    if (scheme == FourMomentaScheme::serial) {
      for (double j123 = j12 + j[2]; j123 >= std::fabs(j[2] - j12); j123 -= 1.0) {
        for (double J = j123 + j[3]; J >= std::fabs(j[3] - j123); J -= 1.0) {
          expand_projections(j12, j123, J);
        }
      }
    } else {
      for (double j34 = j[2] + j[3]; j34 >= std::fabs(j[2] - j[3]); j34 -= 1.0) {
        for (double J = j12 + j34; J >= std::fabs(j34 - j12); J -= 1.0) {
          expand_projections(j12, j34, J);
        }
      }
    }
  }
}

const ExpansionProgram add_four_serial_program = {
    "add_four_serial",
    ExpansionScheme::four_serial,
    {0, 1, 2},
    "\n coupling: j1+j2=j12,j12+j3=j123, j123+j4=J \n",
    "|j1,j2,j3,j4;j12,j123,J,M>",
    nullptr,
    "Prints the coupled states |j1,j2,j3,j4;j12,j123,J,M> of four angular momenta coupled in a\n"
    "chain (j1+j2=j12, j12+j3=j123, j123+j4=J), each expanded in the product states.\n",
    "  add_four_serial 1/2 1/2 1/2 1/2\n"
    "  add_four_serial --format=json 1 1/2 1/2 1/2\n",
    100};

// Its products of three coefficients have squares such as 2/105 and 16/105, so it searches
// exact forms with denominators up to 1000.
const ExpansionProgram add_four_pair_program = {
    "add_four_pair",
    ExpansionScheme::four_pair,
    {0, 1, 2},
    "\n coupling: j1+j2=j12,j3+j4=j34, j12+j34=J \n",
    "|j1,j2,j3,j4;j12,j34,J,M>",
    nullptr,
    "Prints the coupled states |j1,j2,j3,j4;j12,j34,J,M> of four angular momenta coupled in\n"
    "pairs (j1+j2=j12, j3+j4=j34, j12+j34=J), each expanded in the product states.\n",
    "  add_four_pair 1/2 1/2 1/2 1/2\n"
    "  add_four_pair --format=csv 1 1 1/2 1/2\n",
    1000};

namespace {

// What the dialogue's loops of both schemes share: the texts of the four slots and the start of
// the kets.
struct FourKets {
  explicit FourKets(const double j[4]) {
    for (int i = 0; i < 4; ++i) slots[i].prepare(j[i], true);
    start.set_spins(j, 4);
  }
  ProjectionTexts slots[4];
  KetStart start, outer;  // "|j1,j2,j3,j4;" and that with "m1,m2,"
  void begin_outer(int two_m1, int two_m2) {
    const ProjectionTexts* outer_slots[] = {&slots[0], &slots[1]};
    const int two_m[] = {two_m1, two_m2};
    outer.extend(start, outer_slots, two_m, 2);
  }
};

// The serial coupling's states and terms, in the generator's order (m1 up, m2 up, m3 up): the
// first coefficient from a dense block of j1 j2, the second from one of j12 j3 read along m3,
// the third down the state's column of its table.
void serial_dialogue_states(const double j[4], int exact_form_bound) {
  int two_j[4];
  for (int i = 0; i < 4; ++i) two_j[i] = doubled_if_half_whole(j[i]);
  static ClebschGordanTable first_table, second_table, third_table;
  static DenseCoupling first, second;
  static SerialProduct coefficient;  // the evaluation where the estimate leaves the text open
  static MirrorTexts mirror;
  ExactFormMemo& memo = exact_form_memo(exact_form_bound);
  FourKets kets(j);
  const auto most_terms =
      static_cast<std::size_t>((two_j[0] + 1) * (two_j[1] + 1) * (two_j[2] + 1));
  StateHeaders headers(kets.start);
  PendingLines pending;
  // By m1 and m2, where their row of terms (m3 up) starts in the state.
  std::vector<int> rows(static_cast<std::size_t>((two_j[0] + 1) * (two_j[1] + 1)));
  four_momenta_states(FourMomentaScheme::serial, j, [&](const CoupledState& state) {
    const double coupled[] = {state.jX, state.jY, state.J, state.M};
    TermLines lines(pending);
    lines.end(headers.put(lines.begin_header(), coupled, 4));
    const double j12 = state.jX, j123 = state.jY, J = state.J, M = state.M;
    const int two_j12 = doubled_if_half_whole(j12), two_j123 = doubled_if_half_whole(j123),
              two_J = doubled_if_half_whole(J), two_m = doubled_if_half_whole(M);
    first.prepare(first_table, two_j[0], two_j[1], two_j12);
    second.prepare(second_table, two_j12, two_j[2], two_j123);
    third_table.prepare(two_j123, two_j[3], two_J);
    const ClebschGordanTable::Column third = third_table.column(two_m);
    // The loop's state in locals, which the lines written cannot alias. The estimate is
    // (first × second) × third.
    const SettleRule rule = SettleRule::of(
        memo, times(times(largest_estimate(first.error()), largest_estimate(second.error())),
                    largest_estimate(third.error)));
    const SpinText *const base_3 = kets.slots[2].base(), *const base_4 = kets.slots[3].base();
    MirrorTexts::Cursor images =
        mirror.begin_state(two_m,
                           mirror_sign_doubled(two_j[0], two_j[1], two_j12) *
                               mirror_sign_doubled(two_j12, two_j[2], two_j123) *
                               mirror_sign_doubled(two_j123, two_j[3], two_J),
                           most_terms);
    // For j1 = j2, the term of m1, m2, m3 is (-1)^(j1 + j2 - j12) times that of m2, m1, m3 (the
    // first coupling's swap symmetry; the rest stays): a term with m2 < m1 takes the settled
    // text of that earlier term, whose row has the same m3. A state whose image gives its texts
    // keeps none of its own to take them from.
    const bool swapped = two_j[0] == two_j[1] && images.keeps_texts();
    const int swap_sign = mirror_sign_doubled(two_j[0], two_j[1], two_j12);
    const CoefficientText* const kept = images.kept;
    int* const row_first = rows.data();
    const int row_length = two_j[1] + 1;
    int terms = 0;
    bool evaluation_ready = false;
    for (int two_m1 = -two_j[0]; two_m1 <= two_j[0]; two_m1 += 2) {
      // m12 = m1 + m2 within [-j12, j12].
      const int highest_m2 = std::min(two_j[1], two_j12 - two_m1);
      for (int two_m2 = std::max(-two_j[1], -two_j12 - two_m1); two_m2 <= highest_m2; two_m2 += 2) {
        const int two_m12 = two_m1 + two_m2;
        // m123 = m12 + m3 within [-j123, j123], and m4 = M - m123 within [-j4, j4].
        const int highest = std::min({two_j[2], two_j123 - two_m12, two_m + two_j[3] - two_m12});
        const int lowest = std::max({-two_j[2], -two_j123 - two_m12, two_m - two_j[3] - two_m12});
        if (lowest > highest) continue;
        row_first[(two_m1 + two_j[0]) / 2 * row_length + (two_m2 + two_j[1]) / 2] = terms;
        terms += (highest - lowest) / 2 + 1;
        const CoefficientText* const partners =
            swapped && two_m2 < two_m1
                ? kept + row_first[(two_m2 + two_j[0]) / 2 * row_length + (two_m1 + two_j[1]) / 2]
                : nullptr;
        kets.begin_outer(two_m1, two_m2);
        const double first_value = *first.of(two_m1, two_m2);
        const double* second_value = second.of(two_m12, lowest);
        const double* third_value = third.values + (two_m12 + lowest - third.two_ma_lowest) / 2;
        for (int two_m3 = lowest; two_m3 <= highest; two_m3 += 2, ++second_value, ++third_value) {
          char* at = lines.begin();
          char* end = nullptr;
          if (partners != nullptr) {
            const CoefficientText& partner = partners[(two_m3 - lowest) / 2];
            if (partner.kind != CoefficientText::unsettled) {
              end = put_partner_text(at, images, partner, swap_sign);
            }
          }
          if (end == nullptr) {
            end = put_term_coefficient(
                at, images, rule, (first_value * *second_value) * *third_value, [&] {
                  if (!evaluation_ready) {
                    coefficient.firsts.prepare({j12, 0, 0, 0}, j[0], j[1]);
                    coefficient.seconds.prepare({j12, j123, 0, 0}, j12, j[2]);
                    coefficient.thirds.prepare({j123, J, M, j[3]}, j123, 0);
                    coefficient.j = j;
                    coefficient.j12 = j12;
                    coefficient.j123 = j123;
                    coefficient.J = J;
                    coefficient.M = M;
                    evaluation_ready = true;
                  }
                  // The projections as the generator's loops hold them.
                  Projections& p = coefficient.p;
                  p.m1 = upward_projection(j[0], two_m1 * 0.5);
                  p.m2 = upward_projection(j[1], two_m2 * 0.5);
                  p.m12 = upward_projection(j12, p.m1 + p.m2);
                  p.m3 = upward_projection(j[2], two_m3 * 0.5);
                  p.mY = upward_projection(j123, p.m12 + p.m3);
                  p.m4 = upward_projection(j[3], M - p.mY);
                  return coefficient.evaluated();
                });
          }
          lines.end(
              put_ket_end(kets.outer.put(end), base_3, two_m3, base_4, two_m - two_m12 - two_m3));
        }
      }
    }
    mirror.end_state(images);
  });
}

// The pair coupling's states and terms, in the generator's order (m12 up, m1 up, m3 up): the
// first coefficient from a dense block of j1 j2, the second from one of j3 j4 read along m3 (m4
// falling), the third down the state's column of its table.
void pair_dialogue_states(const double j[4], int exact_form_bound) {
  int two_j[4];
  for (int i = 0; i < 4; ++i) two_j[i] = doubled_if_half_whole(j[i]);
  static ClebschGordanTable first_table, second_table, third_table;
  static DenseCoupling first, second;
  static PairProduct coefficient;  // the evaluation where the estimate leaves the text open
  static MirrorTexts mirror;
  ExactFormMemo& memo = exact_form_memo(exact_form_bound);
  FourKets kets(j);
  const auto most_terms =
      static_cast<std::size_t>((two_j[0] + 1) * (two_j[1] + 1) * (two_j[2] + 1));
  StateHeaders headers(kets.start);
  PendingLines pending;
  // By m1, where its row of terms (m3 up) starts in the state, within the current m12.
  std::vector<int> rows(static_cast<std::size_t>(two_j[0] + 1));
  four_momenta_states(FourMomentaScheme::pair, j, [&](const CoupledState& state) {
    const double coupled[] = {state.jX, state.jY, state.J, state.M};
    TermLines lines(pending);
    lines.end(headers.put(lines.begin_header(), coupled, 4));
    const double j12 = state.jX, j34 = state.jY, J = state.J, M = state.M;
    const int two_j12 = doubled_if_half_whole(j12), two_j34 = doubled_if_half_whole(j34),
              two_J = doubled_if_half_whole(J), two_m = doubled_if_half_whole(M);
    first.prepare(first_table, two_j[0], two_j[1], two_j12);
    second.prepare(second_table, two_j[2], two_j[3], two_j34);
    third_table.prepare(two_j12, two_j34, two_J);
    const ClebschGordanTable::Column third = third_table.column(two_m);
    // The loop's state in locals, which the lines written cannot alias. The estimate is
    // (first × second) × third.
    const SettleRule rule = SettleRule::of(
        memo, times(times(largest_estimate(first.error()), largest_estimate(second.error())),
                    largest_estimate(third.error)));
    const SpinText *const base_3 = kets.slots[2].base(), *const base_4 = kets.slots[3].base();
    MirrorTexts::Cursor images =
        mirror.begin_state(two_m,
                           mirror_sign_doubled(two_j[0], two_j[1], two_j12) *
                               mirror_sign_doubled(two_j[2], two_j[3], two_j34) *
                               mirror_sign_doubled(two_j12, two_j34, two_J),
                           most_terms);
    // For j1 = j2, the term of m1, m2, m3, m4 is (-1)^(j1 + j2 - j12) times that of m2, m1, m3,
    // m4, and for j3 = j4 (-1)^(j3 + j4 - j34) times that of m1, m2, m4, m3 (the swap symmetries
    // of the first two couplings): a term takes the settled text of such a term printed before
    // it in the same m12, the first from the row of m1 = m2 (with the same m3), the second from
    // its own row reversed. A state whose image gives its texts keeps none of its own to take
    // them from.
    const bool keeps = images.keeps_texts();
    const bool swapped_12 = two_j[0] == two_j[1] && keeps;
    const bool swapped_34 = two_j[2] == two_j[3] && keeps;
    const int sign_12 = mirror_sign_doubled(two_j[0], two_j[1], two_j12);
    const int sign_34 = mirror_sign_doubled(two_j[2], two_j[3], two_j34);
    const CoefficientText* const kept = images.kept;
    int* const row_first = rows.data();
    int terms = 0;
    bool evaluation_ready = false;
    // m34 = M - m12 within [-j34, j34], m2 = m12 - m1 within [-j2, j2], m4 = m34 - m3 within
    // [-j4, j4].
    const int highest_m12 = std::min(two_j12, two_m + two_j34);
    for (int two_m12 = std::max(-two_j12, two_m - two_j34); two_m12 <= highest_m12; two_m12 += 2) {
      const int two_m34 = two_m - two_m12;
      const double third_value = third.values[(two_m12 - third.two_ma_lowest) / 2];
      coefficient.third_known = false;
      const int highest_m1 = std::min(two_j[0], two_m12 + two_j[1]);
      const int highest = std::min(two_j[2], two_m34 + two_j[3]);
      const int lowest = std::max(-two_j[2], two_m34 - two_j[3]);
      if (lowest > highest) continue;
      for (int two_m1 = std::max(-two_j[0], two_m12 - two_j[1]); two_m1 <= highest_m1;
           two_m1 += 2) {
        const int two_m2 = two_m12 - two_m1;
        const int row = terms;
        row_first[(two_m1 + two_j[0]) / 2] = row;
        const int last = (highest - lowest) / 2;
        terms += last + 1;
        const CoefficientText* const partners_12 =
            swapped_12 && two_m2 < two_m1 ? kept + row_first[(two_m2 + two_j[0]) / 2] : nullptr;
        kets.begin_outer(two_m1, two_m2);
        const double first_value = *first.of(two_m1, two_m2);
        // m4 falls as m3 rises: one row on and one column back.
        const double* second_value = second.of(lowest, two_m34 - lowest);
        const std::size_t step = second.columns() - 1;
        for (int two_m3 = lowest, k = 0; two_m3 <= highest;
             two_m3 += 2, second_value += step, ++k) {
          char* at = lines.begin();
          char* end = nullptr;
          if (partners_12 != nullptr && partners_12[k].kind != CoefficientText::unsettled) {
            end = put_partner_text(at, images, partners_12[k], sign_12);
          } else if (swapped_34 && last - k < k &&
                     kept[row + last - k].kind != CoefficientText::unsettled) {
            end = put_partner_text(at, images, kept[row + last - k], sign_34);
          }
          if (end == nullptr) {
            end = put_term_coefficient(at, images, rule,
                                       (first_value * *second_value) * third_value, [&] {
                                         if (!evaluation_ready) {
                                           coefficient.firsts.prepare({j12, 0, 0, 0}, j[0], j[1]);
                                           coefficient.seconds.prepare({j34, 0, 0, 0}, j[2], j[3]);
                                           coefficient.j = j;
                                           coefficient.j12 = j12;
                                           coefficient.j34 = j34;
                                           coefficient.J = J;
                                           coefficient.M = M;
                                           evaluation_ready = true;
                                         }
                                         // The projections as the generator's loops hold them.
                                         Projections& p = coefficient.p;
                                         p.m12 = upward_projection(j12, two_m12 * 0.5);
                                         p.mY = upward_projection(j34, M - p.m12);
                                         p.m1 = upward_projection(j[0], two_m1 * 0.5);
                                         p.m2 = upward_projection(j[1], p.m12 - p.m1);
                                         p.m3 = upward_projection(j[2], two_m3 * 0.5);
                                         p.m4 = upward_projection(j[3], p.mY - p.m3);
                                         return coefficient.evaluated();
                                       });
          }
          lines.end(put_ket_end(kets.outer.put(end), base_3, two_m3, base_4, two_m34 - two_m3));
        }
      }
    }
    mirror.end_state(images);
  });
}

}  // namespace

int run_four_momenta(FourMomentaScheme scheme, int exact_form_bound) {
  const bool serial = scheme == FourMomentaScheme::serial;
  const ExpansionProgram& program = serial ? add_four_serial_program : add_four_pair_program;
  print_out("Addition of Four Angular Momenta j1, j2, j3 and j4\n");
  print_out("%s", program.coupling_line);
  print_out("\n\nInput j1, j2, j3, and j4 as decimals separated by commas or -1 to end.\n");
  print_out("\nEnter j1,j2,j3,j4: ");
  double j[4];
  if (!read_typed_spins(4, j,
                        "\n!! Expected j1, j2, j3 and j4 as decimals separated by commas\n")) {
    return 0;
  }
  const double states = (j[0] * 2 + 1) * (j[1] * 2 + 1) * (j[2] * 2 + 1) * (j[3] * 2 + 1);
  print_out("\n     There are %1.0lf %s states.\n", states, program.coupled_ket);
  print_out("%s", expansion_note_line);
  start_expansion(states);

  if (dialogue_lines_serve(j, 4)) {
    if (serial) {
      serial_dialogue_states(j, exact_form_bound);
    } else {
      pair_dialogue_states(j, exact_form_bound);
    }
  } else {
    long long number = 0;
    four_momenta_states(scheme, j, [&](const CoupledState& state) {
      const double coupled[] = {state.jX, state.jY, state.J, state.M};
      print_state_header(++number, j, 4, coupled, 4);
      const int sign =
          serial ? mirror_sign(j[0], j[1], state.jX) * mirror_sign(state.jX, j[2], state.jY) *
                       mirror_sign(state.jY, j[3], state.J)
                 : mirror_sign(j[0], j[1], state.jX) * mirror_sign(j[2], j[3], state.jY) *
                       mirror_sign(state.jX, state.jY, state.J);
      TermPrinter printer(j, 4, exact_form_bound, {doubled_if_half_whole(state.M), sign});
      if (scheme == FourMomentaScheme::serial) {
        serial_terms(j, state, printer);
      } else {
        pair_terms(j, state, printer);
      }
    });
  }
  finish_expansion();
  return 0;
}
