#!/usr/bin/env bash
# Benchmarks: builds the suite and the literal reference build (exact forms searched through every
# fraction, every combination of projections scanned), times the expansion programs against it
# and against cat, then runs the kernel's Google Benchmark.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
cmake -S . -B build-bench -DSUITE_BENCHMARKS=ON >/dev/null
cmake --build build-bench -j "$jobs" >/dev/null
cmake -S . -B build-literal -DSUITE_LITERAL=ON >/dev/null
cmake --build build-literal -j "$jobs" --target add_two add_three_12 add_four_serial add_four_pair >/dev/null
python3 bench/time_programs.py build-bench build-literal
build-bench/kernel_benchmark "$@"
