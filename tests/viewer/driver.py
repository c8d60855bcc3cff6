#!/usr/bin/env python3
"""Drives vop-view under Wine in a virtual X display: moves the real pointer
with xdotool, waits on the viewer's protocol lines (never on sleeps),
captures the screen with ImageMagick's import and checks the pixels against
where the scene's matrices put things, computed here on their own.

  driver.py rows              the table of client points, reload, button and smoothing rows
  driver.py negative-control  a viewer whose pick reads screen coordinates must fail the pixel checks
  driver.py examples          every example opens and runs live for a few seconds
  driver.py picture --out PNG the picking example, the pointer off-centre, captured and checked
  driver.py toml              TOML scenes opened directly (or refused clearly: --reads-toml 0)
  driver.py time              frames at the frame rate, tracks by elapsed time, filters at their time constants
  driver.py replay            a session recorded live, replayed by the viewer and by vop-demo: the same bits
  driver.py edges             messages, a small window, held keys, steps and scrubs, a deleted scene file

Common options: --viewer EXE --wine-run SCRIPT --demo VOP_DEMO --work DIR
(the scenes are TOML files made into project files by the native vop-demo).
Needs DISPLAY (xvfb-run), xdotool, import, numpy.
"""

import argparse
import glob
import math
import os
import queue
import re
import shutil
import struct
import subprocess
import sys
import threading
import time
import tomllib

import numpy as np

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PICK_SCENE = os.path.join(ROOT, "tests", "viewer", "pick_view.toml")
PICKING_EXAMPLE = os.path.join(ROOT, "examples", "picking.toml")
NONFINITE_SCENE = os.path.join(ROOT, "tests", "viewer", "nonfinite.toml")
GRID_EXTENT = 10          # the grid's half extent in world units, as the viewer draws it
LINE_TIMEOUT = 30.0       # seconds a protocol line may take, however loaded the machine
LATER_FRAMES = 3          # frame lines after the first one at a point before a capture


class Failure(Exception):
    pass


# ---- the scene's matrices, from the scene's camera --------------------------

def look_at_lh(eye, at, up):
    eye, at, up = (np.asarray(v, dtype=np.float64) for v in (eye, at, up))
    z = at - eye
    z /= np.linalg.norm(z)
    x = np.cross(up, z)
    x /= np.linalg.norm(x)
    y = np.cross(z, x)
    m = np.identity(4)
    m[0:3, 0], m[0:3, 1], m[0:3, 2] = x, y, z
    m[3, 0:3] = [-x.dot(eye), -y.dot(eye), -z.dot(eye)]
    return m


def perspective_lh(fovy, aspect, near, far):
    h = 1.0 / math.tan(fovy / 2.0)
    m = np.zeros((4, 4))
    m[0, 0], m[1, 1] = h / aspect, h
    m[2, 2], m[2, 3] = far / (far - near), 1.0
    m[3, 2] = -near * far / (far - near)
    return m


def orthographic_lh(width, height, near, far):
    m = np.identity(4)
    m[0, 0], m[1, 1] = 2.0 / width, 2.0 / height
    m[2, 2], m[3, 2] = 1.0 / (far - near), -near / (far - near)
    return m


def screen_matrix(width, height):
    m = np.identity(4)
    m[0, 0], m[1, 1] = width / 2.0, -height / 2.0
    m[3, 0], m[3, 1] = width / 2.0, height / 2.0
    return m


class Camera:
    """The scene's camera on a client area of width x height, as the viewer
    puts it there: the viewport is the client area."""

    def __init__(self, scene_file, width, height):
        with open(scene_file, "rb") as f:
            cam = tomllib.load(f)["camera"]
        self.view = look_at_lh(cam["eye"], cam["at"], cam.get("up", [0, 1, 0]))
        if "orthographic" in cam:
            o = cam["orthographic"]
            self.projection = orthographic_lh(o.get("width", 20), o.get("height", 15), o.get("near", 1),
                                              o.get("far", 100))
        else:
            p = cam.get("perspective", {})
            aspect = p.get("aspect", width / height)
            self.projection = perspective_lh(math.radians(p.get("fov", 45)), aspect, p.get("near", 1),
                                             p.get("far", 100))
        self.clip = self.view @ self.projection
        self.screen = screen_matrix(width, height)

    def project(self, p):
        c = np.array([p[0], p[1], p[2], 1.0]) @ self.clip
        if c[3] <= 1e-6 or c[2] < 0:
            return None
        s = np.array([c[0] / c[3], c[1] / c[3], c[2] / c[3], 1.0]) @ self.screen
        return s[0], s[1]


# ---- the viewer and its protocol -------------------------------------------

def parse_frame(line):
    """'frame F cursor SX SY client CX CY state S step T track K U name=x,y,z@px,py ...'"""
    words = line.split()
    frame = {"frame": int(words[1]), "cursor": (int(words[3]), int(words[4])),
             "client": (int(words[6]), int(words[7])), "state": int(words[9]), "values": {}, "at": {}}
    at = 10
    if words[at:at + 1] == ["step"]:
        frame["step"] = struct.unpack("<f", struct.pack("<f", float(words[at + 1])))[0]  # a float32
        frame["track"] = (int(words[at + 3]), float(words[at + 4]))
        at += 5
    for word in words[at:]:
        name, _, rest = word.partition("=")
        value, _, at = rest.partition("@")
        frame["values"][name] = [float(v) for v in value.split(",")]
        if at:
            frame["at"][name] = tuple(float(v) for v in at.split(","))
    return frame


