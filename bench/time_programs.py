"""Times each expansion program of a build on fixed inputs against cat writing the same bytes to
the same destination, and prints the ratios. Every program runs detached from any terminal and
writes to a file, as does cat, so there is no key wait."""
import os
import statistics
import subprocess
import sys
import tempfile
import time

FAST = sys.argv[1]
CASES = [
    ("add_two", "20,20"),
    ("add_three_12", "4,4,4"),
    ("add_four_serial", "1.5,1.5,1.5,1.5"),
    ("add_four_serial", "2,2,2,2"),
    ("add_four_pair", "1.5,1.5,1.5,1.5"),
    ("add_four_pair", "2,2,2,2"),
]


def run_time(command, input_path, output_path):
    with open(input_path, "rb") as stdin, open(output_path, "wb") as stdout:
        start = time.perf_counter()
        subprocess.run(command, stdin=stdin, stdout=stdout, check=True, start_new_session=True)
        return time.perf_counter() - start


def median_time(command, input_path, output_path, least_runs, least_seconds):
    times = []
    while len(times) < least_runs or (sum(times) < least_seconds and len(times) < 200):
        times.append(run_time(command, input_path, output_path))
    return statistics.median(times)


with tempfile.TemporaryDirectory() as folder:
    print("%-16s %-16s %9s %10s %9s %10s" % ("program", "input", "bytes", "ms", "cat ms", "ratio"))
    for program, typed in CASES:
        typed_path = os.path.join(folder, "typed")
        with open(typed_path, "w") as typed_file:
            typed_file.write(typed + "\n")
        out = os.path.join(folder, "program.out")
        cat_out = os.path.join(folder, "cat.out")
        program_time = median_time([os.path.join(FAST, program)], typed_path, out, 11, 1.0)
        cat = median_time(["cat"], out, cat_out, 11, 1.0)
        print("%-16s %-16s %9d %10.2f %9.2f %10.2f" % (
            program, typed, os.path.getsize(out), program_time * 1e3, cat * 1e3,
            program_time / cat))
