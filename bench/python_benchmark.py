"""The Python package's calls beside the C library's on the same symbols, in one run.

For every admissible 3j symbol, Clebsch-Gordan coefficient and 6j symbol with every 2j <= 20
(the workloads of library_benchmark), each in the same order as bench/python_c_loop builds
them, it times, per symbol and as the best of several passes:
  C          the library's double function in a C loop (python_c_loop);
  int/float  the Python function called once per symbol with int spins where whole and float
             spins where half-whole (itertools.starmap, the least a Python loop adds; a plain
             `for` loop adds about 30 ns more), and with float spins only;
  array      one call on float64 arrays of all the workload's spins, per element;
  exact      the C exact function (into a buffer) in a C loop, and the Python call with
             exact=True per symbol (a plain loop);
then the throughput of 4 threads, each evaluating the 6j workload's arrays, against 1 thread.
It prints a Markdown table with each Python time's ratio to C's (the bounds we hold it to: 5 for a
scalar call, 1.5 for an array, 3 for an exact call).

Usage: python3 bench/python_benchmark.py [BUILD], with BUILD a build tree configured with
-DSUITE_BENCHMARKS=ON and built (default: build); it imports the package from BUILD/python."""
import itertools
import os
import subprocess
import sys
import threading
import time
from collections import deque

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
sys.path.insert(0, os.path.join(build, "python"))

import angmom  # noqa: E402
import numpy  # noqa: E402


def triad(a, b, c):
    return (a + b + c) % 2 == 0 and abs(a - b) <= c <= a + b


def every_three_j(largest):
    return [(a, b, c, ma, mb, -ma - mb)
            for a in range(largest + 1) for b in range(largest + 1)
            for c in range(abs(a - b), min(a + b, largest) + 1, 2)
            for ma in range(-a, a + 1, 2) for mb in range(-b, b + 1, 2) if abs(ma + mb) <= c]


def every_clebsch_gordan(largest):
    return [(a, ma, b, mb, c, -mc) for a, b, c, ma, mb, mc in every_three_j(largest)]


def every_six_j(largest):
    return [(a, b, c, d, e, f)
            for a in range(largest + 1) for b in range(largest + 1)
            for c in range(abs(a - b), min(a + b, largest) + 1, 2)
            for d in range(largest + 1) for e in range(largest + 1) if triad(d, e, c)
            for f in range(largest + 1) if triad(a, e, f) and triad(d, b, f)]


WORKLOADS = [("3j", "3j every 2j<=20", angmom.three_j, every_three_j(20)),
             ("cg", "CG every 2j<=20", angmom.clebsch_gordan, every_clebsch_gordan(20)),
             ("6j", "6j every 2j<=20", angmom.six_j, every_six_j(20))]


def best(passes, work, count):
    """The best of `passes` runs of work(), per item, in nanoseconds."""
    times = []
    for _ in range(passes):
        start = time.perf_counter()
        work()
        times.append(time.perf_counter() - start)
    return min(times) / count * 1e9


def c_loop(workload):
    line = subprocess.run([os.path.join(build, "bench", "python_c_loop"), workload], check=True,
                          capture_output=True, text=True).stdout.split()
    return int(line[1]), float(line[2]), float(line[3])


def threads_ratio(function, columns, count=4):
    """Throughput of `count` threads, each evaluating the arrays, over one thread's."""
    def run_threads(n):
        threads = [threading.Thread(target=function, args=columns) for _ in range(n)]
        start = time.perf_counter()
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        return time.perf_counter() - start

    one = min(run_threads(1) for _ in range(5))
    many = min(run_threads(count) for _ in range(5))
    return count * one / many


def main():
    rows = []
    for workload, title, function, doubled in WORKLOADS:
        count, c_ns, c_exact_ns = c_loop(workload)
        assert count == len(doubled), (workload, count, len(doubled))
        mixed = [tuple(t // 2 if t % 2 == 0 else t / 2 for t in spins) for spins in doubled]
        floats = [tuple(t / 2 for t in spins) for spins in doubled]
        columns = tuple(numpy.array(doubled, dtype=numpy.float64).T / 2)
        # The same values every way.
        scalar = [function(*spins) for spins in mixed]
        assert numpy.array_equal(function(*columns), numpy.array(scalar))
        assert [function(*spins) for spins in floats] == scalar
        mixed_ns = best(7, lambda: deque(itertools.starmap(function, mixed), maxlen=0), count)
        float_ns = best(7, lambda: deque(itertools.starmap(function, floats), maxlen=0), count)
        array_ns = best(7, lambda: function(*columns), count)

        def exact_loop():
            for spins in mixed:
                function(*spins, exact=True)

        exact_ns = best(3, exact_loop, count)
        rows.append((title, count, c_ns, mixed_ns, float_ns, array_ns, c_exact_ns, exact_ns))

    print("| workload | symbols | C ns | int/float ns (x C) | float ns (x C) | array ns (x C) "
          "| C exact ns | exact ns (x C exact) |")
    print("|---|---|---|---|---|---|---|---|")
    for title, count, c_ns, mixed_ns, float_ns, array_ns, c_exact_ns, exact_ns in rows:
        print(f"| {title} | {count:,} | {c_ns:.1f} | {mixed_ns:.1f} ({mixed_ns / c_ns:.2f}) "
              f"| {float_ns:.1f} ({float_ns / c_ns:.2f}) | {array_ns:.1f} ({array_ns / c_ns:.2f}) "
              f"| {c_exact_ns:.0f} | {exact_ns:.0f} ({exact_ns / c_exact_ns:.2f}) |")
    six_j = WORKLOADS[2]
    columns = tuple(numpy.array(six_j[3], dtype=numpy.float64).T / 2)
    print(f"\n4 threads on the 6j workload's arrays: {threads_ratio(six_j[2], columns):.2f} "
          "times the throughput of 1 thread")


main()
