#!/usr/bin/env python3
"""Every program a test, benchmark or script runs comes from a package that
scripts/packages-build.txt or scripts/packages-test.txt names, or from one that
every Debian system has (priority "required" or essential, what a minimal
debootstrap installs). A machine that happens to have a tool already would
otherwise hide a missing install step until a fresh machine fails.

It finds the programs by how this project looks for them: the tests' tool
checks (testenv::HaveTool and the macros over it, with their literal names or a
literal list the check loops over), shell `command -v` and `for t in ...; do
command -v`, Python's shutil.which and subprocess calls whose program is a
literal, plus the few the harness itself runs (HARNESS). Exit 1 names each
program that is missing or whose package no list names.
    scripts/check_test_tools.py
"""
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
FOLDERS = ("tests", "bench", "fuzz", "scripts", "tools")
# Run by test.sh, CTest's scripts and the window tests themselves; the sanitizers
# run llvm-symbolizer to name the functions of their reports.
HARNESS = ("clang++", "ctest", "cmake", "ninja", "Xvfb", "xdotool", "import", "unshare", "python3",
           "llvm-symbolizer")
# Programs a script only mentions to install or report, not to run.
NOT_RUN = {"sudo", "apt-get", "dpkg-query", "dpkg"}

C_CHECK = re.compile(r'(?:HaveTool|HayHerramienta|REQUIRE_[A-Z_]*TOOL)\(\s*"([\w.+-]+)"')
C_LOOP = re.compile(r'for \(const char\* (?:herramienta|tool|programa)\s*:\s*\{([^}]*)\}\)')
SH_LOOP = re.compile(r'for \w+ in ([\w .+-]+); do command -v')
SH_CHECK = re.compile(r'command -v ([\w.+-]+)')
PY_WHICH = re.compile(r'shutil\.which\(\s*"([\w.+-]+)"')
PY_RUN = re.compile(r'subprocess\.\w+\(\s*\[\s*"([\w.+-]+)"')


def programs():
    found = {name: "test harness" for name in HARNESS}
    for folder in FOLDERS:
        for base, dirs, files in os.walk(os.path.join(ROOT, folder)):
            dirs[:] = [d for d in dirs if d not in ("testdata", "data")]
            for f in files:
                if not f.endswith((".cpp", ".h", ".py", ".sh")):
                    continue
                path = os.path.join(base, f)
                with open(path, encoding="utf-8", errors="replace") as fh:
                    text = fh.read()
                names = C_CHECK.findall(text) + PY_WHICH.findall(text) + PY_RUN.findall(text)
                for loop in C_LOOP.findall(text):
                    names += re.findall(r'"([\w.+-]+)"', loop)
                for loop in SH_LOOP.findall(text):
                    names += loop.split()
                names += [n for n in SH_CHECK.findall(text) if not n.startswith("$")]
                for name in names:
                    if name not in NOT_RUN:
                        found.setdefault(name, os.path.relpath(path, ROOT))
    return found


def listed_packages():
    names = set()
    for list_file in ("packages-build.txt", "packages-test.txt"):
        with open(os.path.join(HERE, list_file)) as fh:
            for line in fh:
                line = line.split("#", 1)[0].strip()
                if line:
                    names.add(line)
    return names


def owner(program):
    """The package that installs `program` in a folder of the PATH, None when no
    folder has it, "?" when only files no package owns do (a local stand-in)."""
    seen = False
    for folder in os.environ.get("PATH", "").split(os.pathsep) + ["/usr/bin", "/bin", "/usr/sbin", "/sbin"]:
        path = os.path.join(folder, program)
        if not (os.path.isfile(path) and os.access(path, os.X_OK)):
            continue
        seen = True
        real = os.path.realpath(path)
        for candidate in (path, real, re.sub(r"^/usr/", "/", real), re.sub(r"^/usr/", "/", path)):
            r = subprocess.run(["dpkg", "-S", candidate], capture_output=True, text=True)
            if r.returncode == 0:
                return r.stdout.split(":", 1)[0].split(",")[0].strip()
    return "?" if seen else None


def direct_dependencies(packages):
    """The packages the listed ones depend on directly (a metapackage's real one)."""
    r = subprocess.run(["dpkg-query", "-W", "-f=${Pre-Depends},${Depends}\n"] + sorted(packages),
                       capture_output=True, text=True)
    return {re.split(r"[ :(]", alt.strip())[0] for line in r.stdout.splitlines()
            for dep in line.split(",") for alt in dep.split("|") if alt.strip()}


def on_every_system(package):
    r = subprocess.run(["dpkg-query", "-W", "-f=${Priority} ${Essential}", package],
                       capture_output=True, text=True)
    fields = r.stdout.split()
    return r.returncode == 0 and ("required" in fields or "yes" in fields)


def main():
    listed = listed_packages()
    listed |= direct_dependencies(listed)
    faults = []
    for program, where in sorted(programs().items()):
        package = owner(program)
        if package is None:
            faults.append("%s (run by %s) is not installed" % (program, where))
        elif package == "?":
            faults.append("%s (run by %s) belongs to no Debian package" % (program, where))
        elif package.split(":")[0] not in listed and not on_every_system(package):
            faults.append("%s (run by %s) comes from %s, which no package list names" % (program, where, package))
    for fault in faults:
        print("check_test_tools: " + fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
