#!/usr/bin/env python3
"""Finds the fixed rows of the test tables that tell the documented
evaluation orders from the others, and prints them with their expected
bits.

Each target searches seeded random inputs (short decimals, so the rows read
well) for one where the documented order gives other bits than every
alternative that target lists, lane by lane where the lanes are computed
separately; the expected values come from the float32 reference in f32.py.
The rows it prints were copied into the tests, each marked "float32
step-by-step (tools/order_search)". Run it again to check them:

    python3 tools/order_search/search.py [TARGET...]

Needs Debian's python3-numpy. Not part of the test suite.
"""

import math
import random
import sys

import numpy as np

import f32
from f32 import F, hexf, lit, same, same_all


def decimals(rng, lo=-9.0, hi=9.0, places=1):
    while True:
        x = F(round(rng.uniform(lo, hi), places))
        if x != 0:
            return x


def vtext(v):
    return "Vec(" + ", ".join(lit(c) for c in v) + ")"


def bitstext(v):
    return "Vec(" + ", ".join(f"FromBits({hexf(c)}u)" for c in v) + ")"


def mtext(m):
    return "{" + ", ".join("{" + ", ".join(lit(c) for c in row) + "}" for row in m) + "}"


def mbits(m):
    return "\n".join("    " + ", ".join(f"{hexf(c)}" for c in row) for row in m)


def lanes_differ(a, b):
    return all(not same(x, y) for x, y in zip(a, b))


def search(rng, make, ok, tries=200000):
    for _ in range(tries):
        row = make(rng)
        if ok(*row):
            return row
    raise SystemExit("no row found")


# ---------------------------------------------------------------- targets

def normalize_row():
    def make(rng):
        return (vec3(rng),)

    def ok(v):
        q = f32.length_sq(v)
        if f32.within_eps(q, f32.ONE):
            return False
        documented = f32.normalize(v)
        orders = all(not same_all(documented, f32.normalize(v, order)) for order in ("x+(y+z)", "(x+z)+y"))
        return orders and lanes_differ(documented, f32.normalize(v, divide="divide"))

    (v,) = search(random.Random(3), make, ok)
    print("Vec3Normalize / code 3:", vtext(v), "->", bitstext(f32.normalize(v)))


def vec3(rng, places=1):
    return [decimals(rng, places=places) for _ in range(3)]


def mat4(rng, places=1, col4=None):
    m = [[decimals(rng, places=places) for _ in range(4)] for _ in range(4)]
    if col4 is not None:
        for r in range(4):
            m[r][3] = F(col4[r])
    return m


def coord_rows():
    alternatives = [t for t in f32.trees(4) if f32.canonical(t) != f32.canonical(f32.DOCUMENTED4)]

    def lane_sensitive(v, m, lane):
        documented = f32.transform_coord(v, m)
        return all(not same(documented[lane], f32.transform_coord(v, m, tree=t, lanes=(lane,))[lane])
                   for t in alternatives)

    def find(rng, col4, accept):
        # Each lane depends on one column of m: the columns are found one by one.
        while True:
            v = vec3(rng)
            m = mat4(rng, col4=col4)
            if col4 is None:
                w = f32.add_tree(f32.DOCUMENTED4, f32.transform_terms(v, m, 3))
                if f32.within_eps(w, f32.ONE) or abs(float(w)) < 0.5:
                    continue
            for lane in range(3):
                for _ in range(5000):
                    if lane_sensitive(v, m, lane):
                        break
                    for r in range(4):
                        m[r][lane] = decimals(rng)
            if all(lane_sensitive(v, m, lane) for lane in range(3)) and accept(v, m):
                return v, m

    # w within epsilon of 1 but not 1: no division.
    near = F(np.nextafter(np.nextafter(np.nextafter(f32.ONE, F(2)), F(2)), F(2)))  # 1 + 3 ulps
    v, m = find(random.Random(5), (0, 0, 0, near),
                lambda v, m: lanes_differ(f32.transform_coord(v, m), f32.transform_coord(v, m, always_divide=True)))
    print("Vec3TransformCoord, w = 1 + 3 ulps:", vtext(v), mtext(m), "->", bitstext(f32.transform_coord(v, m)))

    v, m = find(random.Random(6), None,
                lambda v, m: not same_all(f32.transform_coord(v, m), f32.transform_coord(v, m, divide="divide")))
    print("Vec3TransformCoord, divided:", vtext(v), mtext(m), "->", bitstext(f32.transform_coord(v, m)))


