// The host of the interface floor: the smallest host that offers what an
// evaluation of the operator calls, in the same shape as the stand-in host
// framework. A host object behind the evaluation gate and the child
// lookup, both virtual; channels with virtual getters; a device with its
// transforms and viewport; a window that converts cursor points. It is a
// shared library of its own, as the stand-in host is, so that the
// instruction counts can tell the host's share from the rest.
#ifndef BENCH_FLOOR_HOST_H
#define BENCH_FLOOR_HOST_H

#include <cstdint>

#include "kel/host_channels.h"
#include "kel/platform.h"
#include "math/vector_math.h"

#define BENCH_FLOOR_HOST_API __attribute__((visibility("default")))

namespace bench {
namespace iface {

class Channel;

// The gate and the lookup, as the stand-in host offers them.
class BENCH_FLOOR_HOST_API Host {
public:
    virtual ~Host();
    // True the first time a channel asks in a frame.
    virtual bool CheckRenderCount(Channel& channel);
    // The child linked under (link, index), or null.
    virtual Channel* GetChildFromLinkGuid(Channel& channel, const GUID& link, int index);

    // A new frame, a call into the host library as the stand-in host's is.
    void BeginFrame();

private:
    unsigned long frame_ = 1;
};

struct Link {
    GUID link;
    int index;
    Channel* child;
};

// A channel holds its host, the frame its gate last opened in and its links
// in place: an operator has at most three operands.
class BENCH_FLOOR_HOST_API Channel {
public:
    explicit Channel(Host* host);
    virtual ~Channel();
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    bool CheckRenderCount() { return host_->CheckRenderCount(*this); }
    Channel* GetChildFromLinkGuid(const GUID& link, int index) { return host_->GetChildFromLinkGuid(*this, link, index); }
    // Links child under (link, index); at most three links.
    void LinkChild(const GUID& link, int index, Channel* child);

private:
    friend class Host;
    Host* host_;
    unsigned long renderFrame_ = 0;
    int linkCount_ = 0;
    Link links_[3];
};

class BENCH_FLOOR_HOST_API VectorChannel : public Channel {
public:
    explicit VectorChannel(Host* host, D3DXVECTOR3 value = {0.0f, 0.0f, 0.0f});
    virtual D3DXVECTOR3 GetVector();

private:
    D3DXVECTOR3 value_;
};

class BENCH_FLOOR_HOST_API FloatChannel : public Channel {
public:
    FloatChannel(Host* host, float value);
    virtual float GetFloat();

private:
    float value_;
};

class BENCH_FLOOR_HOST_API MatrixChannel : public Channel {
public:
    MatrixChannel(Host* host, const D3DXMATRIX& value);
    virtual D3DXMATRIX GetMatrix();

private:
    D3DXMATRIX value_;
};

class BENCH_FLOOR_HOST_API ObjectChannel : public Channel {
public:
    ObjectChannel(Host* host, D3DXVECTOR3 first, D3DXVECTOR3 second);
    virtual D3DXVECTOR3 GetFirstVector();
    virtual D3DXVECTOR3 GetSecondVector();

private:
    D3DXVECTOR3 first_;
    D3DXVECTOR3 second_;
};

// Holds the view and projection transforms and the viewport.
class BENCH_FLOOR_HOST_API Device : public IDirect3DDevice8 {
public:
    Device(const D3DXMATRIX& view, const D3DXMATRIX& projection, DWORD width, DWORD height);
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT GetViewport(D3DVIEWPORT8* viewport) override;

private:
    D3DMATRIX view_;
    D3DMATRIX projection_;
    D3DVIEWPORT8 viewport_;
};

// A window whose client area starts at an origin on the screen.
class BENCH_FLOOR_HOST_API Window : public HWND__ {
public:
    Window(LONG originX, LONG originY);
    BOOL ScreenToClient(POINT* point) override;

private:
    LONG originX_;
    LONG originY_;
};

class BENCH_FLOOR_HOST_API DeviceChannel : public Channel {
public:
    DeviceChannel(Host* host, IDirect3DDevice8* device, HWND window, const D3DXMATRIX& screen);
    virtual IDirect3DDevice8* GetDevice();
    virtual void GetScreenMatrix(D3DXMATRIX* out);
    virtual HWND GetWindowHandle();

private:
    IDirect3DDevice8* device_;
    HWND window_;
    D3DXMATRIX screen_;
};

class BENCH_FLOOR_HOST_API CursorChannel : public Channel {
public:
    CursorChannel(Host* host, CursorPoint point);
    virtual void CallChannel();
    virtual const CursorPoint* GetCursorPoint();
    virtual std::int32_t GetCursorState();

private:
    CursorPoint point_;
};

}  // namespace iface
}  // namespace bench

#endif  // BENCH_FLOOR_HOST_H
