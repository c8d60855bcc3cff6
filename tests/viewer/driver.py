#!/usr/bin/env python3
"""Drives vop-view under Wine in a virtual X display: moves the real pointer
with xdotool, waits on the viewer's protocol lines (never on sleeps),
captures the screen with ImageMagick's import and checks the pixels against
where the scene's matrices put things, computed here on their own.

  driver.py rows              the table of client points, reload, button and smoothing rows
  driver.py camera            drags and wheel steps of the camera in the user's hand, frame all, back
  driver.py marks             trails, outlines, drop lines, labels, legend, a saved picture, the help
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
import decimal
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
MARKS_SCENE = os.path.join(ROOT, "tests", "viewer", "marks.toml")
TRAIL_FRAMES = 48         # how many frames a trail keeps (viewer/scene_host.h)
MARK_HALF = {19: 5, 15: 8, 27: 8}  # a marker's half side by code, 3 for the others (viewer/display.h)
TEXT_COLOURS = [0xD8DCE4, 0x98A0B0, 0xFFE08A]  # the overlay's text (viewer/overlay.h)
ERROR_COLOUR = 0xFF7A70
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
    """A camera on a client area of width x height, as the viewer puts it on
    the device: the scene's (the viewport is the client area, the aspect the
    client area's unless the scene gives one), or any view and projection."""

    def __init__(self, scene_file, width, height, view=None, projection=None):
        if view is None:
            cam = scene_camera(scene_file)
            view = look_at_lh(cam["eye"], cam["at"], cam["up"])
            if cam["orthographic"]:
                projection = orthographic_lh(cam["width"], cam["height"], cam["near"], cam["far"])
            else:
                aspect = cam["aspect"] or width / height
                projection = perspective_lh(math.radians(cam["fov"]), aspect, cam["near"], cam["far"])
        self.view, self.projection = np.asarray(view, dtype=np.float64), np.asarray(projection, dtype=np.float64)
        self.clip = self.view @ self.projection
        self.screen = screen_matrix(width, height)
        self.size = (width, height)

    def project(self, p):
        c = np.array([p[0], p[1], p[2], 1.0]) @ self.clip
        if c[3] <= 1e-6 or c[2] < 0:
            return None
        s = np.array([c[0] / c[3], c[1] / c[3], c[2] / c[3], 1.0]) @ self.screen
        return s[0], s[1]

    def device(self, p):
        """A world point in normalised device coordinates (code 15)."""
        c = np.array([p[0], p[1], p[2], 1.0]) @ self.clip
        return c[0:3] / c[3]

    def from_device(self, ndc):
        s = np.array([ndc[0], ndc[1], ndc[2], 1.0]) @ self.screen
        return s[0], s[1]

    def unproject_plane(self, client):
        """The point of the plane z = 0 under a client point: the one whose
        projection is the point (a pick, code 19, worked out on its own)."""
        m = self.clip @ self.screen  # the screen matrix keeps w
        cx, cy = client
        a = np.array([[m[0, 0] - cx * m[0, 3], m[1, 0] - cx * m[1, 3]],
                      [m[0, 1] - cy * m[0, 3], m[1, 1] - cy * m[1, 3]]])
        b = -np.array([m[3, 0] - cx * m[3, 3], m[3, 1] - cy * m[3, 3]])
        x, y = np.linalg.solve(a, b)
        return (float(x), float(y), 0.0)


def scene_camera(scene_file):
    """The scene's [camera] with the host's defaults (eye (0, 0, -10) at the
    origin, 45 degrees, near 1, far 100) where it gives none."""
    with open(scene_file, "rb") as f:
        cam = tomllib.load(f).get("camera", {})
    out = {"eye": cam.get("eye", [0, 0, -10]), "at": cam.get("at", [0, 0, 0]), "up": cam.get("up", [0, 1, 0]),
           "orthographic": "orthographic" in cam, "fov": 45.0, "aspect": 0.0, "near": 1.0, "far": 100.0,
           "width": 20.0, "height": 15.0}
    settings = cam.get("orthographic", cam.get("perspective", {}))
    for key in ("fov", "aspect", "near", "far", "width", "height"):
        out[key] = float(settings.get(key, out[key]))
    return out


class Hand:
    """The camera in the user's hand, as viewer/camera_control.h tells it
    works: taken from the scene's camera, then orbited, panned, zoomed."""

    ORBIT = 0.01          # radians a pixel
    PITCH_LIMIT = 89.0    # degrees
    ZOOM = 0.85           # a wheel notch away from the user
    MARGIN = 1.15         # frame all

    def __init__(self, scene_file):
        cam = scene_camera(scene_file)
        eye, at, up = (np.asarray(cam[k], dtype=np.float64) for k in ("eye", "at", "up"))
        forward = (at - eye) / np.linalg.norm(at - eye)
        self.distance = float((at - eye).dot(forward))
        self.pivot = eye + forward * self.distance
        self.axis = up / np.linalg.norm(up)
        to_eye = -forward
        limit = math.radians(self.PITCH_LIMIT)
        self.pitch = max(-limit, min(limit, math.asin(max(-1.0, min(1.0, to_eye.dot(self.axis))))))
        across = to_eye - self.axis * to_eye.dot(self.axis)
        self.across = across / np.linalg.norm(across)
        self.side = np.cross(self.axis, self.across)
        self.yaw = 0.0
        self.orthographic = cam["orthographic"]
        self.fovy = math.radians(cam["fov"])
        self.volume = cam["height"]
        self.near, self.far = cam["near"], cam["far"]

    def eye(self):
        d = (self.across * math.cos(self.yaw) + self.side * math.sin(self.yaw)) * math.cos(self.pitch) + \
            self.axis * math.sin(self.pitch)
        return self.pivot + d * self.distance

    def camera(self, width, height):
        view = look_at_lh(self.eye(), self.pivot, self.axis)
        aspect = width / height
        near, far = min(self.near, self.distance / 4), max(self.far, self.distance * 4)
        if self.orthographic:
            projection = orthographic_lh(self.volume * aspect, self.volume, near, far)
        else:
            projection = perspective_lh(self.fovy, aspect, near, far)
        return Camera(None, width, height, view, projection)

    def orbit(self, dx, dy):
        limit = math.radians(self.PITCH_LIMIT)
        self.yaw += dx * self.ORBIT
        self.pitch = max(-limit, min(limit, self.pitch + dy * self.ORBIT))

    def pan(self, dx, dy, width, height):
        view = self.camera(width, height).view
        right, up = view[0:3, 0], view[0:3, 1]
        pixel = self.volume / height if self.orthographic else 2 * self.distance * math.tan(self.fovy / 2) / height
        self.pivot = self.pivot + (right * -dx + up * dy) * pixel

    def frame_all(self, points, width, height):
        low, high = np.min(points, axis=0), np.max(points, axis=0)
        r = max(np.linalg.norm(high - low) / 2, 1.0)
        aspect = width / height
        self.pivot = (low + high) / 2
        if self.orthographic:
            self.volume = 2 * r * self.MARGIN * max(1.0, 1.0 / aspect)
        else:
            vertical = self.fovy / 2
            horizontal = math.atan(math.tan(vertical) * aspect)
            self.distance = r * self.MARGIN / math.sin(min(vertical, horizontal))

    def zoom(self, notches):
        if self.orthographic:
            self.volume *= self.ZOOM ** notches
        else:
            self.distance *= self.ZOOM ** notches