def normal_row():
    alternatives = [t for t in f32.trees(3) if f32.canonical(t) != f32.canonical(f32.DOCUMENTED3)]

    def make(rng):
        return vec3(rng), mat4(rng)

    def ok(v, m):
        documented = f32.transform_normal(v, m)
        return all(not same(documented[lane], f32.transform_normal(v, m, tree=t, lanes=(lane,))[lane])
                   for lane in range(3) for t in alternatives)

    v, m = search(random.Random(7), make, ok)
    print("Vec3TransformNormal / code 17:", vtext(v), mtext(m), "->", bitstext(f32.transform_normal(v, m)))


def lerp_row():
    def make(rng):
        return vec3(rng), vec3(rng), decimals(rng, -1.5, 2.5, 2)

    def ok(a, b, s):
        documented = f32.lerp(a, b, s)
        return all(lanes_differ(documented, f32.lerp(a, b, s, form)) for form in ("a(1-s)+bs", "(bs-as)+a"))

    a, b, s = search(random.Random(8), make, ok)
    print("Vec3Lerp / code 13:", vtext(a), vtext(b), lit(s), "->", bitstext(f32.lerp(a, b, s)))


def multiply_row():
    alternatives = [t for t in f32.trees(4) if f32.canonical(t) != f32.canonical(f32.DOCUMENTED_MUL)]

    def make(rng):
        return mat4(rng), mat4(rng)

    def ok(a, b):
        documented = f32.mat_mul(a, b)
        return all(not same_all(documented, f32.mat_mul(a, b, t)) for t in alternatives)

    a, b = search(random.Random(9), make, ok)
    print("MatrixMultiply:\n a =", mtext(a), "\n b =", mtext(b), "\n a * b =\n" + mbits(f32.mat_mul(a, b)))


def inverse_row():
    # One matrix rarely tells every cofactor's order apart at once: matrices
    # are added until every variant is told apart by one of them.
    keys = [(i, j) for i in range(1, 5) for j in range(1, 5)]
    variants = {f"det {d}": dict(det_order=d) for d in ("reverse", "pairs", "row1")}
    variants["sixteen divisions"] = dict(divide="divide")
    for k in keys:
        for form in ("right", "swap"):
            variants[f"N{k[0]}{k[1]} {form}"] = dict(cofactor_order=form, cofactor={k})
    rng = random.Random(10)
    left = dict(variants)
    while left:
        best, best_told = None, []
        for _ in range(3000):
            m = mat4(rng)
            documented = f32.mat_inv(m)
            if documented is None:
                continue
            told = [n for n, kw in left.items() if not same_all(documented, f32.mat_inv(m, **kw))]
            if len(told) > len(best_told):
                best, best_told = m, told
        for n in best_told:
            del left[n]
        print("MatrixInverse:\n m =", mtext(best), "\n inverse =\n" + mbits(f32.mat_inv(best)))
        print(" tells apart:", ", ".join(best_told))


def plane_dot_row():
    alternatives = [t for t in f32.trees(4) if f32.canonical(t) != f32.canonical(f32.DOCUMENTED_DOT)]

    def make(rng):
        return [decimals(rng) for _ in range(4)], vec3(rng)

    def ok(p, v):
        documented = f32.plane_dot(p, v)
        return all(not same(documented, f32.plane_dot(p, v, t)) for t in alternatives)

    p, v = search(random.Random(11), make, ok)
    print("PlaneDotCoord:", "{" + ", ".join(lit(c) for c in p) + "}", vtext(v), "->", hexf(f32.plane_dot(p, v)))


def intersect_row():
    numerators = [t for t in f32.trees(4) if f32.canonical(t) != f32.canonical(f32.DOCUMENTED_DOT)]

    def make(rng):
        return [decimals(rng) for _ in range(4)], vec3(rng), vec3(rng)

    def ok(p, s, e):
        documented = f32.plane_intersect(p, s, e)
        if documented is None:
            return False
        variants = [f32.plane_intersect(p, s, e, t_form="reciprocal"),
                    f32.plane_intersect(p, s, e, n_order="xyz"),
                    f32.plane_intersect(p, s, e, den_form="difference")]
        variants += [f32.plane_intersect(p, s, e, numerator=t) for t in numerators]
        if not all(v is not None and not same_all(documented, v) for v in variants):
            return False
        return all(lanes_differ(documented, f32.plane_intersect(p, s, e, lerp_form=form))
                   for form in ("a(1-s)+bs", "(bs-as)+a"))

    p, s, e = search(random.Random(12), make, ok)
    print("PlaneIntersectLine:", "{" + ", ".join(lit(c) for c in p) + "}", vtext(s), vtext(e), "->",
          bitstext(f32.plane_intersect(p, s, e)))


