// No evaluation allocates: every code, in range or not, with its operands
// present and missing, with and without the host's device, cursor and time
// channels, through CalculateVector and through the gated GetVector.
//
// The global operator new and delete of this test program count while the
// counter is armed, which it is only around the evaluation calls. GoogleMock
// allocates inside every mocked call, so the channels here are the host
// framework's plain channel classes behind a small host that answers from
// fixed tables.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "kel/guids.h"
#include "kel/host_channels.h"
#include "kel/kel_channel.h"
#include "kel/platform.h"
#include "kel/vector_channel.h"
#include "operations/operations.h"
#include "operator/vector_operator.h"
#if !defined(_WIN32)
#include "platform/software_device.h"
#else
#include "support/windows_doubles.h"
#endif
#include "support/replaced_new.h"

namespace {

std::atomic<bool> g_armed{false};
std::atomic<long> g_allocations{0};
std::atomic<long> g_releases{0};

}  // namespace

void* vop_test::ReplacedAllocate(std::size_t size, vop_test::NewForm) {
    if (g_armed.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}

void vop_test::ReplacedRelease(void* p) {
    if (p == nullptr) return;
    if (g_armed.load(std::memory_order_relaxed)) g_releases.fetch_add(1, std::memory_order_relaxed);
    std::free(p);
}

namespace {

// Counts the allocations and releases made while it lives.
class AllocationWatch {
public:
    AllocationWatch() {
        g_allocations = 0;
        g_releases = 0;
        g_armed = true;
    }
    ~AllocationWatch() { g_armed = false; }
    AllocationWatch(const AllocationWatch&) = delete;
    AllocationWatch& operator=(const AllocationWatch&) = delete;

    static long Allocations() { return g_allocations; }
    static long Releases() { return g_releases; }
};

D3DXMATRIX MatrixOf(std::initializer_list<float> rowMajor) {
    D3DXMATRIX m;
    std::memset(&m, 0, sizeof m);
    int i = 0;
    for (float v : rowMajor) {
        m.m[i / 4][i % 4] = v;
        ++i;
    }
    return m;
}

// A host without GoogleMock: fixed channels, a gate that is always open and
// one operand of every kind, all linked or none.
class PlainHost : public Kel_Host {
public:
    Kel_Channel* GetChannelFromGuid(const GUID& type, int) override {
        if (!withHostChannels) return nullptr;
        if (type == vop::DeviceChannelGuid) return &device;
        if (type == vop::CursorChannelGuid) return &cursor;
        return nullptr;
    }
    Kel_Channel* CreateChannelFromGuid(const GUID& type, int, int) override {
        if (!withHostChannels || !(type == vop::TimeChannelGuid)) return nullptr;
        auto* time = new Kel_FloatChannel();
        time->SetValue(1.0f);
        return time;
    }
    bool CheckRenderCount(Kel_Channel&) override { return true; }
    Kel_Channel* GetChildFromLinkGuid(Kel_Channel&, const GUID& link, int index) override {
        if (!withOperands || index < 0 || index > 1) return nullptr;
        if (link == vop::VectorChannelGuid) return index == 0 ? &vector0 : &vector1;
        if (index != 0) return nullptr;
        if (link == vop::FloatChannelGuid) return &float0;
        if (link == vop::MatrixChannelGuid) return &matrix0;
        if (link == vop::ObjectChannelGuid) return &object0;
        return nullptr;
    }

    bool withHostChannels = true;
    bool withOperands = true;

    Kel_DeviceChannel device;
    Kel_CursorChannel cursor;
    Vop_VectorChannel vector0;
    Vop_VectorChannel vector1;
    Kel_FloatChannel float0;
    Kel_MatrixChannel matrix0;
    Kel_ObjectChannel object0;
};

class EvaluationAllocation : public ::testing::Test {
protected:
    EvaluationAllocation() {
        host.vector0.SetVector(D3DXVECTOR3{1.0f, 2.0f, 3.0f});
        host.vector1.SetVector(D3DXVECTOR3{-4.0f, 0.5f, 2.0f});
        host.float0.SetValue(0.5f);
        // A rotation about z, a scale and a translation: invertible.
        host.matrix0.SetValue(MatrixOf({0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 1, 0, 2, 3, 4, 1}));
        host.object0.SetVectors(D3DXVECTOR3{1.0f, 0.0f, 0.0f}, D3DXVECTOR3{0.0f, 1.0f, 0.0f});
        host.cursor.SetCursorPoint(CursorPoint{300, 200});
        host.device.SetDevice(&renderDevice);
        host.device.SetWindowHandle(Window());
    }

    // Perspective (column 4 = (0, 0, 1, 0)) or orthographic (the identity)
    // camera 10 units back along z.
    void UseCamera(bool perspective) {
        D3DMATRIX view;
        std::memset(&view, 0, sizeof view);
        view.m[0][0] = view.m[1][1] = view.m[2][2] = view.m[3][3] = 1.0f;
        view.m[3][2] = 10.0f;
        D3DMATRIX projection = view;
        projection.m[3][2] = 0.0f;
        if (perspective) {
            projection.m[2][2] = 100.0f / 99.0f;
            projection.m[2][3] = 1.0f;
            projection.m[3][2] = -100.0f / 99.0f;
            projection.m[3][3] = 0.0f;
        }
        renderDevice.SetTransform(D3DTS_VIEW, &view);
        renderDevice.SetTransform(D3DTS_PROJECTION, &projection);
    }

    // Runs `evaluations` evaluations of `code` on a new operator and returns
    // the allocations and releases they made.
    long CountFor(std::int32_t code, int evaluations) {
        long counted = 0;
        Kel_HostScope scope(&host);
        Vop_VectorOperator op;
        op.SetOperationType(code);
        for (int i = 0; i < evaluations; ++i) {
            AllocationWatch watch;
            op.CalculateVector();
            op.GetVector();
            counted += AllocationWatch::Allocations() + AllocationWatch::Releases();
        }
        return counted;
    }

    PlainHost host;
    // A device without GoogleMock, and a window whose client area starts at
    // (10, 20): on Windows a real one, converted by the real ScreenToClient.
#if !defined(_WIN32)
    Kel_SoftwareDevice renderDevice;
    Kel_SoftwareWindow window{10, 20};
    HWND Window() { return &window; }
#else
    TransformDevice renderDevice;
    TestWindow window{10, 20};
    HWND Window() { return window.Handle(); }
#endif
};

TEST_F(EvaluationAllocation, TheCounterSeesAllocations) {
    AllocationWatch watch;
    void* volatile p = ::operator new(16);
    ::operator delete(p);
    EXPECT_EQ(AllocationWatch::Allocations(), 1);
    EXPECT_EQ(AllocationWatch::Releases(), 1);
}

TEST_F(EvaluationAllocation, NoCodeAllocatesOnAnyPath) {
    std::vector<std::int32_t> codes;
    for (std::int32_t code = 0; code < vop::kOperationCount; ++code) codes.push_back(code);
    codes.push_back(30);
    codes.push_back(-1);
    codes.push_back(std::numeric_limits<std::int32_t>::min());

    for (bool hostChannels : {true, false}) {
        for (bool operands : {true, false}) {
            for (bool perspective : {false, true}) {
                for (std::int32_t cursorState : {0, 1}) {
                    host.withHostChannels = hostChannels;
                    host.withOperands = operands;
                    host.cursor.SetCursorState(cursorState);
                    UseCamera(perspective);
                    for (std::int32_t code : codes) {
                        // Four evaluations: the filters' first (priming) one
                        // and later ones.
                        EXPECT_EQ(CountFor(code, 4), 0)
                            << "code " << code << (hostChannels ? "" : ", no device, cursor or time channel")
                            << (operands ? "" : ", no operands") << (perspective ? ", perspective" : "")
                            << ", cursor state " << cursorState;
                    }
                }
            }
        }
    }
}

}  // namespace