def matrices_agree(a, b, tolerance=2e-5):
    a, b = np.asarray(a), np.asarray(b)
    return bool((np.abs(a - b) <= tolerance * np.maximum(1.0, np.abs(b))).all())


def parse_camera(line):
    """'camera scene|user view M11 .. M44 projection M11 .. M44'"""
    words = line.split()
    view = np.array([float(w) for w in words[3:19]]).reshape(4, 4)
    projection = np.array([float(w) for w in words[20:36]]).reshape(4, 4)
    return words[1], view, projection


def unescape(word):
    out, i, data = bytearray(), 0, word.encode()
    while i < len(data):
        if data[i:i + 1] == b"%" and i + 3 <= len(data):
            out.append(int(data[i + 1:i + 3], 16))
            i += 3
        else:
            out.append(data[i])
            i += 1
    return out.decode("utf-8", "replace")


def parse_text(line):
    """'text F paused=P fps=N KIND[:NAME]=X,Y,W,H[,TEXT] ...': the
    overlay's boxes, by kind and name."""
    words = line.split()
    text = {"frame": int(words[1]), "boxes": []}
    for word in words[2:]:
        key, _, rest = word.partition("=")
        if key in ("paused", "fps"):
            text[key] = float(rest)
            continue
        kind, _, name = key.partition(":")
        parts = rest.split(",", 4)
        box = {"kind": kind, "name": unescape(name), "box": tuple(float(v) for v in parts[0:4]),
               "text": unescape(parts[4]) if len(parts) > 4 else ""}
        text["boxes"].append(box)
    return text


def boxes_of(frame, kind, name=None):
    return [b for b in frame.get("text", {}).get("boxes", []) if b["kind"] == kind and (name is None or b["name"] == name)]


def in_box(p, box, margin=0.0):
    x, y, w, h = box
    return x - margin <= p[0] < x + w + margin and y - margin <= p[1] < y + h + margin


def readable(v):
    """A float32 of the protocol (its nine digits give the float back) as
    the window shows it (viewer/text.h)."""
    v = float(np.float32(v))
    if math.isnan(v):
        return "nan"
    if math.isinf(v):
        return "inf" if v > 0 else "-inf"
    if abs(v) < 0.0005:
        return "0.000"
    def thousandths(x):
        # The exact value rounded, ties away from zero, on every leg.
        return str(decimal.Decimal(x).quantize(decimal.Decimal("0.001"), rounding=decimal.ROUND_HALF_UP))
    if abs(v) < 99999.9995:
        return thousandths(v)
    exponent = math.floor(math.log10(abs(v)))
    mantissa = v / 10.0 ** exponent
    if abs(mantissa) >= 9.9995:
        mantissa /= 10.0
        exponent += 1
    return f"{thousandths(mantissa)}e{exponent}"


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
        self.work = args.work
        self.process = subprocess.Popen(self.command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                        stdin=subprocess.DEVNULL)
        self.lines = queue.Queue()
        self.seen = []
        self.stderr = []
        self.visited = []  # the client points the pointer was moved to
        self.camera = None  # the last camera line: (scene or user, view, projection)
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
        """'colours clear RRGGBB grid RRGGBB ... NAME=RRGGBB ...': the drawing's
        colours by name, then each shown value's as 'value:NAME'."""
        words = line.split()[1:]
        named = {}
        i = 0
        while i < len(words) and "=" not in words[i]:
            named[words[i]] = int(words[i + 1], 16)
            i += 2
        for word in words[i:]:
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
            if line.startswith("camera "):
                self.camera = parse_camera(line)
            if predicate(line):
                return line

    def wait_frame(self, predicate, what, timeout=LINE_TIMEOUT):
        """The first frame line that satisfies predicate, with the text line
        that follows it (frame["text"]) and the camera it was drawn with
        (frame["camera"])."""
        def framed(line):
            frame = parse_frame(line)
            frame["camera"] = self.camera
            return frame

        line = self.wait(lambda l: l.startswith("frame ") and predicate(framed(l)), what, timeout)
        frame = framed(line)
        text = self.wait(lambda l: l.startswith("text "), f"the text line of frame {frame['frame']}")
        frame["text"] = parse_text(text)
        if frame["text"]["frame"] != frame["frame"]:
            raise Failure(f"the text line of frame {frame['frame']} is of frame {frame['text']['frame']}")
        return frame

    def wait_drawn(self, predicate, what, timeout=LINE_TIMEOUT):
        """The first frame, with its text line, that satisfies predicate."""
        deadline = time.monotonic() + timeout
        while True:
            frame = self.wait_frame(lambda f: True, what, max(0.1, deadline - time.monotonic()))
            if predicate(frame):
                return frame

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

    def capture(self, frame=None):
        """The client area as an array of 0xRRGGBB. With the frame line last
        seen before it: the overlay's boxes of the next frame line are added
        to the frame's, so that checks keep clear of labels that moved while
        the capture was taken."""
        ppm = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], check=True,
                             capture_output=True).stdout
        image = read_ppm(ppm)
        if frame is not None:
            after = self.wait_frame(lambda f: f["frame"] > frame["frame"], "a frame line after the capture")
            merge_boxes(frame, after)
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


