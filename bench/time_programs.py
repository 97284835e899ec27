"""Times each expansion program on fixed inputs, side by side in one run, against the build with
the literal exact-form search and projection scan and against cat writing the same bytes to the
same destination, and prints the ratios. Every program runs detached from any terminal, so the
final key wait ends at once; its output goes to a file, as does cat's."""
import os
import statistics
import subprocess
import sys
import tempfile
import time

FAST, LITERAL = sys.argv[1], sys.argv[2]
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
    print("%-16s %-16s %9s %10s %12s %9s %14s %10s" % (
        "program", "input", "bytes", "fast ms", "literal ms", "cat ms", "literal/fast",
        "fast/cat"))
    for program, typed in CASES:
        typed_path = os.path.join(folder, "typed")
        with open(typed_path, "w") as typed_file:
            typed_file.write(typed + "\n")
        fast_out = os.path.join(folder, "fast.out")
        literal_out = os.path.join(folder, "literal.out")
        cat_out = os.path.join(folder, "cat.out")
        fast = median_time([os.path.join(FAST, program)], typed_path, fast_out, 11, 1.0)
        literal = median_time([os.path.join(LITERAL, program)], typed_path, literal_out, 1, 0.0)
        with open(fast_out, "rb") as a, open(literal_out, "rb") as b:
            if a.read() != b.read():
                sys.exit("%s %s: the fast and literal outputs differ" % (program, typed))
        cat = median_time(["cat"], fast_out, cat_out, 11, 1.0)
        print("%-16s %-16s %9d %10.2f %12.1f %9.2f %14.0f %10.2f" % (
            program, typed, os.path.getsize(fast_out), fast * 1e3, literal * 1e3, cat * 1e3,
            literal / fast, fast / cat))
