"""The documents of the command line: the README's examples run on an install under a fresh
~/.local, their LaTeX and the expansions' larger tables through pdflatex with no overfull box,
and the manual pages rendered by groff and man without a warning.

Run by CTest with the build folder, the source folder and the compiler named in the
environment (BUILD_DIR, SOURCE_DIR); pdflatex, groff and man are Debian's texlive-latex-base,
groff-base and man-db, which CI installs.
"""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

BUILD = os.environ["BUILD_DIR"]
SOURCE = os.environ["SOURCE_DIR"]
README = os.path.join(SOURCE, "README.md")
PROGRAMS = ["add_two", "add_three_12", "add_three_13", "add_three_23", "add_four_serial",
            "add_four_pair", "coupling_3j", "recoupling_6j", "recoupling_9j", "angmom"]


def read(path, encoding="utf-8"):
    with open(path, encoding=encoding) as text:
        return text.read()


def readme_blocks(language):
    """The fenced blocks of the README in `language`, in order."""
    text = read(README)
    return re.findall(r"^```" + language + r"\n(.*?)^```\n", text, re.S | re.M)


def console_examples():
    """Each `$ command` of the README's console blocks with the output lines after it."""
    examples = []
    for block in readme_blocks("console"):
        for line in block.splitlines(keepends=True):
            if line.startswith("$ "):
                examples.append([line[2:].rstrip("\n"), ""])
            elif examples:
                examples[-1][1] += line
    return examples


class Install:
    """The build installed under a temporary HOME's ~/.local, as the README installs it."""
    home = None

    @classmethod
    def get(cls):
        if cls.home is None:
            cls.home = tempfile.mkdtemp(prefix="angmom-home-")
            subprocess.run(["cmake", "--install", BUILD, "--prefix",
                            os.path.join(cls.home, ".local")],
                           check=True, stdout=subprocess.DEVNULL)
        return cls.home


def run_in_home(command, home, folder):
    """`command` in bash with HOME=home and ~/.local/bin first on PATH, as the README says."""
    environment = dict(os.environ, HOME=home,
                       PATH=os.path.join(home, ".local", "bin") + ":" + os.environ["PATH"])
    environment.pop("LD_LIBRARY_PATH", None)
    # A sanitized build's library needs the AddressSanitizer runtime loaded first into the
    # uninstrumented programs that the README compiles.
    if os.environ.get("ASAN_RUNTIME") and "-langmom" in command:
        environment.update(LD_PRELOAD=os.environ["ASAN_RUNTIME"], ASAN_OPTIONS="detect_leaks=0")
    return subprocess.run(["bash", "-c", command], cwd=folder, env=environment,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)


def compile_latex(body, folder, name):
    """pdflatex on an article holding `body`; gives the log's overfull and error lines."""
    document = ("\\documentclass{article}\n\\usepackage{amsmath}\n\\begin{document}\n" + body +
                "\\end{document}\n")
    with open(os.path.join(folder, name + ".tex"), "w", encoding="utf-8") as out:
        out.write(document)
    result = subprocess.run(["pdflatex", "-interaction=nonstopmode", "-halt-on-error",
                             name + ".tex"], cwd=folder, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, timeout=120)
    log = read(os.path.join(folder, name + ".log"), "latin-1")
    problems = [line for line in log.splitlines()
                if line.startswith("Overfull") or line.startswith("!")]
    if result.returncode != 0 and not problems:
        problems = ["pdflatex failed with status %d" % result.returncode]
    return problems


