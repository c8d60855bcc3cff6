#include "interface_floor.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// ---- the operands and the ends of an evaluation ------------------------------

#define FLOOR_INLINE inline __attribute__((always_inline))

FLOOR_INLINE Vop_VectorChannel* FindVector(Operator& op, int index) {
    return static_cast<Vop_VectorChannel*>(op.GetChildFromLinkGuid(vop::VectorChannelGuid, index));
}
FLOOR_INLINE Kel_FloatChannel* FindFloat(Operator& op) {
    return static_cast<Kel_FloatChannel*>(op.GetChildFromLinkGuid(vop::FloatChannelGuid, 0));
}
FLOOR_INLINE Kel_MatrixChannel* FindMatrix(Operator& op) {
    return static_cast<Kel_MatrixChannel*>(op.GetChildFromLinkGuid(vop::MatrixChannelGuid, 0));
}
FLOOR_INLINE Kel_ObjectChannel* FindObject(Operator& op) {
    return static_cast<Kel_ObjectChannel*>(op.GetChildFromLinkGuid(vop::ObjectChannelGuid, 0));
}

FLOOR_INLINE D3DXVECTOR3 Zero() { return D3DXVECTOR3{0.0f, 0.0f, 0.0f}; }

FLOOR_INLINE D3DXVECTOR3 Stored(Operator& op, const D3DXVECTOR3& r) {
    const float x = r.x, y = r.y, z = r.z;
    op.currentValue.x = x;
    op.currentValue.y = y;
    op.currentValue.z = z;
    return D3DXVECTOR3{x, y, z};
}

FLOOR_INLINE D3DXVECTOR3 Unchanged(const Operator& op) {
    return D3DXVECTOR3{op.currentValue.x, op.currentValue.y, op.currentValue.z};
}

// A transform read through a device obtained for the read; false without
// one. As the operator does, the matrix starts as zeros (a device may write
// nothing) and a device that reports a failure leaves zeros.
FLOOR_INLINE bool ReadTransform(Kel_DeviceChannel* channel, D3DTRANSFORMSTATETYPE state, D3DXMATRIX* out) {
    IDirect3DDevice8* device = channel->GetDevice();
    if (device == nullptr) return false;
    std::memset(out, 0, sizeof *out);
    if (device->GetTransform(state, reinterpret_cast<D3DMATRIX*>(out)) < 0) std::memset(out, 0, sizeof *out);
    return true;
}

// ---- the operations of codes 6 to 29, in the operator's orders ---------------

#define FLOOR_OPERATION __attribute__((noinline)) D3DXVECTOR3

FLOOR_INLINE float DivideUnlessZero(float dividend, float divisor) {
    return divisor < 0.0f || divisor > 0.0f ? dividend / divisor : dividend;
}

FLOOR_OPERATION Divide(Operator& op) {
    Vop_VectorChannel* a0 = FindVector(op, 0);
    Vop_VectorChannel* b0 = FindVector(op, 1);
    if (a0 == nullptr || b0 == nullptr) return Zero();
    const D3DXVECTOR3 a = a0->GetVector();
    const D3DXVECTOR3 b = b0->GetVector();
    return Stored(op, D3DXVECTOR3{DivideUnlessZero(a.x, b.x), DivideUnlessZero(a.y, b.y), DivideUnlessZero(a.z, b.z)});
}

FLOOR_OPERATION ValueDivide(Operator& op) {
    Vop_VectorChannel* v = FindVector(op, 0);
    Kel_FloatChannel* f = FindFloat(op);
    if (v == nullptr || f == nullptr) return Zero();
    const D3DXVECTOR3 a = v->GetVector();
    const float r = 1.0f / f->GetFloat();
    return Stored(op, D3DXVECTOR3{r * a.x, r * a.y, r * a.z});
}

