// add_two: the coupled states |j1,j2;j12,m12> of two angular momenta, each expanded in the
// product states |j1,j2;m1,m2> with its Clebsch-Gordan coefficients.
#include "two_momenta.h"

#include <algorithm>
#include <cmath>

#include "console.h"
#include "dialogue_lines.h"
#include "expansion_program.h"
#include "kernel.h"
#include "term_printer.h"

namespace {

// <j1 m1, j2 m2 | J M>, evaluated on its own where the table's estimate leaves the print open.
class SingleCoefficient final : public TermCoefficient {
 public:
  SingleCoefficient(double j1, double j2, double J, double M) : j1_(j1), j2_(j2), J_(J), M_(M) {}
  double evaluated() const override { return clebsch_gordan(j1_, m1, j2_, m2, J_, M_); }
  double m1 = 0, m2 = 0;

 private:
  double j1_, j2_, J_, M_;
};

}  // namespace

template <class Sink>
void two_momenta_terms_into(double j1, double j2, double J, double M, Sink& sink) {
  // The coefficients of one J serve all its 2J + 1 states.
  static ClebschGordanTable table;
  ClebschGordanTable::Column column = {nullptr, 0, 0.0};
  if constexpr (reads_coupling_tables<Sink>) {
    table.prepare(doubled_if_half_whole(j1), doubled_if_half_whole(j2), doubled_if_half_whole(J));
    column = table.column(doubled_if_half_whole(M));
  }
  SingleCoefficient coefficient(j1, j2, J, M);
  coefficient.estimate.error = column.error;
  // m2 = M - m1 must lie within [-j2, j2]. The column's index of m1 is counted down with it.
  const double m1_highest = std::min(j1, M + j2);
  int index = (doubled_if_half_whole(m1_highest) - column.two_ma_lowest) / 2;
  for (double m1 = m1_highest; m1 >= std::max(-j1, M - j2); m1 -= 1.0, --index) {
    const double m[] = {downward_projection(j1, m1), downward_projection(j2, M - m1)};
    if (reads_coupling_tables<Sink> && sink.wants_estimate()) {
      coefficient.estimate.value = column.values[index];
    }
    coefficient.m1 = m[0];
    coefficient.m2 = m[1];
    sink.term(m, coefficient);
  }
}

void two_momenta_terms(double j1, double j2, double J, double M, TermSink& sink) {
  two_momenta_terms_into(j1, j2, J, M, sink);
}

void two_momenta_terms(double j1, double j2, double J, double M, ExactTermSink& sink) {
  two_momenta_terms_into(j1, j2, J, M, sink);
}

void two_momenta_states(double j1, double j2, const std::function<void(const double[2])>& state) {
  for (double J = j1 + j2; J >= std::fabs(j1 - j2); J -= 1.0) {
    for (double M = J; M >= -J; M -= 1.0) {
      const double coupled[] = {J, M};
      state(coupled);
    }
  }
}

const ExpansionProgram add_two_program = {
    "add_two",
    ExpansionScheme::two,
    {0, 1, 2},
    nullptr,
    "|j1,j2;j12,m12>",
    "\n |j1,j2;j12,m12> = \xE4 <j1,j2;m1,m2|j1,j2;j12,m12>|j1,j2;m1,m2>\n",
    "Prints the coupled states |j1,j2;j12,m12> of two angular momenta, each expanded in the\n"
    "product states with its Clebsch-Gordan coefficients.\n",
    "  add_two 1/2 1/2\n"
    "  add_two --format=latex 1 1/2\n"
    "  add_two --format=csv 3/2 1\n",
    100};

