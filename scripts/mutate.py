#!/usr/bin/env python3
"""The mutation check: every mutant of scripts/mutants.txt must make a test fail.

For each mutant the original text is replaced in a scratch copy of the tree,
the affected test programs are rebuilt incrementally in a scratch build
folder kept across mutants (and across runs), run, and the file is restored.
A mutant is killed when a program fails (or does not finish in time), and
survives when they all pass. The check fails when a mutant survives, when
its original text is not found exactly once in its file (so the list keeps
up with the code), or when it does not build (a mutant that cannot compile
tests nothing).

An entry may also name a CTest test of a Windows leg, "msvc:TEST" or
"windows:TEST" (the viewer's tests, which run where the viewer runs): the
leg is built from the same scratch tree in a scratch folder of its own and
the test runs under Wine in a virtual X display.

Usage: scripts/mutate.py [--list FILE] [--work DIR] [--jobs N] [--only TEXT]
"""

import argparse
import dataclasses
import os
import shutil
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The test programs a change in a folder can reach, when an entry names none.
DEFAULT_TESTS = [
    ("src/math/", ["math_tests", "math_scalar_tests", "operations_tests"]),
    ("src/operations/", ["operations_tests"]),
    ("src/operator/", ["operator_tests", "operations_tests", "persistence_tests"]),
    ("src/host/", ["operator_tests", "operations_tests", "persistence_tests"]),
    ("sdk/", ["operator_tests", "operations_tests", "persistence_tests"]),
    ("standins/", ["operator_tests", "operations_tests", "persistence_tests"]),
    ("host_library/", ["host_library_tests", "demo_tests"]),
    ("demo/", ["demo_tests"]),
]
ALL_TESTS = ["math_tests", "math_scalar_tests", "operator_tests", "operations_tests", "memcheck_tests",
             "persistence_tests", "host_library_tests", "demo_tests"]
# The longest cases, left out unless an entry names them with a filter of
# its own ("demo_tests:DeepGraphs.*"): together they take longer than the
# rest of their programs, and only the mutants aimed at them need them.
SLOW_CASES = {
    "demo_tests": "DeepGraphs.EachLevelOfNestingFitsTheStackTheHostReserves:DeepGraphs.AMillionOperatorChainRunsInTheHost:"
                  "DeepGraphs.TheDeepestChainRunsAndOneLevelMoreIsRefused",
}
# The Windows legs an entry's test may name ("msvc:viewer.rows"), by their
# toolchain files. Their tests make project files with the native vop-demo.
LEGS = {"msvc": "cmake/clang-msvc-i686.cmake", "windows": "cmake/mingw-w64-i686.cmake"}
TEST_TIMEOUT = 120  # seconds per program; a mutant that hangs is killed
# Each mutant relinks its test programs; gold (binutils) links them faster.
LINKER = [f"-DCMAKE_{kind}_LINKER_FLAGS=-fuse-ld=gold" for kind in ("EXE", "SHARED")] \
    if shutil.which("ld.gold") else []


@dataclasses.dataclass
class Mutant:
    line: int
    file: str = ""
    original: str = ""
    replacement: str = ""
    why: str = ""
    tests: list = dataclasses.field(default_factory=list)


def parse_list(path):
    """Entries are blocks of 'key: value' lines separated by blank lines;
    '#' starts a comment line. The value is the rest of the line after the
    colon and one space, taken exactly (trailing blanks aside); in 'from:'
    and 'to:' the two characters \\n stand for a line break."""
    mutants, current, errors = [], None, []
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.rstrip("\n").rstrip()
            if line.startswith("#"):
                continue
            if not line:
                if current is not None:
                    mutants.append(current)
                current = None
                continue
            key, sep, value = line.partition(":")
            if not sep or key not in ("file", "from", "to", "why", "tests"):
                errors.append(f"{path}:{number}: expected 'file:', 'from:', 'to:', 'why:' or 'tests:'")
                continue
            value = value[1:] if value.startswith(" ") else value
            if key in ("from", "to"):
                value = value.replace("\\n", "\n")  # a line break inside a snippet
            if current is None:
                current = Mutant(line=number)
            if key == "file":
                current.file = value
            elif key == "from":
                current.original = value
            elif key == "to":
                current.replacement = value
            elif key == "why":
                current.why = value
            else:
                current.tests = value.split()
    if current is not None:
        mutants.append(current)
    for m in mutants:
        for field in ("file", "original", "why"):
            if not getattr(m, field):
                errors.append(f"{path}:{m.line}: the entry has no '{'from' if field == 'original' else field}:'")
        if m.original == m.replacement:
            errors.append(f"{path}:{m.line}: 'to:' is the same as 'from:'")
        unknown = [t for t in m.tests if program_of(t) not in ALL_TESTS and leg_of(t) is None]
        if unknown:
            errors.append(f"{path}:{m.line}: unknown test programs {' '.join(unknown)}")
    return mutants, errors