class Viewer:
    def __init__(self, args, scene, *options):
        self.command = [args.wine_run, args.viewer, "--report-every", "5", "--seconds", "110", *options, scene]
        self.process = subprocess.Popen(self.command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                        stdin=subprocess.DEVNULL)
        self.lines = queue.Queue()
        self.seen = []
        self.stderr = []
        self.visited = []  # the client points the pointer was moved to
        threading.Thread(target=self._read, args=(self.process.stdout, self.lines), daemon=True).start()
        threading.Thread(target=self._read_errors, daemon=True).start()
        ready = self.wait(lambda l: l.startswith("ready"), "the ready line")
        words = ready.split()
        self.origin = (int(words[2]), int(words[3]))
        self.size = (int(words[5]), int(words[6]))
        colours = next(l for l in self.seen if l.startswith("colours"))
        self.colours = self.parse_colours(colours)

    @staticmethod
    def parse_colours(line):
        words = line.split()[1:]
        named = {}
        for i in range(0, 8, 2):
            named[words[i]] = int(words[i + 1], 16)
        for word in words[8:]:
            name, _, hexa = word.partition("=")
            named["value:" + name] = int(hexa, 16)
        return named

    @staticmethod
    def _read(stream, out):
        for line in stream:
            out.put(line.rstrip("\n"))
        out.put(None)

    def _read_errors(self):
        for line in self.process.stderr:
            self.stderr.append(line.rstrip("\n"))

    def wait(self, predicate, what, timeout=LINE_TIMEOUT):
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise Failure(f"no {what} within {timeout:.0f} s; the last lines: {self.seen[-3:]}")
            try:
                line = self.lines.get(timeout=left)
            except queue.Empty:
                continue
            if line is None:
                raise Failure(f"the viewer ended before {what}; stderr: {self.stderr[-5:]}; "
                              f"the last lines: {self.seen[-3:]}")
            self.seen.append(line)
            if predicate(line):
                return line

    def wait_frame(self, predicate, what, timeout=LINE_TIMEOUT):
        line = self.wait(lambda l: l.startswith("frame ") and predicate(parse_frame(l)), what, timeout)
        return parse_frame(line)

    def path(self):
        """The points before the last, along which the trails may still run."""
        return self.visited[-4:-1]

    def move(self, client):
        self.visited.append(tuple(client))
        subprocess.run(["xdotool", "mousemove", str(self.origin[0] + client[0]), str(self.origin[1] + client[1])],
                       check=True)

    def at_point(self, client, state=0):
        """Moves the pointer to a client point; the first frame line showing it
        and the last of LATER_FRAMES more."""
        self.move(client)
        first = self.wait_frame(lambda f: f["client"] == tuple(client) and f["state"] == state,
                                f"frame line at client {client}, state {state}")
        last = first
        for _ in range(LATER_FRAMES):
            last = self.wait_frame(lambda f: f["frame"] > last["frame"], "a later frame line")
        return first, last

    def title(self, wanted, timeout=5.0):
        """The window's title once it holds wanted (or the last seen)."""
        deadline, text = time.monotonic() + timeout, ""
        while time.monotonic() < deadline:
            ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^vop-view"], capture_output=True,
                                 text=True).stdout.split()
            if ids:
                text = subprocess.run(["xdotool", "getwindowname", ids[0]], capture_output=True, text=True).stdout
                if wanted in text:
                    break
            time.sleep(0.1)
        return text.strip()

    def capture(self):
        """The client area as an array of 0xRRGGBB."""
        ppm = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], check=True,
                             capture_output=True).stdout
        image = read_ppm(ppm)
        (x, y), (w, h) = self.origin, self.size
        return image[y:y + h, x:x + w]

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def read_ppm(data):
    parts, at = [], 0
    while len(parts) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at) + 1
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        parts.append(data[at:end])
        at = end
    at += 1
    if parts[0] != b"P6" or parts[3] != b"255":
        raise Failure("the capture is not an 8-bit PPM")
    width, height = int(parts[1]), int(parts[2])
    rgb = np.frombuffer(data, dtype=np.uint8, count=width * height * 3, offset=at).reshape(height, width, 3)
    return (rgb[:, :, 0].astype(np.uint32) << 16) | (rgb[:, :, 1].astype(np.uint32) << 8) | rgb[:, :, 2]


def write_png(image, path):
    rgb = np.stack([(image >> 16) & 255, (image >> 8) & 255, image & 255], axis=-1).astype(np.uint8)
    h, w = image.shape
    header = f"P6 {w} {h} 255\n".encode()
    subprocess.run(["convert", "ppm:-", "-strip", "png:" + path], input=header + rgb.tobytes(), check=True)


# ---- the pixel checks -------------------------------------------------------

class Checks:
    def __init__(self, name):
        self.name = name
        self.failed = []
        self.passed = 0

    def check(self, ok, what):
        if ok:
            self.passed += 1
        else:
            self.failed.append(what)
            print(f"{self.name}: FAILED: {what}", flush=True)


def segment_distance(p, a, b):
    p, a, b = (np.asarray(v, dtype=np.float64) for v in (p, a, b))
    d = b - a
    t = 0.0 if not d.any() else float(np.clip((p - a).dot(d) / d.dot(d), 0.0, 1.0))
    return float(np.linalg.norm(a + d * t - p))


def drawn_lines(camera):
    """The grid's and the axes' lines on the screen (those in front of the camera)."""
    e = GRID_EXTENT
    lines = []
    for i in range(-e, e + 1):
        for a, b in (((i, -e, 0), (i, e, 0)), ((-e, i, 0), (e, i, 0))):
            pa, pb = camera.project(a), camera.project(b)
            if pa and pb:
                lines.append((pa, pb))
    return lines


