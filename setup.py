"""Builds the compiled module angmom._angmom with the project's CMake for `pip install .` and
`pip wheel .`: the library and the module are configured without the tests, for the interpreter
that runs this, and the module (which links the static library) is copied where setuptools packs
it. The version is the project's: its project() line, or while that has none, the library's.

CMake's build tree is in setuptools' temporary folder (under build-python); CMAKE_BUILD_PARALLEL_LEVEL sets its jobs
(4 unless set)."""
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent


def project_version():
    project = re.search(r"^project\([^)]*\bVERSION\s+([\d.]+)",
                        (ROOT / "CMakeLists.txt").read_text(encoding="utf-8"), re.M)
    if project is None:
        project = re.search(r"^set\(angmom_version ([\d.]+)\)",
                            (ROOT / "library" / "CMakeLists.txt").read_text(encoding="utf-8"),
                            re.M)
    return project.group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = Path(self.build_temp).resolve() / "cmake"
        subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build), "-DBUILD_TESTING=OFF",
                        "-DCMAKE_BUILD_TYPE=Release", f"-DPython3_EXECUTABLE={sys.executable}"],
                       check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "4")
        subprocess.run(["cmake", "--build", str(build), "--target", "angmom_python", "-j", jobs],
                       check=True)
        built = sorted((build / "python" / "angmom").glob("_angmom.*.so"))
        if len(built) != 1:
            raise RuntimeError(f"CMake built no single module in {build}/python/angmom: {built}")
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built[0], target)


# Beside the README's CMake build tree (build), not inside it.
setup(version=project_version(), ext_modules=[Extension("angmom._angmom", sources=[])],
      cmdclass={"build_ext": CMakeBuild}, options={"build": {"build_base": "build-python"}})