def program_of(test):
    """A test is a program, or a program and a GoogleTest filter after a colon."""
    return test.partition(":")[0]


def leg_of(test):
    """The Windows leg of a test named "LEG:CTEST_NAME", or None."""
    leg, sep, name = test.partition(":")
    return leg if sep and name and leg in LEGS else None


def native_tests(tests):
    return [t for t in tests if leg_of(t) is None]


def leg_tests(tests):
    return [t for t in tests if leg_of(t) is not None]


def gtest_filter(test):
    program, _, wanted = test.partition(":")
    if wanted:
        return wanted
    slow = SLOW_CASES.get(program)
    return f"-{slow}" if slow else ""


def tests_for(m):
    if m.tests:
        return m.tests
    for prefix, tests in DEFAULT_TESTS:
        if m.file.startswith(prefix):
            return tests
    return ALL_TESTS


def tree_files():
    out = subprocess.run(["git", "-C", ROOT, "ls-files", "-co", "--exclude-standard", "-z"],
                         check=True, capture_output=True).stdout
    return [p for p in out.decode().split("\0") if p and os.path.isfile(os.path.join(ROOT, p))]


def sync_tree(tree):
    """Copies the working tree into the scratch tree, writing only files whose
    content changed, so that the scratch build stays incremental."""
    wanted = set(tree_files())
    for rel in wanted:
        src = os.path.join(ROOT, rel)
        dst = os.path.join(tree, rel)
        with open(src, "rb") as f:
            data = f.read()
        if os.path.exists(dst):
            with open(dst, "rb") as f:
                if f.read() == data:
                    continue
        os.makedirs(os.path.dirname(dst), exist_ok=True)
        with open(dst, "wb") as f:
            f.write(data)
        shutil.copymode(src, dst)
    for dirpath, _, names in os.walk(tree):
        for name in names:
            rel = os.path.relpath(os.path.join(dirpath, name), tree)
            if rel not in wanted:
                os.remove(os.path.join(dirpath, name))


def run(cmd, **kw):
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, **kw)


def configure(tree, build):
    if os.path.exists(os.path.join(build, "build.ninja")):
        return True
    # No optimisation and no debug information: the mutants' builds are what
    # the check spends its time on. The float32 arithmetic is the same at
    # every level (SSE2, -ffp-contract=off).
    r = run(["cmake", "-S", tree, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=MutationCheck",
             "-DCMAKE_CXX_FLAGS_MUTATIONCHECK=-O0 -g0", "-DVOP_WERROR=OFF"] + LINKER)
    if r.returncode != 0:
        print(r.stdout)
    return r.returncode == 0


def configure_leg(tree, build, leg, native_build):
    if os.path.exists(os.path.join(build, "build.ninja")):
        return True
    r = run(["cmake", "-S", tree, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release", "-DVOP_WERROR=OFF",
             f"-DCMAKE_TOOLCHAIN_FILE={os.path.join(tree, LEGS[leg])}",
             f"-DVOP_NATIVE_DEMO={os.path.join(native_build, 'bin', 'vop-demo')}"])
    if r.returncode != 0:
        print(r.stdout)
    return r.returncode == 0


def build_targets(build, tests, jobs):
    """The native programs, then each Windows leg named (the whole leg) with
    the native vop-demo its tests use; the first result that failed, or the
    last."""
    targets = sorted({program_of(t) for t in native_tests(tests)})
    legs = sorted({leg_of(t) for t in leg_tests(tests)})
    if legs:
        targets.append("vop-demo")
    r = run(["ninja", "-C", build, f"-j{jobs}"] + targets)
    for leg in legs:
        if r.returncode != 0:
            break
        r = run(["ninja", "-C", leg_build(build, leg), f"-j{jobs}"])
    return r


def leg_build(build, leg):
    return f"{build}-{leg}"


def run_leg_test(build, test):
    """One CTest test of a leg under Wine, in a virtual X display of its own."""
    leg, _, name = test.partition(":")
    cmd = ["xvfb-run", "-a", "-s", "-screen 0 1024x768x24", "ctest", "--test-dir", leg_build(build, leg),
           "--output-on-failure", "-R", f"^{name}$"]
    r = run(cmd, timeout=TEST_TIMEOUT * 2)
    # ctest passes when no test matches; a leg's test must have run.
    return r.returncode == 0 and "tests passed" in r.stdout and "Total Test time" in r.stdout \
        and "No tests were found" not in r.stdout


