#!/usr/bin/env bash
# A coverage-guided fuzz campaign (libFuzzer, with AddressSanitizer and UndefinedBehaviorSanitizer)
# on the input reading and dispatch of one program family:
#   fuzz/run.sh expansions|calculators SECONDS
# Seeds are the typed inputs of the golden transcripts; the corpus grows in build-fuzz/corpus/,
# and any crash, leak or timeout is written to build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
family=${1:?expansions or calculators}
seconds=${2:-600}
if ! command -v clang++ >/dev/null || ! dpkg-query -W libclang-rt-14-dev >/dev/null 2>&1; then
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq clang libclang-rt-14-dev
fi
CXX=clang++ cmake -S . -B build-fuzz -DSUITE_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target "fuzz_$family" >/dev/null

# Seeds: the first byte picks the program, in the order the target lists them.
seeds=build-fuzz/seeds/$family
mkdir -p "$seeds" "build-fuzz/corpus/$family" build-fuzz/findings
if [ "$family" = expansions ]; then
  programs=(add_two add_three_12 add_three_13 add_three_23 add_four_serial add_four_pair)
else
  programs=(coupling_3j recoupling_6j recoupling_9j)
fi
for index in "${!programs[@]}"; do
  for input in tests/golden/"${programs[$index]}"/*.in; do
    { printf "\\x$(printf %02x "$index")"; cat "$input"; } >"$seeds/${programs[$index]}_$(basename "$input")"
  done
done

# Detached from any terminal, so the key wait ends at once.
setsid -w "build-fuzz/fuzz_$family" -max_total_time="$seconds" -timeout=60 -max_len=512 \
  -artifact_prefix=build-fuzz/findings/ -print_final_stats=1 \
  "build-fuzz/corpus/$family" "$seeds" </dev/null
