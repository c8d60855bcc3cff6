#include "interface_floor.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <emmintrin.h>
#include <new>
#include <string>
#include <vector>

#include "kel/guids.h"
#include "kel/host_channels.h"
#include "math/vector_math_inline.h"
#include "operator/operator_pool.h"
#include "operator/vector_operator.h"

namespace bench {

const GUID kInterfaceFloorGuid = {0x6D1F0A2Cu, 0x53B1u, 0x4E0Eu, {0x9A, 0x4C, 0x1B, 0x77, 0x20, 0x5E, 0x3D, 0x91}};

namespace iface {

// The floor's operator: the fields of the module's operator, at the same
// offsets, and exactly the calls its evaluation makes. Not in an anonymous
// namespace, so that the compiler cannot prove the dynamic type of `this`
// and the virtual calls stay virtual, as a host's calls into a module are.
class Operator : public Vop_VectorChannel {
public:
    Operator();
    ~Operator() override;
    Operator(const Operator&) = delete;
    Operator& operator=(const Operator&) = delete;

    // Slots of the module's pool's size and alignment (see below).
    static void* operator new(std::size_t size);
    static void operator delete(void* storage) noexcept;

    D3DXVECTOR3 GetVector() override;
    // Codes 0 to 5 cost a further virtual call after this one, to one of the six methods below;
    // the higher codes go through a function pointer instead.
    virtual D3DXVECTOR3 CalculateVector();
    virtual D3DXVECTOR3 GetTransformVector();
    virtual D3DXVECTOR3 GetAddVectors();
    virtual D3DXVECTOR3 GetCrossProduct();
    virtual D3DXVECTOR3 GetVectorNormalize();
    virtual D3DXVECTOR3 GetVectorMultiply();
    virtual D3DXVECTOR3 GetVectorValueMultiply();

