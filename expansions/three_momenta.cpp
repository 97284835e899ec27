// Three angular momenta: jA and jB couple to jAB, then jAB and jC to J. Each coupled state is
// expanded in the product states |jA mA>|jB mB>|jC mC> with the product of two Clebsch-Gordan
// coefficients, <jAB mAB, jC mC | J M> <jA mA, jB mB | jAB mAB>.
#include "three_momenta.h"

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

// <jAB mAB, jC mC | J M> <jA mA, jB mB | jAB mAB>, evaluated on its own where the tables'
// estimate leaves the print open: from the plain coefficients, each formed once for as long as
// its coupling stays the same.
class ProductOfTwo final : public TermCoefficient {
 public:
  double evaluated() const override {
    const PlainCoefficient first =
        firsts.get(mA, mB, [&] { return clebsch_gordan_plain(jA, mA, jB, mB, jAB, mAB); });
    const PlainCoefficient second =
        seconds.get(mAB, 0, [&] { return clebsch_gordan_plain(jAB, mAB, jC, mC, J, M); });
    // The double arithmetic's product is second × first.
    const PlainCoefficient factors[] = {second, first};
    return clebsch_gordan_product(factors, 2);
  }
  mutable CoefficientMemo firsts, seconds;
  double jA = 0, jB = 0, jC = 0, jAB = 0, J = 0, M = 0;
  double mA = 0, mB = 0, mAB = 0, mC = 0;
};

}  // namespace

template <class Sink>
void three_momenta_terms_into(const CouplingOrder& order, const double typed[3], double jAB,
                              double J, double M, Sink& sink) {
  const double jA = typed[order.a], jB = typed[order.b], jC = typed[order.c];
  // The tables and memos of the two couplings serve as long as the couplings stay the same.
  static ClebschGordanTable first_table, second_table;
  static ProductOfTwo coefficient;
  if constexpr (reads_coupling_tables<Sink>) {
    first_table.prepare(doubled_if_half_whole(jA), doubled_if_half_whole(jB),
                        doubled_if_half_whole(jAB));
    second_table.prepare(doubled_if_half_whole(jAB), doubled_if_half_whole(jC),
                         doubled_if_half_whole(J));
    coefficient.firsts.prepare({jAB, 0, 0, 0}, jA, jB);
    // mC = M - mAB, so jC and M complete the key of the second coupling.
    coefficient.seconds.prepare({jAB, J, M, jC}, jAB, 0);
  }
  coefficient.jA = jA;
  coefficient.jB = jB;
  coefficient.jC = jC;
  coefficient.jAB = jAB;
  coefficient.J = J;
  coefficient.M = M;
  ClebschGordanTable::Column second_column = {nullptr, 0, 0.0};
  if constexpr (reads_coupling_tables<Sink>)
    second_column = second_table.column(doubled_if_half_whole(M));
  // Projections run upward from the negated j, so a j of 0 gives the projection -0.0.
  for (double mA = -jA; mA <= jA; mA += 1.0) {
    // mAB = mA + mB within [-jAB, jAB], and mC = M - mAB within [-jC, jC]. 2 mA, and 2 mB
    // counted up with mB.
    const double highest = std::min({jB, jAB - mA, M + jC - mA});
    const double lowest = std::max({-jB, -jAB - mA, M - jC - mA});
    const int two_mA = doubled_if_half_whole(mA);
    int two_mB = doubled_if_half_whole(lowest);
    for (double sum = lowest; sum <= highest; sum += 1.0, two_mB += 2) {
      const double mB = upward_projection(jB, sum);
      const double mAB = upward_projection(jAB, mA + mB);
      const double mC = upward_projection(jC, M - mAB);
      if (reads_coupling_tables<Sink> && sink.wants_estimate()) {
        const int two_mAB = two_mA + two_mB;
        const Bounded second = {second_column.values[(two_mAB - second_column.two_ma_lowest) / 2],
                                second_column.error};
        coefficient.estimate = times(second, first_table.at(two_mA, two_mB));
      }
      coefficient.mA = mA;
      coefficient.mB = mB;
      coefficient.mAB = mAB;
      coefficient.mC = mC;
      const double m[] = {mA, mB, mC};
      sink.term(m, coefficient);
    }
  }
}

void three_momenta_terms(const CouplingOrder& order, const double typed[3], double jAB, double J,
                         double M, TermSink& sink) {
  three_momenta_terms_into(order, typed, jAB, J, M, sink);
}

void three_momenta_terms(const CouplingOrder& order, const double typed[3], double jAB, double J,
                         double M, ExactTermSink& sink) {
  three_momenta_terms_into(order, typed, jAB, J, M, sink);
}