def scale_row():
    def make(rng):
        return (mat4(rng, places=2),)

    def ok(m):
        return all(not same(f32.matrix_scale_lane(m[r]), f32.matrix_scale_lane(m[r], order))
                   for r in range(3) for order in ("abc", "c+(b+a)"))

    (m,) = search(random.Random(13), make, ok)
    print("code 29:", mtext(m), "->", bitstext([f32.matrix_scale_lane(m[r]) for r in range(3)]))


def velocity_row():
    # The change from (0, 0, 0) to the input is the input itself.
    def make(rng):
        return vec3(rng), F(round(rng.uniform(0.05, 3), 2))

    def ok(change, t):
        documented = f32.velocity(change, t)
        return all(lanes_differ(documented, f32.velocity(change, t, form)) for form in ("reciprocal", "twice", "times25"))

    change, t = search(random.Random(14), make, ok)
    print("code 12: input", vtext(change), "t =", lit(t), "->", bitstext(f32.velocity(change, t)))


# The example camera: at (3, 4, -10) looking at (0, 1, 0), up (0, 1, 0); a
# perspective of pi/4, aspect 4/3, near 1, far 100; an orthographic 20 x 15,
# near 1, far 100; an 800 x 600 viewport. In double, rounded once.
def look_at(eye, at, up):
    z = [a - e for a, e in zip(at, eye)]
    zl = math.sqrt(sum(c * c for c in z))
    z = [c / zl for c in z]
    x = [up[1] * z[2] - up[2] * z[1], up[2] * z[0] - up[0] * z[2], up[0] * z[1] - up[1] * z[0]]
    xl = math.sqrt(sum(c * c for c in x))
    x = [c / xl for c in x]
    y = [z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2], z[0] * x[1] - z[1] * x[0]]
    dot = lambda a, b: sum(p * q for p, q in zip(a, b))
    return f32.mat([[x[0], y[0], z[0], 0], [x[1], y[1], z[1], 0], [x[2], y[2], z[2], 0],
                    [-dot(x, eye), -dot(y, eye), -dot(z, eye), 1]])


def perspective(fovy, aspect, zn, zf):
    ys = 1 / math.tan(fovy / 2)
    xs = ys / aspect
    return f32.mat([[xs, 0, 0, 0], [0, ys, 0, 0], [0, 0, zf / (zf - zn), 1], [0, 0, -zn * zf / (zf - zn), 0]])


def orthographic(w, h, zn, zf):
    return f32.mat([[2 / w, 0, 0, 0], [0, 2 / h, 0, 0], [0, 0, 1 / (zf - zn), 0], [0, 0, -zn / (zf - zn), 1]])


def screen(width, height):
    return f32.mat([[width / 2, 0, 0, 0], [0, -height / 2, 0, 0], [0, 0, 1, 0], [width / 2, height / 2, 0, 1]])


VIEW = look_at([3, 4, -10], [0, 1, 0], [0, 1, 0])
PERSPECTIVE = perspective(math.pi / 4, 4 / 3, 1, 100)
ORTHOGRAPHIC = orthographic(20, 15, 1, 100)
SCREEN = screen(800, 600)
# A frame for code 19 with a w that is not 1: turned, moved, and with
# column 4 (0.01, 0.02, 0, 1).
FRAME = f32.mat([[0.8, 0.6, 0, 0.01], [-0.6, 0.8, 0, 0.02], [0, 0, 1, 0], [1.5, -2.5, 0.5, 1]])