    std::int32_t operationType;
    D3DXVECTOR3 currentValue;
    D3DXVECTOR3 previousInput;
    bool filterPrimed;
    Kel_DeviceChannel* deviceChannel;
    Kel_CursorChannel* cursorChannel;
    Kel_FloatChannel* timeChannel;
};

}  // namespace iface

namespace {

using iface::Operator;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(Operator, operationType) == offsetof(Vop_VectorOperator, operationType) &&
                  offsetof(Operator, currentValue) == offsetof(Vop_VectorOperator, currentValue) &&
                  offsetof(Operator, previousInput) == offsetof(Vop_VectorOperator, previousInput) &&
                  offsetof(Operator, filterPrimed) == offsetof(Vop_VectorOperator, filterPrimed) &&
                  offsetof(Operator, deviceChannel) == offsetof(Vop_VectorOperator, deviceChannel) &&
                  offsetof(Operator, cursorChannel) == offsetof(Vop_VectorOperator, cursorChannel) &&
                  offsetof(Operator, timeChannel) == offsetof(Vop_VectorOperator, timeChannel),
              "the floor's operator holds the operator's fields where the operator holds them");
#pragma GCC diagnostic pop

// ---- storage: slots as the module's pool hands them out -------------------
//
// One slot per operator, of the pool's slot size, on a cache line, taken
// in order from chunks of 4,096 and handed back to a list; the chunks are
// kept for the life of the program.
constexpr std::size_t kSlotsPerChunk = 4096;

struct SlotStore {
    std::vector<char*> chunks;
    char* next = nullptr;
    char* end = nullptr;
    void* freed = nullptr;
};

SlotStore& Slots() {
    static SlotStore* const store = new SlotStore();
    return *store;
}

std::size_t SlotBytes() { return vop::OperatorPoolInUse().slotBytes; }

// ---- what every code does: its host calls, then its arithmetic ---------------
//
// Written from the calls each code must make, in the order its contract
// gives, and nothing else: every operand the code names looked up through
// the host (GetChildFromLinkGuid) before any is tested, then each read
// through its getter once (or as often as the code's contract says: the
// float of codes 9 and 10 for each component, the time step of code 12),
// the device channel, the device, the cursor and the window asked in the
// code's order, and the arithmetic in the fewest instructions that give the
// contract's bits. Where that arithmetic is the module's own math, the
// floor calls it (vector_math_inline.h: the value forms, the product, the
// inverse, the interpolation and the plane-line intersection), and says so
// (FloorSharesWithModule): there the floor bounds nothing, and those
// functions answer to their own goals against the better peer (the math
// of bench/check_instructions.sh). Nothing else of the module is used: not
// its operations, their helpers or its list of codes.

#define FLOOR_INLINE inline __attribute__((always_inline))
// Each code's evaluation out of line, as an operation is called from the
// switch of CalculateVector.
#define FLOOR_CODE __attribute__((noinline)) D3DXVECTOR3

template <class Channel>
FLOOR_INLINE Channel* Child(Operator& op, const GUID& link, int index) {
    return static_cast<Channel*>(op.GetChildFromLinkGuid(link, index));
}
FLOOR_INLINE Vop_VectorChannel* V(Operator& op, int index) { return Child<Vop_VectorChannel>(op, vop::VectorChannelGuid, index); }
FLOOR_INLINE Kel_FloatChannel* F(Operator& op) { return Child<Kel_FloatChannel>(op, vop::FloatChannelGuid, 0); }
FLOOR_INLINE Kel_MatrixChannel* M(Operator& op) { return Child<Kel_MatrixChannel>(op, vop::MatrixChannelGuid, 0); }
FLOOR_INLINE Kel_ObjectChannel* O(Operator& op) { return Child<Kel_ObjectChannel>(op, vop::ObjectChannelGuid, 0); }

// The three ends of an evaluation: the result kept as the value and given,
// zero given, the value given.
FLOOR_INLINE D3DXVECTOR3 Keep(Operator& op, float x, float y, float z) {
    op.currentValue.x = x;
    op.currentValue.y = y;
    op.currentValue.z = z;
    return D3DXVECTOR3{x, y, z};
}
FLOOR_INLINE D3DXVECTOR3 Keep(Operator& op, const D3DXVECTOR3& r) { return Keep(op, r.x, r.y, r.z); }
FLOOR_INLINE D3DXVECTOR3 Nothing() { return D3DXVECTOR3{0.0f, 0.0f, 0.0f}; }
FLOOR_INLINE D3DXVECTOR3 Same(const Operator& op) {
    return D3DXVECTOR3{op.currentValue.x, op.currentValue.y, op.currentValue.z};
}

// A device transform into zeros (the device may write nothing, or report a
// failure after writing), through a device asked for this read.
FLOOR_INLINE bool DeviceTransform(Kel_DeviceChannel* dc, D3DTRANSFORMSTATETYPE state, D3DXMATRIX* out) {
    IDirect3DDevice8* device = dc->GetDevice();
    if (device == nullptr) return false;
    *out = D3DXMATRIX{};
    if (device->GetTransform(state, reinterpret_cast<D3DMATRIX*>(out)) < 0) *out = D3DXMATRIX{};
    return true;
}

// ---- codes 6 to 10, 13, 14 and 28: operand arithmetic

FLOOR_CODE Divide(Operator& op) {
    Vop_VectorChannel* a = V(op, 0);
    Vop_VectorChannel* b = V(op, 1);
    if (a == nullptr || b == nullptr) return Nothing();
    const D3DXVECTOR3 p = a->GetVector();
    const D3DXVECTOR3 q = b->GetVector();
    // A zero or NaN divisor keeps the dividend.
    return Keep(op, q.x < 0.0f || q.x > 0.0f ? p.x / q.x : p.x, q.y < 0.0f || q.y > 0.0f ? p.y / q.y : p.y,
                q.z < 0.0f || q.z > 0.0f ? p.z / q.z : p.z);
}

FLOOR_CODE ValueDivide(Operator& op) {
    Vop_VectorChannel* a = V(op, 0);
    Kel_FloatChannel* f = F(op);
    if (a == nullptr || f == nullptr) return Nothing();
    const D3DXVECTOR3 p = a->GetVector();
    const float r = 1.0f / f->GetFloat();
    return Keep(op, r * p.x, r * p.y, r * p.z);
}

FLOOR_CODE Subtract(Operator& op) {
    Vop_VectorChannel* a = V(op, 0);
    Vop_VectorChannel* b = V(op, 1);
    if (a == nullptr || b == nullptr) return Nothing();
    const D3DXVECTOR3 p = a->GetVector();
    const D3DXVECTOR3 q = b->GetVector();
    return Keep(op, p.x - q.x, p.y - q.y, p.z - q.z);
}

// Codes 9 and 10 read the float for each component.
FLOOR_CODE ValueSubtract(Operator& op) {
    Vop_VectorChannel* a = V(op, 0);
    Kel_FloatChannel* f = F(op);
    if (a == nullptr || f == nullptr) return Nothing();
    const D3DXVECTOR3 p = a->GetVector();
    const float x = p.x - f->GetFloat();
    const float y = p.y - f->GetFloat();
    const float z = p.z - f->GetFloat();
    return Keep(op, x, y, z);
}

FLOOR_CODE ValueAdd(Operator& op) {
    Vop_VectorChannel* a = V(op, 0);
    Kel_FloatChannel* f = F(op);
    if (a == nullptr || f == nullptr) return Nothing();
    const D3DXVECTOR3 p = a->GetVector();
    const float x = f->GetFloat() + p.x;
    const float y = f->GetFloat() + p.y;
    const float z = f->GetFloat() + p.z;
    return Keep(op, x, y, z);
}

FLOOR_CODE Interpolate(Operator& op) {
    Vop_VectorChannel* a = V(op, 0);
    Vop_VectorChannel* b = V(op, 1);
    Kel_FloatChannel* f = F(op);
    if (a == nullptr || b == nullptr || f == nullptr) return Nothing();
    const D3DXVECTOR3 p = a->GetVector();
    const D3DXVECTOR3 q = b->GetVector();
    const float s = f->GetFloat();
    D3DXVECTOR3 r;
    vop::inlined::Vec3Lerp(&r, &p, &q, s);  // shared
    return Keep(op, r);
}

// The vector normalised before the float is read.
FLOOR_CODE NormalizeScale(Operator& op) {
    Vop_VectorChannel* a = V(op, 0);
    Kel_FloatChannel* f = F(op);
    if (a == nullptr || f == nullptr) return Nothing();
    const D3DXVECTOR3 n = vop::inlined::Vec3Normalized(a->GetVector());  // shared
    const float s = f->GetFloat();
    return Keep(op, s * n.x, s * n.y, s * n.z);
}

FLOOR_CODE Accumulate(Operator& op) {
    Vop_VectorChannel* a = V(op, 0);
    if (a == nullptr) return Same(op);
    const D3DXVECTOR3 p = a->GetVector();
    return Keep(op, p.x + op.currentValue.x, p.y + op.currentValue.y, p.z + op.currentValue.z);
}

// ---- codes 11, 12 and 26: the filters

// The step toward the target (scaled by the time step for code 26 when
// there is a time channel), by the rate, from the value as it is after the
// getters.
FLOOR_INLINE D3DXVECTOR3 SmoothBy(Operator& op, bool byTime) {
    Vop_VectorChannel* a = V(op, 0);
    Kel_FloatChannel* f = F(op);
    if (a == nullptr || f == nullptr) return Nothing();
    const D3DXVECTOR3 target = a->GetVector();
    if (!op.filterPrimed) {
        op.filterPrimed = true;
        op.currentValue = target;
    }
    float dx = target.x - op.currentValue.x;
    float dy = target.y - op.currentValue.y;
    float dz = target.z - op.currentValue.z;
    if (byTime && op.timeChannel != nullptr) {
        const float t = op.timeChannel->GetFloat();
        dx = dx * t;
        dy = dy * t;
        dz = dz * t;
    }
    const float s = f->GetFloat();
    return Keep(op, dx * s + op.currentValue.x, dy * s + op.currentValue.y, dz * s + op.currentValue.z);
}

FLOOR_CODE Smooth(Operator& op) { return SmoothBy(op, false); }
FLOOR_CODE SmoothInTime(Operator& op) { return SmoothBy(op, true); }

// The time step read once for the test and once more for each component.
FLOOR_CODE Velocity(Operator& op) {
    Vop_VectorChannel* a = V(op, 0);
    if (a == nullptr) return Nothing();
    const D3DXVECTOR3 input = a->GetVector();
    if (!op.filterPrimed) {
        op.filterPrimed = true;
        op.previousInput = input;
    }
    float dx = input.x - op.previousInput.x;
    float dy = input.y - op.previousInput.y;
    float dz = input.z - op.previousInput.z;
    Kel_FloatChannel* time = op.timeChannel;
    if (time != nullptr && time->GetFloat() > 0.0f) {
        dx = dx / (time->GetFloat() * 0.04f);
        dy = dy / (time->GetFloat() * 0.04f);
        dz = dz / (time->GetFloat() * 0.04f);
    }
    op.previousInput = input;
    return Keep(op, dx, dy, dz);
}

// ---- codes 15, 16 and 27: the camera

// Vector operand 0 read, then Projection and View, each through a device
// asked for it; false at the first that is missing.
FLOOR_INLINE bool OperandAndCamera(Operator& op, D3DXVECTOR3* v, D3DXMATRIX* P, D3DXMATRIX* Vw) {
    Vop_VectorChannel* a = V(op, 0);
    if (a == nullptr) return false;
    *v = a->GetVector();
    Kel_DeviceChannel* dc = op.deviceChannel;
    return dc != nullptr && DeviceTransform(dc, D3DTS_PROJECTION, P) && DeviceTransform(dc, D3DTS_VIEW, Vw);
}

FLOOR_CODE Project(Operator& op) {
    D3DXVECTOR3 v;
    D3DXMATRIX P, Vw;
    if (!OperandAndCamera(op, &v, &P, &Vw)) return Same(op);
    vop::inlined::MatrixMultiply(&P, &Vw, &P);                  // shared
    return Keep(op, vop::inlined::Vec3TransformedCoord(v, P));  // shared
}

FLOOR_CODE Unproject(Operator& op) {
    D3DXVECTOR3 v;
    D3DXMATRIX P, Vw;
    if (!OperandAndCamera(op, &v, &P, &Vw)) return Same(op);
    vop::inlined::MatrixMultiply(&P, &Vw, &P);                           // shared
    if (vop::inlined::MatrixInverse(&P, &P) == nullptr) return Same(op);  // shared
    return Keep(op, vop::inlined::Vec3TransformedCoord(v, P));           // shared
}

FLOOR_CODE ProjectToScreen(Operator& op) {
    D3DXVECTOR3 v;
    D3DXMATRIX P, Vw;
    if (!OperandAndCamera(op, &v, &P, &Vw)) return Same(op);
    D3DXMATRIX S{};
    op.deviceChannel->GetScreenMatrix(&S);
    // shared: the three transforms
    return Keep(op, vop::inlined::Vec3TransformedCoord(
                        vop::inlined::Vec3TransformedCoord(vop::inlined::Vec3TransformedCoord(v, Vw), P), S));
}

// ---- codes 17, 20 to 25 and 29: the matrix and object queries

// The vector read before the matrix.
FLOOR_CODE Direction(Operator& op) {
    Vop_VectorChannel* a = V(op, 0);
    Kel_MatrixChannel* m = M(op);
    if (a == nullptr || m == nullptr) return Same(op);
    const D3DXVECTOR3 v = a->GetVector();
    const D3DXMATRIX X = m->GetMatrix();
    return Keep(op, vop::inlined::Vec3TransformedNormal(v, X));  // shared
}

template <int row>
FLOOR_CODE Row(Operator& op) {
    Kel_MatrixChannel* m = M(op);
    if (m == nullptr) return Same(op);
    const D3DXMATRIX X = m->GetMatrix();
    return Keep(op, X.m[row][0], X.m[row][1], X.m[row][2]);
}

template <bool first>
FLOOR_CODE ObjectVector(Operator& op) {
    Kel_ObjectChannel* o = O(op);
    if (o == nullptr) return Same(op);
    return Keep(op, first ? o->GetFirstVector() : o->GetSecondVector());
}

// A sum of squares is at least +0 or NaN, where the square root instruction
// gives what sqrtf gives, without its test for a negative argument.
FLOOR_INLINE float RootOfSquares(float c, float b, float a) {
    return _mm_cvtss_f32(_mm_sqrt_ss(_mm_set_ss((c * c + b * b) + a * a)));
}

FLOOR_CODE Scale(Operator& op) {
    Kel_MatrixChannel* m = M(op);
    if (m == nullptr) return Same(op);
    const D3DXMATRIX X = m->GetMatrix();
    return Keep(op, RootOfSquares(X._13, X._12, X._11), RootOfSquares(X._23, X._22, X._21),
                RootOfSquares(X._33, X._32, X._31));
}

// ---- code 19: the pick

// (p, 1) * X without the division, in the pick's order of additions.
FLOOR_INLINE D3DXVECTOR3 Through(const D3DXVECTOR3& p, const D3DXMATRIX& X) {
    return D3DXVECTOR3{((p.x * X._11 + p.z * X._31) + p.y * X._21) + X._41,
                       ((p.z * X._32 + p.y * X._22) + p.x * X._12) + X._42,
                       ((p.z * X._33 + p.y * X._23) + p.x * X._13) + X._43};
}

// Strictly inside (-0.001, 0.001), in double.
FLOOR_INLINE bool Small(float e) {
    const double d = e;
    return d > -0.001 && d < 0.001;
}

// The view's inverse, through a device asked for it.
FLOOR_INLINE bool InverseView(Kel_DeviceChannel* dc, D3DXMATRIX* out) {
    D3DXMATRIX view;
    return DeviceTransform(dc, D3DTS_VIEW, &view) && vop::inlined::MatrixInverse(out, &view) != nullptr;  // shared
}

FLOOR_CODE Pick(Operator& op) {
    Kel_DeviceChannel* dc = op.deviceChannel;
    if (dc == nullptr || dc->GetDevice() == nullptr) return Nothing();
    Kel_CursorChannel* cursor = op.cursorChannel;
    if (cursor == nullptr || cursor->GetCursorPoint() == nullptr) return Nothing();
    if (cursor->GetCursorState() == 1) return Same(op);
    IDirect3DDevice8* device = dc->GetDevice();
    if (device == nullptr) return Nothing();
    D3DVIEWPORT8 viewport{};
    device->GetViewport(&viewport);
    D3DXMATRIX P;
    if (!DeviceTransform(dc, D3DTS_PROJECTION, &P)) return Nothing();
    cursor->CallChannel();
    const CursorPoint* point = cursor->GetCursorPoint();
    if (point == nullptr) return Nothing();
    POINT client{point->x, point->y};
    ScreenToClient(dc->GetWindowHandle(), &client);
    if (viewport.Width == 0 || viewport.Height == 0) return Nothing();
    const float nx = 2.0f * static_cast<float>(client.x) / static_cast<float>(viewport.Width) - 1.0f;
    const float yDown = 2.0f * static_cast<float>(client.y) / static_cast<float>(viewport.Height) - 1.0f;
    D3DXVECTOR3 start, end;
    D3DXMATRIX Vi;
    if (Small(P._14) && Small(P._24) && Small(P._34)) {
        // Orthographic: from the point at depth 0 along the view's z axis.
        D3DXMATRIX Pi;
        if (vop::inlined::MatrixInverse(&Pi, &P) == nullptr) return Nothing();  // shared
        const D3DXVECTOR3 inView = Through(D3DXVECTOR3{nx, -yDown, 0.0f}, Pi);
        if (!InverseView(dc, &Vi)) return Nothing();
        start = Through(inView, Vi);
        end = D3DXVECTOR3{Vi._31 * 1000.0f + start.x, Vi._32 * 1000.0f + start.y, Vi._33 * 1000.0f + start.z};
    } else {
        // Perspective: from the camera through the point at view depth 1.
        if (P._11 == 0.0f || P._22 == 0.0f) return Nothing();
        const D3DXVECTOR3 d{nx / P._11, -(yDown / P._22), 1.0f};
        if (!InverseView(dc, &Vi)) return Nothing();
        start = D3DXVECTOR3{Vi._41, Vi._42, Vi._43};
        end = Through(d, Vi);
    }
    Kel_MatrixChannel* frame = M(op);
    if (frame != nullptr) {
        const D3DXMATRIX X = frame->GetMatrix();
        D3DXMATRIX Xi;
        if (vop::inlined::MatrixInverse(&Xi, &X) == nullptr) return Nothing();  // shared
        end = vop::inlined::Vec3TransformedCoord(end, Xi);                      // shared
        start = vop::inlined::Vec3TransformedCoord(start, Xi);
    }
    const D3DXPLANE z0{0.0f, 0.0f, 1.0f, 0.0f};
    D3DXVECTOR3 r = Nothing();
    vop::inlined::PlaneIntersectLine(&r, &z0, &start, &end);  // shared
    if (frame != nullptr) {
        const D3DXMATRIX X = frame->GetMatrix();
        r = vop::inlined::Vec3TransformedCoord(r, X);  // shared
    }
    return Keep(op, r);
}

}  // namespace