namespace {

// The dialogue's states and terms, each state's terms from its column of the coupling table:
// m1 down from its highest value, the coefficients read down the column, the texts of m1 and m2
// from the table of spin texts.
void dialogue_states(const double spins[2], int exact_form_bound) {
  const double j1 = spins[0], j2 = spins[1];
  const int two_j1 = doubled_if_half_whole(j1), two_j2 = doubled_if_half_whole(j2);
  static ClebschGordanTable table;
  static MirrorTexts mirror;
  ExactFormMemo& memo = exact_form_memo(exact_form_bound);
  ProjectionTexts texts_1, texts_2;
  texts_1.prepare(j1, false);
  texts_2.prepare(j2, false);
  KetStart start;
  start.set_spins(spins, 2);
  StateHeaders headers(start);
  PendingLines pending;
  const auto most_terms = static_cast<std::size_t>(std::min(two_j1, two_j2) + 1);
  two_momenta_states(j1, j2, [&](const double coupled[2]) {
    TermLines lines(pending);
    lines.end(headers.put(lines.begin_header(), coupled, 2));
    const double J = coupled[0], M = coupled[1];
    const int two_J = doubled_if_half_whole(J), two_m = doubled_if_half_whole(M);
    table.prepare(two_j1, two_j2, two_J);
    const ClebschGordanTable::Column column = table.column(two_m);
    // The loop's state in locals, which the lines written cannot alias.
    const SettleRule rule = SettleRule::of(memo, largest_estimate(column.error));
    MirrorTexts::Cursor images =
        mirror.begin_state(two_m, mirror_sign_doubled(two_j1, two_j2, two_J), most_terms);
    const SpinText *const base_1 = texts_1.base(), *const base_2 = texts_2.base();
    // m2 = M - m1 must lie within [-j2, j2].
    const int highest = std::min(two_j1, two_m + two_j2),
              lowest = std::max(-two_j1, two_m - two_j2);
    const double* value = column.values + (highest - column.two_ma_lowest) / 2;
    // For j1 = j2, <j1 m1, j2 m2 | J M> = (-1)^(j1 + j2 - J) <j1 m2, j2 m1 | J M>: the terms of
    // the second half of a state are those of the first in reverse order, with the sign of the
    // mirror image, and take their settled texts as the image does. A state whose image gives
    // its texts keeps none of its own to take them from.
    const int sign = mirror_sign_doubled(two_j1, two_j2, two_J);
    const bool swapped = two_j1 == two_j2 && images.keeps_texts();
    const CoefficientText* const kept = images.kept;
    const int last = (highest - lowest) / 2;
    for (int two_m1 = highest, k = 0; two_m1 >= lowest; two_m1 -= 2, --value, ++k) {
      char* at = lines.begin();
      const CoefficientText* partner = kept + (last - k);
      if (swapped && last - k < k && partner->kind != CoefficientText::unsettled) {
        at = put_partner_text(at, images, *partner, sign);
      } else {
        at = put_term_coefficient(at, images, rule, *value, [&] {
          // The projections as the generator's loop holds them.
          const double m1 = downward_projection(j1, two_m1 * 0.5);
          const double m2 = downward_projection(j2, (two_m - two_m1) * 0.5);
          return clebsch_gordan(j1, m1, j2, m2, J, M);
        });
      }
      lines.end(put_ket_end(start.put(at), base_1, two_m1, base_2, two_m - two_m1));
    }
    mirror.end_state(images);
  });
}

}  // namespace

int run_add_two(int exact_form_bound) {
  print_out("Addition of Two Angular Momenta j1 and j2\n");
  print_out("\n\nInput j1 and j2 as decimals separated by commas or -1 to end: ");
  double spins[2];
  if (!read_typed_spins(2, spins, "\n!! Expected j1 and j2 as decimals separated by commas\n")) {
    return 0;
  }
  const double j1 = spins[0], j2 = spins[1];

  const double states = (j1 * 2 + 1) * (j2 * 2 + 1);
  print_out("\n     There are %1.0lf %s states where,\n", states, add_two_program.coupled_ket);
  print_out("%s ", add_two_program.formula_line);
  print_out("%s", expansion_note_line);
  start_expansion(states);

  if (dialogue_lines_serve(spins, 2)) {
    dialogue_states(spins, exact_form_bound);
  } else {
    long long number = 0;  // 64 bits: large four-spin runs pass 2^31 states.
    two_momenta_states(j1, j2, [&](const double coupled[2]) {
      print_state_header(++number, spins, 2, coupled, 2);
      TermPrinter printer(spins, 2, exact_form_bound,
                          {doubled_if_half_whole(coupled[1]), mirror_sign(j1, j2, coupled[0])});
      two_momenta_terms_into(j1, j2, coupled[0], coupled[1], printer);
    });
  }
  finish_expansion();
  return 0;
}
