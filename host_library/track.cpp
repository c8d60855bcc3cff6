/*
 * Holds a scene's animated values as tracks and works out their value at a frame or between two
 * frames. Tracks built in code and tracks read from bytes end in the same layout: a sorted list of
 * frames and one flat array of values, which Evaluate indexes by component count. AppendTo and
 * ReadFrom are a pair and must agree on field order, since nothing in the bytes names a field. The
 * free functions after them convert floats to int32 within its range, compare tracks bit by bit,
 * and store length-prefixed texts.
 */
#include "track.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "framework/le_bytes.h"

namespace vop_host {
Track::Track() : mode_(Mode::Keys), components_(0) {}

// One key at frame 0 is enough: Evaluate holds it both before and after, so every frame gives the
// same value.
Track Track::Constant(std::vector<float> value) {
    Track t;
    t.mode_ = Mode::Keys;
    t.components_ = static_cast<int>(value.size());
    t.frames_ = {0};
    t.values_ = std::move(value);
    return t;
}

// Evaluate finds the step of component c at values_[n + c], so step needs as many entries as
// start. The frame list stays empty.
Track Track::Ramp(std::vector<float> start, std::vector<float> step) {
    Track t;
    t.mode_ = Mode::Ramp;
    t.components_ = static_cast<int>(start.size());
    t.values_ = std::move(start);
    t.values_.insert(t.values_.end(), step.begin(), step.end());
    return t;
}

// Nothing is checked here: the caller answers for the frame order and the number of values.
Track Track::FromKeys(Mode mode, int components, std::vector<std::int32_t> frames, std::vector<float> values) {
    Track t;
    t.mode_ = mode;
    t.components_ = components;
    t.frames_ = std::move(frames);
    t.values_ = std::move(values);
    return t;
}

void Track::Evaluate(std::int64_t frame, float* out) const { Evaluate(frame, 0.0, out); }

void Track::Evaluate(std::int64_t frame, double fraction, float* out) const {
    const std::size_t n = static_cast<std::size_t>(components_);
    if (n == 0) return;
    if (mode_ == Mode::Ramp) {
        const double at = double(frame) + fraction;
        for (std::size_t c = 0; c < n; ++c) {
            // With start 1 and step 0.5, frame 3 and fraction 0.5 give 1 + 0.5 * 3.5 = 2.75.
            out[c] = static_cast<float>(double(values_[c]) + double(values_[n + c]) * at);
        }
        return;
    }
    if (frames_.empty()) {
        std::fill(out, out + n, 0.0f);
        return;
    }
    // The last key at or before the frame: keys are whole frames, so a time
    // between this frame and the next lies between the same two keys.
    const auto after = std::upper_bound(frames_.begin(), frames_.end(), frame,
                                        [](std::int64_t f, std::int32_t key) { return f < key; });
    // Before the first key its values are held. Returning here also keeps the index below from
    // wrapping under zero.
    if (after == frames_.begin()) {
        std::copy(values_.begin(), values_.begin() + static_cast<std::ptrdiff_t>(n), out);
        return;
    }
    const std::size_t i = static_cast<std::size_t>(after - frames_.begin()) - 1;
    const float* a = &values_[i * n];
    // The test for the last key must come before b is formed, as there is no key i + 1 to read
    // then. A frame exactly on a key still interpolates when the fraction is above 0.
    if (mode_ == Mode::Steps || after == frames_.end() || (frames_[i] == frame && fraction == 0.0)) {
        std::copy(a, a + n, out);
        return;
    }
    const float* b = &values_[(i + 1) * n];
    // Keys may lie anywhere in the int32 range: their distance is taken in
    // 64 bits.
    const double t = (double(frame - std::int64_t{frames_[i]}) + fraction) /
                     double(std::int64_t{frames_[i + 1]} - std::int64_t{frames_[i]});
    // Keys at 10 and 20 with values 1 and 3, read at frame 12 and fraction 0.5, give t = 2.5 / 10
    // = 0.25 and the value 1.5.
    for (std::size_t c = 0; c < n; ++c) out[c] = static_cast<float>(double(a[c]) + (double(b[c]) - double(a[c])) * t);
}

std::vector<float> Track::At(std::int64_t frame, double fraction) const {
    std::vector<float> out(static_cast<std::size_t>(components_));
    Evaluate(frame, fraction, out.data());
    return out;
}

// The number of values is not written; ReadFrom derives it from the mode, components and key
// count.
void Track::AppendTo(std::vector<unsigned char>* out) const {
    kel::PutU32(*out, static_cast<std::uint32_t>(mode_));
    kel::PutU32(*out, static_cast<std::uint32_t>(components_));
    kel::PutU32(*out, static_cast<std::uint32_t>(frames_.size()));
    for (std::int32_t f : frames_) kel::PutU32(*out, static_cast<std::uint32_t>(f));
    for (float v : values_) kel::PutF32(*out, v);
}

// The track is built in a local and moved to *out only at the end, so a failure leaves *out as it
// was, though *at may have moved on.
bool Track::ReadFrom(const unsigned char* data, std::size_t size, std::size_t* at, Track* out, std::string* error) {
    auto fail = [&](const std::string& message) {
        if (error != nullptr) *error = message;
        return false;
    };
    std::uint32_t mode = 0, components = 0, keys = 0;
    if (!kel::ReadU32(data, size, at, &mode) || !kel::ReadU32(data, size, at, &components) || !kel::ReadU32(data, size, at, &keys)) {
        return fail("a track is truncated");
    }
    if (mode > static_cast<std::uint32_t>(Mode::Ramp)) return fail("unknown track mode " + std::to_string(mode));
    if (components == 0 || components > kMaxComponents) {
        return fail("a track of " + std::to_string(components) + " components");
    }
    Track t;
    t.mode_ = static_cast<Mode>(mode);
    t.components_ = static_cast<int>(components);
    if (t.mode_ == Mode::Ramp) {
        if (keys != 0) return fail("a ramp track with key frames");
        t.values_.resize(2 * std::size_t{components});
    } else {
        if (keys == 0 || keys > kMaxKeys) return fail("a track of " + std::to_string(keys) + " keys");
        // Checked before the vectors are sized, so a false key count cannot cause a large
        // allocation. Each key takes 4 bytes for its frame and 4 per component: 3 keys of 2
        // components need 36 bytes.
        if (keys * std::size_t{4} * (1 + components) > size - std::min(size, *at)) return fail("a track is truncated");
        t.frames_.resize(keys);
        for (std::uint32_t k = 0; k < keys; ++k) {
            std::uint32_t f = 0;
            if (!kel::ReadU32(data, size, at, &f)) return fail("a track is truncated");
            t.frames_[k] = static_cast<std::int32_t>(f);
            // Evaluate relies on this order: its binary search needs sorted frames, and two equal
            // frames would make it divide by zero.
            if (k > 0 && t.frames_[k] <= t.frames_[k - 1]) return fail("track keys out of frame order");
        }
        t.values_.resize(std::size_t{keys} * components);
    }
    for (float& v : t.values_) {
        if (!kel::ReadF32(data, size, at, &v)) return fail("a track is truncated");
    }
    *out = std::move(t);
    return true;
}

namespace {

// 2^31, exactly: int32 values are those of [-2^31, 2^31).
constexpr double kTwo31 = 2147483648.0;

std::int32_t HeldToInt32(double whole) {
    // Only NaN differs from itself.
    if (!(whole == whole)) return 0;
    // The bounds are uneven: 2^31 is already too large for an int32, while -2^31 still fits and
    // passes to the cast.
    if (whole >= kTwo31) return std::numeric_limits<std::int32_t>::max();
    if (whole < -kTwo31) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(whole);
}

}  // namespace

std::int32_t RoundToInt32(float value) { return HeldToInt32(std::round(double(value))); }

std::int32_t TruncateToInt32(float value) { return HeldToInt32(std::trunc(double(value))); }

// NaN fails the comparisons and the infinities fail the range, so neither counts as whole.
bool IsInt32(float value) {
    return double(value) >= -kTwo31 && double(value) < kTwo31 && double(value) == std::trunc(double(value));
}

// Values are compared as bytes: 0.0 and -0.0 differ, and a NaN equals one with the same bits. The
// size check keeps memcmp within both arrays.
bool operator==(const Track& a, const Track& b) {
    if (a.GetMode() != b.GetMode() || a.Components() != b.Components() || a.Frames() != b.Frames()) return false;
    if (a.Values().size() != b.Values().size()) return false;
    return std::memcmp(a.Values().data(), b.Values().data(), a.Values().size() * sizeof(float)) == 0;
}

void PutString(std::vector<unsigned char>* out, const std::string& text) {
    kel::PutU32(*out, static_cast<std::uint32_t>(text.size()));
    out->insert(out->end(), text.begin(), text.end());
}

bool GetString(const unsigned char* data, std::size_t size, std::size_t* at, std::string* out) {
    std::uint32_t length = 0;
    // The length is held against both the limit and the bytes left before anything is copied, so
    // *out is unchanged on failure.
    if (!kel::ReadU32(data, size, at, &length) || length > kMaxString || size - *at < length) return false;
    out->assign(reinterpret_cast<const char*>(data + *at), length);
    *at += length;
    return true;
}

}  // namespace vop_host
