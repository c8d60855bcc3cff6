"""A float32 reference of the module's math and operations, written from their
documented evaluation orders, one rounding per operation.

Every value is a numpy.float32 scalar, so each +, -, *, / and sqrt rounds
to float32 as the module's arithmetic does. Where the tools compare the
module's order with others, a function takes an argument naming the order:
"documented" (the default) is the module's, every other name an
alternative that a test row must tell apart from it.

Used by tools/order_search/search.py to find and check the fixed rows of
the test tables; nothing here runs in the test suite.
"""

import itertools
import struct

import numpy as np

np.seterr(all="ignore")
F = np.float32
ONE = F(1.0)
ZERO = F(0.0)
EPS = np.frombuffer(struct.pack("<I", 0x3727C5AC), dtype=np.float32)[0]
THRESHOLD = np.frombuffer(struct.pack("<I", 0x2EDBE6FE), dtype=np.float32)[0]


def bits(x):
    return struct.unpack("<I", struct.pack("<f", float(F(x))))[0]


def hexf(x):
    return f"0x{bits(x):08X}"


def lit(x):
    """A C++ float literal that reads back as exactly x."""
    x = F(x)
    if x == 0:
        return "-0.0f" if bits(x) & 0x80000000 else "0"
    if float(x).is_integer() and abs(float(x)) < 2**24:
        return str(int(x))
    for digits in range(1, 10):
        text = f"{float(x):.{digits}g}"
        if F(float(text)) == x:
            break
    if "e" not in text and "." not in text:
        return text + ".0f"
    return text + "f"


def same(a, b):
    """Bit for bit, any NaN matching any NaN."""
    a, b = F(a), F(b)
    if np.isnan(a) or np.isnan(b):
        return bool(np.isnan(a) and np.isnan(b))
    return bits(a) == bits(b)


def same_all(xs, ys):
    xs, ys = np.ravel(np.asarray(xs, dtype=np.float32)), np.ravel(np.asarray(ys, dtype=np.float32))
    return all(same(a, b) for a, b in zip(xs, ys))


def vec(*c):
    return [F(x) for x in c]


def mat(rows):
    return [[F(x) for x in r] for r in rows]


# ------------------------------------------------------------------ sums

def trees(n):
    """Every way to add n terms (as index tuples), up to the order of the two
    operands of each addition: 15 for four terms, 3 for three."""
    def build(items):
        if len(items) == 1:
            return [items[0]]
        out = []
        first = items[0]
        rest = items[1:]
        # split items into two non-empty groups, first element in the left group
        for r in range(0, len(rest)):
            for left_rest in itertools.combinations(rest, r):
                left = (first,) + left_rest
                right = tuple(x for x in rest if x not in left_rest)
                if not right:
                    continue
                for lt in build(left):
                    for rt in build(right):
                        out.append((lt, rt))
        return out
    return build(tuple(range(n)))


def add_tree(tree, terms):
    if isinstance(tree, int):
        return terms[tree]
    return F(add_tree(tree[0], terms) + add_tree(tree[1], terms))


def canonical(tree):
    if isinstance(tree, int):
        return tree
    a, b = canonical(tree[0]), canonical(tree[1])
    return (a, b) if str(a) <= str(b) else (b, a)


# ------------------------------------------------------------------ math

def within_eps(a, b):
    d = F(F(a) - F(b))
    return bool(-EPS <= d <= EPS)


def length_sq(v, order="documented"):
    x, y, z = v
    xx, yy, zz = F(x * x), F(y * y), F(z * z)
    if order == "documented":
        return F(F(xx + yy) + zz)
    if order == "x+(y+z)":
        return F(xx + F(yy + zz))
    if order == "(x+z)+y":
        return F(F(xx + zz) + yy)
    raise ValueError(order)


def normalize(v, order="documented", divide="reciprocal"):
    q = length_sq(v, order)
    if within_eps(q, ONE):
        return list(v)
    if not (q > THRESHOLD):
        return vec(0, 0, 0)
    length = F(np.sqrt(q))
    if divide == "reciprocal":
        r = F(ONE / length)
        return [F(c * r) for c in v]
    return [F(c / length) for c in v]