FLOOR_OPERATION Subtract(Operator& op) {
    Vop_VectorChannel* a0 = FindVector(op, 0);
    Vop_VectorChannel* b0 = FindVector(op, 1);
    if (a0 == nullptr || b0 == nullptr) return Zero();
    const D3DXVECTOR3 a = a0->GetVector();
    const D3DXVECTOR3 b = b0->GetVector();
    return Stored(op, D3DXVECTOR3{a.x - b.x, a.y - b.y, a.z - b.z});
}

FLOOR_OPERATION ValueSubtract(Operator& op) {
    Vop_VectorChannel* v = FindVector(op, 0);
    Kel_FloatChannel* f = FindFloat(op);
    if (v == nullptr || f == nullptr) return Zero();
    const D3DXVECTOR3 a = v->GetVector();
    const float x = a.x - f->GetFloat();
    const float y = a.y - f->GetFloat();
    const float z = a.z - f->GetFloat();
    return Stored(op, D3DXVECTOR3{x, y, z});
}

FLOOR_OPERATION ValueAdd(Operator& op) {
    Vop_VectorChannel* v = FindVector(op, 0);
    Kel_FloatChannel* f = FindFloat(op);
    if (v == nullptr || f == nullptr) return Zero();
    const D3DXVECTOR3 a = v->GetVector();
    const float x = f->GetFloat() + a.x;
    const float y = f->GetFloat() + a.y;
    const float z = f->GetFloat() + a.z;
    return Stored(op, D3DXVECTOR3{x, y, z});
}

FLOOR_INLINE D3DXVECTOR3 SmoothStep(Operator& op, bool byTime) {
    Vop_VectorChannel* v = FindVector(op, 0);
    Kel_FloatChannel* f = FindFloat(op);
    if (v == nullptr || f == nullptr) return Zero();
    const D3DXVECTOR3 target = v->GetVector();
    if (!op.filterPrimed) {
        op.filterPrimed = true;
        op.currentValue = target;
    }
    D3DXVECTOR3 d{target.x - op.currentValue.x, target.y - op.currentValue.y, target.z - op.currentValue.z};
    if (byTime && op.timeChannel != nullptr) {
        const float t = op.timeChannel->GetFloat();
        d = D3DXVECTOR3{d.x * t, d.y * t, d.z * t};
    }
    const float s = f->GetFloat();
    // currentValue read again after the getters, as the operator reads it.
    return Stored(op, D3DXVECTOR3{d.x * s + op.currentValue.x, d.y * s + op.currentValue.y,
                                  d.z * s + op.currentValue.z});
}

FLOOR_OPERATION Smooth(Operator& op) { return SmoothStep(op, false); }
FLOOR_OPERATION TimeSmooth(Operator& op) { return SmoothStep(op, true); }

FLOOR_OPERATION Velocity(Operator& op) {
    Vop_VectorChannel* v = FindVector(op, 0);
    if (v == nullptr) return Zero();
    const D3DXVECTOR3 input = v->GetVector();
    if (!op.filterPrimed) {
        op.filterPrimed = true;
        op.previousInput = input;
    }
    D3DXVECTOR3 d{input.x - op.previousInput.x, input.y - op.previousInput.y, input.z - op.previousInput.z};
    Kel_FloatChannel* time = op.timeChannel;
    if (time != nullptr && time->GetFloat() > 0.0f) {
        d.x = d.x / (time->GetFloat() * 0.04f);
        d.y = d.y / (time->GetFloat() * 0.04f);
        d.z = d.z / (time->GetFloat() * 0.04f);
    }
    op.previousInput = input;
    return Stored(op, d);
}

FLOOR_OPERATION Interpolate(Operator& op) {
    Vop_VectorChannel* a0 = FindVector(op, 0);
    Vop_VectorChannel* b0 = FindVector(op, 1);
    Kel_FloatChannel* f = FindFloat(op);
    if (a0 == nullptr || b0 == nullptr || f == nullptr) return Zero();
    const D3DXVECTOR3 a = a0->GetVector();
    const D3DXVECTOR3 b = b0->GetVector();
    const float s = f->GetFloat();
    D3DXVECTOR3 r;
    vop::inlined::Vec3Lerp(&r, &a, &b, s);
    return Stored(op, r);
}

