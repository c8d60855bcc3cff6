// The host's channel types that the module reads: float, matrix and object
// channels as operands, and the device, cursor and time channels. The
// module calls their virtual getters alone; the setters are the framework
// side's, for the host that fills them.
#ifndef KEL_SDK_HOST_CHANNELS_H
#define KEL_SDK_HOST_CHANNELS_H

#include <cstdint>

#include "kel/kel_channel.h"
#include "kel/d3dx_types.h"

// A float channel (FloatChannelGuid); also the time channel (TimeChannelGuid).
class KEL_API Kel_FloatChannel : public Kel_Channel {
public:
    Kel_FloatChannel();
    virtual float GetFloat();
    void SetValue(float value);
    // The base part's data, then the value's block "FLTV" (one float32).
    bool SaveChannel(KelFileSaver& saver) override;
    bool LoadChannel(KelFileLoader& loader, Kel_ChannelGroup* group) override;

protected:
    float value_;
};

// A matrix channel (MatrixChannelGuid).
class KEL_API Kel_MatrixChannel : public Kel_Channel {
public:
    Kel_MatrixChannel();
    virtual D3DXMATRIX GetMatrix();
    void SetValue(const D3DXMATRIX& value);
    // The base part's data, then the value's block "MTXV" (sixteen float32, row by row).
    bool SaveChannel(KelFileSaver& saver) override;
    bool LoadChannel(KelFileLoader& loader, Kel_ChannelGroup* group) override;

protected:
    D3DXMATRIX value_;
};

// An object channel (ObjectChannelGuid): offers two vectors, whose meaning
// is the object's.
class KEL_API Kel_ObjectChannel : public Kel_Channel {
public:
    Kel_ObjectChannel();
    virtual D3DXVECTOR3 GetFirstVector();
    virtual D3DXVECTOR3 GetSecondVector();
    void SetVectors(const D3DXVECTOR3& first, const D3DXVECTOR3& second);
    // The base part's data, then the block "OBJV" (the two vectors, first then second).
    bool SaveChannel(KelFileSaver& saver) override;
    bool LoadChannel(KelFileLoader& loader, Kel_ChannelGroup* group) override;

protected:
    D3DXVECTOR3 first_;
    D3DXVECTOR3 second_;
};

// The host's render device, its window and the matrix from normalised
// device coordinates to screen coordinates (DeviceChannelGuid). Code 27
// gives its results in that matrix's coordinates, whatever the device's
// viewport; a host that wants the pixels of the viewport it renders to
// sets the matrix from that viewport (X, Y, Width, Height, MinZ, MaxZ):
//   row 1 (Width / 2, 0, 0, 0)
//   row 2 (0, -Height / 2, 0, 0)
//   row 3 (0, 0, MaxZ - MinZ, 0)
//   row 4 (X + Width / 2, Y + Height / 2, MinZ, 1)
// which takes x from -1 to 1 to the viewport's left and right edges, y
// from 1 to -1 to its top and bottom (pixels count downward), and the depth
// from 0 to 1 to MinZ to MaxZ. The stand-in starts with the identity.
class KEL_API Kel_DeviceChannel : public Kel_Channel {
public:
    Kel_DeviceChannel();
    // Borrowed for one call; its reference count is not touched.
    virtual IDirect3DDevice8* GetDevice();
    virtual void GetScreenMatrix(D3DXMATRIX* out);
    virtual HWND GetWindowHandle();

    void SetDevice(IDirect3DDevice8* device);
    void SetWindowHandle(HWND window);
    void SetScreenMatrix(const D3DXMATRIX& matrix);

protected:
    IDirect3DDevice8* device_;
    HWND window_;
    D3DXMATRIX screen_;
};

// The position of the mouse cursor: two int32, x then y, screen coordinates.
struct CursorPoint {
    std::int32_t x;
    std::int32_t y;
};
static_assert(sizeof(CursorPoint) == 8, "a cursor point is two int32");

// The host's mouse cursor (CursorChannelGuid).
class KEL_API Kel_CursorChannel : public Kel_Channel {
public:
    Kel_CursorChannel();
    // Brings the point and state up to date; the stand-in does nothing.
    void CallChannel() override;
    // The cursor's point, or null when there is none.
    virtual const CursorPoint* GetCursorPoint();
    virtual std::int32_t GetCursorState();

    void SetCursorPoint(const CursorPoint& point);
    void ClearCursorPoint();
    void SetCursorState(std::int32_t state);

protected:
    CursorPoint point_;
    bool hasPoint_;
    std::int32_t state_;
};

// Laid out by the C++ ABI alone (Kel_Layout: see kel_channel.h).
static_assert(sizeof(Kel_FloatChannel) == Kel_Layout(44, 72), "Kel_FloatChannel: Kel_Channel and a float");
static_assert(sizeof(Kel_MatrixChannel) == Kel_Layout(104, 128), "Kel_MatrixChannel: Kel_Channel and a matrix");
static_assert(sizeof(Kel_ObjectChannel) == Kel_Layout(64, 88), "Kel_ObjectChannel: Kel_Channel and two vectors");
static_assert(sizeof(Kel_DeviceChannel) == Kel_Layout(112, 144), "Kel_DeviceChannel: Kel_Channel, device, window, matrix");
static_assert(sizeof(Kel_CursorChannel) == Kel_Layout(56, 80), "Kel_CursorChannel: Kel_Channel, point, flag, state");

#endif  // KEL_SDK_HOST_CHANNELS_H
