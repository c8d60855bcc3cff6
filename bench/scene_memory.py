#!/usr/bin/env python3
"""The memory a scene takes in the demo host, per byte of it, and how soon
Ctrl-C ends the reading of a large one.

For scenes of 1, 4, 16 and 64 MiB of several forms, the peak resident size
of `vop-demo check` (which reads the scene, checks its operands, builds its
graph and checks its depth) and of `vop-demo run --no-table`, divided by the
size of the scene; also less the peak of a scene of one channel (the
program and its libraries, which GNU time, when it is there, measures:
the check of so small a scene ends before it can be watched). Then the time from SIGINT to the end of the
program while it parses the largest scene of each form.

  bench/scene_memory.py [--demo build/ci/bin/vop-demo] [--sizes 1,4,16,64]
"""
import argparse
import os
import signal
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def tables(size):
    """Vector channels and operators adding each to itself, as scenes of many
    channels are written (the form of bench/demo_bench.cpp)."""
    parts, n, i = ['title = "memory"\nframes = 2\n'], 0, 0
    while n < size:
        s = ('[[channel]]\nname = "v%d"\ntype = "vector"\nvalue = [1, 2, 3]\n\n[[operator]]\nname = "o%d"\n'
             'operationType = 1\noperands = { v0 = "v%d", v1 = "v%d" }\n\n' % (i, i, i, i))
        parts.append(s)
        n += len(s)
        i += 1
    return "".join(parts)


def vectors(size):
    """One vector channel with a value per frame, a line each."""
    parts = ['show = ["o"]\nframes = 2\n[[channel]]\nname = "v"\ntype = "vector"\nvalue = { values = [\n']
    n, i = len(parts[0]), 0
    while n < size:
        s = "  [%d.5, %d.25, -%d.125],\n" % (i % 1000, i % 977, i % 1013)
        parts.append(s)
        n += len(s)
        i += 1
    parts.append(']}\n[[operator]]\nname = "o"\noperationType = 1\noperands = { v0 = "v", v1 = "v" }\n')
    return "".join(parts)


def floats(size):
    """One float channel with a value per frame, all on one line."""
    parts = ['show = ["f"]\nframes = 2\n[[channel]]\nname = "f"\ntype = "float"\nvalue = { values = [']
    n, i = len(parts[0]), 0
    while n < size:
        s = "%d.5, " % (i % 1000)
        parts.append(s)
        n += len(s)
        i += 1
    parts.append("]}\n")
    return "".join(parts)


def inline(size):
    """Float channels in one array (not [[channel]] tables): read whole."""
    parts, n, i = ['show = ["a0"]\nchannel = [\n'], 0, 0
    while n < size:
        s = '{ name = "a%d", type = "float", value = 1 },\n' % i
        parts.append(s)
        n += len(s)
        i += 1
    parts.append("]\n")
    return "".join(parts)


FORMS = [("tables", tables), ("vectors", vectors), ("floats", floats), ("inline", inline)]
TINY = 'show = ["f"]\n[[channel]]\nname = "f"\ntype = "float"\nvalue = 1\n'


def high_water(pid):
    """The peak resident size of a process's program (VmHWM), in bytes, or 0."""
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) * 1024
    except OSError:
        pass
    return 0


def peak(demo, args):
    """The peak resident size in bytes of the host run with these arguments.
    Read from the process while it runs, as the mark only rises: the child's
    figure from wait4 would count this script's own memory, which the child
    holds between fork and exec."""
    child = subprocess.Popen([demo] + args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    most = 0
    while child.poll() is None:
        most = max(most, high_water(child.pid))
        time.sleep(0.002)
    return most, child.returncode


def resident(pid):
    try:
        with open("/proc/%d/statm" % pid) as f:
            return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")
    except OSError:
        return 0


def interrupt_latency(demo, path, size):
    """Seconds from SIGINT, sent once the scene is read, to the end of the host."""
    child = subprocess.Popen([demo, "check", path], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    while resident(child.pid) < size and child.poll() is None:
        time.sleep(0.002)
    sent = time.monotonic()
    child.send_signal(signal.SIGINT)
    code = child.wait()
    return time.monotonic() - sent, code


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--demo", default=os.path.join(ROOT, "build", "ci", "bin", "vop-demo"))
    parser.add_argument("--sizes", default="1,4,16,64")
    args = parser.parse_args()
    sizes = [int(s) for s in args.sizes.split(",")]
    with tempfile.TemporaryDirectory(prefix="vop-scene-memory-") as work:
        tiny = os.path.join(work, "tiny.toml")
        with open(tiny, "w") as f:
            f.write(TINY)
        base = 0
        if os.path.exists("/usr/bin/time"):
            out = subprocess.run(["/usr/bin/time", "-f", "%M", args.demo, "check", tiny], stdout=subprocess.DEVNULL,
                                 stderr=subprocess.PIPE, text=True).stderr.split()
            base = int(out[-1]) * 1024 if out and out[-1].isdigit() else 0
            print("the program alone (a scene of one channel): %.1f MiB" % (base / 2**20))
        print("%-8s %5s  %10s %8s %8s  %10s %8s" % ("form", "MiB", "check MiB", "per byte", "above",
                                                     "run MiB", "per byte"))
        for name, make in FORMS:
            for mib in sizes:
                size = mib << 20
                path = os.path.join(work, "%s-%d.toml" % (name, mib))
                with open(path, "w") as f:
                    f.write(make(size - 200))
                actual = os.path.getsize(path)
                checked, code = peak(args.demo, ["check", path])
                ran, run_code = peak(args.demo, ["run", path, "--no-table"])
                if code != 0 or run_code != 0:
                    print("%-8s %5d  exit %d / %d" % (name, mib, code, run_code))
                    continue
                print("%-8s %5d  %10.1f %8.2f %8.2f  %10.1f %8.2f" % (
                    name, mib, checked / 2**20, checked / actual, (checked - base) / actual, ran / 2**20,
                    ran / actual))
                if mib != sizes[-1]:
                    os.remove(path)
            latency, code = interrupt_latency(args.demo, path, actual)
            print("%-8s %5d  Ctrl-C while parsing: ended after %.3f s, exit %d" % (name, sizes[-1], latency, code))
            os.remove(path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