FLOOR_OPERATION NormalizeValueMultiply(Operator& op) {
    Vop_VectorChannel* v = FindVector(op, 0);
    Kel_FloatChannel* f = FindFloat(op);
    if (v == nullptr || f == nullptr) return Zero();
    const D3DXVECTOR3 n = vop::inlined::Vec3Normalized(v->GetVector());
    const float s = f->GetFloat();
    return Stored(op, D3DXVECTOR3{s * n.x, s * n.y, s * n.z});
}

// The operand, then Projection, then View; false when one is missing.
FLOOR_INLINE bool ReadCamera(Operator& op, D3DXVECTOR3* v, D3DXMATRIX* projection, D3DXMATRIX* view) {
    Vop_VectorChannel* operand = FindVector(op, 0);
    if (operand == nullptr) return false;
    *v = operand->GetVector();
    Kel_DeviceChannel* channel = op.deviceChannel;
    if (channel == nullptr) return false;
    return ReadTransform(channel, D3DTS_PROJECTION, projection) && ReadTransform(channel, D3DTS_VIEW, view);
}

FLOOR_OPERATION Project(Operator& op) {
    D3DXVECTOR3 v;
    D3DXMATRIX projection;
    D3DXMATRIX view;
    if (!ReadCamera(op, &v, &projection, &view)) return Unchanged(op);
    vop::inlined::MatrixMultiply(&projection, &view, &projection);
    return Stored(op, vop::inlined::Vec3TransformedCoord(v, projection));
}

FLOOR_OPERATION Unproject(Operator& op) {
    D3DXVECTOR3 v;
    D3DXMATRIX projection;
    D3DXMATRIX view;
    if (!ReadCamera(op, &v, &projection, &view)) return Unchanged(op);
    vop::inlined::MatrixMultiply(&projection, &view, &projection);
    if (vop::inlined::MatrixInverse(&projection, &projection) == nullptr) return Unchanged(op);
    return Stored(op, vop::inlined::Vec3TransformedCoord(v, projection));
}

FLOOR_OPERATION ProjectToScreen(Operator& op) {
    D3DXVECTOR3 v;
    D3DXMATRIX projection;
    D3DXMATRIX view;
    if (!ReadCamera(op, &v, &projection, &view)) return Unchanged(op);
    D3DXMATRIX screen{};
    op.deviceChannel->GetScreenMatrix(&screen);
    v = vop::inlined::Vec3TransformedCoord(v, view);
    v = vop::inlined::Vec3TransformedCoord(v, projection);
    return Stored(op, vop::inlined::Vec3TransformedCoord(v, screen));
}

FLOOR_OPERATION TransformDirection(Operator& op) {
    Vop_VectorChannel* v = FindVector(op, 0);
    Kel_MatrixChannel* m = FindMatrix(op);
    if (v == nullptr || m == nullptr) return Unchanged(op);
    const D3DXVECTOR3 a = v->GetVector();
    const D3DXMATRIX M = m->GetMatrix();
    return Stored(op, vop::inlined::Vec3TransformedNormal(a, M));
}

FLOOR_OPERATION NoOperation(Operator& op) { return Unchanged(op); }

// (p, 1) * X without the division, in the picking operation's order.
FLOOR_INLINE D3DXVECTOR3 Affine(const D3DXVECTOR3& p, const D3DXMATRIX& X) {
    return D3DXVECTOR3{((p.x * X._11 + p.z * X._31) + p.y * X._21) + X._41,
                       ((p.z * X._32 + p.y * X._22) + p.x * X._12) + X._42,
                       ((p.z * X._33 + p.y * X._23) + p.x * X._13) + X._43};
}