namespace iface {

Operator::Operator()
    : operationType(0),
      currentValue{0.0f, 0.0f, 0.0f},
      previousInput{0.0f, 0.0f, 0.0f},
      filterPrimed(false),
      deviceChannel(static_cast<Kel_DeviceChannel*>(host->GetChannelFromGuid(vop::DeviceChannelGuid, 0))),
      cursorChannel(static_cast<Kel_CursorChannel*>(host->GetChannelFromGuid(vop::CursorChannelGuid, 0))),
      timeChannel(static_cast<Kel_FloatChannel*>(host->CreateChannelFromGuid(vop::TimeChannelGuid, 0, 0))) {}

Operator::~Operator() { delete timeChannel; }

void* Operator::operator new(std::size_t size) {
    if (size != sizeof(Operator)) return ::operator new(size);
    SlotStore& store = Slots();
    if (store.freed != nullptr) {
        void* slot = store.freed;
        store.freed = *static_cast<void**>(slot);
        return slot;
    }
    const std::size_t slot = SlotBytes();
    if (store.next == store.end) {
        void* chunk = std::aligned_alloc(64, slot * kSlotsPerChunk);
        if (chunk == nullptr) throw std::bad_alloc();
        store.chunks.push_back(static_cast<char*>(chunk));
        store.next = static_cast<char*>(chunk);
        store.end = store.next + slot * kSlotsPerChunk;
    }
    void* taken = store.next;
    store.next += slot;
    return taken;
}

void Operator::operator delete(void* storage) noexcept {
    if (storage == nullptr) return;
    SlotStore& store = Slots();
    *static_cast<void**>(storage) = store.freed;
    store.freed = storage;
}

D3DXVECTOR3 Operator::GetVector() {
    if (CheckRenderCount()) return CalculateVector();
    return Same(*this);
}

// One switch over the codes: codes 0 to 5 call the named getters through
// the virtual table and keep what they give, the others run their code; an
// unknown code, as code 18, gives the value.
D3DXVECTOR3 Operator::CalculateVector() {
    switch (static_cast<std::uint32_t>(operationType)) {
        case 0: return Keep(*this, GetTransformVector());
        case 1: return Keep(*this, GetAddVectors());
        case 2: return Keep(*this, GetCrossProduct());
        case 3: return Keep(*this, GetVectorNormalize());
        case 4: return Keep(*this, GetVectorMultiply());
        case 5: return Keep(*this, GetVectorValueMultiply());
        case 6: return Divide(*this);
        case 7: return ValueDivide(*this);
        case 8: return Subtract(*this);
        case 9: return ValueSubtract(*this);
        case 10: return ValueAdd(*this);
        case 11: return Smooth(*this);
        case 12: return Velocity(*this);
        case 13: return Interpolate(*this);
        case 14: return NormalizeScale(*this);
        case 15: return Project(*this);
        case 16: return Unproject(*this);
        case 17: return Direction(*this);
        case 19: return Pick(*this);
        case 20: return Row<3>(*this);
        case 21: return Row<0>(*this);
        case 22: return Row<1>(*this);
        case 23: return Row<2>(*this);
        case 24: return ObjectVector<true>(*this);
        case 25: return ObjectVector<false>(*this);
        case 26: return SmoothInTime(*this);
        case 27: return ProjectToScreen(*this);
        case 28: return Accumulate(*this);
        case 29: return Scale(*this);
        default: return Same(*this);
    }
}

// The named getters: a missing operand gives zero, which the switch keeps.
// The matrix is read before the vector.
D3DXVECTOR3 Operator::GetTransformVector() {
    Vop_VectorChannel* a = V(*this, 0);
    Kel_MatrixChannel* m = M(*this);
    if (a == nullptr || m == nullptr) return Nothing();
    const D3DXMATRIX X = m->GetMatrix();
    return vop::inlined::Vec3TransformedCoord(a->GetVector(), X);  // shared
}

D3DXVECTOR3 Operator::GetAddVectors() {
    Vop_VectorChannel* a = V(*this, 0);
    Vop_VectorChannel* b = V(*this, 1);
    if (a == nullptr || b == nullptr) return Nothing();
    const D3DXVECTOR3 p = a->GetVector();
    const D3DXVECTOR3 q = b->GetVector();
    return D3DXVECTOR3{p.x + q.x, p.y + q.y, p.z + q.z};
}

D3DXVECTOR3 Operator::GetCrossProduct() {
    Vop_VectorChannel* a = V(*this, 0);
    Vop_VectorChannel* b = V(*this, 1);
    if (a == nullptr || b == nullptr) return Nothing();
    const D3DXVECTOR3 p = a->GetVector();
    const D3DXVECTOR3 q = b->GetVector();
    return D3DXVECTOR3{p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x};
}

// A missing operand normalises as zero, which gives zero.
D3DXVECTOR3 Operator::GetVectorNormalize() {
    Vop_VectorChannel* a = V(*this, 0);
    return vop::inlined::Vec3Normalized(a != nullptr ? a->GetVector() : Nothing());  // shared
}

D3DXVECTOR3 Operator::GetVectorMultiply() {
    Vop_VectorChannel* a = V(*this, 0);
    Vop_VectorChannel* b = V(*this, 1);
    if (a == nullptr || b == nullptr) return Nothing();
    const D3DXVECTOR3 p = a->GetVector();
    const D3DXVECTOR3 q = b->GetVector();
    return D3DXVECTOR3{p.x * q.x, p.y * q.y, p.z * q.z};
}

D3DXVECTOR3 Operator::GetVectorValueMultiply() {
    Vop_VectorChannel* a = V(*this, 0);
    Kel_FloatChannel* f = F(*this);
    if (a == nullptr || f == nullptr) return Nothing();
    const D3DXVECTOR3 p = a->GetVector();
    const float s = f->GetFloat();
    return D3DXVECTOR3{p.x * s, p.y * s, p.z * s};
}

}  // namespace iface