void three_momenta_states(const CouplingOrder& order, const double typed[3],
                          const std::function<void(const double[3])>& state) {
  const double jA = typed[order.a], jB = typed[order.b], jC = typed[order.c];
  for (double jAB = jA + jB; jAB >= std::fabs(jA - jB); jAB -= 1.0) {
    for (double J = jAB + jC; J >= std::fabs(jC - jAB); J -= 1.0) {
      for (double M = J; M >= -J; M -= 1.0) {
        const double coupled[] = {jAB, J, M};
        state(coupled);
      }
    }
  }
}

const ExpansionProgram add_three_12_program = {
    "add_three_12",
    ExpansionScheme::three,
    {0, 1, 2},
    "\nCoupling scheme: j1+j2=j12, j12+j3=J",
    "|j1,j2,j3;j12,J,M>",
    nullptr,
    "Prints the coupled states |j1,j2,j3;j12,J,M> of three angular momenta (j1+j2=j12,\n"
    "j12+j3=J), each expanded in the product states.\n",
    "  add_three_12 1/2 1/2 1/2\n"
    "  add_three_12 --format=json 1 1/2 1/2\n",
    100};

const ExpansionProgram add_three_13_program = {
    "add_three_13",
    ExpansionScheme::three,
    {0, 2, 1},
    "\nCoupling Scheme: j1+j3=j13, j13+j2=J",
    "|j1,j3,j2;j13,J,M>",
    nullptr,
    "Prints the coupled states |j1,j3,j2;j13,J,M> of three angular momenta (j1+j3=j13,\n"
    "j13+j2=J), each expanded in the product states.\n",
    "  add_three_13 1/2 1/2 1/2\n"
    "  add_three_13 --format=csv 1 1/2 1/2\n",
    100};

const ExpansionProgram add_three_23_program = {
    "add_three_23",
    ExpansionScheme::three,
    {1, 2, 0},
    "\nCoupling Scheme: j2+j3=j23, j23+j1=J",
    "|j2,j3,j1;j23,J,M>",
    nullptr,
    "Prints the coupled states |j2,j3,j1;j23,J,M> of three angular momenta (j2+j3=j23,\n"
    "j23+j1=J), each expanded in the product states.\n",
    "  add_three_23 1/2 1/2 1/2\n"
    "  add_three_23 --format=latex 1 1/2 1/2\n",
    100};