def merge_boxes(frame, after):
    """The overlay's boxes of a frame line before a capture and of one after
    it: both, and for a label that moved, the box that holds both places
    (its marker moved along a line between them while the capture was
    taken)."""
    before = list(frame["text"]["boxes"])
    frame["text"]["boxes"] += after["text"]["boxes"]
    for a in before:
        for b in after["text"]["boxes"]:
            if a["kind"] == b["kind"] == "label" and a["name"] == b["name"] and a["box"] != b["box"]:
                (ax, ay, aw, ah), (bx, by, bw, bh) = a["box"], b["box"]
                x, y = min(ax, bx), min(ay, by)
                frame["text"]["boxes"].append({"kind": "swept", "name": a["name"], "text": "",
                                               "box": (x, y, max(ax + aw, bx + bw) - x, max(ay + ah, by + bh) - y)})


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


def masked(image, frame, margin=2):
    """The capture with the frame's labels and legend swatches (which have
    the values' colours) blanked out, to a value no colour has."""
    out = image.copy()
    h, w = image.shape
    for b in frame.get("text", {}).get("boxes", []):
        if b["kind"] not in ("label", "swatch"):
            continue
        x, y, bw, bh = b["box"]
        x0, y0 = max(0, int(x) - margin), max(0, int(y) - margin)
        x1, y1 = min(w, int(x + bw) + margin), min(h, int(y + bh) + margin)
        out[y0:y1, x0:x1] = 0x1000000
    return out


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


