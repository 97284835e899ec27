// The dialogue of an expansion program, run from its descriptor.
#include "expansion_program.h"

#include "four_momenta.h"
#include "three_momenta.h"
#include "two_momenta.h"

// The two four-momenta schemes share the return after the switch; with no default case, a compiler
// can warn when a new scheme is left out here.
int typed_spin_count(const ExpansionProgram& program) {
  switch (program.scheme) {
    case ExpansionScheme::two:
      return 2;
    case ExpansionScheme::three:
      return 3;
    case ExpansionScheme::four_serial:
    case ExpansionScheme::four_pair:
      break;
  }
  return 4;
}

int run_expansion_dialogue(const ExpansionProgram& program) {
  const int bound = program.exact_form_bound;
  switch (program.scheme) {
    case ExpansionScheme::two:
      return run_add_two(bound);
    case ExpansionScheme::three:
      // Three programs share this scheme, so order and texts must come from the descriptor: {0, 2,
      // 1} couples j1 with j3, then j2.
      return run_three_momenta({program.order[0], program.order[1], program.order[2],
                                program.coupling_line, program.coupled_ket},
                               bound);
    case ExpansionScheme::four_serial:
      // Only the scheme and bound are passed on, because run_four_momenta picks the matching
      // descriptor, and so its texts, by scheme.
      return run_four_momenta(FourMomentaScheme::serial, bound);
    case ExpansionScheme::four_pair:
      break;
  }
  return run_four_momenta(FourMomentaScheme::pair, bound);
}
