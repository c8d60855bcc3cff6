/*
 * Implements a small host whose gate opens once per channel per frame. An evaluation asks the
 * gate, which compares the channel's stored frame number with the host's, then finds its operands
 * in the channel's table of links and reads them through virtual getters. LinkChild has to fill
 * that table before a lookup can succeed, and BeginFrame has to run between passes for the gates
 * to open again. Channels hold plain pointers to their host and children and delete none of them.
 */
#include "floor_host.h"

#include <cstring>

namespace bench {
namespace iface {

Host::~Host() = default;

// frame_ starts at 1 and a channel's renderFrame_ at 0, so a new channel's gate is open even
// before the first call.
void Host::BeginFrame() { ++frame_; }

// With frame_ at 5 and renderFrame_ at 4 this stores 5 and returns true; a second call in the same
// frame finds the two equal and returns false.
bool Host::CheckRenderCount(Channel& channel) {
    if (channel.renderFrame_ == frame_) return false;
    channel.renderFrame_ = frame_;
    return true;
}

Channel* Host::GetChildFromLinkGuid(Channel& channel, const GUID& link, int index) {
    const Link* const end = channel.links_ + channel.linkCount_;
    for (const Link* entry = channel.links_; entry != end; ++entry) {
        if (entry->index == index && entry->link == link) return entry->child;
    }
    return nullptr;
}

Channel::Channel(Host* host) : host_(host), links_{} {}

Channel::~Channel() = default;

// Linking a pair again replaces its child and takes no new slot. Once three slots are taken, a new
// pair is ignored.
void Channel::LinkChild(const GUID& link, int index, Channel* child) {
    for (int i = 0; i < linkCount_; ++i) {
        if (links_[i].index == index && links_[i].link == link) {
            links_[i].child = child;
            return;
        }
    }
    if (linkCount_ < 3) links_[linkCount_++] = Link{link, index, child};
}

VectorChannel::VectorChannel(Host* host, D3DXVECTOR3 value) : Channel(host), value_(value) {}

D3DXVECTOR3 VectorChannel::GetVector() { return value_; }

FloatChannel::FloatChannel(Host* host, float value) : Channel(host), value_(value) {}

float FloatChannel::GetFloat() { return value_; }

MatrixChannel::MatrixChannel(Host* host, const D3DXMATRIX& value) : Channel(host), value_(value) {}

D3DXMATRIX MatrixChannel::GetMatrix() { return value_; }

ObjectChannel::ObjectChannel(Host* host, D3DXVECTOR3 first, D3DXVECTOR3 second)
    : Channel(host), first_(first), second_(second) {}

D3DXVECTOR3 ObjectChannel::GetFirstVector() { return first_; }

D3DXVECTOR3 ObjectChannel::GetSecondVector() { return second_; }

Device::Device(const D3DXMATRIX& view, const D3DXMATRIX& projection, DWORD width, DWORD height)
    : viewport_{0, 0, width, height, 0.0f, 1.0f} {
    std::memcpy(&view_, &view, sizeof view_);
    std::memcpy(&projection_, &projection, sizeof projection_);
}

// Any state other than D3DTS_VIEW yields the projection.
HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
    *matrix = state == D3DTS_VIEW ? view_ : projection_;
    return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT8* viewport) {
    *viewport = viewport_;
    return D3D_OK;
}

Window::Window(LONG originX, LONG originY) : originX_(originX), originY_(originY) {}

BOOL Window::ScreenToClient(POINT* point) {
    point->x -= originX_;
    point->y -= originY_;
    return TRUE;
}

DeviceChannel::DeviceChannel(Host* host, IDirect3DDevice8* device, HWND window, const D3DXMATRIX& screen)
    : Channel(host), device_(device), window_(window), screen_(screen) {}

IDirect3DDevice8* DeviceChannel::GetDevice() { return device_; }

void DeviceChannel::GetScreenMatrix(D3DXMATRIX* out) { *out = screen_; }

HWND DeviceChannel::GetWindowHandle() { return window_; }

CursorChannel::CursorChannel(Host* host, CursorPoint point) : Channel(host), point_(point) {}

void CursorChannel::CallChannel() {}

const CursorPoint* CursorChannel::GetCursorPoint() { return &point_; }

std::int32_t CursorChannel::GetCursorState() { return 0; }

}  // namespace iface
}  // namespace bench
