"""Times each expansion program of a build on fixed inputs against cat writing the same bytes to
the same destination, and prints the ratios of their CPU times (user + system, medians of
repeated runs, the two taken in turn, and the median of the pairs' ratios, which holds when the
machine's speed drifts). Every program runs detached from any terminal and writes
to a file, as does cat, so there is no key wait; each output is checked to be the same bytes on
every run."""
import filecmp
import os
import statistics
import subprocess
import sys
import tempfile

BUILD = sys.argv[1]
CASES = [
    ("add_two", "10,10"),
    ("add_two", "20,20"),
    ("add_two", "40,40"),
    ("add_two", "60,60"),
    ("add_two", "100,100"),
    ("add_three_12", "4,4,4"),
    ("add_three_12", "6,6,6"),
    ("add_four_serial", "2,2,2,2"),
    ("add_four_serial", "3,3,3,3"),
    ("add_four_pair", "2,2,2,2"),
    ("add_four_pair", "3,3,3,3"),
]


def cpu_time(command, input_path, output_path):
    """The CPU time of one run, from the kernel's accounting of the finished child."""
    with open(input_path, "rb") as stdin, open(output_path, "wb") as stdout:
        child = subprocess.Popen(command, stdin=stdin, stdout=stdout, start_new_session=True)
        _, status, usage = os.wait4(child.pid, 0)
        if status != 0:
            sys.exit("%s failed with status %d" % (command[0], status))
        return usage.ru_utime + usage.ru_stime


with tempfile.TemporaryDirectory() as folder:
    print("%-16s %-10s %11s %10s %10s %7s" % ("program", "input", "bytes", "cpu ms", "cat ms",
                                               "ratio"))
    for program, typed in CASES:
        typed_path = os.path.join(folder, "typed")
        with open(typed_path, "w") as typed_file:
            typed_file.write(typed + "\n")
        out = os.path.join(folder, "program.out")
        first = os.path.join(folder, "first.out")
        cat_out = os.path.join(folder, "cat.out")
        command = [os.path.join(BUILD, program)]
        cpu_time(command, typed_path, first)  # warm-up, and the bytes every run must repeat
        programs, cats, total = [], [], 0.0
        while len(programs) < 11 or (total < 3.0 and len(programs) < 101):
            programs.append(cpu_time(command, typed_path, out))
            cats.append(cpu_time(["cat"], out, cat_out))
            total += programs[-1] + cats[-1]
            if not filecmp.cmp(first, out, shallow=False):
                sys.exit("%s %s printed different bytes on two runs" % (program, typed))
        program_ms, cat_ms = statistics.median(programs) * 1e3, statistics.median(cats) * 1e3
        ratios = [p / c if c > 0 else float("inf") for p, c in zip(programs, cats)]
        print("%-16s %-10s %11d %10.1f %10.1f %7.2f" % (
            program, typed, os.path.getsize(out), program_ms, cat_ms, statistics.median(ratios)))
        os.remove(first)
