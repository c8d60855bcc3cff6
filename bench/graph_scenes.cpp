/*
 * Builds the workloads that the benchmarks time: scenes with one operator under test, graphs of
 * many, and plain-struct versions of the same arithmetic to compare them with. StandardInputs
 * gives one set of operands and camera values, and a Branch changes it to steer an operation into
 * one of its special cases. CodeScene and OperatorGraph turn those inputs into a framework with
 * linked channels, while FloorScene and FloorGraph feed plain nodes to the floor functions. An
 * operation code picks the arithmetic on both sides, so the floor table has to stay in step with
 * the operation list.
 */
#include "graph_scenes.h"

#include <cmath>
#include <cstring>
#include <vector>


#include "interface_floor.h"
#include "operator/entry.h"
#include "operator/vector_operator.h"
#include "vop/guids.h"
#include "vop/operation_list.h"

namespace bench {
namespace {

D3DXMATRIX Identity() {
    D3DXMATRIX m;
    std::memset(&m, 0, sizeof m);
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

D3DXVECTOR3 Sub(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Divides by the length without testing it, so v must not be zero. The cameras built below meet
// this with fixed, distinct points.
D3DXVECTOR3 Unit(const D3DXVECTOR3& v) {
    const float len = std::sqrt(Dot(v, v));
    return {v.x / len, v.y / len, v.z / len};
}

// A left-handed view from eye towards at (row vectors).
D3DXMATRIX LookAt(const D3DXVECTOR3& eye, const D3DXVECTOR3& at, const D3DXVECTOR3& up) {
    // The axes are built in the order z, x, y, since each cross product needs the ones before it.
    // For eye (0, 0, 5), at (1, 0, 5) and up (0, 0, 1), z is (1, 0, 0), x is (0, 1, 0) and y is
    // (0, 0, 1). The up vector must not be parallel to the line of sight, or the cross product is
    // zero and Unit divides by zero.
    const D3DXVECTOR3 z = Unit(Sub(at, eye));
    const D3DXVECTOR3 x = Unit(Cross(up, z));
    const D3DXVECTOR3 y = Cross(z, x);
    D3DXMATRIX view = Identity();
    view._11 = x.x, view._12 = y.x, view._13 = z.x;
    view._21 = x.y, view._22 = y.y, view._23 = z.y;
    view._31 = x.z, view._32 = y.z, view._33 = z.z;
    // The axes stand in the columns, so the last row has to carry the eye's negated projections on
    // them. That moves the eye itself to the origin of view space.
    view._41 = -Dot(x, eye), view._42 = -Dot(y, eye), view._43 = -Dot(z, eye);
    return view;
}

// Copies the bytes as they lie, so it holds only while both matrix types keep the same elements in
// the same order.
D3DMATRIX ToDevice(const D3DXMATRIX& m) {
    D3DMATRIX d;
    std::memcpy(&d, &m, sizeof d);
    return d;
}

// ---- the floors: the arithmetic of each code on plain structs ----------

#define BENCH_FLOOR __attribute__((noinline))

// The number in a floor's name is its operation code. A floor reads its operands through n.in and
// leaves the result in n.value; being kept out of line, it costs a real call, as the work it is
// compared with does.
BENCH_FLOOR void Floor0(PlainNode& n) { vop::Vec3TransformCoord(&n.value, &n.in->v0, &n.in->m0); }
BENCH_FLOOR void Floor1(PlainNode& n) {
    const D3DXVECTOR3 a = n.in->v0, b = n.in->v1;
    n.value = {a.x + b.x, a.y + b.y, a.z + b.z};
}
BENCH_FLOOR void Floor2(PlainNode& n) {
    const D3DXVECTOR3 a = n.in->v0, b = n.in->v1;
    n.value = {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
BENCH_FLOOR void Floor3(PlainNode& n) { vop::Vec3Normalize(&n.value, &n.in->v0); }
BENCH_FLOOR void Floor4(PlainNode& n) {
    const D3DXVECTOR3 a = n.in->v0, b = n.in->v1;
    n.value = {a.x * b.x, a.y * b.y, a.z * b.z};
}
BENCH_FLOOR void Floor5(PlainNode& n) {
    const D3DXVECTOR3 a = n.in->v0;
    const float s = n.in->f0;
    n.value = {a.x * s, a.y * s, a.z * s};
}
BENCH_FLOOR void Floor6(PlainNode& n) {
    const D3DXVECTOR3 a = n.in->v0, b = n.in->v1;
    // The test is per component: (1.5, -2, 0.75) by (-0.5, 0, 2) gives (-3, -2, 0.375), the middle
    // one kept from the dividend.
    n.value = {b.x == 0.0f ? a.x : a.x / b.x, b.y == 0.0f ? a.y : a.y / b.y, b.z == 0.0f ? a.z : a.z / b.z};
}
BENCH_FLOOR void Floor7(PlainNode& n) {
    const D3DXVECTOR3 a = n.in->v0;
    // One division and three multiplications instead of three divisions. The rounding can differ
    // in the last bit from dividing the components one by one, so the two forms are not
    // interchangeable where results are compared exactly.
    const float r = 1.0f / n.in->f0;
    n.value = {r * a.x, r * a.y, r * a.z};
}
BENCH_FLOOR void Floor8(PlainNode& n) {
    const D3DXVECTOR3 a = n.in->v0, b = n.in->v1;
    n.value = {a.x - b.x, a.y - b.y, a.z - b.z};
}
BENCH_FLOOR void Floor9(PlainNode& n) {
    const D3DXVECTOR3 a = n.in->v0;
    const float s = n.in->f0;
    n.value = {a.x - s, a.y - s, a.z - s};
}
BENCH_FLOOR void Floor10(PlainNode& n) {
    const D3DXVECTOR3 a = n.in->v0;
    const float s = n.in->f0;
    n.value = {s + a.x, s + a.y, s + a.z};
}
void Smooth(PlainNode& n, float t, bool byTime) {
    const D3DXVECTOR3 target = n.in->v0;
    // The first call starts at the target, so the difference is zero and there is no jump from an
    // unset value. Later calls move the value by the fraction f0 of what remains: from 1 towards 3
    // with f0 = 0.5 gives 2. With byTime the difference is scaled by t first; without it t is not
    // read.
    if (!n.primed) {
        n.primed = true;
        n.value = target;
    }
    const D3DXVECTOR3 c = n.value;
    D3DXVECTOR3 d = Sub(target, c);
    if (byTime) d = {d.x * t, d.y * t, d.z * t};
    const float s = n.in->f0;
    n.value = {d.x * s + c.x, d.y * s + c.y, d.z * s + c.z};
}
BENCH_FLOOR void Floor11(PlainNode& n) { Smooth(n, 1.0f, false); }
BENCH_FLOOR void Floor12(PlainNode& n) {
    const D3DXVECTOR3 input = n.in->v0;
    // There is no earlier input on the first call, so the present one stands in for it and the
    // change comes out as zero.
    if (!n.primed) {
        n.primed = true;
        n.previous = input;
    }
    D3DXVECTOR3 d = Sub(input, n.previous);
    const float t = n.in->time;
    if (t > 0.0f) {
        // A component that changed by 0.08 at a time of 1 gives 0.08 / 0.04 = 2. A time of zero or
        // less skips the division and leaves the plain change.
        const float step = t * 0.04f;
        d = {d.x / step, d.y / step, d.z / step};
    }
    // Stored only after the difference is taken; done earlier, the change would be zero on each
    // call.
    n.previous = input;
    n.value = d;
}
BENCH_FLOOR void Floor13(PlainNode& n) { vop::Vec3Lerp(&n.value, &n.in->v0, &n.in->v1, n.in->f0); }
BENCH_FLOOR void Floor14(PlainNode& n) {
    D3DXVECTOR3 u;
    vop::Vec3Normalize(&u, &n.in->v0);
    const float s = n.in->f0;
    n.value = {s * u.x, s * u.y, s * u.z};
}
BENCH_FLOOR void Floor15(PlainNode& n) {
    D3DXMATRIX m;
    // With row vectors the transform applied first stands on the left, so view comes before
    // projection.
    vop::MatrixMultiply(&m, &n.in->view, &n.in->projection);
    vop::Vec3TransformCoord(&n.value, &n.in->v0, &m);
}
BENCH_FLOOR void Floor16(PlainNode& n) {
    D3DXMATRIX m;
    vop::MatrixMultiply(&m, &n.in->view, &n.in->projection);
    // Returning here keeps n.value from the last call, which is how the operation treats a product
    // without an inverse. The inverse is written over its own input.
    if (vop::MatrixInverse(&m, &m) == nullptr) return;
    vop::Vec3TransformCoord(&n.value, &n.in->v0, &m);
}
BENCH_FLOOR void Floor17(PlainNode& n) { vop::Vec3TransformNormal(&n.value, &n.in->v0, &n.in->m0); }
// Does no work and leaves the value alone, but it has to exist so that the later codes keep their
// places in the table.
BENCH_FLOOR void Floor18(PlainNode&) {}
// (p, 1) * X without the division by w, in the picking operation's order.
D3DXVECTOR3 Affine(const D3DXVECTOR3& p, const D3DXMATRIX& X) {
    // The sums are grouped on purpose: float addition is not associative, and another order could
    // change the last bits. Leaving out w is right only for matrices whose fourth column is (0, 0,
    // 0, 1), such as a view's inverse.
    return {((p.x * X._11 + p.z * X._31) + p.y * X._21) + X._41, ((p.z * X._32 + p.y * X._22) + p.x * X._12) + X._42,
            ((p.z * X._33 + p.y * X._23) + p.x * X._13) + X._43};
}
bool NearZero(float e) { return e > -0.001 && e < 0.001; }

// The line under the cursor (perspective or orthographic), met with z = 0.
BENCH_FLOOR void Floor19(PlainNode& n) {
    const PlainInputs& in = *n.in;
    const D3DXMATRIX& P = in.projection;
    // Screen to client to the range -1 to 1: the cursor (400, 300) with the window at (10, 20)
    // becomes (390, 280), and in a 640 x 480 viewport nx = 0.21875 and ny is about 0.1667. Here ny
    // grows downwards, so both branches below negate it.
    const float cx = static_cast<float>(in.cursorX - in.originX);
    const float cy = static_cast<float>(in.cursorY - in.originY);
    const float nx = 2.0f * cx / static_cast<float>(in.width) - 1.0f;
    const float ny = 2.0f * cy / static_cast<float>(in.height) - 1.0f;
    D3DXVECTOR3 a;
    D3DXVECTOR3 b;
    D3DXMATRIX vi;
    // When these three elements are near zero, w does not depend on the point, which marks an
    // orthographic projection. The standard camera has _34 = 1 and takes the other branch.
    if (NearZero(P._14) && NearZero(P._24) && NearZero(P._34)) {
        D3DXMATRIX pi;
        if (vop::MatrixInverse(&pi, &P) == nullptr) return;
        const D3DXVECTOR3 e = Affine(D3DXVECTOR3{nx, -ny, 0.0f}, pi);
        if (vop::MatrixInverse(&vi, &in.view) == nullptr) return;
        a = Affine(e, vi);
        // The third row of the inverse view is the viewing direction in world space. The lines of
        // sight are parallel in this case, so the second point is simply the first moved along
        // that direction.
        b = {vi._31 * 1000.0f + a.x, vi._32 * 1000.0f + a.y, vi._33 * 1000.0f + a.z};
    } else {
        // The point at view depth 1 that projects to the cursor, found by undoing the two scales
        // instead of inverting the whole projection. Together with the eye, which is the last row
        // of the inverse view, it fixes the line.
        const D3DXVECTOR3 d{nx / P._11, -(ny / P._22), 1.0f};
        if (vop::MatrixInverse(&vi, &in.view) == nullptr) return;
        a = {vi._41, vi._42, vi._43};
        b = Affine(d, vi);
    }
    const D3DXPLANE plane{0.0f, 0.0f, 1.0f, 0.0f};
    // Starts at zero so that the origin is the result if the intersection writes nothing.
    D3DXVECTOR3 r{0.0f, 0.0f, 0.0f};
    vop::PlaneIntersectLine(&r, &plane, &a, &b);
    n.value = r;
}
BENCH_FLOOR void Floor20(PlainNode& n) { n.value = {n.in->m0._41, n.in->m0._42, n.in->m0._43}; }
BENCH_FLOOR void Floor21(PlainNode& n) { n.value = {n.in->m0._11, n.in->m0._12, n.in->m0._13}; }
BENCH_FLOOR void Floor22(PlainNode& n) { n.value = {n.in->m0._21, n.in->m0._22, n.in->m0._23}; }
BENCH_FLOOR void Floor23(PlainNode& n) { n.value = {n.in->m0._31, n.in->m0._32, n.in->m0._33}; }
BENCH_FLOOR void Floor24(PlainNode& n) { n.value = n.in->first; }
BENCH_FLOOR void Floor25(PlainNode& n) { n.value = n.in->second; }
BENCH_FLOOR void Floor26(PlainNode& n) { Smooth(n, n.in->time, true); }
BENCH_FLOOR void Floor27(PlainNode& n) {
    D3DXVECTOR3 v = n.in->v0;
    // Three separate transforms, each with its own division by w, rather than one by a combined
    // matrix. The local v is both input and output, so the operand in n.in stays as it was.
    vop::Vec3TransformCoord(&v, &v, &n.in->view);
    vop::Vec3TransformCoord(&v, &v, &n.in->projection);
    vop::Vec3TransformCoord(&v, &v, &n.in->screen);
    n.value = v;
}
BENCH_FLOOR void Floor28(PlainNode& n) {
    const D3DXVECTOR3 a = n.in->v0;
    // Adds to its own last result, so the value depends on how often it ran: from zero with v0 =
    // (1.5, -2, 0.75), two calls give (3, -4, 1.5).
    n.value = {a.x + n.value.x, a.y + n.value.y, a.z + n.value.z};
}
BENCH_FLOOR void Floor29(PlainNode& n) {
    const D3DXMATRIX& m = n.in->m0;
    // The lengths of the first three rows, which are the scales along the axes. The standard
    // matrix gives (2, 2, 1).
    n.value = {std::sqrt((m._13 * m._13 + m._12 * m._12) + m._11 * m._11),
               std::sqrt((m._23 * m._23 + m._22 * m._22) + m._21 * m._21),
               std::sqrt((m._33 * m._33 + m._32 * m._32) + m._31 * m._31)};
}

// Indexed by operation code, so the order is part of the meaning. An entry left out at the end
// would compile and become a null pointer.
constexpr FloorFunction kFloors[kCodeCount] = {
    Floor0,  Floor1,  Floor2,  Floor3,  Floor4,  Floor5,  Floor6,  Floor7,  Floor8,  Floor9,
    Floor10, Floor11, Floor12, Floor13, Floor14, Floor15, Floor16, Floor17, Floor18, Floor19,
    Floor20, Floor21, Floor22, Floor23, Floor24, Floor25, Floor26, Floor27, Floor28, Floor29,
};

// Unlike the floors above, the graph versions read operands through pointers that may lead to
// another node's value, so a node's input must be computed before the node itself.
BENCH_FLOOR void FloorGraphAdd(FloorGraphNode& n) {
    const D3DXVECTOR3 a = *n.a, b = *n.b;
    n.value = {a.x + b.x, a.y + b.y, a.z + b.z};
}
BENCH_FLOOR void FloorGraphNormalize(FloorGraphNode& n) { vop::Vec3Normalize(&n.value, n.a); }

// An unchecked cast, valid only for channels that were made as Vop_VectorOperator. SetCode tests
// the subject before using it.
Vop_VectorOperator* AsOperator(Vop_VectorChannel* channel) { return static_cast<Vop_VectorOperator*>(channel); }

// The second leaf is small, so a long chain of additions drifts slowly: after 1000 operators the
// value is about (1.3, 0.8, 1).
const D3DXVECTOR3 kLeafA{0.3f, -1.2f, 2.0f};
const D3DXVECTOR3 kLeafB{1e-3f, 2e-3f, -1e-3f};

}  // namespace

const char* CodeName(int code) { return code >= 0 && code < kCodeCount ? vop::kOperationList[code].name : "?"; }

// The codes that read the camera, and those that take a vector through
// the matrix operand, as the list gives them.
bool IsTransformCode(int code) {
    // An unknown code has no entry and counts as not a transform, so callers need not check the
    // range first.
    const vop::OperationEntry* entry = vop::FindOperation(code);
    if (entry == nullptr) return false;
    return vop::NeedsDevice(*entry) || (vop::Needs(*entry, vop::kV0) && vop::Needs(*entry, vop::kM0));
}

PlainInputs StandardInputs() {
    PlainInputs in;
    in.v0 = {1.5f, -2.0f, 0.75f};
    in.v1 = {-0.5f, 3.0f, 2.0f};
    in.f0 = 0.5f;
    // A quarter turn about z, a scale of 2 and a translation: invertible.
    in.m0 = Identity();
    // With row vectors (1, 0, 0) turns into (0, 2, 0) before the translation. The standard v0
    // (1.5, -2, 0.75) lands on (6, 6, 4.75).
    in.m0._11 = 0.0f, in.m0._12 = 2.0f, in.m0._21 = -2.0f, in.m0._22 = 0.0f;
    in.m0._41 = 2.0f, in.m0._42 = 3.0f, in.m0._43 = 4.0f;
    in.first = {1.0f, 2.0f, 3.0f};
    in.second = {4.0f, 5.0f, 6.0f};

    // A left-handed camera at (3, 4, -10) looking at (0, 1, 0).
    in.view = LookAt(D3DXVECTOR3{3.0f, 4.0f, -10.0f}, D3DXVECTOR3{0.0f, 1.0f, 0.0f}, D3DXVECTOR3{0.0f, 1.0f, 0.0f});
    // Vertical field of view pi/4, aspect 4/3, near 1, far 100.
    const float ys = 1.0f / std::tan(0.3926991f);
    std::memset(&in.projection, 0, sizeof in.projection);
    in.projection._11 = ys / (4.0f / 3.0f);
    in.projection._22 = ys;
    // Depth 1 maps to 0 and depth 100 to 1 after the division by w, which _34 sets to the view
    // depth: at 100, (10000 - 100) / 99 = 100, divided by 100.
    in.projection._33 = 100.0f / 99.0f;
    in.projection._34 = 1.0f;
    in.projection._43 = -100.0f / 99.0f;
    // Normalised device coordinates to the 640 x 480 viewport.
    in.screen = Identity();
    // The y scale is negative because screen rows grow downwards: y = 1 goes to row 0 and y = -1
    // to row 480, while x runs from 0 to 640.
    in.screen._11 = 320.0f, in.screen._22 = -240.0f, in.screen._41 = 320.0f, in.screen._42 = 240.0f;
    in.time = 1.0f;
    in.originX = 10, in.originY = 20;
    in.cursorX = 400, in.cursorY = 300;
    in.width = 640, in.height = 480;
    return in;
}

// Indexes the table without a check, so the code must lie in 0 to kCodeCount - 1.
FloorFunction FloorFor(int code) { return kFloors[code]; }

BenchFramework::BenchFramework() {
    // Registered in the constructor so that AddOperator and AddVector can ask for these types by
    // GUID. Their static casts rely on what the factories here make, so a factory and its cast
    // must change together.
    framework_.RegisterType(vop::VectorChannelGuid, vop::VectorChannelGuid, "Vector",
                            [] { return static_cast<Kel_Channel*>(new Vop_VectorChannel()); });
    framework_.RegisterType(vop::VectorOperatorGuid, vop::VectorChannelGuid, "VectorOperator",
                            [] { return static_cast<Kel_Channel*>(InitDLL()); });
    framework_.RegisterType(kInterfaceFloorGuid, vop::VectorChannelGuid, "InterfaceFloor",
                            [] { return static_cast<Kel_Channel*>(NewInterfaceFloorOperator()); });
}

Vop_VectorChannel* BenchFramework::AddOperator(int code, Subject subject) {
    // Both kinds come back as a vector channel, so scenes can link them alike; only the way the
    // code is set differs.
    if (subject == Subject::InterfaceFloor) {
        auto* op = static_cast<Vop_VectorChannel*>(framework_.AddChannel(kInterfaceFloorGuid));
        SetInterfaceFloorCode(op, code);
        return op;
    }
    auto* op = static_cast<Vop_VectorOperator*>(framework_.AddChannel(vop::VectorOperatorGuid));
    op->SetOperationType(code);
    return op;
}

Vop_VectorChannel* BenchFramework::AddVector(const D3DXVECTOR3& value) {
    auto* channel = static_cast<Vop_VectorChannel*>(framework_.AddChannel(vop::VectorChannelGuid));
    channel->SetVector(value);
    return channel;
}

std::vector<Branch> BranchesOf(int code) {
    // The first entry is the ordinary case with no change. The others start from a fresh Branch,
    // so a setting from one does not carry over to the next.
    std::vector<Branch> branches{Branch{}};
    auto add = [&](const char* name, const char* what, auto set) {
        Branch b;
        b.name = name;
        b.what = what;
        set(b);
        branches.push_back(b);
    };
    // Handled apart and returned early: the matrix operand is optional here, so leaving it out is
    // the ordinary case and not a missing operand.
    if (code == vop::CursorPlanePick) {
        branches[0].what = "perspective camera, the plane of the world";
        add("ortho", "orthographic camera", [](Branch& b) { b.orthographic = true; });
        add("matrix", "perspective camera, the plane in the matrix operand's frame", [](Branch& b) { b.linkMatrix = true; });
        add("ortho-matrix", "orthographic camera, the plane in the matrix operand's frame", [](Branch& b) {
            b.orthographic = true;
            b.linkMatrix = true;
        });
        add("singular-matrix", "a matrix operand without an inverse: zero", [](Branch& b) {
            b.linkMatrix = true;
            b.singularMatrix = true;
        });
        add("no-device-channel", "no device channel: zero", [](Branch& b) { b.noDeviceChannel = true; });
        add("no-device", "a device channel without a device: zero", [](Branch& b) { b.noDevice = true; });
        add("no-cursor-channel", "no cursor channel: zero", [](Branch& b) { b.noCursorChannel = true; });
        add("no-cursor-point", "a cursor without a point: zero", [](Branch& b) { b.noCursorPoint = true; });
        add("held", "the cursor held (state 1): unchanged", [](Branch& b) { b.cursorHeld = true; });
        add("empty-viewport", "an empty viewport: zero", [](Branch& b) { b.emptyViewport = true; });
        add("zero-scale", "a perspective projection whose _11 is 0: zero", [](Branch& b) { b.zeroScale = true; });
        add("singular-ortho", "an orthographic projection without an inverse: zero", [](Branch& b) {
            b.orthographic = true;
            b.singularProjection = true;
        });
        add("singular-view", "a view without an inverse: zero", [](Branch& b) { b.singularView = true; });
        add("parallel", "the line under the cursor parallel to the plane: the origin", [](Branch& b) { b.parallelLine = true; });
        return branches;
    }
    // The first operand the code looks up left out: every operand is looked
    // up before any is tested, so which one is missing does not change the
    // calls.
    const vop::Operands operands = vop::kOperationList[code].operands;
    for (vop::Operands flag : {vop::kV0, vop::kV1, vop::kF0, vop::kM0, vop::kO0}) {
        if ((operands & flag) == 0) continue;
        add("missing", "an operand missing", [flag](Branch& b) { b.leaveOut = flag; });
        break;
    }
    switch (code) {
        case vop::VectorNormalize:
            add("unit", "a vector of unit length: copied", [](Branch& b) { b.unitVector = true; });
            add("short", "a zero vector: zero", [](Branch& b) { b.zeroVector = true; });
            break;
        case vop::VectorNormalizeValueMultiply:
            add("short", "a zero vector: zero", [](Branch& b) { b.zeroVector = true; });
            break;
        case vop::VectorDivide:
            add("zero-divisor", "a zero component of the divisor: the dividend kept", [](Branch& b) { b.zeroDivisor = true; });
            break;
        case vop::VectorVelocity:
            add("no-time-step", "a time step of 0: the change undivided", [](Branch& b) { b.zeroTime = true; });
            add("no-time-channel", "no time channel: the change undivided", [](Branch& b) { b.noTimeChannel = true; });
            break;
        case vop::VectorTimeSmooth:
            add("no-time-channel", "no time channel: smoothed as code 11", [](Branch& b) { b.noTimeChannel = true; });
            break;
        case vop::ProjectVector:
        case vop::UnprojectVector:
        case vop::ProjectVectorToScreen:
            add("no-device-channel", "no device channel: unchanged", [](Branch& b) { b.noDeviceChannel = true; });
            add("no-device", "a device channel without a device: unchanged", [](Branch& b) { b.noDevice = true; });
            if (code == vop::UnprojectVector) {
                add("singular", "view x projection without an inverse: unchanged", [](Branch& b) { b.singularProjection = true; });
            }
            break;
        default:
            break;
    }
    return branches;
}

namespace {

// The standard inputs as a branch changes them.
PlainInputs InputsFor(const Branch& branch) {
    PlainInputs in = StandardInputs();
    // Must come before the singular and zero-scale edits, since it rewrites the whole projection
    // and would undo them. The singular-ortho branch sets both.
    if (branch.orthographic) {
        // A box 20 wide and 15 high, depths 1 to 100.
        std::memset(&in.projection, 0, sizeof in.projection);
        in.projection._11 = 2.0f / 20.0f;
        in.projection._22 = 2.0f / 15.0f;
        in.projection._33 = 1.0f / 99.0f;
        in.projection._43 = -1.0f / 99.0f;
        in.projection._44 = 1.0f;
    }
    // Empties the third column of the projection, in the perspective and the orthographic form
    // alike. A matrix with a zero column has no inverse, and neither has view x projection.
    if (branch.singularProjection) in.projection._33 = in.projection._43 = 0.0f;
    if (branch.zeroScale) in.projection._11 = 0.0f;
    if (branch.singularView) std::memset(&in.view, 0, sizeof in.view);
    if (branch.parallelLine) {
        // From (0, 0, 5) along x, the cursor on the viewport's centre: the
        // line keeps z = 5.
        in.view = LookAt(D3DXVECTOR3{0.0f, 0.0f, 5.0f}, D3DXVECTOR3{1.0f, 0.0f, 5.0f}, D3DXVECTOR3{0.0f, 0.0f, 1.0f});
        // Adding the window's origin puts the client point (320, 240) at (330, 260) on the screen,
        // so nx and ny are both 0 and the line runs straight along the view direction.
        in.cursorX = in.originX + static_cast<std::int32_t>(in.width / 2);
        in.cursorY = in.originY + static_cast<std::int32_t>(in.height / 2);
    }
    if (branch.emptyViewport) in.width = 0;
    if (branch.singularMatrix) std::memset(&in.m0, 0, sizeof in.m0);
    if (branch.zeroTime) in.time = 0.0f;
    if (branch.unitVector) in.v0 = D3DXVECTOR3{0.0f, 1.0f, 0.0f};
    if (branch.zeroVector) in.v0 = D3DXVECTOR3{0.0f, 0.0f, 0.0f};
    if (branch.zeroDivisor) in.v1.y = 0.0f;
    return in;
}

// The camera on the device, the device and window on the framework's device
// channel, the cursor inside the window and the time step.
void SetUpHost(Kel_Framework& fw, const PlainInputs& inputs, Kel_SoftwareDevice& device, Kel_SoftwareWindow& window,
               const Branch& branch) {
    // A type whose factory makes nothing: the host has no such channel.
    if (branch.noDeviceChannel) fw.RegisterType(vop::DeviceChannelGuid, vop::DeviceChannelGuid, "Device", Kel_ChannelFactory());
    if (branch.noCursorChannel) fw.RegisterType(vop::CursorChannelGuid, vop::CursorChannelGuid, "Cursor", Kel_ChannelFactory());
    if (branch.noTimeChannel) fw.RegisterType(vop::TimeChannelGuid, vop::FloatChannelGuid, "Time", Kel_ChannelFactory());
    const D3DMATRIX view = ToDevice(inputs.view);
    const D3DMATRIX projection = ToDevice(inputs.projection);
    device.SetTransform(D3DTS_VIEW, &view);
    device.SetTransform(D3DTS_PROJECTION, &projection);
    const D3DVIEWPORT8 viewport{0, 0, inputs.width, inputs.height, 0.0f, 1.0f};
    device.SetViewport(&viewport);
    // The channel is used at once through the pointer, so the lookup is left out when its factory
    // makes nothing. A missing device is a different case: the channel exists, with its window and
    // screen matrix, but holds a null device.
    if (!branch.noDeviceChannel) {
        auto* deviceChannel = static_cast<Kel_DeviceChannel*>(fw.GetChannelFromGuid(vop::DeviceChannelGuid, 0));
        deviceChannel->SetDevice(branch.noDevice ? nullptr : &device);
        deviceChannel->SetWindowHandle(&window);
        deviceChannel->SetScreenMatrix(inputs.screen);
    }
    if (!branch.noCursorChannel) {
        auto* cursor = static_cast<Kel_CursorChannel*>(fw.GetChannelFromGuid(vop::CursorChannelGuid, 0));
        cursor->SetCursorPoint(CursorPoint{inputs.cursorX, inputs.cursorY});
        if (branch.noCursorPoint) cursor->ClearCursorPoint();
        if (branch.cursorHeld) cursor->SetCursorState(1);
    }
    fw.SetTimeStep(inputs.time);
}

void SetUpHost(Kel_Framework& fw, const PlainInputs& inputs, Kel_SoftwareDevice& device, Kel_SoftwareWindow& window) {
    SetUpHost(fw, inputs, device, window, Branch{});
}

}  // namespace

CodeScene::CodeScene(int code, const Branch& branch, Subject subject)
    : inputs_(InputsFor(branch)), window_(inputs_.originX, inputs_.originY), op_(nullptr) {
    // window_ is built from inputs_, so inputs_ has to be declared before it in the class; members
    // are initialised in order of declaration.
    Kel_Framework& fw = framework_.framework();
    SetUpHost(fw, inputs_, device_, window_, branch);

    op_ = framework_.AddOperator(code, subject);
    // Only the operands that the code reads, in its lookup order, and those
    // of them that the branch keeps. The device, the cursor and the time are
    // the operator's own; the optional matrix operand only where the branch
    // asks for it.
    vop::Operands operands = vop::kOperationList[code].operands & ~branch.leaveOut;
    // Replaces the mask from the list, so for this code leaveOut has no effect and linkMatrix
    // alone decides whether anything is linked.
    if (code == vop::CursorPlanePick) operands = branch.linkMatrix ? vop::kM0 : vop::kNoOperands;
    // The two vectors share a GUID and are told apart by index, 0 and 1. The other operands have
    // types of their own and use index 0.
    if (operands & vop::kV0) op_->LinkChild(vop::VectorChannelGuid, 0, framework_.AddVector(inputs_.v0));
    if (operands & vop::kV1) op_->LinkChild(vop::VectorChannelGuid, 1, framework_.AddVector(inputs_.v1));
    if (operands & vop::kF0) {
        auto* child = static_cast<Kel_FloatChannel*>(fw.AddChannel(vop::FloatChannelGuid));
        child->SetValue(inputs_.f0);
        op_->LinkChild(vop::FloatChannelGuid, 0, child);
    }
    if (operands & vop::kM0) {
        auto* child = static_cast<Kel_MatrixChannel*>(fw.AddChannel(vop::MatrixChannelGuid));
        child->SetValue(inputs_.m0);
        op_->LinkChild(vop::MatrixChannelGuid, 0, child);
    }
    if (operands & vop::kO0) {
        auto* child = static_cast<Kel_ObjectChannel*>(fw.AddChannel(vop::ObjectChannelGuid));
        child->SetVectors(inputs_.first, inputs_.second);
        op_->LinkChild(vop::ObjectChannelGuid, 0, child);
    }
}

FloorScene::FloorScene(int code) : inputs_(StandardInputs()), floor_(FloorFor(code)) {
    // Some codes carry state between runs: 28 adds to value, and 11, 12 and 26 look at primed.
    // Clearing it here gives a new scene a defined start.
    node_.value = {0.0f, 0.0f, 0.0f};
    node_.previous = {0.0f, 0.0f, 0.0f};
    node_.primed = false;
    // Points into the scene itself, so a memberwise copy of the scene would still read the inputs
    // of the one it was copied from.
    node_.in = &inputs_;
}

const char* ShapeName(Shape shape) { return shape == Shape::Chain ? "chain" : "fan"; }

OperatorGraph::OperatorGraph(Shape shape, int size, Subject subject)
    : inputs_(StandardInputs()), window_(inputs_.originX, inputs_.originY), subject_(subject) {
    Kel_Framework& fw = framework_.framework();
    SetUpHost(fw, inputs_, device_, window_);
    Vop_VectorChannel* a = framework_.AddVector(kLeafA);
    Vop_VectorChannel* b = framework_.AddVector(kLeafB);
    auto* f = static_cast<Kel_FloatChannel*>(fw.AddChannel(vop::FloatChannelGuid));
    f->SetValue(inputs_.f0);
    ops_.reserve(static_cast<std::size_t>(size));
    // Linked with the channels' own LinkChild: the framework's Link checks
    // membership with a linear search of the graph, which would make
    // building a graph of 100,000 operators quadratic. The wiring is the same.
    Vop_VectorChannel* previous = a;
    for (int i = 0; i < size; ++i) {
        Vop_VectorChannel* op = framework_.AddOperator(1, subject);
        op->LinkChild(vop::VectorChannelGuid, 0, previous);
        op->LinkChild(vop::VectorChannelGuid, 1, b);
        // The addition in code 1 needs no scalar, but with one linked SetCode can switch to a code
        // that reads it without new wiring.
        op->LinkChild(vop::FloatChannelGuid, 0, f);
        ops_.push_back(op);
        // This line makes the shape. With four operators, a chain has 1 reading 0, 2 reading 1 and
        // 3 reading 2; in a fan, 1, 2 and 3 all read 0. In both, operator 0 reads the leaf.
        if (shape == Shape::Chain || i == 0) previous = op;
    }
}

void OperatorGraph::SetCode(int code) {
    // Changes the operation only; links and leaves stay, so one graph can be timed under several
    // codes.
    for (Vop_VectorChannel* op : ops_) {
        if (subject_ == Subject::InterfaceFloor) {
            SetInterfaceFloorCode(op, code);
        } else {
            AsOperator(op)->SetOperationType(code);
        }
    }
}

FloorGraph::FloorGraph(Shape shape, int size) : leafA_(kLeafA), leafB_(kLeafB), floor_(FloorGraphAdd) {
    // Sized in full before any address is taken. The nodes point at each other's values, so
    // growing the vector later could move them and leave those pointers dangling.
    nodes_.resize(static_cast<std::size_t>(size));
    const D3DXVECTOR3* previous = &leafA_;
    for (int i = 0; i < size; ++i) {
        FloorGraphNode& node = nodes_[static_cast<std::size_t>(i)];
        node.value = {0.0f, 0.0f, 0.0f};
        node.a = previous;
        node.b = &leafB_;
        // The same wiring rule as in OperatorGraph. A node's input is the leaf or an earlier node,
        // so running them from front to back finds the inputs ready.
        if (shape == Shape::Chain || i == 0) previous = &node.value;
    }
}

// Only two floors exist for graphs: 3 picks the normalisation and any other code the addition.
void FloorGraph::SetCode(int code) { floor_ = code == 3 ? FloorGraphNormalize : FloorGraphAdd; }

}  // namespace bench
