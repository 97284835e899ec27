#!/usr/bin/env bash
# Benchmarks: builds the suite, times the expansion programs against cat writing the same bytes,
# then runs the kernel's Google Benchmark (which also times the exact-form search against the
# full search over every fraction).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
cmake -S . -B build-bench -DSUITE_BENCHMARKS=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build-bench -j "$jobs" >/dev/null
python3 bench/time_programs.py build-bench
build-bench/bench/kernel_benchmark "$@"
