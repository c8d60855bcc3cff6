// GoogleMock stand-ins for the host and for every kind of child channel the
// operator reads, so that tests can fix the order and count of the calls.
#ifndef TESTS_SUPPORT_MOCKS_H
#define TESTS_SUPPORT_MOCKS_H

#include <gmock/gmock.h>

#include <cstdint>
#include <cstring>

#include "kel/guids.h"
#include "kel/host_channels.h"
#include "kel/kel_channel.h"
#include "kel/vector_channel.h"
#include "math/float_bits.h"
#include "math/vector_math.h"
#include "support/matrix_literal.h"
#if defined(_WIN32)
#include "support/windows_doubles.h"
#endif

class MockHost : public Kel_Host {
public:
    MOCK_METHOD(Kel_Channel*, GetChannelFromGuid, (const GUID& type, int index), (override));
    MOCK_METHOD(Kel_Channel*, CreateChannelFromGuid, (const GUID& type, int a, int b), (override));
    MOCK_METHOD(bool, CheckRenderCount, (Kel_Channel & channel), (override));
    MOCK_METHOD(Kel_Channel*, GetChildFromLinkGuid, (Kel_Channel & channel, const GUID& link, int index),
                (override));
};

class MockVectorChannel : public Vop_VectorChannel {
public:
    MOCK_METHOD(D3DXVECTOR3, GetVector, (), (override));
};

class MockFloatChannel : public Kel_FloatChannel {
public:
    ~MockFloatChannel() override { Destroyed(); }
    MOCK_METHOD(float, GetFloat, (), (override));
    MOCK_METHOD(void, Destroyed, ());
};

class MockMatrixChannel : public Kel_MatrixChannel {
public:
    MOCK_METHOD(D3DXMATRIX, GetMatrix, (), (override));
};

class MockObjectChannel : public Kel_ObjectChannel {
public:
    MOCK_METHOD(D3DXVECTOR3, GetFirstVector, (), (override));
    MOCK_METHOD(D3DXVECTOR3, GetSecondVector, (), (override));
};

class MockDeviceChannel : public Kel_DeviceChannel {
public:
    MOCK_METHOD(IDirect3DDevice8*, GetDevice, (), (override));
    MOCK_METHOD(void, GetScreenMatrix, (D3DXMATRIX * out), (override));
    MOCK_METHOD(HWND, GetWindowHandle, (), (override));
};

class MockCursorChannel : public Kel_CursorChannel {
public:
    MOCK_METHOD(void, CallChannel, (), (override));
    MOCK_METHOD(const CursorPoint*, GetCursorPoint, (), (override));
    MOCK_METHOD(std::int32_t, GetCursorState, (), (override));
};

#if !defined(_WIN32)
class MockDevice : public IDirect3DDevice8 {
public:
    MOCK_METHOD(HRESULT, GetTransform, (D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix), (override));
    MOCK_METHOD(HRESULT, GetViewport, (D3DVIEWPORT8 * viewport), (override));
};

class MockWindow : public HWND__ {
public:
    MOCK_METHOD(BOOL, ScreenToClient, (POINT * point), (override));
};
#else
// The real device interface: the two methods the module calls are mocked,
// every other one fails (support/windows_doubles.h). Windows has no
// MockWindow: ScreenToClient is the platform's, on a real window
// (TestWindow).
class MockDevice : public DeviceDouble {
public:
    MOCK_METHOD(HRESULT, GetTransform, (D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix),
                (override, Calltype(STDMETHODCALLTYPE)));
    MOCK_METHOD(HRESULT, GetViewport, (D3DVIEWPORT8 * viewport), (override, Calltype(STDMETHODCALLTYPE)));
};
#endif

// Matches a GUID argument.
MATCHER_P(IsGuid, guid, "") { return arg == guid; }

inline D3DXVECTOR3 Vec(float x, float y, float z) { return D3DXVECTOR3{x, y, z}; }

using vop::Bits;
using vop::FromBits;

// Vectors compared bit for bit (so -0.0, NaN payloads and infinities count).
MATCHER_P(BitsEq, expected, "") {
    return Bits(arg.x) == Bits(expected.x) && Bits(arg.y) == Bits(expected.y) && Bits(arg.z) == Bits(expected.z);
}

inline std::ostream& operator<<(std::ostream& os, const D3DXVECTOR3& v) {
    return os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

#endif  // TESTS_SUPPORT_MOCKS_H