FLOOR_INLINE bool NearZero(float e) {
    const double d = e;
    return d > -0.001 && d < 0.001;
}

FLOOR_INLINE bool ReadInverseView(Kel_DeviceChannel* channel, D3DXMATRIX* inverseView) {
    D3DXMATRIX view;
    if (!ReadTransform(channel, D3DTS_VIEW, &view)) return false;
    return vop::inlined::MatrixInverse(inverseView, &view) != nullptr;
}

FLOOR_OPERATION Pick(Operator& op) {
    Kel_DeviceChannel* dc = op.deviceChannel;
    if (dc == nullptr || dc->GetDevice() == nullptr) return Zero();
    Kel_CursorChannel* cursor = op.cursorChannel;
    if (cursor == nullptr || cursor->GetCursorPoint() == nullptr) return Zero();
    if (cursor->GetCursorState() == 1) return Unchanged(op);
    IDirect3DDevice8* device = dc->GetDevice();
    if (device == nullptr) return Zero();
    D3DVIEWPORT8 viewport{};
    device->GetViewport(&viewport);
    D3DXMATRIX P;
    if (!ReadTransform(dc, D3DTS_PROJECTION, &P)) return Zero();
    cursor->CallChannel();
    const CursorPoint* screen = cursor->GetCursorPoint();
    if (screen == nullptr) return Zero();
    POINT client{screen->x, screen->y};
    ScreenToClient(dc->GetWindowHandle(), &client);
    if (viewport.Width == 0 || viewport.Height == 0) return Zero();
    const float nx = 2.0f * static_cast<float>(client.x) / static_cast<float>(viewport.Width) - 1.0f;
    const float yDown = 2.0f * static_cast<float>(client.y) / static_cast<float>(viewport.Height) - 1.0f;
    D3DXVECTOR3 start;
    D3DXVECTOR3 end;
    D3DXMATRIX Vi;
    if (NearZero(P._14) && NearZero(P._24) && NearZero(P._34)) {
        D3DXMATRIX Pi;
        if (vop::inlined::MatrixInverse(&Pi, &P) == nullptr) return Zero();
        const D3DXVECTOR3 inView = Affine(D3DXVECTOR3{nx, -yDown, 0.0f}, Pi);
        if (!ReadInverseView(dc, &Vi)) return Zero();
        start = Affine(inView, Vi);
        end = D3DXVECTOR3{Vi._31 * 1000.0f + start.x, Vi._32 * 1000.0f + start.y, Vi._33 * 1000.0f + start.z};
    } else {
        if (P._11 == 0.0f || P._22 == 0.0f) return Zero();
        const D3DXVECTOR3 direction{nx / P._11, -(yDown / P._22), 1.0f};
        if (!ReadInverseView(dc, &Vi)) return Zero();
        start = D3DXVECTOR3{Vi._41, Vi._42, Vi._43};
        end = Affine(direction, Vi);
    }
    Kel_MatrixChannel* frame = FindMatrix(op);
    if (frame != nullptr) {
        const D3DXMATRIX M = frame->GetMatrix();
        D3DXMATRIX Mi;
        if (vop::inlined::MatrixInverse(&Mi, &M) == nullptr) return Zero();
        end = vop::inlined::Vec3TransformedCoord(end, Mi);
        start = vop::inlined::Vec3TransformedCoord(start, Mi);
    }
    const D3DXPLANE plane{0.0f, 0.0f, 1.0f, 0.0f};
    D3DXVECTOR3 r = Zero();
    vop::inlined::PlaneIntersectLine(&r, &plane, &start, &end);
    if (frame != nullptr) {
        const D3DXMATRIX M = frame->GetMatrix();
        r = vop::inlined::Vec3TransformedCoord(r, M);
    }
    return Stored(op, r);
}

