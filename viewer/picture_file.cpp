/*
 * Reads the frame's pixels through BackBuffer, packs them as three-byte RGB, has stb_image_write
 * encode a PNG in memory, and only then looks for a free name to write it under. A frame that
 * cannot be read or encoded therefore leaves no file behind. Each step that fails ends the call
 * with false before *path is touched.
 */
#include "picture_file.h"

#include <cstdio>
#include <vector>

#include "back_buffer.h"
#include "stb_image_write.h"

namespace viewer {
namespace {

constexpr int kMostPictures = 999;

// stb_image_write may hand over the PNG in several pieces, so each is added after the last;
// context is the vector SavePicture passed.
void Append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<unsigned char>*>(context);
    const auto* bytes = static_cast<const unsigned char*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

bool SavePicture(IDirect3DDevice8* device, const std::string& folder, std::string* path, std::string* error) {
    BackBuffer pixels(device, error);
    if (!pixels.Ok()) return false;
    const int w = pixels.Width(), h = pixels.Height();
    std::vector<unsigned char> rgb(static_cast<std::size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const DWORD p = pixels.At(x, y);
            // Rows are packed without padding, which is why the encoder gets a stride of w * 3: at
            // w = 640, pixel (2, 1) starts at byte (640 + 2) * 3 = 1926.
            unsigned char* out = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
            out[0] = static_cast<unsigned char>(p >> 16);
            out[1] = static_cast<unsigned char>(p >> 8);
            out[2] = static_cast<unsigned char>(p);
        }
    }
    std::vector<unsigned char> png;
    if (!stbi_write_png_to_func(Append, &png, w, h, 3, rgb.data(), w * 3) || png.empty()) {
        *error = "the picture could not be encoded";
        return false;
    }
    std::string prefix = folder;
    if (!prefix.empty() && prefix.back() != '\\' && prefix.back() != '/') prefix += '\\';
    for (int n = 1; n <= kMostPictures; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "vop-view-%03d.png", n);
        const std::string candidate = prefix + name;
        // CREATE_NEW: a picture never takes the place of a file.
        HANDLE file = CreateFileA(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            // Only a taken name moves on to the next number; another failure, such as a missing
            // folder, ends the search at once.
            if (GetLastError() == ERROR_FILE_EXISTS) continue;
            *error = candidate + ": cannot be created (Windows error " + std::to_string(GetLastError()) + ")";
            return false;
        }
        DWORD written = 0;
        const bool ok = WriteFile(file, png.data(), static_cast<DWORD>(png.size()), &written, nullptr) != 0 &&
                        written == png.size();
        const bool closed = CloseHandle(file) != 0;
        if (!ok || !closed) {
            // A partial picture would keep its number taken. The delete comes after CloseHandle
            // because the file was opened without sharing.
            DeleteFileA(candidate.c_str());
            *error = candidate + ": could not be written";
            return false;
        }
        char full[MAX_PATH * 2];
        const DWORD length = GetFullPathNameA(candidate.c_str(), sizeof full, full, nullptr);
        *path = length > 0 && length < sizeof full ? std::string(full, length) : candidate;
        return true;
    }
    *error = prefix + "vop-view-" + std::to_string(kMostPictures) + ".png: every name up to it is taken";
    return false;
}

}  // namespace viewer
