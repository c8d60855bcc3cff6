// The stand-in host's value, device and cursor channels.
#include "kel/host_channels.h"

#include <cstring>

#include "framework/tagged_blocks.h"
#include "kel/kel_file.h"

namespace {

// Clears all sixteen elements, then sets the diagonal, so a matrix not yet set transforms nothing.
D3DXMATRIX Identity() {
    D3DXMATRIX m;
    std::memset(&m, 0, sizeof m);
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

}  // namespace

// Each constructor here sets interfaceType_ to the kind whose getters the class implements, and
// gives its values a defined start.
Kel_FloatChannel::Kel_FloatChannel() : value_(0.0f) { interfaceType_ = ChannelType::Float; }

float Kel_FloatChannel::GetFloat() { return value_; }

void Kel_FloatChannel::SetValue(float value) { value_ = value; }

Kel_MatrixChannel::Kel_MatrixChannel() : value_(Identity()) { interfaceType_ = ChannelType::Matrix; }

D3DXMATRIX Kel_MatrixChannel::GetMatrix() { return value_; }

void Kel_MatrixChannel::SetValue(const D3DXMATRIX& value) { value_ = value; }

Kel_ObjectChannel::Kel_ObjectChannel() : first_{0.0f, 0.0f, 0.0f}, second_{0.0f, 0.0f, 0.0f} {
    interfaceType_ = ChannelType::Object;
}

D3DXVECTOR3 Kel_ObjectChannel::GetFirstVector() { return first_; }

D3DXVECTOR3 Kel_ObjectChannel::GetSecondVector() { return second_; }

void Kel_ObjectChannel::SetVectors(const D3DXVECTOR3& first, const D3DXVECTOR3& second) {
    first_ = first;
    second_ = second;
}

// Until the setters are called the device and window are null, so users of the getters must expect
// null; the screen matrix starts as identity.
Kel_DeviceChannel::Kel_DeviceChannel() : device_(nullptr), window_(nullptr), screen_(Identity()) {
    interfaceType_ = ChannelType::Device;
}

IDirect3DDevice8* Kel_DeviceChannel::GetDevice() { return device_; }

void Kel_DeviceChannel::GetScreenMatrix(D3DXMATRIX* out) {
    // A null out is ignored.
    if (out != nullptr) *out = screen_;
}

HWND Kel_DeviceChannel::GetWindowHandle() { return window_; }

void Kel_DeviceChannel::SetDevice(IDirect3DDevice8* device) { device_ = device; }

void Kel_DeviceChannel::SetWindowHandle(HWND window) { window_ = window; }

void Kel_DeviceChannel::SetScreenMatrix(const D3DXMATRIX& matrix) { screen_ = matrix; }

Kel_CursorChannel::Kel_CursorChannel() : point_{0, 0}, hasPoint_(false), state_(0) {
    interfaceType_ = ChannelType::Cursor;
}

void Kel_CursorChannel::CallChannel() {}

// Null stands for "no point", which keeps it apart from a real point at 0, 0. Otherwise the
// pointer leads to the channel's own member, so a later SetCursorPoint changes what it shows, and
// it must not outlive the channel.
const CursorPoint* Kel_CursorChannel::GetCursorPoint() { return hasPoint_ ? &point_ : nullptr; }

std::int32_t Kel_CursorChannel::GetCursorState() { return state_; }

void Kel_CursorChannel::SetCursorPoint(const CursorPoint& point) {
    point_ = point;
    hasPoint_ = true;
}

// Only the flag is dropped; the old coordinates stay in point_ but can't be reached until a new
// point is set.
void Kel_CursorChannel::ClearCursorPoint() { hasPoint_ = false; }

void Kel_CursorChannel::SetCursorState(std::int32_t state) { state_ = state; }

// Each value channel saves its value as one block after the base part's
// data. A missing block keeps the value; a block of another size fails the
// load and keeps it too.

bool Kel_FloatChannel::SaveChannel(KelFileSaver& saver) {
    // The && fixes the order: base data first, then the block, and no block if the base part
    // fails. LoadChannel reads in the same order and has to stay in step.
    return Kel_Channel::SaveChannel(saver) && Kel_WriteBlock(saver, "FLTV", &value_, sizeof value_);
}

bool Kel_FloatChannel::LoadChannel(KelFileLoader& loader, Kel_ChannelGroup* group) {
    // Only a negative result is a failure, so a file without the block still loads.
    return Kel_Channel::LoadChannel(loader, group) && Kel_ReadFixedBlock(loader, "FLTV", &value_, sizeof value_) >= 0;
}

bool Kel_MatrixChannel::SaveChannel(KelFileSaver& saver) {
    return Kel_Channel::SaveChannel(saver) && Kel_WriteBlock(saver, "MTXV", &value_, sizeof value_);
}

bool Kel_MatrixChannel::LoadChannel(KelFileLoader& loader, Kel_ChannelGroup* group) {
    return Kel_Channel::LoadChannel(loader, group) && Kel_ReadFixedBlock(loader, "MTXV", &value_, sizeof value_) >= 0;
}

namespace {

// Puts both vectors side by side so they are saved as one block.
struct ObjectVectors {
    D3DXVECTOR3 first;
    D3DXVECTOR3 second;
};
// The struct is written as raw bytes, so its size is part of the file format: 2 vectors of 3
// floats of 4 bytes make 24, with no padding.
static_assert(sizeof(ObjectVectors) == 24, "OBJV holds six float32");

}  // namespace

bool Kel_ObjectChannel::SaveChannel(KelFileSaver& saver) {
    const ObjectVectors vectors{first_, second_};
    return Kel_Channel::SaveChannel(saver) && Kel_WriteBlock(saver, "OBJV", &vectors, sizeof vectors);
}

bool Kel_ObjectChannel::LoadChannel(KelFileLoader& loader, Kel_ChannelGroup* group) {
    if (!Kel_Channel::LoadChannel(loader, group)) return false;
    // Starts from the current vectors, so a missing block writes the same values back. A bad block
    // returns before either member is assigned, so the two change together or not at all.
    ObjectVectors vectors{first_, second_};
    if (Kel_ReadFixedBlock(loader, "OBJV", &vectors, sizeof vectors) < 0) return false;
    first_ = vectors.first;
    second_ = vectors.second;
    return true;
}