def camera_rows():
    print("view =", mtext(VIEW))
    print("perspective =", mtext(PERSPECTIVE))
    print("orthographic =", mtext(ORTHOGRAPHIC))
    print("screen =", mtext(SCREEN))
    print("frame =", mtext(FRAME))
    point = f32.vec(0.7, 1.9, -2.3)
    ndc = f32.vec(0.3, -0.2, 0.6)
    for name, P in (("perspective", PERSPECTIVE), ("orthographic", ORTHOGRAPHIC)):
        r15 = f32.project(point, VIEW, P)
        r16 = f32.unproject(ndc, VIEW, P)
        r27 = f32.project_to_screen(point, VIEW, P, SCREEN)
        assert not same_all(r16, f32.unproject(ndc, VIEW, P, ("inverse-product-of-inverses",))), name
        assert not same_all(r16, f32.unproject(ndc, VIEW, P, ("inverse-product-of-inverses-other-order",))), name
        if name == "perspective":
            assert not same_all(r27, f32.project_to_screen(point, VIEW, P, SCREEN, ("one-product",)))
        print(f"code 15 {name}:", vtext(point), "->", bitstext(r15))
        print(f"code 16 {name}:", vtext(ndc), "->", bitstext(r16))
        print(f"code 27 {name}:", vtext(point), "->", bitstext(r27))
    # The cursor: a client point where every variant of the pick gives other
    # bits, for both cameras, with and without the frame.
    checks = {"perspective": ("dz2", "end-coord"), "orthographic": ("length100", "depth1", "start-coord")}
    cameras = (("perspective", PERSPECTIVE), ("orthographic", ORTHOGRAPHIC))

    def tells_apart(cursor):
        for name, P in cameras:
            for frame in (None, FRAME):
                documented = f32.pick(VIEW, P, 800, 600, *cursor, M=frame)
                variants = list(checks[name]) + (["frame-no-divide"] if frame is not None else [])
                for variant in variants:
                    if same_all(documented, f32.pick(VIEW, P, 800, 600, *cursor, M=frame, variant=(variant,))):
                        return False
        return True

    rng = random.Random(15)
    cursor = (610, 120)
    while not tells_apart(cursor):
        cursor = (rng.randrange(0, 800), rng.randrange(0, 600))
    for name, P in cameras:
        for frame in (None, FRAME):
            documented = f32.pick(VIEW, P, 800, 600, *cursor, M=frame)
            print(f"code 19 {name}{' in the frame' if frame else ''}, cursor {cursor}:", bitstext(documented))


# The demo host's tracks: a key frame's value is interpolated in double
# from the float32 keys and rounded once; a ramp is start + step * frame in
# double, rounded once. The alternatives are the same in float32, and the
# interpolation as a (1 - t) + b t.
def track_key(a, b, f0, f1, frame, form="documented"):
    t = (frame - f0) / (f1 - f0)
    if form == "documented":
        return F(float(a) + (float(b) - float(a)) * t)
    if form == "float32":
        return F(F(F(b - a) * F(t)) + a)
    if form == "a(1-t)+bt":
        return F(float(a) * (1.0 - t) + float(b) * t)
    raise ValueError(form)


def track_ramp(start, step, frame, form="documented"):
    if form == "documented":
        return F(float(start) + float(step) * frame)
    if form == "float32":
        return F(start + F(step * F(frame)))
    raise ValueError(form)


def track_rows():
    def make_key(rng):
        return decimals(rng, -9, 9, 2), decimals(rng, -9, 9, 2), rng.randrange(1, 3)

    def key_ok(a, b, frame):
        documented = track_key(a, b, 0, 3, frame)
        return all(not same(documented, track_key(a, b, 0, 3, frame, form)) for form in ("float32", "a(1-t)+bt"))

    a, b, frame = search(random.Random(16), make_key, key_ok)
    print(f"track keys (0, {lit(a)}), (3, {lit(b)}) at frame {frame}:", lit(track_key(a, b, 0, 3, frame)),
          hexf(track_key(a, b, 0, 3, frame)))

    def make_ramp(rng):
        return decimals(rng, -9, 9, 2), decimals(rng, -1, 1, 2), rng.randrange(2, 100)

    def ramp_ok(start, step, frame):
        return not same(track_ramp(start, step, frame), track_ramp(start, step, frame, "float32"))

    start, step, frame = search(random.Random(17), make_ramp, ramp_ok)
    print(f"track ramp start {lit(start)}, step {lit(step)} at frame {frame}:", lit(track_ramp(start, step, frame)),
          hexf(track_ramp(start, step, frame)))


TARGETS = {
    "normalize": normalize_row, "coord": coord_rows, "normal": normal_row, "lerp": lerp_row,
    "multiply": multiply_row, "inverse": inverse_row, "planedot": plane_dot_row, "intersect": intersect_row,
    "scale": scale_row, "velocity": velocity_row, "camera": camera_rows, "track": track_rows,
}

if __name__ == "__main__":
    for name in sys.argv[1:] or TARGETS:
        TARGETS[name]()