def check_frame(checks, image, camera, colours, frame, client, pick="pick", screen_value=None, path=(), z_axis=False):
    """The checks of one capture: the pick's marker around the pointer and
    under it, the clear colour at an empty place, the axes where the matrices
    put them, and (when the scene has one) the value of code 27 equal to the
    client point. path: the client points the pointer went through before,
    along which the trails run. z_axis: the camera sees the z axis apart
    from the others, which is then checked too."""
    h, w = image.shape
    pick_colour = colours["value:" + pick]
    # The pick's colour is its label's and its swatch's too: the marker is
    # looked for outside the overlay's boxes, within 12 px of the pointer.
    near = masked(image, frame)
    x0, y0 = max(0, client[0] - 12), max(0, client[1] - 12)
    ys, xs = np.nonzero(near[y0:client[1] + 13, x0:client[0] + 13] == pick_colour)
    xs, ys = xs + x0, ys + y0
    if len(xs) == 0:
        checks.check(False, f"the pick marker's centroid: no pixel of its colour within 12 px of the pointer at {client}")
    else:
        cx, cy = float(xs.mean()), float(ys.mean())
        checks.check(math.hypot(cx - client[0], cy - client[1]) <= 2.0,
                     f"the pick marker's centroid ({cx:.2f}, {cy:.2f}) within 2 px of the pointer at {client}")
    checks.check(image[client[1], client[0]] == pick_colour,
                 f"the pixel under the pointer at {client} in the marker's colour "
                 f"(found {image[client[1], client[0]]:06x})")
    # The picked value is the point of z = 0 under the pointer through the
    # camera worked out here: a projection of another aspect, or another
    # camera than the one drawn, picks elsewhere.
    v, expected = frame["values"][pick], camera.unproject_plane(client)
    checks.check(all(abs(a - b) <= 2e-3 + 2e-4 * abs(b) for a, b in zip(v, expected)),
                 f"the pick {v} at {client} equals the client point unprojected through the camera to z = 0, "
                 f"({expected[0]:.5f}, {expected[1]:.5f}, 0)")
    boxes = [b["box"] for b in frame.get("text", {}).get("boxes", [])]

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
            if any(in_box((x, y), box, 6) for box in boxes):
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
    def project_axis(axis):
        a, b = [0.0, 0.0, 0.0], [0.0, 0.0, 0.0]
        a[axis], b[axis] = -GRID_EXTENT, GRID_EXTENT
        pa, pb = camera.project(a), camera.project(b)
        return (pa, pb) if pa and pb else None

    axes = [(0, colours["x-axis"]), (1, colours["y-axis"])] + ([(2, colours["z-axis"])] if z_axis else [])
    for axis, colour in axes:
        others = [project_axis(o) for o in range(3) if o != axis]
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
            if any(in_box(p, box, 3) for box in boxes):
                continue
            # A trail drawn over the axis hides it there: the trails run
            # along the pointer's path, between the logged places.
            if any(segment_distance(p, a, b) < 6 for a, b in path_lines):
                continue
            # The z axis is drawn under the others.
            if axis == 2 and any(o and segment_distance(p, *o) < 5 for o in others):
                continue
            near = image[y - 1:y + 2, x - 1:x + 2]
            checks.check(bool((near == colour).any()),
                         f"axis {'xyz'[axis]} at world {world} within 1 px of ({p[0]:.1f}, {p[1]:.1f})")
            checked += 1
        checks.check(checked >= 3, f"axis {'xyz'[axis]}: {checked} places checked, at least 3 wanted")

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
        image = viewer.capture(last)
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
        image = masked(viewer.capture(held), held)
        ys, xs = np.nonzero(image == viewer.colours["value:pick"])
        checks.check(len(xs) > 0 and math.hypot(xs.mean() - held_at[0], ys.mean() - held_at[1]) <= 2.0,
                     f"with the button held the marker stays at {held_at}")
    finally:
        subprocess.run(["xdotool", "mouseup", "1"], check=True)
    first, last = viewer.at_point(moved_to, state=0)
    check_frame(checks, viewer.capture(last), camera, viewer.colours, last, moved_to, screen_value="back",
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
    # The whole message in the window, in the error's colour.
    shown = viewer.wait_drawn(lambda f: bool(boxes_of(f, "error")), "a frame with the error in the window")
    box = boxes_of(shown, "error")[0]
    image = viewer.capture(shown)
    x, y, w, h = (int(v) for v in box["box"])
    count = int((image[y:y + h, x:x + w] == ERROR_COLOUR).sum())
    checks.check(box["text"] == "error: " + message and count >= 30,
                 f"the window shows the whole error ({count} pixels of its colour): {box['text']!r}")


def self_check_row(args, scene, checks):
    """The viewer's own check of its back buffer, the pointer off-centre."""
    r = run_viewer_lines(args, scene, ["--self-check", "20", "--frames", "30"], move_to=(560, 170))
    counts = [l for l in r if l.startswith("self-check: ") and " passed, " in l]
    checks.check(len(counts) == 1 and counts[0].endswith(" 0 failed") and not counts[0].startswith("self-check: 0 "),
                 f"the self-check passes: {counts}")


# Where the window's frame starts on the screen (vop-view --position).
WINDOW_POSITION = (60, 40)


def pointer_inside(client):
    """Before a viewer starts: the pointer over the client point as near as
    the window's frame allows (a few pixels off), so that it is inside the
    window from the first frame on, however late the move after the ready
    line comes (a self-check's frame may come first)."""
    subprocess.run(["xdotool", "mousemove", str(WINDOW_POSITION[0] + client[0]),
                    str(WINDOW_POSITION[1] + client[1])], check=True)


def run_viewer_lines(args, scene, options, move_to=None):
    """The viewer's lines of a whole run; a run that fails is a failure."""
    if move_to:
        pointer_inside(move_to)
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
        for client in ((311, 236), (611, 77), (40, 40)):
            _, last = viewer.at_point(client)
            image = viewer.capture(last)
            if os.environ.get("VIEWER_DEBUG"):
                write_png(image, os.path.join(args.work, f"size-{client[0]}.png"))
                print(last["text"])
            check_frame(checks, image, camera, viewer.colours, last, client, screen_value="back",
                        path=viewer.path())
    finally:
        viewer.stop()
    _, scene = make_project(args, PICK_SCENE, "pick_self_check")
    self_check_row(args, scene, checks)
    return checks


def camera_agrees(camera_line, kind, camera):
    return camera_line is not None and camera_line[0] == kind and matrices_agree(camera_line[1], camera.view) and \
        matrices_agree(camera_line[2], camera.projection)


def focus(viewer, client):
    """A click in the window, which then takes the keys."""
    viewer.move(client)
    subprocess.run(["xdotool", "click", "1"], check=True)
    viewer.wait_frame(lambda f: f["state"] == 0 and f["client"] == tuple(client), "a frame after the click")


def camera_step(viewer, checks, what, camera, kind, client, colours):
    """After a change of the camera: the camera line the model gives, then a
    frame at the pointer drawn with it, its pick and its pixels checked
    through the model's camera."""
    try:
        viewer.wait(lambda l: l.startswith("camera ") and camera_agrees(parse_camera(l), kind, camera),
                    f"a camera line of the model's camera after {what}", timeout=10)
    except Failure:
        last = viewer.camera
        checks.check(False, f"{what}: the viewer's camera is the model's: model view {camera.view.tolist()} "
                            f"projection {camera.projection.tolist()}, the viewer's "
                            f"{[m.tolist() for m in last[1:]] if last else None}")
        return False
    # The trail caught up with the pick: the labels at rest.
    frame = viewer.wait_frame(lambda f: f["client"] == tuple(client) and camera_agrees(f["camera"], kind, camera) and
                              math.dist(f["values"]["trail"], f["values"]["pick"]) < 1e-3,
                              f"a frame at {client} after {what}")
    image = viewer.capture(frame)
    if os.environ.get("VIEWER_DEBUG"):
        write_png(image, os.path.join(viewer.work, what.replace(" ", "-").replace(",", "") + ".png"))
    before = len(checks.failed)
    check_frame(checks, image, camera, colours, frame, client, screen_value="back", path=viewer.path(),
                z_axis=kind == "user" and "orbit" in what)
    print(f"camera: {what}: {len(checks.failed) - before} failed", flush=True)
    return True


def command_camera(args):
    """The camera in the user's hand, under xdotool's buttons: a right drag
    orbits, a middle drag pans, the wheel (buttons 4 and 5) zooms, F frames
    every shown value, C goes back to the scene's camera. After each, the
    viewer's camera equals the driver's model of what was done (Hand, from
    the scene's camera), and the pick under the pointer equals the pointer
    unprojected through it, its marker there. The client area is of another
    aspect than the scene's viewport."""
    _, scene = make_project(args, PICK_SCENE, "pick_camera")
    checks = Checks("camera")
    viewer = Viewer(args, scene, "--size", "560x640")
    try:
        w, h = viewer.size
        scene_camera = Camera(PICK_SCENE, w, h)
        checks.check(camera_agrees(viewer.camera, "scene", scene_camera),
                     f"the scene's camera on the device, of the client area's aspect: {viewer.camera}")
        focus(viewer, (280, 330))
        hand = Hand(PICK_SCENE)
        point = (280, 330)
        drags = [("an orbit", 3, (60, -40)), ("a pan", 2, (-90, 70)), ("an orbit back", 3, (-100, 25))]
        for what, button, (dx, dy) in drags[:2]:
            end = (point[0] + dx, point[1] + dy)
            viewer.at_point(point)
            subprocess.run(["xdotool", "mousedown", str(button)], check=True)
            viewer.move((point[0] + dx // 2, point[1] + dy // 3))
            viewer.move(end)
            subprocess.run(["xdotool", "mouseup", str(button)], check=True)
            if button == 3:
                hand.orbit(dx, dy)
            else:
                hand.pan(dx, dy, w, h)
            if not camera_step(viewer, checks, what, hand.camera(w, h), "user", end, viewer.colours):
                return checks
            point = end
        for what, button, notches in (("two wheel steps in", 4, 2), ("a wheel step out", 5, -1)):
            subprocess.run(["xdotool", "click", "--repeat", str(abs(notches)), "--delay", "30", str(button)],
                           check=True)
            hand.zoom(notches)
            if not camera_step(viewer, checks, what, hand.camera(w, h), "user", point, viewer.colours):
                return checks
        what, button, (dx, dy) = drags[2]
        end = (point[0] + dx, point[1] + dy)
        subprocess.run(["xdotool", "mousedown", str(button)], check=True)
        viewer.move(end)
        subprocess.run(["xdotool", "mouseup", str(button)], check=True)
        hand.orbit(dx, dy)
        if not camera_step(viewer, checks, what, hand.camera(w, h), "user", end, viewer.colours):
            return checks
        point = end

        # Frame all, the pick held still by the left button (and the trail
        # caught up with it): every shown value inside the window.
        subprocess.run(["xdotool", "mousedown", "1"], check=True)
        try:
            held = viewer.wait_frame(lambda f: f["state"] == 1 and
                                     math.dist(f["values"]["trail"], f["values"]["pick"]) < 1e-5,
                                     "a frame with the button held and the trail on the pick")
            subprocess.run(["xdotool", "key", "f"], check=True)
            world = np.array([held["values"][n] for n in ("pick", "trail", "probe")])
            hand.frame_all(world, w, h)
            framed = hand.camera(w, h)
            if camera_step_lines(viewer, checks, "frame all", framed):
                f = viewer.wait_frame(lambda f: camera_agrees(f["camera"], "user", framed), "a frame framed")
                for name in ("pick", "trail", "probe", "back"):
                    at = f["at"].get(name)
                    checks.check(at is not None and 0 <= at[0] < w and 0 <= at[1] < h,
                                 f"after F, {name} inside the window: {at}")
        finally:
            subprocess.run(["xdotool", "mouseup", "1"], check=True)

        subprocess.run(["xdotool", "key", "c"], check=True)
        camera_step(viewer, checks, "C, the scene's camera", scene_camera, "scene", point, viewer.colours)
    finally:
        viewer.stop()

    # An orthographic camera zooms by its view volume, which then follows
    # the client area's aspect.
    ortho_scene, scene = make_project(args, PICK_SCENE, "pick_camera_ortho", lambda t: t.replace(
        "perspective = { fov = 45, near = 1, far = 100 }", "orthographic = { width = 20, height = 15, near = 1, far = 100 }"))
    viewer = Viewer(args, scene, "--size", "640x400")
    try:
        w, h = viewer.size
        point = (400, 150)
        focus(viewer, point)
        hand = Hand(ortho_scene)
        subprocess.run(["xdotool", "click", "--repeat", "3", "--delay", "30", "4"], check=True)
        hand.zoom(3)
        if camera_step(viewer, checks, "three wheel steps in, orthographic", hand.camera(w, h), "user", point,
                       viewer.colours):
            end = (point[0] - 120, point[1] + 90)
            subprocess.run(["xdotool", "mousedown", "2"], check=True)
            viewer.move(end)
            subprocess.run(["xdotool", "mouseup", "2"], check=True)
            hand.pan(-120, 90, w, h)
            camera_step(viewer, checks, "a pan, orthographic", hand.camera(w, h), "user", end, viewer.colours)
    finally:
        viewer.stop()
    return checks


def camera_step_lines(viewer, checks, what, camera):
    try:
        viewer.wait(lambda l: l.startswith("camera ") and camera_agrees(parse_camera(l), "user", camera),
                    f"a camera line of the model's camera after {what}", timeout=10)
        return True
    except Failure:
        checks.check(False, f"{what}: the viewer's camera is the model's: {viewer.camera}")
        return False


def trail_colour(rgb):
    return (rgb >> 1) & 0x7F7F7F


def drop_colour(rgb):
    return trail_colour(rgb) + ((rgb >> 2) & 0x3F3F3F)


def near_colour(image, p, colour):
    x, y = int(math.floor(p[0] + 0.5)), int(math.floor(p[1] + 0.5))
    h, w = image.shape
    if not (1 <= x < w - 1 and 1 <= y < h - 1):
        return False
    return bool((image[y - 1:y + 2, x - 1:x + 2] == colour).any())


def samples(a, b, step):
    length = math.dist(a, b)
    n = max(1, int(length / step))
    return [(a[0] + (b[0] - a[0]) * i / n, a[1] + (b[1] - a[1]) * i / n) for i in range(n + 1)] if length >= 1 else []


class Marks:
    """Where the driver puts each shown value of the marks scene on the
    screen, through its own camera: world points projected, code 27's value
    taken as the screen point of its operand (the pick) and code 15's as the
    device coordinates of its operand (the probe)."""

    CODES = {"pick": 19, "trail": 11, "back": 27, "probe": 1, "near": 15, "lifted": 1}

    def __init__(self, camera, frame, checks):
        self.places = {}
        v = frame["values"]
        for name in ("pick", "trail", "probe", "lifted"):
            self.places[name] = camera.project(v[name])
        back = camera.project(v["pick"])
        checks.check(back is not None and math.dist(back, v["back"][0:2]) <= 0.01,
                     f"code 27's value {v['back']} is the pick's screen point {back}")
        self.places["back"] = back
        near = camera.device(v["probe"])
        checks.check(all(abs(a - b) <= 1e-4 for a, b in zip(v["near"], near)),
                     f"code 15's value {v['near']} is the probe in device coordinates {near.tolist()}")
        self.places["near"] = camera.from_device(near)

    def half(self, name):
        return MARK_HALF.get(self.CODES[name], 3)

    def clear_of_marks(self, p, margin):
        return all(q is None or max(abs(p[0] - q[0]), abs(p[1] - q[1])) > self.half(n) + margin
                   for n, q in self.places.items())


def label_checks(checks, image, frame, colours, marks):
    """Each label beside its marker, in its value's colour, reading the
    value as the window writes numbers; each legend swatch of the colour the
    marker has on the screen."""
    h, w = image.shape
    for name, p in marks.places.items():
        colour = colours["value:" + name]
        value = frame["values"][name]
        half = marks.half(name)
        if p is None or not (0 <= p[0] < w and 0 <= p[1] < h):
            continue
        labels = boxes_of(frame, "label", name)
        if not labels:
            checks.check(False, f"{name}: no label in the text line")
            continue
        x, y, bw, bh = labels[0]["box"]
        right_gap = x - (math.floor(p[0] + 0.5) + half)
        left_gap = (math.floor(p[0] + 0.5) - half) - (x + bw)
        # Right or left of the marker, on its line or up to six lines off.
        beside = (0 <= right_gap <= 12 or 0 <= left_gap <= 12) and abs(y + bh / 2 - p[1]) <= 6.5 * (bh + 1)
        checks.check(beside, f"{name}: the label {labels[0]['box']} beside its marker at ({p[0]:.1f}, {p[1]:.1f})")
        region = image[int(y):int(y + bh), int(x):int(x + bw)]
        count = int((region == colour).sum())
        checks.check(count >= 15, f"{name}: {count} pixels of its colour {colour:06x} in its label")
        wanted = name + "  " + ", ".join(readable(c) for c in value)
        checks.check(labels[0]["text"] == wanted, f"{name}: the label reads {labels[0]['text']!r}, not {wanted!r}")
    for name, p in marks.places.items():
        colour = colours["value:" + name]
        swatch = boxes_of(frame, "swatch", name)
        if not swatch:
            checks.check(False, f"{name}: no swatch in the legend")
            continue
        x, y, bw, bh = swatch[0]["box"]
        at_swatch = int(image[int(y + bh / 2), int(x + bw / 2)])
        checks.check(at_swatch == colour, f"{name}: the legend's swatch is {at_swatch:06x}, its colour {colour:06x}")
        if p is None:
            continue
        # The marker's own pixel: a filled marker's middle, an outline's edge.
        half = marks.half(name)
        spot = (p[0] + half, p[1]) if half == 8 else p
        others = {n: q for n, q in marks.places.items() if n != name and q is not None}
        hidden = any(max(abs(spot[0] - q[0]), abs(spot[1] - q[1])) <= marks.half(n) + 1
                     for n, q in others.items() if n == "pick" or marks.half(n) < 8)
        if hidden or any(in_box(spot, b["box"], 1) for b in frame["text"]["boxes"]):
            continue
        sx, sy = int(math.floor(spot[0] + 0.5)), int(math.floor(spot[1] + 0.5))
        checks.check(int(image[sy, sx]) == at_swatch,
                     f"{name}: the marker at ({sx}, {sy}) is {int(image[sy, sx]):06x}, the swatch {at_swatch:06x}")


def ring_checks(checks, image, frame, colours, marks):
    """The outlined marks of codes 15 and 27 around the places the driver
    gives them."""
    for name in ("back", "near"):
        p, colour = marks.places[name], colours["value:" + name]
        cx, cy = math.floor(p[0] + 0.5), math.floor(p[1] + 0.5)
        ring = [(cx + t, cy + e) for t in range(-8, 9) for e in (-8, 8)] + \
               [(cx + e, cy + t) for t in range(-7, 8) for e in (-8, 8)]
        ring = [q for q in ring if not any(in_box(q, b["box"], 1) for b in frame["text"]["boxes"])]
        ring = [q for q in ring if all(n == name or marks.places[n] is None or
                                       max(abs(q[0] - marks.places[n][0]), abs(q[1] - marks.places[n][1])) >
                                       marks.half(n) + 1 for n in marks.places)]
        hits = sum(1 for q in ring if near_colour(image, q, colour))
        checks.check(len(ring) >= 20 and hits >= 0.8 * len(ring),
                     f"{name}: the outline around ({p[0]:.1f}, {p[1]:.1f}): {hits} of {len(ring)} places "
                     f"in its colour {colour:06x}")


def trail_checks(checks, image, frames, frame, colours, marks, camera):
    """The trails of the pick and of its smoothing where the driver
    projects the values of their last frames; False when they are too short
    to tell (the pause came late)."""
    polylines = {}
    for name in ("pick", "trail"):
        points = [camera.project(f["values"][name]) for f in frames[-TRAIL_FRAMES:]]
        polylines[name] = [(a, b) for a, b in zip(points, points[1:]) if a and b]
    told = True
    for name, segments in polylines.items():
        colour = trail_colour(colours["value:" + name])
        others = [s for n, ss in polylines.items() if n != name for s in ss]
        places = [q for a, b in segments for q in samples(a, b, 2.0)
                  if marks.clear_of_marks(q, 3) and not any(in_box(q, b["box"], 3) for b in frame["text"]["boxes"])
                  and all(segment_distance(q, c, d) > 3 for c, d in others)]
        if len(places) < 5:
            told = False
            continue
        hits = sum(1 for q in places if near_colour(image, q, colour))
        checks.check(hits >= 0.9 * len(places),
                     f"{name}: its trail {hits} of {len(places)} places along its last values in {colour:06x}")
    return told


def drop_checks(checks, image, frame, colours, marks, camera):
    v = frame["values"]["lifted"]
    a, b = camera.project(v), camera.project((v[0], v[1], 0.0))
    colour = drop_colour(colours["value:lifted"])
    places = [q for q in samples(a, b, 1.0) if marks.clear_of_marks(q, 3) and
              not any(in_box(q, x["box"], 3) for x in frame["text"]["boxes"])]
    hits = sum(1 for q in places if near_colour(image, q, colour))
    checks.check(len(places) >= 10 and hits >= 0.5 * len(places),
                 f"lifted: its drop line to z = 0 from ({a[0]:.1f}, {a[1]:.1f}) to ({b[0]:.1f}, {b[1]:.1f}): "
                 f"{hits} of {len(places)} places in {colour:06x}")


def paused_frames(viewer, start, corner, end, frames_at=8):
    """The pointer at start, then at corner and at end for frames_at frames
    each, and the viewer paused: every frame from the last one at start to
    the pause (every frame has its line), and the first paused one. The
    pick's trail then runs along two sides and its smoothing's across the
    corner, apart from it, each seen apart from the other."""
    _, last = viewer.at_point(start)
    seen = [last]
    for point in (corner, end):
        viewer.move(point)
        while seen[-1]["client"] != tuple(point):
            seen.append(viewer.wait_drawn(lambda f: True, f"a frame on the way to {point}"))
        for _ in range(frames_at - 1):
            seen.append(viewer.wait_drawn(lambda f: True, f"a frame at {point}"))
    subprocess.run(["xdotool", "key", "space"], check=True)
    while not seen[-1]["text"].get("paused"):
        seen.append(viewer.wait_drawn(lambda f: True, "a frame before the pause"))
    return seen[:-1], seen[-1]


def picture_checks(checks, viewer, frame, image):
    """P while paused: a PNG of the frame, named on standard output and in
    the window, the same pixels as the screen but the status line."""
    subprocess.run(["xdotool", "key", "p"], check=True)
    line = viewer.wait(lambda l: l.startswith("picture "), "the picture line")
    path = line[len("picture "):]
    unix = path[2:].replace("\\", "/") if path[1:3] == ":\\" else path
    checks.check(not line.startswith("picture failed") and os.path.isfile(unix), f"the picture is saved: {line}")
    if not os.path.isfile(unix):
        return
    said = viewer.wait_drawn(lambda f: bool(boxes_of(f, "message")), "the message of the picture")
    checks.check(path in boxes_of(said, "message")[0]["text"],
                 f"the window tells where: {boxes_of(said, 'message')[0]['text']!r}")
    ppm = subprocess.run(["convert", unix, "-depth", "8", "ppm:-"], check=True, capture_output=True).stdout
    saved = read_ppm(ppm)
    checks.check(saved.shape == image.shape, f"the picture is {saved.shape[::-1]}, the client area {image.shape[::-1]}")
    if saved.shape == image.shape:
        same = saved == image
        for b in boxes_of(frame, "status"):
            x, y, w, h = (int(v) for v in b["box"])
            same[y:y + h, x:x + w] = True
        share = float(same.mean())
        checks.check(share >= 0.999, f"the picture holds the frame's pixels ({share:.4f} of them)")


def command_marks(args):
    """The marks and the text, the viewer paused after the pointer turned a
    corner (every frame reported): the trails of the pick and of its
    smoothing along the values of their last frames, the outlines of codes
    15 and 27, the drop line of a point off the plane, each label beside its
    marker in its colour, the legend's swatches of the markers' colours, a
    picture saved with P, the help."""
    _, scene = make_project(args, MARKS_SCENE, "marks")
    checks = Checks("marks")
    viewer = Viewer(args, scene, "--report-every", "1", "--pictures", args.work)
    try:
        camera = Camera(MARKS_SCENE, *viewer.size)
        focus(viewer, (250, 420))
        for attempt in range(4):
            frames, paused = paused_frames(viewer, (250, 420), (560, 420), (560, 250))
            image = viewer.capture(paused)
            if os.environ.get("VIEWER_DEBUG"):
                write_png(image, os.path.join(args.work, f"marks-{attempt}.png"))
            marks = Marks(camera, paused, checks)
            trial = Checks("marks (trails)")
            told = trail_checks(trial, image, frames, paused, viewer.colours, marks, camera)
            if told or attempt == 3:
                break
            subprocess.run(["xdotool", "key", "space"], check=True)
            viewer.wait_drawn(lambda f: not f["text"].get("paused"), "a frame after resuming")
        print(f"marks: the trails checked after {attempt + 1} pause(s)", flush=True)
        checks.check(told, "the trails long enough to tell from each other and from the marks")
        checks.passed += trial.passed
        checks.failed += trial.failed
        for what in trial.failed:
            print(f"marks: FAILED: {what}", flush=True)
        check_frame(checks, image, camera, viewer.colours, paused, (560, 250), screen_value="back")
        ring_checks(checks, image, paused, viewer.colours, marks)
        drop_checks(checks, image, paused, viewer.colours, marks, camera)
        label_checks(checks, image, paused, viewer.colours, marks)
        picture_checks(checks, viewer, paused, image)

        subprocess.run(["xdotool", "key", "h"], check=True)
        shown = viewer.wait_drawn(lambda f: bool(boxes_of(f, "help")), "a frame with the help")
        helped = viewer.capture(shown)
        x, y, w, h = (int(v) for v in boxes_of(shown, "help")[0]["box"])
        text = boxes_of(shown, "help")[0]["text"]
        count = int(np.isin(helped[y:y + h, x:x + w], TEXT_COLOURS).sum())
        keys = ("space", "Esc", "right button drag", "wheel", "F", "C", "P", ".", "Left, Right", "Shift+Left")
        checks.check(all(k in text for k in keys) and count > 100,
                     f"H shows the help ({count} pixels of text): {text!r}")
        subprocess.run(["xdotool", "key", "F1"], check=True)
        viewer.wait_drawn(lambda f: not boxes_of(f, "help"), "a frame without the help after F1")
    finally:
        viewer.stop()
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
        check_frame(probe, viewer.capture(last), camera, viewer.colours, last, client, screen_value="back",
                    path=viewer.path())
    finally:
        viewer.stop()
    marker_failures = [f for f in probe.failed if "centroid" in f or "under the pointer" in f]
    checks.check(len(marker_failures) == 2,
                 f"both marker checks fail when the pick reads screen coordinates ({len(marker_failures)} failed)")
    checks.check(any("code 27" in f for f in probe.failed), "the code 27 check fails too")
    # The viewer's own check holds the pick against the real pointer: it
    # fails too.
    pointer_inside((560, 170))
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


def scene_values(args, example):
    """The values vop-demo gives the scene's shown channels over its frames,
    with each one's operation code: {name: (code, [values of each frame])}."""
    r = subprocess.run([args.demo, "check", example], capture_output=True, text=True)
    codes = {}
    for line in r.stdout.splitlines():
        words = line.split()
        if len(words) >= 4 and words[0] == "operator" and words[2] == "code":
            codes[words[1].rstrip(":")] = int(words[3])
    r = subprocess.run([args.demo, "run", example, "--no-table", "--no-progress", "--csv", "-"], capture_output=True,
                       text=True)
    if r.returncode != 0:
        raise Failure(f"vop-demo could not run {example}: {r.stderr.strip()}")
    rows = [line.split(",") for line in r.stdout.splitlines()]
    header, rows = rows[0], rows[1:]
    values = {}
    for i, column in enumerate(header):
        name, _, axis = column.rpartition(".")
        if axis == "x" and i + 2 < len(header) and header[i + 1] == name + ".y":
            values[name] = (codes.get(name, -1), [[float(row[i + k]) for k in range(3)] for row in rows])
    return values


def in_view(camera, code, value, margin=4):
    """Where a value is drawn (by its code's space) and whether that is in
    the window."""
    if not all(math.isfinite(c) for c in value):
        return None, True  # not drawn
    if code == 27:
        p = (value[0], value[1])
    elif code == 15:
        p = camera.from_device(value)
    else:
        p = camera.project(value)
    w, h = camera.size
    return p, p is not None and margin <= p[0] < w - margin and margin <= p[1] < h - margin


def command_examples(args):
    checks = Checks("examples")
    for example in sorted(glob.glob(os.path.join(ROOT, "examples", "*.toml"))) + [NONFINITE_SCENE]:
        name = os.path.splitext(os.path.basename(example))[0]
        # Its camera shows every value it shows over its frames (as vop-demo
        # runs it) in a window of its viewport's size; the picking example's
        # picks follow the cursor, and so lie under it.
        camera = Camera(example, 800, 600)
        outside = [(n, f, v) for n, (code, series) in scene_values(args, example).items()
                   for f, v in enumerate(series) if not in_view(camera, code, v)[1]]
        checks.check(not outside, f"{name}: the camera shows every value over the scene's frames; outside: "
                                  f"{outside[:4]}{' ...' if len(outside) > 4 else ''}")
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
        # The values read in the window: each shown value in the legend,
        # each label reading its frame's value as the window writes numbers.
        read, legend, last = 0, set(), None
        for line in lines:
            if line.startswith("frame "):
                last = parse_frame(line)
            elif line.startswith("text ") and last is not None:
                boxes = parse_text(line)["boxes"]
                legend = {b["name"] for b in boxes if b["kind"] == "row"}
                for b in boxes:
                    if b["kind"] != "label":
                        continue
                    wanted = b["name"] + "  " + ", ".join(readable(c) for c in last["values"][b["name"]])
                    checks.check(b["text"] == wanted, f"{name}: a label reads {b['text']!r}, not {wanted!r}")
                    read += 1
        shown = set(parse_frame(frames[-1])["values"]) if frames else set()
        checks.check(shown and legend == shown, f"{name}: the legend lists {sorted(legend)}, the values {sorted(shown)}")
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
        check_frame(checks, viewer.capture(last), camera, viewer.colours, last, client, screen_value="back",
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
        after = viewer.wait_frame(lambda f: f["frame"] > last["frame"], "a frame line after the capture")
        merge_boxes(last, after)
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


def camera_lines(lines):
    return [l for l in lines if l.startswith("camera ")]


def orbit(viewer, start, end):
    """A drag with the right button from one client point to another."""
    viewer.move(start)
    subprocess.run(["xdotool", "mousedown", "3"], check=True)
    try:
        viewer.move(end)
    finally:
        subprocess.run(["xdotool", "mouseup", "3"], check=True)


def command_replay(args):
    """A session recorded live (the pointer moved, the button held, the
    camera orbited in the hand, a pause, R while paused) replayed by the
    viewer and by the native vop-demo: the same bits in every frame as the
    live run's lines, the same cameras, whatever the mouse does to the
    replaying window."""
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
        orbit(viewer, (330, 290), (400, 250))
        viewer.wait(lambda l: l.startswith("camera user "), "the camera in the hand after an orbit")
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
    live_cameras = camera_lines(viewer.seen)
    held = sum(1 for a, b in zip(live, live[1:]) if b["values"] == a["values"])
    checks.check(len(live) > 40 and held > 0, f"the live run: {len(live)} frames, {held} of them held")
    kinds = [c.split()[1] for c in live_cameras]
    checks.check(kinds[:1] == ["scene"] and len(kinds) > 1 and set(kinds[1:]) == {"user"},
                 f"the live run's cameras: the scene's, then the one in the hand: "
                 f"{kinds}")

    # Replayed in a window elsewhere on the screen (the cursor moves with
    # it), at the session's own pace, while the mouse orbits in the window:
    # the session's cameras win.
    replay = Viewer(args, scene, "--replay", session, "--report-every", "1", "--position", "150,90")
    try:
        orbit(replay, (300, 300), (200, 380))
        after = replay.wait_frame(lambda f: True, "a frame of the replay after the orbit")
        replay.wait(lambda l: l.startswith("done "), "the done line of the replay", timeout=60)
        checks.check(replay.process.wait(timeout=30) == 0, "the replaying viewer ends with status 0")
    finally:
        replay.stop()
    replayed = frame_lines(replay.seen)
    checks.check(len(replayed) == len(live) and after["frame"] < len(live),
                 f"the viewer replays every frame, the orbit before the last: {len(replayed)} of {len(live)}, "
                 f"frame {after['frame']} after the orbit")
    differ = [a["frame"] for a, b in zip(live, replayed)
              if not same_values(a["values"], b["values"]) or a["step"] != b["step"] or a["track"] != b["track"]]
    checks.check(not differ, f"the viewer's replay gives the live run's bits: frames {differ[:5]} differ")
    checks.check(camera_lines(replay.seen) == live_cameras,
                 f"the replay's cameras are the session's, not the mouse's: {camera_lines(replay.seen)}")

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
        # So does H: held, the help comes on once and stays on, in every frame
        # to the first at a point the pointer went to after the key came up.
        since = len(viewer.seen)
        subprocess.run(["xdotool", "keydown", "h"], check=True)
        time.sleep(1.0)
        subprocess.run(["xdotool", "keyup", "h"], check=True)
        viewer.at_point((380, 260))
        helps = [any(b["kind"] == "help" for b in parse_text(l)["boxes"]) for l in viewer.seen[since:]
                 if l.startswith("text ")]
        on = helps.index(True) if True in helps else len(helps)
        checks.check(on < len(helps) and all(helps[on:]) and len(helps) - on > 3,
                     f"a held H shows the help once and keeps it: {helps}")
        key("h")
        viewer.wait_drawn(lambda f: not boxes_of(f, "help"), "a frame without the help after H again")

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
    parser.add_argument("command", choices=["rows", "camera", "marks", "negative-control", "examples", "picture",
                                            "toml", "time", "replay", "edges"])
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
        checks = {"rows": command_rows, "camera": command_camera, "marks": command_marks,
                  "negative-control": command_negative_control,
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