namespace {

// The dialogue's states and terms, in the generator's order (mA up, then mB up): the first
// coefficient from a dense block of its coupling, read along mB, the second down the state's
// column of its table, the kets from a start kept for each mA and the tabulated texts of mB and
// mC.
void dialogue_states(const CouplingOrder& order, const double typed[3], int exact_form_bound) {
  const double jA = typed[order.a], jB = typed[order.b], jC = typed[order.c];
  const double ket_j[] = {jA, jB, jC};
  const int two_jA = doubled_if_half_whole(jA), two_jB = doubled_if_half_whole(jB),
            two_jC = doubled_if_half_whole(jC);
  static ClebschGordanTable first_table, second_table;
  static DenseCoupling first;
  // The evaluation of a term whose estimate leaves its text open.
  static ProductOfTwo coefficient;
  static MirrorTexts mirror;
  ExactFormMemo& memo = exact_form_memo(exact_form_bound);
  ProjectionTexts texts_A, texts_B, texts_C;
  texts_A.prepare(jA, true);
  texts_B.prepare(jB, true);
  texts_C.prepare(jC, true);
  KetStart start, outer;
  start.set_spins(ket_j, 3);
  const ProjectionTexts* outer_slots[] = {&texts_A};
  StateHeaders headers(start);
  PendingLines pending;
  const auto most_terms = static_cast<std::size_t>((two_jA + 1) * (two_jB + 1));
  // By mA, where its row of terms starts in the state and its lowest 2mB.
  std::vector<int> rows(2 * static_cast<std::size_t>(two_jA + 1));
  three_momenta_states(order, typed, [&](const double coupled[3]) {
    TermLines lines(pending);
    lines.end(headers.put(lines.begin_header(), coupled, 3));
    const double jAB = coupled[0], J = coupled[1], M = coupled[2];
    const int two_jAB = doubled_if_half_whole(jAB), two_J = doubled_if_half_whole(J),
              two_m = doubled_if_half_whole(M);
    first.prepare(first_table, two_jA, two_jB, two_jAB);
    second_table.prepare(two_jAB, two_jC, two_J);
    const ClebschGordanTable::Column second = second_table.column(two_m);
    // The loop's state in locals, which the lines written cannot alias. The estimate is
    // second × first.
    const SettleRule rule = SettleRule::of(
        memo, times(largest_estimate(second.error), largest_estimate(first.error())));
    MirrorTexts::Cursor images = mirror.begin_state(
        two_m,
        mirror_sign_doubled(two_jA, two_jB, two_jAB) * mirror_sign_doubled(two_jAB, two_jC, two_J),
        most_terms);
    const SpinText *const base_B = texts_B.base(), *const base_C = texts_C.base();
    // For jA = jB, the term of mA, mB is (-1)^(jA + jB - jAB) times that of mB, mA (the first
    // coupling's swap symmetry; mAB and mC stay): a term with mB < mA takes the settled text of
    // that earlier term, found by where each mA's row of terms starts. A state whose image gives
    // its texts keeps none of its own to take them from.
    const bool swapped = two_jA == two_jB && images.keeps_texts();
    const int swap_sign = mirror_sign_doubled(two_jA, two_jB, two_jAB);
    const CoefficientText* const kept = images.kept;
    int* const row_first = rows.data();
    int* const row_lowest = rows.data() + two_jA + 1;
    int terms = 0;
    bool evaluation_ready = false;
    for (int two_mA = -two_jA; two_mA <= two_jA; two_mA += 2) {
      // mAB = mA + mB within [-jAB, jAB], and mC = M - mAB within [-jC, jC].
      const int highest = std::min({two_jB, two_jAB - two_mA, two_m + two_jC - two_mA});
      const int lowest = std::max({-two_jB, -two_jAB - two_mA, two_m - two_jC - two_mA});
      if (lowest > highest) continue;
      row_first[(two_mA + two_jA) / 2] = terms;
      row_lowest[(two_mA + two_jA) / 2] = lowest;
      terms += (highest - lowest) / 2 + 1;
      outer.extend(start, outer_slots, &two_mA, 1);
      const double* first_value = first.of(two_mA, lowest);
      const double* second_value = second.values + (two_mA + lowest - second.two_ma_lowest) / 2;
      for (int two_mB = lowest; two_mB <= highest; two_mB += 2, ++first_value, ++second_value) {
        char* at = lines.begin();
        if (swapped && two_mB < two_mA) {
          const int row = (two_mB + two_jA) / 2;
          const CoefficientText& partner = kept[row_first[row] + (two_mA - row_lowest[row]) / 2];
          if (partner.kind != CoefficientText::unsettled) {
            at = put_partner_text(at, images, partner, swap_sign);
            lines.end(put_ket_end(outer.put(at), base_B, two_mB, base_C, two_m - two_mA - two_mB));
            continue;
          }
        }
        char* end = put_term_coefficient(at, images, rule, *second_value * *first_value, [&] {
          if (!evaluation_ready) {
            coefficient.firsts.prepare({jAB, 0, 0, 0}, jA, jB);
            coefficient.seconds.prepare({jAB, J, M, jC}, jAB, 0);
            coefficient.jA = jA;
            coefficient.jB = jB;
            coefficient.jC = jC;
            coefficient.jAB = jAB;
            coefficient.J = J;
            coefficient.M = M;
            evaluation_ready = true;
          }
          // The projections as the generator's loops hold them.
          coefficient.mA = upward_projection(jA, two_mA * 0.5);
          coefficient.mB = upward_projection(jB, two_mB * 0.5);
          coefficient.mAB = upward_projection(jAB, coefficient.mA + coefficient.mB);
          coefficient.mC = upward_projection(jC, M - coefficient.mAB);
          return coefficient.evaluated();
        });
        at = outer.put(end);
        lines.end(put_ket_end(at, base_B, two_mB, base_C, two_m - two_mA - two_mB));
      }
    }
    mirror.end_state(images);
  });
}

}  // namespace

int run_three_momenta(const CouplingOrder& order, int exact_form_bound) {
  print_out("Addition of Three Angular Momenta j1, j2 and j3\n");
  print_out("%s", order.coupling_line);
  print_out("\n\nInput j1, j2 and j3 as decimals separated by commas or -1 to end: ");
  double j[3];
  if (!read_typed_spins(3, j, "\n!! Expected j1, j2 and j3 as decimals separated by commas\n")) {
    return 0;
  }
  const double states = (j[0] * 2 + 1) * (j[1] * 2 + 1) * (j[2] * 2 + 1);
  print_out("\n     There are %1.0lf %s states.\n", states, order.coupled_ket);
  print_out("%s", expansion_note_line);
  start_expansion(states);

  const double jA = j[order.a], jB = j[order.b], jC = j[order.c];
  const double ket_j[] = {jA, jB, jC};
  if (dialogue_lines_serve(ket_j, 3)) {
    dialogue_states(order, j, exact_form_bound);
  } else {
    long long number = 0;
    three_momenta_states(order, j, [&](const double coupled[3]) {
      print_state_header(++number, ket_j, 3, coupled, 3);
      const int sign = mirror_sign(jA, jB, coupled[0]) * mirror_sign(coupled[0], jC, coupled[1]);
      TermPrinter printer(ket_j, 3, exact_form_bound, {doubled_if_half_whole(coupled[2]), sign});
      three_momenta_terms_into(order, j, coupled[0], coupled[1], coupled[2], printer);
    });
  }
  finish_expansion();
  return 0;
}
