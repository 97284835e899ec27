#!/usr/bin/env bash
# Benchmarks: builds the suite, times the expansion programs against cat writing the same bytes,
# then runs the kernel's Google Benchmark (which also times the exact-form search against the
# full search over every fraction), then the library's against GSL and the kernel.
set -euo pipefail
cd "$(dirname "$0")/.."

# GSL is only needed here, so it is installed here if missing (Debian's libgsl-dev).
if ! dpkg-query -W -f='${Status}' libgsl-dev 2>/dev/null | grep -q "install ok installed"; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends libgsl-dev
fi

jobs=$(nproc)
cmake -S . -B build-bench -DSUITE_BENCHMARKS=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build-bench -j "$jobs" >/dev/null
python3 bench/time_programs.py build-bench
build-bench/bench/kernel_benchmark "$@"
build-bench/bench/library_benchmark "$@"
build-bench/bench/rotation_benchmark "$@"