def lerp(a, b, s, form="documented"):
    out = []
    for ac, bc in zip(a, b):
        if form == "documented":
            out.append(F(F(F(bc - ac) * s) + ac))
        elif form == "a(1-s)+bs":
            out.append(F(F(ac * F(ONE - s)) + F(bc * s)))
        elif form == "(bs-as)+a":
            out.append(F(F(F(bc * s) - F(ac * s)) + ac))
        elif form == "a+s(b-a) reversed sum":
            out.append(F(ac + F(F(bc - ac) * s)))
        else:
            raise ValueError(form)
    return out


def transform_terms(v, m, col):
    x, y, z = v
    return [F(x * m[0][col]), F(y * m[1][col]), F(z * m[2][col]), m[3][col]]


DOCUMENTED4 = ((((0, 1), 2), 3))  # ((x + y) + z) + row 4


def transform_coord(v, m, tree=DOCUMENTED4, divide="reciprocal", always_divide=False, lanes=(0, 1, 2)):
    """tree: the order of the four terms, for the lanes named in `lanes`
    (the other lanes keep the documented order); w always keeps it."""
    p = []
    for c in range(3):
        t = transform_terms(v, m, c)
        p.append(add_tree(tree if c in lanes else DOCUMENTED4, t))
    w = add_tree(DOCUMENTED4, transform_terms(v, m, 3))
    if always_divide or not within_eps(w, ONE):
        if divide == "reciprocal":
            r = F(ONE / w)
            p = [F(c * r) for c in p]
        else:
            p = [F(c / w) for c in p]
    return p


DOCUMENTED3 = ((0, 1), 2)


def transform_normal(v, m, tree=DOCUMENTED3, lanes=(0, 1, 2)):
    x, y, z = v
    out = []
    for c in range(3):
        t = [F(x * m[0][c]), F(y * m[1][c]), F(z * m[2][c])]
        out.append(add_tree(tree if c in lanes else DOCUMENTED3, t))
    return out


DOCUMENTED_MUL = ((2, 0), (1, 3))  # (a3*b3 + a1*b1) + (a2*b2 + a4*b4), terms indexed by k - 1


def mat_mul(a, b, tree=DOCUMENTED_MUL):
    return [[add_tree(tree, [F(a[i][k] * b[k][j]) for k in range(4)]) for j in range(4)] for i in range(4)]


