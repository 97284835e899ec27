"""Times each expansion program of a build on fixed inputs against cat writing the same bytes to
the same destination, in the dialogue and on the command line in each format, and prints the
ratios of their CPU times (user + system, medians of
repeated runs, the two taken in turn, and the median of the pairs' ratios, which holds when the
machine's speed drifts). Every program runs detached from any terminal and writes
to a file, as does cat, so there is no key wait; each output is checked to be the same bytes on
every run.

Usage: time_programs.py BUILD [dialogue|cli] [WORDS]: the optional second argument times only
the dialogue or only the command line, the third only the rows whose label has each of its
words (for example "csv add_two 40")."""
import filecmp
import os
import statistics
import subprocess
import sys
import tempfile

BUILD = sys.argv[1]
PART = sys.argv[2] if len(sys.argv) > 2 else "all"
MATCH = sys.argv[3] if len(sys.argv) > 3 else ""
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
# The command line: each format of these inputs.
CLI_CASES = [
    ("add_two", ["10", "10"]),
    ("add_two", ["20", "20"]),
    ("add_two", ["40", "40"]),
    ("add_two", ["100", "100"]),
    ("add_three_12", ["6", "6", "6"]),
    ("add_four_pair", ["3", "3", "3", "3"]),
]
FORMATS = ["text", "csv", "json", "latex"]


def cpu_time(command, input_path, output_path):
    """The CPU time of one run, from the kernel's accounting of the finished child."""
    with open(input_path, "rb") as stdin, open(output_path, "wb") as stdout:
        child = subprocess.Popen(command, stdin=stdin, stdout=stdout, start_new_session=True)
        _, status, usage = os.wait4(child.pid, 0)
        if status != 0:
            sys.exit("%s failed with status %d" % (command[0], status))
        return usage.ru_utime + usage.ru_stime


def measure(command, typed_path, folder, label, least_runs, least_seconds):
    """Times `command` (reading typed_path) against cat of its output; prints one row."""
    if not all(word in label.split() for word in MATCH.split()):
        return
    out = os.path.join(folder, "program.out")
    first = os.path.join(folder, "first.out")
    cat_out = os.path.join(folder, "cat.out")
    cpu_time(command, typed_path, first)  # warm-up, and the bytes every run must repeat
    programs, cats, total = [], [], 0.0
    while len(programs) < least_runs or (total < least_seconds and len(programs) < 101):
        programs.append(cpu_time(command, typed_path, out))
        cats.append(cpu_time(["cat"], out, cat_out))
        total += programs[-1] + cats[-1]
        if not filecmp.cmp(first, out, shallow=False):
            sys.exit("%s printed different bytes on two runs" % label)
    program_ms, cat_ms = statistics.median(programs) * 1e3, statistics.median(cats) * 1e3
    ratios = [p / c if c > 0 else float("inf") for p, c in zip(programs, cats)]
    print("%-30s %11d %10.1f %10.1f %7.2f" % (
        label, os.path.getsize(out), program_ms, cat_ms, statistics.median(ratios)))
    os.remove(first)


with tempfile.TemporaryDirectory() as folder:
    print("%-30s %11s %10s %10s %7s" % ("dialogue: program input", "bytes", "cpu ms", "cat ms",
                                         "ratio"))
    for program, typed in CASES if PART in ("all", "dialogue") else []:
        typed_path = os.path.join(folder, "typed")
        with open(typed_path, "w") as typed_file:
            typed_file.write(typed + "\n")
        measure([os.path.join(BUILD, program)], typed_path, folder,
                "%-16s %s" % (program, typed), 11, 3.0)
    # The command line reads no input; long runs are timed fewer times (at least three).
    print()
    print("%-30s %11s %10s %10s %7s" % ("command line: format, input", "bytes", "cpu ms",
                                         "cat ms", "ratio"))
    for program, arguments in CLI_CASES if PART in ("all", "cli") else []:
        for output_format in FORMATS:
            command = [os.path.join(BUILD, program), "--format=" + output_format] + arguments
            measure(command, os.devnull, folder,
                    "%-6s %s %s" % (output_format, program, " ".join(arguments)), 3, 3.0)
