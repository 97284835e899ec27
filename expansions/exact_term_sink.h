// A sink of terms that takes every coefficient from elsewhere, and the test by which the
// generators leave the coupling tables unread for it.
#ifndef EXPANSIONS_EXACT_TERM_SINK_H
#define EXPANSIONS_EXACT_TERM_SINK_H

#include <type_traits>

#include "expansion.h"

// A sink that wants the generators' terms and projections but none of their coefficients'
// estimates (the command line evaluates each coefficient exactly itself). The generators see it
// by its type: for such a sink they read no coupling table and keep no memo of coefficients
// (a TermCoefficient's evaluated() still gives its value, computed afresh), where for any other
// sink they prepare the tables and memos of every state and ask wants_estimate term by term.
class ExactTermSink : public TermSink {
 public:
  bool wants_estimate() final { return false; }

 protected:
  ~ExactTermSink() = default;
};

// Whether a generator given a sink of type Sink reads the coupling tables and keeps its memos.
template <class Sink>
constexpr bool reads_coupling_tables = !std::is_base_of_v<ExactTermSink, Sink>;

#endif  // EXPANSIONS_EXACT_TERM_SINK_H