def mat_inv(m, det_order="documented", cofactor_order="documented", divide="reciprocal", cofactor=None):
    """The inverse by cofactors. det_order: 'documented', 'reverse' (N11 first),
    'pairs' ((14 + 13) + (12 + 11)) or 'row1' (expansion along row 1 of m).
    cofactor_order: 'documented' ((first - second) +- third), 'right' (first -
    (second -+ third)) or 'swap' ((first +- third) - second), for the
    cofactors named in `cofactor` (all when None)."""
    e = lambda r, c: m[r - 1][c - 1]
    P, Q = {}, {}
    for a, b in [(1, 2), (1, 3), (1, 4), (2, 3), (2, 4), (3, 4)]:
        P[(a, b)] = F(F(e(a, 3) * e(b, 4)) - F(e(b, 3) * e(a, 4)))
        Q[(a, b)] = F(F(e(a, 1) * e(b, 2)) - F(e(b, 1) * e(a, 2)))
    # (minor, element), (minor, element), sign of the third, (minor, element)
    table = {
        (1, 1): (P, (3, 4), (2, 2), (2, 4), (3, 2), +1, (2, 3), (4, 2)),
        (1, 2): (P, (1, 4), (3, 2), (1, 3), (4, 2), -1, (3, 4), (1, 2)),
        (1, 3): (P, (2, 4), (1, 2), (1, 4), (2, 2), +1, (1, 2), (4, 2)),
        (1, 4): (P, (1, 3), (2, 2), (1, 2), (3, 2), -1, (2, 3), (1, 2)),
        (2, 1): (P, (2, 4), (3, 1), (2, 3), (4, 1), -1, (3, 4), (2, 1)),
        (2, 2): (P, (3, 4), (1, 1), (1, 4), (3, 1), +1, (1, 3), (4, 1)),
        (2, 3): (P, (1, 4), (2, 1), (1, 2), (4, 1), -1, (2, 4), (1, 1)),
        (2, 4): (P, (2, 3), (1, 1), (1, 3), (2, 1), +1, (1, 2), (3, 1)),
        (3, 1): (Q, (3, 4), (2, 4), (2, 4), (3, 4), +1, (2, 3), (4, 4)),
        (3, 2): (Q, (1, 4), (3, 4), (1, 3), (4, 4), -1, (3, 4), (1, 4)),
        (3, 3): (Q, (2, 4), (1, 4), (1, 4), (2, 4), +1, (1, 2), (4, 4)),
        (3, 4): (Q, (1, 3), (2, 4), (1, 2), (3, 4), -1, (2, 3), (1, 4)),
        (4, 1): (Q, (2, 4), (3, 3), (2, 3), (4, 3), -1, (3, 4), (2, 3)),
        (4, 2): (Q, (3, 4), (1, 3), (1, 4), (3, 3), +1, (1, 3), (4, 3)),
        (4, 3): (Q, (1, 4), (2, 3), (1, 2), (4, 3), -1, (2, 4), (1, 3)),
        (4, 4): (Q, (2, 3), (1, 3), (1, 3), (2, 3), +1, (1, 2), (3, 3)),
    }
    N = {}
    for key, (M, m1, e1, m2, e2, sign, m3, e3) in table.items():
        t1 = F(M[m1] * e(*e1))
        t2 = F(M[m2] * e(*e2))
        t3 = F(M[m3] * e(*e3))
        order = cofactor_order if cofactor is None or key in cofactor else "documented"
        if order == "documented":
            d = F(t1 - t2)
            N[key] = F(d + t3) if sign > 0 else F(d - t3)
        elif order == "right":
            N[key] = F(t1 - F(t2 - t3)) if sign > 0 else F(t1 - F(t2 + t3))
        elif order == "swap":
            N[key] = F(F(t1 + t3) - t2) if sign > 0 else F(F(t1 - t3) - t2)
        else:
            raise ValueError(order)
    terms_col1 = [F(N[(1, 4)] * e(4, 1)), F(N[(1, 3)] * e(3, 1)), F(N[(1, 2)] * e(2, 1)), F(N[(1, 1)] * e(1, 1))]
    if det_order == "documented":
        det = F(F(F(terms_col1[0] + terms_col1[1]) + terms_col1[2]) + terms_col1[3])
    elif det_order == "reverse":
        det = F(F(F(terms_col1[3] + terms_col1[2]) + terms_col1[1]) + terms_col1[0])
    elif det_order == "pairs":
        det = F(F(terms_col1[0] + terms_col1[1]) + F(terms_col1[2] + terms_col1[3]))
    elif det_order == "row1":
        t = [F(N[(4, 1)] * e(1, 4)), F(N[(3, 1)] * e(1, 3)), F(N[(2, 1)] * e(1, 2)), F(N[(1, 1)] * e(1, 1))]
        det = F(F(F(t[0] + t[1]) + t[2]) + t[3])
    else:
        raise ValueError(det_order)
    r = F(ONE / det)
    if not np.isfinite(r) or not np.isfinite(det):
        return None
    if divide == "reciprocal":
        return [[F(N[(i, j)] * r) for j in range(1, 5)] for i in range(1, 5)]
    return [[F(N[(i, j)] / det) for j in range(1, 5)] for i in range(1, 5)]


DOCUMENTED_DOT = (((2, 1), 0), 3)  # ((c*z + b*y) + a*x) + d, terms a*x, b*y, c*z, d


def plane_dot(p, v, tree=DOCUMENTED_DOT):
    a, b, c, d = p
    return add_tree(tree, [F(a * v[0]), F(b * v[1]), F(c * v[2]), d])


def plane_intersect(p, s, e, t_form="divide", numerator=DOCUMENTED_DOT, lerp_form="documented", n_order="documented",
                    den_form="documented"):
    a, b, c, d = p

    def ndot(v):
        if n_order == "documented":
            return F(F(F(v[1] * b) + F(v[2] * c)) + F(a * v[0]))
        if n_order == "xyz":
            return F(F(F(a * v[0]) + F(v[1] * b)) + F(v[2] * c))
        raise ValueError(n_order)

    if den_form == "documented":
        den = F(ndot(s) - ndot(e))
    else:  # the normal dotted with start - end
        den = ndot([F(s[i] - e[i]) for i in range(3)])
    if den == 0:
        return None
    num = plane_dot(p, s, numerator)
    t = F(num / den) if t_form == "divide" else F(num * F(ONE / den))
    if not np.isfinite(t):
        return None
    return lerp(s, e, t, lerp_form)


# ------------------------------------------------------------------ operations