def check_frame(checks, image, camera, colours, frame, client, pick="pick", screen_value=None, path=()):
    """The checks of one capture: the pick's marker around the pointer and
    under it, the clear colour at an empty place, the axes where the matrices
    put them, and (when the scene has one) the value of code 27 equal to the
    client point. path: the client points the pointer went through before,
    along which the trails run."""
    h, w = image.shape
    pick_colour = colours["value:" + pick]
    ys, xs = np.nonzero(image == pick_colour)
    if len(xs) == 0:
        checks.check(False, f"no pixel of the pick's colour for the pointer at {client}")
    else:
        cx, cy = float(xs.mean()), float(ys.mean())
        checks.check(math.hypot(cx - client[0], cy - client[1]) <= 2.0,
                     f"the pick marker's centroid ({cx:.2f}, {cy:.2f}) within 2 px of the pointer at {client}")
    checks.check(image[client[1], client[0]] == pick_colour,
                 f"the pixel under the pointer at {client} in the marker's colour "
                 f"(found {image[client[1], client[0]]:06x})")

    # Places far from anything drawn: the grid and the axes from the
    # matrices, the markers and trails from the logged places.
    points = list(path) + [client]
    path_lines = [(points[i - 1], points[i]) for i in range(1, len(points))]
    lines = drawn_lines(camera) + path_lines
    marks = list(frame["at"].values())
    empty = None
    for y in range(12, h - 12, 19):
        for x in range(12, w - 12, 29):
            if any(math.hypot(x - m[0], y - m[1]) < 24 for m in marks):
                continue
            if any(segment_distance((x, y), a, b) < 6 for a, b in lines):
                continue
            empty = (x, y)
            break
        if empty:
            break
    if empty is None:
        checks.check(False, "a place of the frame clear of everything drawn")
    else:
        checks.check(image[empty[1], empty[0]] == colours["clear"],
                     f"the clear colour at the empty place {empty} (found {image[empty[1], empty[0]]:06x})")

    # The axes, between grid lines and away from the markers: a pixel of the
    # axis's colour within 1 px of the projected point.
    for axis, colour in ((0, colours["x-axis"]), (1, colours["y-axis"])):
        checked = 0
        for t in range(-GRID_EXTENT + 1, GRID_EXTENT):
            world = [0.0, 0.0, 0.0]
            world[axis] = t + 0.5
            p = camera.project(world)
            if p is None:
                continue
            x, y = int(math.floor(p[0] + 0.5)), int(math.floor(p[1] + 0.5))
            if not (2 <= x < w - 2 and 2 <= y < h - 2):
                continue
            if any(math.hypot(p[0] - m[0], p[1] - m[1]) < 24 for m in marks):
                continue
            # A trail drawn over the axis hides it there: the trails run
            # along the pointer's path, between the logged places.
            if any(segment_distance(p, a, b) < 6 for a, b in path_lines):
                continue
            near = image[y - 1:y + 2, x - 1:x + 2]
            checks.check(bool((near == colour).any()),
                         f"axis {'xy'[axis]} at world {world} within 1 px of ({p[0]:.1f}, {p[1]:.1f})")
            checked += 1
        checks.check(checked >= 3, f"axis {'xy'[axis]}: {checked} places checked, at least 3 wanted")

    if screen_value is not None:
        v = frame["values"][screen_value]
        checks.check(abs(v[0] - client[0]) <= 0.01 and abs(v[1] - client[1]) <= 0.01,
                     f"code 27's value ({v[0]}, {v[1]}) equal to the client point {client} within 0.01 px "
                     f"in frame {frame['frame']}")