Vop_VectorChannel* NewInterfaceFloorOperator() { return new iface::Operator(); }

void SetInterfaceFloorCode(Vop_VectorChannel* floorOperator, int code) {
    static_cast<iface::Operator*>(floorOperator)->operationType = code;
}

std::size_t InterfaceGraph::OperatorBytes() { return SlotBytes(); }

// With the math functions of bench/check_instructions.sh that hold each one
// to its goals.
const char* FloorSharesWithModule(int code) {
#define FLOOR_COORD "Vec3TransformedCoord (point_affine_value, point_projective_value)"
#define FLOOR_PRODUCT "MatrixMultiply (product_out_b)"
#define FLOOR_INVERSE "MatrixInverse (inverse)"
    switch (code) {
        case 0: return FLOOR_COORD;
        case 3: return "Vec3Normalized (normalize_value)";
        case 13: return "Vec3Lerp (lerp)";
        case 14: return "Vec3Normalized (normalize_value)";
        case 15: return FLOOR_PRODUCT ", " FLOOR_COORD;
        case 16: return FLOOR_PRODUCT ", " FLOOR_INVERSE ", " FLOOR_COORD;
        case 17: return "Vec3TransformedNormal (direction_value)";
        case 19: return FLOOR_INVERSE ", PlaneIntersectLine (plane_line), " FLOOR_COORD;
        case 27: return FLOOR_COORD;
        default: return "";
    }
#undef FLOOR_COORD
#undef FLOOR_PRODUCT
#undef FLOOR_INVERSE
}