def affine(p, X, order="pick"):
    """The picking's own affine transform (no division, column 4 unread), or
    Vec3TransformCoord's order ('coord', also without division)."""
    x, y, z = p
    if order == "pick":
        return [F(F(F(F(x * X[0][0]) + F(z * X[2][0])) + F(y * X[1][0])) + X[3][0]),
                F(F(F(F(z * X[2][1]) + F(y * X[1][1])) + F(x * X[0][1])) + X[3][1]),
                F(F(F(F(z * X[2][2]) + F(y * X[1][2])) + F(x * X[0][2])) + X[3][2])]
    return [F(F(F(F(x * X[0][c]) + F(y * X[1][c])) + F(z * X[2][c])) + X[3][c]) for c in range(3)]


def pick(V, P, width, height, cx, cy, M=None, variant=()):
    """Code 19 past its checks: the point of z = 0 under the client point
    (cx, cy). `variant` names changes to try: 'length100', 'depth1',
    'dz2', 'frame-no-divide', 'start-coord', 'end-coord', 'ny-before-negate'."""
    ortho = all(-0.001 < float(P[r][3]) < 0.001 for r in range(3))
    w, h = F(width), F(height)
    nx = F(F(F(F(2.0) * F(cx)) / w) - ONE)
    y_down = F(F(F(F(2.0) * F(cy)) / h) - ONE)
    if ortho:
        ny = -y_down
        Pi = mat_inv(P)
        depth = F(1.0) if "depth1" in variant else ZERO
        E = affine([nx, ny, depth], Pi, "coord" if "start-coord" in variant else "pick")
        Vi = mat_inv(V)
        A = affine(E, Vi, "coord" if "start-coord" in variant else "pick")
        length = F(100.0) if "length100" in variant else F(1000.0)
        B = [F(F(Vi[2][c] * length) + A[c]) for c in range(3)]
    else:
        dx = F(nx / P[0][0])
        dy = -F(y_down / P[1][1])
        dz = F(2.0) if "dz2" in variant else ONE
        Vi = mat_inv(V)
        A = [Vi[3][0], Vi[3][1], Vi[3][2]]
        B = affine([dx, dy, dz], Vi, "coord" if "end-coord" in variant else "pick")
    if M is not None:
        Mi = mat_inv(M)
        if "frame-no-divide" in variant:
            B = affine(B, Mi, "coord")
            A = affine(A, Mi, "coord")
        else:
            B = transform_coord(B, Mi)
            A = transform_coord(A, Mi)
    R = plane_intersect([ZERO, ZERO, ONE, ZERO], A, B)
    if R is None:
        R = vec(0, 0, 0)
    if M is not None:
        R = affine(R, M, "coord") if "frame-no-divide" in variant else transform_coord(R, M)
    return R


def project(v, V, P):
    return transform_coord(v, mat_mul(V, P))


def unproject(v, V, P, variant=()):
    if "inverse-product-of-inverses" in variant:
        M = mat_mul(mat_inv(P), mat_inv(V))
    elif "inverse-product-of-inverses-other-order" in variant:
        M = mat_mul(mat_inv(V), mat_inv(P))
    else:
        M = mat_inv(mat_mul(V, P))
    return transform_coord(v, M)


def project_to_screen(v, V, P, S, variant=()):
    if "one-product" in variant:
        return transform_coord(v, mat_mul(mat_mul(V, P), S))
    v = transform_coord(v, V)
    v = transform_coord(v, P)
    return transform_coord(v, S)


def velocity(change, t, form="documented"):
    out = []
    for d in change:
        if form == "documented":
            out.append(F(d / F(t * F(0.04))))
        elif form == "reciprocal":
            out.append(F(d * F(ONE / F(t * F(0.04)))))
        elif form == "twice":
            out.append(F(F(d / t) / F(0.04)))
        elif form == "times25":
            out.append(F(F(d / t) * F(25.0)))
        else:
            raise ValueError(form)
    return out


def matrix_scale_lane(row, order="documented"):
    a, b, c = row[0], row[1], row[2]
    aa, bb, cc = F(a * a), F(b * b), F(c * c)
    if order == "documented":
        s = F(F(cc + bb) + aa)
    elif order == "abc":
        s = F(F(aa + bb) + cc)
    elif order == "c+(b+a)":
        s = F(cc + F(bb + aa))
    else:
        raise ValueError(order)
    return F(np.sqrt(s))
