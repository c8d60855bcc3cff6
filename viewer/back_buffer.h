// The back buffer of a frame read before Present (GetBackBuffer, CopyRects
// into an image surface of the same format, LockRect; the front buffer
// reads black under Wine): for the viewer's check of its own frame and for
// the pictures it saves.
#ifndef VIEWER_BACK_BUFFER_H
#define VIEWER_BACK_BUFFER_H

#include <windows.h>
#include <d3d8.h>

#include <cstddef>
#include <cstring>
#include <string>

namespace viewer {

class BackBuffer {
public:
    BackBuffer(IDirect3DDevice8* device, std::string* error) {
        IDirect3DSurface8* back = nullptr;
        if (FAILED(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back))) {
            *error = "GetBackBuffer failed";
            return;
        }
        D3DSURFACE_DESC desc{};
        back->GetDesc(&desc);
        if (desc.Format != D3DFMT_X8R8G8B8 && desc.Format != D3DFMT_A8R8G8B8) {
            *error = "the back buffer's format " + std::to_string(static_cast<int>(desc.Format)) +
                     " is not one of 32-bit pixels";
        } else if (FAILED(device->CreateImageSurface(desc.Width, desc.Height, desc.Format, &image_))) {
            *error = "CreateImageSurface failed";
        } else if (FAILED(device->CopyRects(back, nullptr, 0, image_, nullptr))) {
            *error = "CopyRects failed";
        } else if (FAILED(image_->LockRect(&locked_, nullptr, D3DLOCK_READONLY))) {
            *error = "LockRect failed";
        } else {
            width_ = static_cast<int>(desc.Width);
            height_ = static_cast<int>(desc.Height);
        }
        back->Release();
    }
    ~BackBuffer() {
        if (image_ != nullptr) {
            if (width_ > 0) image_->UnlockRect();
            image_->Release();
        }
    }
    BackBuffer(const BackBuffer&) = delete;
    BackBuffer& operator=(const BackBuffer&) = delete;

    bool Ok() const { return width_ > 0; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    DWORD At(int x, int y) const {
        const auto* row = static_cast<const unsigned char*>(locked_.pBits) + static_cast<std::ptrdiff_t>(y) * locked_.Pitch;
        DWORD pixel = 0;
        std::memcpy(&pixel, row + static_cast<std::ptrdiff_t>(x) * 4, sizeof pixel);
        return pixel & 0xFFFFFF;
    }
    // Whether a pixel within one of (x, y) has the colour.
    bool Near(int x, int y, DWORD colour) const {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (Inside(x + dx, y + dy) && At(x + dx, y + dy) == colour) return true;
            }
        }
        return false;
    }

private:
    IDirect3DSurface8* image_ = nullptr;
    D3DLOCKED_RECT locked_{};
    int width_ = 0;
    int height_ = 0;
};

}  // namespace viewer

#endif  // VIEWER_BACK_BUFFER_H