FLOOR_INLINE D3DXVECTOR3 Row(Operator& op, int row) {
    Kel_MatrixChannel* m = FindMatrix(op);
    if (m == nullptr) return Unchanged(op);
    const D3DXMATRIX M = m->GetMatrix();
    return Stored(op, D3DXVECTOR3{M.m[row][0], M.m[row][1], M.m[row][2]});
}

FLOOR_OPERATION Translation(Operator& op) { return Row(op, 3); }
FLOOR_OPERATION XAxis(Operator& op) { return Row(op, 0); }
FLOOR_OPERATION YAxis(Operator& op) { return Row(op, 1); }
FLOOR_OPERATION ZAxis(Operator& op) { return Row(op, 2); }

FLOOR_OPERATION FirstVector(Operator& op) {
    Kel_ObjectChannel* o = FindObject(op);
    if (o == nullptr) return Unchanged(op);
    return Stored(op, o->GetFirstVector());
}

FLOOR_OPERATION SecondVector(Operator& op) {
    Kel_ObjectChannel* o = FindObject(op);
    if (o == nullptr) return Unchanged(op);
    return Stored(op, o->GetSecondVector());
}

FLOOR_OPERATION Accumulate(Operator& op) {
    Vop_VectorChannel* v = FindVector(op, 0);
    if (v == nullptr) return Unchanged(op);
    const D3DXVECTOR3 a = v->GetVector();
    return Stored(op, D3DXVECTOR3{a.x + op.currentValue.x, a.y + op.currentValue.y, a.z + op.currentValue.z});
}

FLOOR_INLINE float RowLength(const D3DXMATRIX& m, int row) {
    const float a = m.m[row][0], b = m.m[row][1], c = m.m[row][2];
    return std::sqrt((c * c + b * b) + a * a);
}

FLOOR_OPERATION Scale(Operator& op) {
    Kel_MatrixChannel* m = FindMatrix(op);
    if (m == nullptr) return Unchanged(op);
    const D3DXMATRIX M = m->GetMatrix();
    return Stored(op, D3DXVECTOR3{RowLength(M, 0), RowLength(M, 1), RowLength(M, 2)});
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
    return Unchanged(*this);
}

// A switch over every code: codes 0 to 5 call the named getters through the
// virtual table and store what they give, the others run their operation.
static_assert(vop::kOperationCount == 30, "the floor's switch has a case for every code of the list");
D3DXVECTOR3 Operator::CalculateVector() {
    switch (static_cast<std::uint32_t>(operationType)) {
        case 0: return Stored(*this, GetTransformVector());
        case 1: return Stored(*this, GetAddVectors());
        case 2: return Stored(*this, GetCrossProduct());
        case 3: return Stored(*this, GetVectorNormalize());
        case 4: return Stored(*this, GetVectorMultiply());
        case 5: return Stored(*this, GetVectorValueMultiply());
        case 6: return Divide(*this);
        case 7: return ValueDivide(*this);
        case 8: return Subtract(*this);
        case 9: return ValueSubtract(*this);
        case 10: return ValueAdd(*this);
        case 11: return Smooth(*this);
        case 12: return Velocity(*this);
        case 13: return Interpolate(*this);
        case 14: return NormalizeValueMultiply(*this);
        case 15: return Project(*this);
        case 16: return Unproject(*this);
        case 17: return TransformDirection(*this);
        case 18: return NoOperation(*this);
        case 19: return Pick(*this);
        case 20: return Translation(*this);
        case 21: return XAxis(*this);
        case 22: return YAxis(*this);
        case 23: return ZAxis(*this);
        case 24: return FirstVector(*this);
        case 25: return SecondVector(*this);
        case 26: return TimeSmooth(*this);
        case 27: return ProjectToScreen(*this);
        case 28: return Accumulate(*this);
        case 29: return Scale(*this);
        // An unknown code keeps the value, as code 18 does.
        default: return NoOperation(*this);
    }
}