class ReadmeExamples(unittest.TestCase):
    def test_console_examples_print_what_the_readme_shows(self):
        home = Install.get()
        folder = tempfile.mkdtemp(prefix="angmom-readme-")
        # The C and C++ examples, under the names the README gives them.
        with open(os.path.join(folder, "use.c"), "w", encoding="utf-8") as out:
            out.write(readme_blocks("c")[0])
        with open(os.path.join(folder, "use.cpp"), "w", encoding="utf-8") as out:
            out.write(readme_blocks("cpp")[0])
        examples = console_examples()
        self.assertGreater(len(examples), 10)
        for command, expected in examples:
            with self.subTest(command=command):
                result = run_in_home(command, home, folder)
                self.assertEqual(result.stdout.decode("utf-8"), expected,
                                 result.stderr.decode("utf-8", "replace"))
        shutil.rmtree(folder)

    def test_latex_of_the_readme_and_large_tables_has_no_overfull_box(self):
        home = Install.get()
        folder = tempfile.mkdtemp(prefix="angmom-latex-")
        commands = [command for command, _ in console_examples() if "--format=latex" in command]
        commands += ["add_two --format=latex 3 2", "add_four_pair --format=latex 1 1 1 1",
                     "add_three_13 --format=latex 5/2 2 3/2", "add_two --format=latex 40 30",
                     "coupling_3j --format=latex 3/2 1/2 1 1/2 -1/2 0",
                     "coupling_3j --format=latex 1000 1000 1000 0 0 0",
                     "recoupling_6j --format=latex 1/2 1/2 1 1/2 1/2 0"]
        for number, command in enumerate(commands):
            with self.subTest(command=command):
                result = run_in_home(command, home, folder)
                self.assertEqual(result.returncode, 0, result.stderr)
                body = result.stdout.decode("utf-8")
                if "align*" not in body:
                    body = "\\[ " + body.strip() + " \\]\n"  # a calculator's equation
                self.assertEqual(compile_latex(body, folder, "table%d" % number), [])
        shutil.rmtree(folder)


class ManualPages(unittest.TestCase):
    def pages(self):
        folder = os.path.join(SOURCE, "man")
        return sorted(os.path.join(folder, name) for name in os.listdir(folder)
                      if re.search(r"\.[13]$", name))

    def test_every_program_and_the_library_has_a_page(self):
        names = {os.path.basename(page) for page in self.pages()}
        self.assertEqual(names, {program + ".1" for program in PROGRAMS} | {"angmom.3"})

    def test_pages_render_without_warnings_with_see_also_last(self):
        for page in self.pages():
            with self.subTest(page=os.path.basename(page)):
                groff = subprocess.run(["groff", "-ww", "-man", "-Tutf8", page],
                                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                self.assertEqual(groff.returncode, 0)
                self.assertEqual(groff.stderr.decode(), "")
                text = read(page)
                sections = re.findall(r"^\.SH (.*)$", text, re.M)
                self.assertEqual(sections[-1], "SEE ALSO")
                self.assertNotIn(".so ", text)
                if shutil.which("man"):
                    man = subprocess.run(["man", "-l", page], stdout=subprocess.PIPE,
                                         stderr=subprocess.PIPE,
                                         env=dict(os.environ, MANWIDTH="80", MAN_KEEP_FORMATTING=""))
                    self.assertEqual(man.returncode, 0, man.stderr)
                    self.assertEqual(man.stderr.decode(), "")

    def test_installed_pages_carry_the_version_of_the_programs(self):
        home = Install.get()
        version = run_in_home("coupling_3j --version", home, home).stdout.decode().split()[-1]
        self.assertRegex(version, r"^\d+\.\d+\.\d+$")
        for program in PROGRAMS:
            page = os.path.join(home, ".local", "share", "man", "man1", program + ".1")
            title = read(page).splitlines()[0]
            self.assertIn('"angmom suite %s"' % version, title)
            with self.subTest(program=program):
                result = run_in_home(program + " --version", home, home)
                self.assertEqual(result.stdout.decode(),
                                 "%s (angmom suite) %s\n" % (program, version))
        pc = read(os.path.join(home, ".local", "lib", "pkgconfig", "angmom.pc"))
        self.assertIn("Version: " + version, pc)


class HelpTexts(unittest.TestCase):
    def test_help_is_within_80_columns_and_offers_batches_only_where_read(self):
        for program in PROGRAMS:
            with self.subTest(program=program):
                result = subprocess.run([os.path.join(BUILD, program), "--help"],
                                        stdout=subprocess.PIPE)
                text = result.stdout.decode("utf-8")
                self.assertEqual(result.returncode, 0)
                for line in text.splitlines():
                    self.assertLessEqual(len(line), 79, line)
                batch = (program + " [OPTION]... -\n") in text
                self.assertEqual(batch, program.startswith(("coupling", "recoupling")))


if __name__ == "__main__":
    unittest.main()