namespace {

// Compares bytes, not values: 0 and -0 differ, while two NaNs with the same bits are equal.
bool SameBits(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void ReportDifference(const std::string& what, int evaluation, const D3DXVECTOR3& op, const D3DXVECTOR3& floor) {
    // Nine significant digits tell any two different floats apart, so a difference in the last bit
    // is visible.
    std::fprintf(stderr, "interface floor differs: %s, evaluation %d: operator (%.9g, %.9g, %.9g), floor (%.9g, %.9g, %.9g)\n",
                 what.c_str(), evaluation, op.x, op.y, op.z, floor.x, floor.y, floor.z);
}

}  // namespace

bool InterfaceFloorAgrees() {
    constexpr int kEvaluations = 4;
    bool agrees = true;
    for (int code = 0; code < kCodeCount; ++code) {
        for (const Branch& branch : BranchesOf(code)) {
            CodeScene op(code, branch);
            InterfaceScene floor(code, branch);
            for (int i = 0; i < kEvaluations; ++i) {
                const D3DXVECTOR3 a = op.Evaluate();
                const D3DXVECTOR3 b = floor.Evaluate();
                if (!SameBits(a, b)) {
                    ReportDifference("code " + std::to_string(code) + " " + branch.name, i, a, b);
                    agrees = false;
                }
            }
        }
    }
    for (Shape shape : {Shape::Chain, Shape::Fan}) {
        OperatorGraph op(shape, 10);
        InterfaceGraph floor(shape, 10);
        for (int code : {3, 1, 11, 19}) {
            op.SetCode(code);
            floor.SetCode(code);
            for (int i = 0; i < kEvaluations; ++i) {
                const D3DXVECTOR3 a = op.Pass();
                const D3DXVECTOR3 b = floor.Pass();
                if (!SameBits(a, b)) {
                    ReportDifference(std::string(ShapeName(shape)) + " of code " + std::to_string(code), i, a, b);
                    agrees = false;
                }
            }
        }
    }
    return agrees;
}

}  // namespace bench