D3DXVECTOR3 Operator::GetTransformVector() {
    Vop_VectorChannel* v = FindVector(*this, 0);
    Kel_MatrixChannel* m = FindMatrix(*this);
    if (v == nullptr || m == nullptr) return Zero();
    const D3DXMATRIX M = m->GetMatrix();
    return vop::inlined::Vec3TransformedCoord(v->GetVector(), M);
}

D3DXVECTOR3 Operator::GetAddVectors() {
    Vop_VectorChannel* a0 = FindVector(*this, 0);
    Vop_VectorChannel* b0 = FindVector(*this, 1);
    if (a0 == nullptr || b0 == nullptr) return Zero();
    const D3DXVECTOR3 a = a0->GetVector();
    const D3DXVECTOR3 b = b0->GetVector();
    return D3DXVECTOR3{a.x + b.x, a.y + b.y, a.z + b.z};
}

D3DXVECTOR3 Operator::GetCrossProduct() {
    Vop_VectorChannel* a0 = FindVector(*this, 0);
    Vop_VectorChannel* b0 = FindVector(*this, 1);
    if (a0 == nullptr || b0 == nullptr) return Zero();
    const D3DXVECTOR3 a = a0->GetVector();
    const D3DXVECTOR3 b = b0->GetVector();
    return D3DXVECTOR3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

D3DXVECTOR3 Operator::GetVectorNormalize() {
    Vop_VectorChannel* v = FindVector(*this, 0);
    return vop::inlined::Vec3Normalized(v != nullptr ? v->GetVector() : Zero());
}

D3DXVECTOR3 Operator::GetVectorMultiply() {
    Vop_VectorChannel* a0 = FindVector(*this, 0);
    Vop_VectorChannel* b0 = FindVector(*this, 1);
    if (a0 == nullptr || b0 == nullptr) return Zero();
    const D3DXVECTOR3 a = a0->GetVector();
    const D3DXVECTOR3 b = b0->GetVector();
    return D3DXVECTOR3{a.x * b.x, a.y * b.y, a.z * b.z};
}

D3DXVECTOR3 Operator::GetVectorValueMultiply() {
    Vop_VectorChannel* v = FindVector(*this, 0);
    Kel_FloatChannel* f = FindFloat(*this);
    if (v == nullptr || f == nullptr) return Zero();
    const D3DXVECTOR3 a = v->GetVector();
    const float s = f->GetFloat();
    return D3DXVECTOR3{a.x * s, a.y * s, a.z * s};
}

}  // namespace iface

Vop_VectorChannel* NewInterfaceFloorOperator() { return new iface::Operator(); }

void SetInterfaceFloorCode(Vop_VectorChannel* floorOperator, int code) {
    static_cast<iface::Operator*>(floorOperator)->operationType = code;
}

std::size_t InterfaceGraph::OperatorBytes() { return SlotBytes(); }

namespace {

bool SameBits(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void ReportDifference(const std::string& what, int evaluation, const D3DXVECTOR3& op, const D3DXVECTOR3& floor) {
    std::fprintf(stderr, "interface floor differs: %s, evaluation %d: operator (%.9g, %.9g, %.9g), floor (%.9g, %.9g, %.9g)\n",
                 what.c_str(), evaluation, op.x, op.y, op.z, floor.x, floor.y, floor.z);
}

}  // namespace

bool InterfaceFloorAgrees() {
    constexpr int kEvaluations = 4;
    bool agrees = true;
    for (int code = 0; code < kCodeCount; ++code) {
        CodeScene op(code);
        InterfaceScene floor(code);
        for (int i = 0; i < kEvaluations; ++i) {
            const D3DXVECTOR3 a = op.Evaluate();
            const D3DXVECTOR3 b = floor.Evaluate();
            if (!SameBits(a, b)) {
                ReportDifference("code " + std::to_string(code), i, a, b);
                agrees = false;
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