# The client points: the centre, near each corner (at least 20 px inside),
# one off the axes.
def client_points(size):
    w, h = size
    return [(w // 2, h // 2), (25, 25), (w - 26, 25), (25, h - 26), (w - 26, h - 26), (3 * w // 4 + 7, h // 3 - 5)]


def make_project(args, toml_path, name, edit=None):
    """A project file of a scene made by the native vop-demo, in the work folder."""
    with open(toml_path, encoding="utf-8") as f:
        text = f.read()
    if edit:
        text = edit(text)
    source = os.path.join(args.work, name + ".toml")
    target = os.path.join(args.work, name + ".vop")
    with open(source, "w", encoding="utf-8") as f:
        f.write(text)
    r = subprocess.run([args.demo, "run", source, "--save", target, "--no-table"], capture_output=True, text=True)
    if r.returncode != 0:
        raise Failure(f"vop-demo could not save {source}: {r.stderr.strip()}")
    return source, target


def replace_file(path, data):
    temporary = path + ".new"
    with open(temporary, "wb") as f:
        f.write(data)
    os.replace(temporary, path)


def point_rows(viewer, camera, checks):
    for client in client_points(viewer.size):
        first, last = viewer.at_point(client)
        image = viewer.capture()
        check_frame(checks, image, camera, viewer.colours, last, client, screen_value="back", path=viewer.path())
        # The first frame at the point already picks there: the cursor is
        # read before the frame's evaluation.
        v = first["values"]["back"]
        checks.check(abs(v[0] - client[0]) <= 0.01 and abs(v[1] - client[1]) <= 0.01,
                     f"the first frame at {client} picks there: code 27 gives ({v[0]}, {v[1]})")


def button_row(viewer, camera, checks):
    held_at = (300, 200)
    moved_to = (520, 410)
    first, _ = viewer.at_point(held_at)
    picked = first["values"]["pick"]
    subprocess.run(["xdotool", "mousedown", "1"], check=True)
    try:
        viewer.wait_frame(lambda f: f["state"] == 1, "a frame line with the button held")
        _, held = viewer.at_point(moved_to, state=1)
        checks.check(held["values"]["pick"] == picked,
                     f"with the button held the pick keeps {picked}: {held['values']['pick']}")
        image = viewer.capture()
        ys, xs = np.nonzero(image == viewer.colours["value:pick"])
        checks.check(len(xs) > 0 and math.hypot(xs.mean() - held_at[0], ys.mean() - held_at[1]) <= 2.0,
                     f"with the button held the marker stays at {held_at}")
    finally:
        subprocess.run(["xdotool", "mouseup", "1"], check=True)
    first, last = viewer.at_point(moved_to, state=0)
    check_frame(checks, viewer.capture(), camera, viewer.colours, last, moved_to, screen_value="back",
                path=viewer.path())


def smoothing_row(viewer, checks):
    start, rest = (120, 480), (650, 150)
    viewer.at_point(start)
    first, _ = viewer.at_point(rest)
    gap = math.dist(first["at"]["trail"], first["at"]["pick"])
    checks.check(gap > 20.0, f"the smoothed marker lags behind a jump of the pick ({gap:.1f} px)")
    caught = viewer.wait_frame(lambda f: math.dist(f["at"]["trail"], f["at"]["pick"]) <= 2.0,
                               "the smoothed marker within 2 px of the pick")
    checks.check(caught["frame"] - first["frame"] < 200,
                 f"the smoothed marker reaches the pick after {caught['frame'] - first['frame']} frames")


def keys_row(viewer, checks):
    """Space pauses (the cursor is still read, nothing is evaluated) and
    resumes, R builds the graph anew (the trail primed again on the pick),
    Esc quits."""
    subprocess.run(["xdotool", "click", "1"], check=True)  # the window takes the keyboard
    viewer.wait_frame(lambda f: f["state"] == 0 and f["frame"] > 0, "a frame after the click")
    viewer.at_point((200, 200))
    subprocess.run(["xdotool", "key", "space"], check=True)
    title = viewer.title("(paused)")
    checks.check("(paused)" in title, f"the title tells the pause: {title}")
    paused = viewer.wait_frame(lambda f: True, "a frame line while paused")
    first, _ = viewer.at_point((560, 420))
    checks.check(first["values"]["pick"] == paused["values"]["pick"],
                 f"while paused the pick holds: {first['values']['pick']}, was {paused['values']['pick']}")
    subprocess.run(["xdotool", "key", "space"], check=True)
    resumed = viewer.wait_frame(lambda f: f["values"]["pick"] != paused["values"]["pick"], "the pick after resuming")
    back = resumed["values"]["back"]
    checks.check(abs(back[0] - 560) <= 0.01 and abs(back[1] - 420) <= 0.01, f"resumed, the pick follows: {back}")

    viewer.at_point((150, 120))
    subprocess.run(["xdotool", "key", "r"], check=True)
    viewer.wait(lambda l: l == "restarted" or l.startswith("restart failed"), "the restart's line")
    checks.check(viewer.seen[-1] == "restarted", f"R restarts the scene: {viewer.seen[-1]}")
    after = viewer.wait_frame(lambda f: True, "a frame line after the restart")
    checks.check(after["values"]["trail"] == after["values"]["pick"],
                 f"after the restart the trail starts on the pick: {after['values']['trail']}, "
                 f"{after['values']['pick']}")
    subprocess.run(["xdotool", "key", "Escape"], check=True)
    viewer.wait(lambda l: l.startswith("done "), "the done line after Esc")
    checks.check(viewer.process.wait(timeout=30) == 0, "Esc ends the viewer with status 0")


def reload_row(args, viewer, scene, checks):
    """The scene rewritten with another operation for the probe (a
    difference in place of a sum), then with a broken file."""
    _, other = make_project(args, PICK_SCENE, "pick_other",
                            lambda t: t.replace('"AddVectors"', '"SubtractVectors"'))
    with open(other, "rb") as f:
        other_bytes = f.read()

    def probe_is(f, sign):
        if "pick" not in f["values"] or "probe" not in f["values"]:
            return False
        p, q = f["values"]["pick"], f["values"]["probe"]
        return abs(q[0] - (p[0] + sign * 1.0)) < 1e-4 and abs(q[1] - (p[1] + sign * 2.0)) < 1e-4

    viewer.at_point((410, 280))
    written = time.monotonic()
    replace_file(scene, other_bytes)
    viewer.wait(lambda l: l == "reload ok" or l.startswith("reload failed"), "a reload line")
    checks.check(viewer.seen[-1] == "reload ok", f"the rewritten scene reloads: {viewer.seen[-1]}")
    f = viewer.wait_frame(lambda f: True, "a frame line after the reload")
    took = time.monotonic() - written
    checks.check(probe_is(f, -1.0), f"after the reload the probe is the difference: {f['values']}")
    checks.check(took <= 1.0, f"the new graph's values shown {took:.2f} s after the rewrite")

    replace_file(scene, other_bytes[:len(other_bytes) // 2])
    failed = viewer.wait(lambda l: l.startswith("reload"), "a reload line for the broken file")
    checks.check(failed.startswith("reload failed ") and len(failed) > len("reload failed "),
                 f"the broken rewrite is reported: {failed}")
    f = viewer.wait_frame(lambda f: True, "a frame line after the broken rewrite")
    checks.check(probe_is(f, -1.0), f"the last good graph keeps running: {f['values']}")
    message = failed[len("reload failed "):]
    title = viewer.title(message)
    checks.check("error: " + message in title, f"the window's title shows the error: {title}")


def self_check_row(args, scene, checks):
    """The viewer's own check of its back buffer, the pointer off-centre."""
    r = run_viewer_lines(args, scene, ["--self-check", "20", "--frames", "30"], move_to=(560, 170))
    counts = [l for l in r if l.startswith("self-check: ") and " passed, " in l]
    checks.check(len(counts) == 1 and counts[0].endswith(" 0 failed") and not counts[0].startswith("self-check: 0 "),
                 f"the self-check passes: {counts}")


def run_viewer_lines(args, scene, options, move_to=None):
    """The viewer's lines of a whole run; a run that fails is a failure."""
    viewer = Viewer(args, scene, *options)
    try:
        if move_to:
            viewer.move(move_to)
        viewer.wait(lambda l: l.startswith("done "), "the done line", timeout=60)
        status = viewer.process.wait(timeout=30)
        if status != 0:
            raise Failure(f"{scene}: the viewer ended with status {status}; stderr: {viewer.stderr[-5:]}")
        return viewer.seen
    finally:
        viewer.stop()


def prepare(args):
    os.makedirs(args.work, exist_ok=True)
    for tool in ("xdotool", "import", "convert"):
        if shutil.which(tool) is None:
            raise Failure(f"{tool} is missing (scripts/deps.sh --windows installs it)")
    if not os.environ.get("DISPLAY"):
        raise Failure("no DISPLAY: run under xvfb-run -a -s '-screen 0 1024x768x24'")


def command_rows(args):
    _, scene = make_project(args, PICK_SCENE, "pick_view")
    checks = Checks("rows")
    viewer = Viewer(args, scene)
    try:
        camera = Camera(PICK_SCENE, *viewer.size)
        point_rows(viewer, camera, checks)
        button_row(viewer, camera, checks)
        smoothing_row(viewer, checks)
        reload_row(args, viewer, scene, checks)
        keys_row(viewer, checks)
    finally:
        viewer.stop()
    # Another client area, of another aspect: the viewport, the projection's
    # aspect and the screen matrix follow it.
    _, scene = make_project(args, PICK_SCENE, "pick_size")
    viewer = Viewer(args, scene, "--size", "720x400")
    try:
        checks.check(viewer.size == (720, 400), f"the client area is 720 x 400: {viewer.size}")
        camera = Camera(PICK_SCENE, *viewer.size)
        for client in ((360, 200), (611, 77)):
            _, last = viewer.at_point(client)
            check_frame(checks, viewer.capture(), camera, viewer.colours, last, client, screen_value="back",
                        path=viewer.path())
    finally:
        viewer.stop()
    _, scene = make_project(args, PICK_SCENE, "pick_self_check")
    self_check_row(args, scene, checks)
    return checks


def command_negative_control(args):
    """The same checks on a viewer whose pick reads the cursor in screen
    coordinates: they must fail, or they could not tell the two apart."""
    _, scene = make_project(args, PICK_SCENE, "pick_negative")
    checks = Checks("negative control")
    viewer = Viewer(args, scene, "--pick-screen-coordinates")
    try:
        camera = Camera(PICK_SCENE, *viewer.size)
        client = (viewer.size[0] // 2 + 40, viewer.size[1] // 2 + 30)
        # One frame line after the first at the point: the trail is on its way.
        viewer.move(client)
        first = viewer.wait_frame(lambda f: f["client"] == client, f"a frame line at {client}")
        last = viewer.wait_frame(lambda f: f["frame"] > first["frame"], "a later frame line")
        probe = Checks("negative control (expected to fail)")
        check_frame(probe, viewer.capture(), camera, viewer.colours, last, client, screen_value="back",
                    path=viewer.path())
    finally:
        viewer.stop()
    marker_failures = [f for f in probe.failed if "centroid" in f or "under the pointer" in f]
    checks.check(len(marker_failures) == 2,
                 f"both marker checks fail when the pick reads screen coordinates ({len(marker_failures)} failed)")
    checks.check(any("code 27" in f for f in probe.failed), "the code 27 check fails too")
    # The viewer's own check holds the pick against the real pointer: it
    # fails too.
    viewer = Viewer(args, scene, "--pick-screen-coordinates", "--self-check", "20", "--frames", "30")
    try:
        viewer.move((560, 170))
        viewer.wait(lambda l: l.startswith("done "), "the done line", timeout=60)
        status = viewer.process.wait(timeout=30)
    finally:
        viewer.stop()
    counts = [l for l in viewer.seen if l.startswith("self-check: ") and " passed, " in l]
    failed = [l for l in viewer.seen if l.startswith("self-check: FAILED: ")]
    checks.check(status == 1 and len(counts) == 1 and not counts[0].endswith(" 0 failed"),
                 f"the self-check fails when the pick reads screen coordinates: exit {status}, {counts}")
    checks.check(any("under the pointer" in l for l in failed) and any("off the line under the pointer" in l
                                                                        for l in failed),
                 f"the marker is not under the pointer and the pick is off its line: {failed}")
    return checks


def command_examples(args):
    checks = Checks("examples")
    for example in sorted(glob.glob(os.path.join(ROOT, "examples", "*.toml"))) + [NONFINITE_SCENE]:
        name = os.path.splitext(os.path.basename(example))[0]
        _, scene = make_project(args, example, "example_" + name)
        lines = run_viewer_lines(args, scene, ["--seconds", "2"], move_to=(333, 222))
        frames = [l for l in lines if l.startswith("frame ")]
        done = [l for l in lines if l.startswith("done ")]
        checks.check(len(done) == 1 and len(frames) >= 2, f"{name}: runs live ({len(frames)} frame lines)")
        try:
            for line in frames:
                parse_frame(line)
        except ValueError as e:
            checks.check(False, f"{name}: a frame line that does not parse ({e}): {line}")
        print(f"examples: {name}: {done[0] if done else 'no done line'}", flush=True)
    return checks


def command_toml(args):
    """TOML scenes opened directly, where the leg reads them: the picks as
    from the project file, a rewrite with another operation reloaded, a
    mistake reported with its line and column and the last good graph kept.
    A leg that does not read them refuses a TOML scene with a clear error."""
    checks = Checks("toml")
    scene = os.path.join(args.work, "pick_view.toml")
    with open(PICK_SCENE, encoding="utf-8") as f:
        text = f.read()
    replace_file(scene, text.encode())
    if not args.reads_toml:
        r = subprocess.run([args.wine_run, args.viewer, "--frames", "5", scene], capture_output=True, text=True,
                           stdin=subprocess.DEVNULL, timeout=60)
        checks.check(r.returncode == 1 and "project files only" in r.stderr and "--save" in r.stderr,
                     f"a TOML scene is refused with a clear error: exit {r.returncode}, {r.stderr.strip()}")
        return checks
    viewer = Viewer(args, scene)
    try:
        camera = Camera(PICK_SCENE, *viewer.size)
        client = (333, 244)
        _, last = viewer.at_point(client)
        check_frame(checks, viewer.capture(), camera, viewer.colours, last, client, screen_value="back",
                    path=viewer.path())
        replace_file(scene, text.replace('"AddVectors"', '"SubtractVectors"').encode())
        line = viewer.wait(lambda l: l.startswith("reload"), "a reload line")
        checks.check(line == "reload ok", f"the rewritten scene reloads: {line}")
        f = viewer.wait_frame(lambda f: True, "a frame line after the reload")
        p, q = f["values"]["pick"], f["values"]["probe"]
        checks.check(abs(q[0] - (p[0] - 1)) < 1e-4 and abs(q[1] - (p[1] - 2)) < 1e-4,
                     f"the probe is the difference after the reload: {f['values']}")
        replace_file(scene, text.replace('operationType = "ProjectVectorToScreen"', 'operationType = "Project').encode())
        line = viewer.wait(lambda l: l.startswith("reload"), "a reload line for the broken scene")
        checks.check(line.startswith("reload failed ") and "pick_view.toml:" in line,
                     f"the mistake is reported with its place: {line}")
        f = viewer.wait_frame(lambda f: True, "a frame line after the broken rewrite")
        p, q = f["values"]["pick"], f["values"]["probe"]
        checks.check(abs(q[0] - (p[0] - 1)) < 1e-4, f"the last good graph keeps running: {f['values']}")
        # A message that quotes the scene's own text (here a key holding a
        # line break and a protocol line after it) stays one line, its
        # control characters escaped: a scene cannot write protocol lines.
        replace_file(scene, ('"x\\nreload ok" = 1\n' + text).encode())
        line = viewer.wait(lambda l: l.startswith("reload"), "a reload line for the scene with a line break in a key")
        checks.check(line.startswith("reload failed ") and "\\x0A" in line,
                     f"the line break is escaped in the message: {line}")
        f = viewer.wait_frame(lambda f: True, "a frame line after the scene with a line break in a key")
        checks.check(not any(l.startswith("reload ok") for l in viewer.seen[viewer.seen.index(line):]),
                     "no protocol line comes from the scene's text")
    finally:
        viewer.stop()
    return checks


def command_picture(args):
    """The picking example with the pointer off-centre: captured, checked, and
    written (the window with its title bar) to --out."""
    _, scene = make_project(args, PICKING_EXAMPLE, "picture")
    checks = Checks("picture")
    viewer = Viewer(args, scene, "--position", "0,0")
    try:
        camera = Camera(PICKING_EXAMPLE, *viewer.size)
        client = (560, 190)
        # The pick comes from the lower left; the trail is still on its way
        # when the frame is taken. Before that, a second of frames, so that
        # the title shows the frame rate (measured every half second).
        start, _ = viewer.at_point((250, 430))
        shown = time.monotonic()
        viewer.wait_frame(lambda f: f["frame"] >= start["frame"] + 10 and time.monotonic() > shown + 1.0,
                          "a second of frames")
        # One frame line after the first at the point: the trail is on its way.
        viewer.move(client)
        first = viewer.wait_frame(lambda f: f["client"] == client, f"a frame line at {client}")
        last = viewer.wait_frame(lambda f: f["frame"] > first["frame"], "a later frame line")
        full = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], check=True,
                              capture_output=True).stdout
        screen = read_ppm(full)
        (x, y), (w, h) = viewer.origin, viewer.size
        check_frame(checks, screen[y:y + h, x:x + w], camera, viewer.colours, last, client, path=viewer.path())
        border = x  # the frame's left edge is at the screen's
        window = screen[0:y + h + border, 0:x + w + border]
    finally:
        viewer.stop()
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    write_png(window, args.out)
    print(f"picture: wrote {args.out}", flush=True)
    return checks


# ---- time, sessions and the rough edges --------------------------------------

FILTERS_EXAMPLE = os.path.join(ROOT, "examples", "filters.toml")
REPLAY_SCENE = os.path.join(ROOT, "tests", "viewer", "replay_view.toml")


def frame_lines(lines):
    return [parse_frame(l) for l in lines if l.startswith("frame ")]


def f32(value):
    """The bits of a number read back as float32 (every NaN alike)."""
    if math.isnan(value):
        return "nan"
    return struct.pack("<f", value).hex()


def same_values(a, b):
    """Whether two frames' values hold the same bits, name by name."""
    if a.keys() != b.keys():
        return False
    return all([f32(x) for x in a[k]] == [f32(y) for y in b[k]] for k in a)


def track_of(frame):
    return frame["track"][0] + frame["track"][1]


def filters_rows(checks, frames, fps, seconds):
    """The frames of examples/filters.toml (ten frames of 0.5 s, looped),
    every one reported: paced at fps, each time step the frame's real
    duration, the tracks at the elapsed time over the scene's time step, the
    velocity (50, 100, 150) between the loop's ends, the smoothings at their
    time constants."""
    name = f"{fps} fps"
    numbers = [f["frame"] for f in frames]
    checks.check(numbers == list(range(1, len(frames) + 1)), f"{name}: a frame line for every frame")
    steps = [f["step"] for f in frames[1:]]
    median = sorted(steps)[len(steps) // 2]
    checks.check(abs(median * fps - 1.0) <= 0.1, f"{name}: the frames come {fps} a second: median time step "
                                                  f"{median * 1000:.2f} ms")
    total = sum(f["step"] for f in frames)
    checks.check(abs(total - seconds) <= 0.15, f"{name}: the time steps add up to the run's {seconds:.2f} s: "
                                               f"{total:.3f} s")
    # The track time: the elapsed seconds over the frame's 0.5 s, round the
    # loop of ten frames, as the viewer sums its float32 steps.
    at, loop, worst, wraps = 0.0, 5.0, 0.0, []
    for i, f in enumerate(frames):
        at += f["step"]
        if at >= loop:
            at = math.fmod(at, loop)
            wraps.append(i)
        worst = max(worst, abs(track_of(f) - at / 0.5))
    checks.check(worst <= 1e-9, f"{name}: the tracks play at the elapsed time over the time step "
                                f"(off by {worst:.3g} frames at most)")
    rounds = int(total // loop)
    checks.check(len(wraps) == rounds, f"{name}: the loop comes round {rounds} times in {total:.2f} s: at frames "
                                       f"{wraps}")
    off = []
    for i, f in enumerate(frames):
        if i == 0 or i in wraps:
            continue
        v = f["values"]["speed"]
        if max(abs(v[0] - 50), abs(v[1] - 100), abs(v[2] - 150)) > 0.02:
            off.append((f["frame"], v))
    checks.check(not off, f"{name}: code 12 reads (50, 100, 150) in every frame between the loop's ends: "
                          f"{len(off)} off, {off[:3]}")
    if wraps:
        v = frames[wraps[0]]["values"]["speed"]
        checks.check(v[0] < -1000, f"{name}: the velocity carries on over the loop's end and sees the jump back: {v}")
    # The smoothings once the target holds at 8 (track frame 1 on, before
    # the loop's end): code 26 closes its gap by (1 - 0.5 x step) a frame,
    # e^(-t / 2 s) over the run; code 11 by half a frame.
    settled = [i for i, f in enumerate(frames) if track_of(f) >= 1.0 and (not wraps or i < wraps[0])]
    ratios, halves = [], []
    for i in settled[1:]:
        before, now = frames[i - 1], frames[i]
        g0, g1 = 8 - before["values"]["timed"][0], 8 - now["values"]["timed"][0]
        ratios.append(abs(g1 / g0 - (1 - 0.5 * now["step"])))
        s0, s1 = 8 - before["values"]["smooth"][0], 8 - now["values"]["smooth"][0]
        if s0 > 1e-3:
            halves.append(abs(s1 / s0 - 0.5))
    checks.check(settled and max(ratios) <= 1e-4,
                 f"{name}: code 26 closes its gap by (1 - 0.5 x time step) each frame: worst {max(ratios or [1]):.3g}")
    if settled:
        first, last = frames[settled[0]], frames[settled[-1]]
        t = sum(f["step"] for f in frames[settled[0] + 1:settled[-1] + 1])
        ratio = (8 - last["values"]["timed"][0]) / (8 - first["values"]["timed"][0]) / math.exp(-0.5 * t)
        checks.check(abs(ratio - 1) <= 0.01, f"{name}: code 26 follows e^(-t / 2 s) over {t:.2f} s: {ratio:.4f}")
    checks.check(len(halves) >= 3 and max(halves) <= 1e-3,
                 f"{name}: code 11 halves its gap each frame ({len(halves)} frames, worst {max(halves or [1]):.3g})")


def command_time(args):
    """examples/filters.toml at the default 60 frames a second for more than
    one loop, and at 30."""
    checks = Checks("time")
    _, scene = make_project(args, FILTERS_EXAMPLE, "filters")
    for fps, seconds in ((60, 5.6), (30, 1.5)):
        lines = run_viewer_lines(args, scene, ["--report-every", "1", "--seconds", str(seconds), "--fps", str(fps)])
        done = [l for l in lines if l.startswith("done ")][0].split()
        filters_rows(checks, frame_lines(lines), fps, float(done[4]))
    return checks


def key(*names):
    subprocess.run(["xdotool", "key", *names], check=True)


def command_replay(args):
    """A session recorded live (the pointer moved, the button held, a pause,
    R while paused) replayed by the viewer and by the native vop-demo: the
    same bits in every frame as the live run's lines."""
    checks = Checks("replay")
    source, scene = make_project(args, REPLAY_SCENE, "replay")
    session = os.path.join(args.work, "live.session")
    viewer = Viewer(args, scene, "--report-every", "1", "--record", session)
    try:
        for client in ((200, 150), (610, 420)):
            viewer.at_point(client)
        subprocess.run(["xdotool", "mousedown", "1"], check=True)
        try:
            viewer.wait_frame(lambda f: f["state"] == 1, "a frame line with the button held")
            viewer.at_point((330, 290), state=1)
        finally:
            subprocess.run(["xdotool", "mouseup", "1"], check=True)
        viewer.at_point((450, 200))
        key("space")
        viewer.wait(lambda l: l == "paused", "the pause")
        viewer.at_point((500, 250))
        key("r")
        viewer.wait(lambda l: l == "restarted", "the restart")
        viewer.wait_frame(lambda f: True, "a frame after the restart")
        key("space")
        viewer.wait(lambda l: l == "resumed", "the resumption")
        last, _ = viewer.at_point((260, 380))
        viewer.wait_frame(lambda f: f["frame"] >= last["frame"] + 30, "half a second of frames")
        key("Escape")
        viewer.wait(lambda l: l.startswith("done "), "the done line")
        checks.check(viewer.process.wait(timeout=30) == 0, "the recording viewer ends with status 0")
    finally:
        viewer.stop()
    live = frame_lines(viewer.seen)
    held = sum(1 for a, b in zip(live, live[1:]) if b["values"] == a["values"])
    checks.check(len(live) > 40 and held > 0, f"the live run: {len(live)} frames, {held} of them held")

    # Replayed in a window elsewhere on the screen: the cursor moves with it.
    replayed = frame_lines(run_viewer_lines(args, scene, ["--replay", session, "--report-every", "1", "--fps", "0",
                                                          "--position", "150,90"]))
    checks.check(len(replayed) == len(live), f"the viewer replays every frame: {len(replayed)} of {len(live)}")
    differ = [a["frame"] for a, b in zip(live, replayed)
              if not same_values(a["values"], b["values"]) or a["step"] != b["step"] or a["track"] != b["track"]]
    checks.check(not differ, f"the viewer's replay gives the live run's bits: frames {differ[:5]} differ")

    csv = os.path.join(args.work, "replay.csv")
    r = subprocess.run([args.demo, "run", source, "--replay", session, "--csv", csv, "--no-table"],
                       capture_output=True, text=True)
    checks.check(r.returncode == 0, f"vop-demo replays the session: {r.stderr.strip()}")
    rows = []
    if r.returncode == 0:
        with open(csv, encoding="utf-8") as f:
            header = f.readline().strip().split(",")
            for line in f:
                cells = line.strip().split(",")
                values = {}
                for name, cell in zip(header[1:], cells[1:]):
                    channel, _, component = name.rpartition(".")
                    values.setdefault(channel or name, []).append(float(cell))
                rows.append(values)
    checks.check(len(rows) == len(live), f"vop-demo gives a row for every frame: {len(rows)} of {len(live)}")
    differ = [a["frame"] for a, b in zip(live, rows) if not same_values(a["values"], b)]
    checks.check(not differ, f"vop-demo's replay gives the live run's bits: frames {differ[:5]} differ")
    return checks


def viewer_fails(args, options, scene):
    """A viewer that is to fail at its start: its status and standard error."""
    r = subprocess.run([args.wine_run, args.viewer, "--frames", "5", *options, scene], capture_output=True,
                       text=True, stdin=subprocess.DEVNULL, timeout=60)
    return r.returncode, r.stderr.strip()


def command_edges(args):
    """Messages in words that name the file once; a client area smaller than
    the system allows told; held keys acting once; a new graph while paused
    shown with its values; steps and scrubs of the track time; a scene file
    deleted told, the last graph running on, and back."""
    checks = Checks("edges")
    missing = os.path.join(args.work, "missing.vop")
    status, err = viewer_fails(args, [], missing)
    checks.check(status == 1 and err.count(missing) == 1 and "cannot be opened: " in err and
                 re.search(r"opened: [A-Za-z]{3,}", err) is not None,
                 f"a missing file: exit {status}, the reason in words, the path once: {err}")
    broken = os.path.join(args.work, "broken.vop")
    _, good = make_project(args, PICK_SCENE, "edges_good")
    with open(good, "rb") as f:
        data = f.read()
    replace_file(broken, data[:len(data) // 2])
    status, err = viewer_fails(args, [], broken)
    checks.check(status == 1 and err.startswith("vop-view: " + broken + ": ") and err.count(broken) == 1,
                 f"a broken project file is named once: exit {status}: {err}")
    if args.reads_toml:
        wrong = os.path.join(args.work, "wrong.toml")
        with open(PICK_SCENE, encoding="utf-8") as f:
            replace_file(wrong, f.read().replace('"AddVectors"', '"AddVector"').encode())
        status, err = viewer_fails(args, [], wrong)
        checks.check(status == 1 and err.count(wrong) == 1 and (wrong + ":") in err,
                     f"a TOML scene's mistake names the file once, with its place: exit {status}: {err}")

    status, err = viewer_fails(args, ["--record", good], good)
    with open(good, "rb") as f:
        kept = f.read() == data
    checks.check(status == 2 and "which it would overwrite" in err and kept,
                 f"a record over the scene is refused and the scene kept: exit {status}: {err}")

    small = subprocess.run([args.wine_run, args.viewer, "--frames", "3", "--size", "16x16", good], capture_output=True,
                           text=True, stdin=subprocess.DEVNULL, timeout=60)
    ready = [l for l in small.stdout.splitlines() if l.startswith("ready ")]
    size = ready[0].split()[5:7] if ready else ["?", "?"]
    checks.check(small.returncode == 0 and f"the client area is {size[0]} x {size[1]}, not the 16 x 16 asked"
                 in small.stderr, f"a client area below the smallest is told: {size}, {small.stderr.strip()}")

    source, scene = make_project(args, REPLAY_SCENE, "edges_keys")
    viewer = Viewer(args, scene, "--report-every", "1")
    try:
        viewer.at_point((400, 300))
        subprocess.run(["xdotool", "click", "1"], check=True)  # the window takes the keyboard
        key("space")
        viewer.wait(lambda l: l == "paused", "the pause")
        # Held for a second, space auto-repeats: the pause changes once.
        since = len(viewer.seen)
        subprocess.run(["xdotool", "keydown", "space"], check=True)
        time.sleep(1.0)
        subprocess.run(["xdotool", "keyup", "space"], check=True)
        viewer.wait(lambda l: l == "resumed", "the resumption")
        key("space")
        viewer.wait(lambda l: l == "paused", "the pause again")
        toggles = [l for l in viewer.seen[since:] if l in ("paused", "resumed")]
        checks.check(toggles == ["resumed", "paused"], f"a held space pauses and resumes once: {toggles}")

        # Paused, R builds the graph anew and shows it evaluated once: the
        # pick under the pointer, not at the origin.
        viewer.at_point((520, 180))
        key("r")
        viewer.wait(lambda l: l == "restarted", "the restart")
        f = viewer.wait_frame(lambda f: True, "a frame after the restart while paused")
        back = f["values"]["back"]
        checks.check(abs(back[0] - 520) <= 0.01 and abs(back[1] - 180) <= 0.01 and any(f["values"]["pick"]),
                     f"after R while paused the pick is under the pointer: {f['values']['pick']}, back {back}")
        checks.check(f["track"] == (0, 0.0), f"after R the tracks are at frame 0: {f['track']}")

        # A step: one frame of 1/60 s (a fifteenth of a quarter-second frame).
        key("period")
        stepped = viewer.wait_frame(lambda g: g["frame"] > f["frame"] and g["track"] != f["track"], "a step")
        checks.check(abs(stepped["step"] - 1 / 60) < 1e-6 and abs(track_of(stepped) - 4 / 60) < 1e-6,
                     f"a step is a frame of 1/60 s: step {stepped['step']}, track {stepped['track']}")
        # Scrubs: a tenth of a frame on, a whole frame back (round the loop).
        key("Right")
        on = viewer.wait_frame(lambda g: abs(track_of(g) - (track_of(stepped) + 0.1)) < 1e-9, "a scrub on")
        checks.check(abs(on["step"] - 0.025) < 1e-6, f"a scrub on a tenth of a frame steps 0.025 s: {on['step']}")
        key("shift+Left")
        back_round = viewer.wait_frame(lambda g: abs(track_of(g) - (track_of(on) - 1 + 8)) < 1e-9,
                                       "a scrub back a frame, round the loop")
        checks.check(abs(back_round["step"] + 0.25) < 1e-6,
                     f"a scrub back a frame steps -0.25 s: {back_round['step']}")

        # The scene file deleted: told once, the last graph runs on; back,
        # it reloads (and, paused, shows its values).
        with open(scene, "rb") as fh:
            data = fh.read()
        os.remove(scene)
        gone = viewer.wait(lambda l: l.startswith("reload"), "the line for the deleted file")
        checks.check(gone.startswith("reload failed " + scene + ": the file is gone"),
                     f"a deleted scene file is told: {gone}")
        key("space")
        viewer.wait(lambda l: l == "resumed", "the resumption with the file gone")
        later = viewer.wait_frame(lambda g: g["frame"] > back_round["frame"] + 5, "frames with the file gone")
        checks.check(any(later["values"]["pick"]), f"the last graph runs on: {later['values']}")
        key("space")
        viewer.wait(lambda l: l == "paused", "the pause before the file comes back")
        replace_file(scene, data)
        back_line = viewer.wait(lambda l: l.startswith("reload"), "the reload of the file come back")
        checks.check(back_line == "reload ok", f"the file come back reloads: {back_line}")
        f = viewer.wait_frame(lambda g: True, "a frame after the reload while paused")
        checks.check(any(f["values"]["pick"]) and abs(f["values"]["back"][0] - 520) <= 0.01,
                     f"the reloaded graph shows its values while paused: {f['values']}")
        repeats = [l for l in viewer.seen if l.startswith("reload failed")]
        checks.check(len(repeats) == 1, f"the deleted file is told once: {repeats}")
    finally:
        viewer.stop()
    return checks


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("command", choices=["rows", "negative-control", "examples", "picture", "toml", "time",
                                            "replay", "edges"])
    parser.add_argument("--reads-toml", type=int, default=1, help="toml: whether the leg reads TOML scenes")
    parser.add_argument("--viewer", required=True)
    parser.add_argument("--wine-run", required=True)
    parser.add_argument("--demo", required=True, help="the native vop-demo, which saves the project files")
    parser.add_argument("--work", required=True)
    parser.add_argument("--out", default=os.path.join(ROOT, "docs", "pictures", "viewer-picking.png"))
    args = parser.parse_args()
    started = time.monotonic()
    try:
        if not os.access(args.demo, os.X_OK):
            raise Failure(f"{args.demo}: no native vop-demo (cmake --build --preset ci --target vop-demo)")
        prepare(args)
        checks = {"rows": command_rows, "negative-control": command_negative_control,
                  "examples": command_examples, "picture": command_picture,
                  "toml": command_toml, "time": command_time, "replay": command_replay,
                  "edges": command_edges}[args.command](args)
    except Failure as e:
        print(f"driver: {e}", flush=True)
        print("0 passed, 1 failed")
        return 1
    print(f"driver {args.command}: {time.monotonic() - started:.1f} s")
    print(f"{checks.passed} passed, {len(checks.failed)} failed")
    return 0 if not checks.failed and checks.passed > 0 else 1


if __name__ == "__main__":
    sys.exit(main())