def run_tests(build, tests):
    """None when every program passes, else the name of the first to fail."""
    for t in tests:
        if leg_of(t) is not None:
            try:
                if not run_leg_test(build, t):
                    return t
            except subprocess.TimeoutExpired:
                return f"{t} (timed out)"
            continue
        cmd = [os.path.join(build, "bin", program_of(t)), "--gtest_fail_fast", "--gtest_brief=1"]
        if gtest_filter(t):
            cmd.append(f"--gtest_filter={gtest_filter(t)}")
        try:
            r = run(cmd, timeout=TEST_TIMEOUT, cwd=build)
        except subprocess.TimeoutExpired:
            return f"{t} (timed out)"
        if r.returncode != 0:
            return t
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--list", default=os.path.join(ROOT, "scripts", "mutants.txt"))
    parser.add_argument("--work", default=os.path.join(ROOT, "build", "mutate"))
    parser.add_argument("--jobs", type=int, default=min(8, os.cpu_count() or 2))
    parser.add_argument("--only", default="", help="run only the mutants whose file or why contains TEXT")
    args = parser.parse_args()

    mutants, errors = parse_list(args.list)
    for e in errors:
        print(e)
    if errors:
        return 1
    if args.only:
        mutants = [m for m in mutants if args.only in m.file or args.only in m.why]

    tree = os.path.join(args.work, "tree")
    build = os.path.join(args.work, "build")
    os.makedirs(tree, exist_ok=True)
    sync_tree(tree)
    if not configure(tree, build):
        print("mutate: configuring the scratch build failed")
        return 1

    # The unmutated tree must pass, or every mutant would look killed.
    started = time.time()
    for leg in sorted({leg_of(t) for m in mutants for t in leg_tests(tests_for(m))}):
        if not configure_leg(tree, leg_build(build, leg), leg, build):
            print(f"mutate: configuring the scratch build of the {leg} leg failed")
            return 1
    order_of = lambda t: (len(ALL_TESTS), t) if leg_of(t) else (ALL_TESTS.index(program_of(t)), t)
    used = sorted({t for m in mutants for t in tests_for(m)}, key=order_of)
    r = build_targets(build, used, args.jobs)
    if r.returncode != 0:
        print(r.stdout[-4000:])
        print("mutate: the unmutated tree does not build")
        return 1
    failing = run_tests(build, used)
    if failing:
        print(f"mutate: the unmutated tree fails {failing}")
        return 1

    # Mutants of one file run one after another, so that restoring a file
    # costs a rebuild only when the next mutant is elsewhere.
    order = sorted(range(len(mutants)), key=lambda i: (mutants[i].file, i))
    killed, survived, missing, broken = [], [], [], []
    for i in order:
        m = mutants[i]
        path = os.path.join(tree, m.file)
        label = f"{m.file}: {m.why}"
        if not os.path.isfile(path):
            missing.append(m)
            print(f"NOT FOUND  {label} (no such file)")
            continue
        with open(path, encoding="utf-8") as f:
            text = f.read()
        count = text.count(m.original)
        if count != 1:
            missing.append(m)
            where = "not found" if count == 0 else f"found {count} times"
            print(f"NOT FOUND  {label} (original text {where}; {args.list}:{m.line})")
            continue
        try:
            with open(path, "w", encoding="utf-8") as f:
                f.write(text.replace(m.original, m.replacement))
            targets = tests_for(m)
            r = build_targets(build, targets, args.jobs)
            if r.returncode != 0:
                broken.append(m)
                print(f"NO BUILD   {label} ({args.list}:{m.line})")
                print("\n".join("           " + l for l in r.stdout.splitlines()[-15:]))
                continue
            failing = run_tests(build, targets)
            if failing:
                killed.append(m)
                print(f"killed     {label} [{failing}]")
            else:
                survived.append(m)
                print(f"SURVIVED   {label} ({args.list}:{m.line})")
        finally:
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            os.utime(path)  # newer than every object built from the mutant

    elapsed = time.time() - started
    print(f"mutants: {len(mutants)}; killed: {len(killed)}; survived: {len(survived)}; "
          f"original text not found: {len(missing)}; did not build: {len(broken)} ({elapsed:.0f} s)")
    return 0 if not (survived or missing or broken) else 1


if __name__ == "__main__":
    sys.exit(main())
