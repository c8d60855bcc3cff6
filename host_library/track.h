// Animation tracks of a scene: a value of one or more float32
// components that changes from frame to frame.
//
// Three modes:
// - Keys: key frames, linearly interpolated between two keys and held
//   before the first and after the last (a constant is one key);
// - Steps: key frames, each value held until the next key (cursor states);
// - Ramp: start + step * frame, without end.
// Interpolation is computed in double from the float32 keys and rounded
// once to float32, so a value depends only on the keys and the frame.
// A host that plays tracks by elapsed time evaluates them between two
// frames as well (a fraction of the way from one to the next): key tracks
// and ramps are interpolated there as between keys, step tracks hold.
#ifndef VOP_HOST_TRACK_H
#define VOP_HOST_TRACK_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vop_host {

// Limits of what a project file holds, the same for writing and reading:
// larger tracks and texts are taken for damage when read, and are refused
// when written (scenes cannot make them).
inline constexpr std::uint32_t kMaxComponents = 16;
inline constexpr std::uint32_t kMaxKeys = 1u << 22;
inline constexpr std::uint32_t kMaxString = 1u << 20;

// A float32 as an int32: rounded to the nearest (halves away from zero),
// held to the int32 range, NaN as 0. For values that come from input,
// where a plain conversion of an out-of-range value is undefined.
std::int32_t RoundToInt32(float value);
// The same, cut toward zero.
std::int32_t TruncateToInt32(float value);
// Whether a float32 is a whole number an int32 holds.
bool IsInt32(float value);

class Track {
public:
    enum class Mode : std::uint32_t { Keys = 0, Steps = 1, Ramp = 2 };

    Track();
    static Track Constant(std::vector<float> value);
    static Track Ramp(std::vector<float> start, std::vector<float> step);
    // frames strictly increasing; values holds components values per frame.
    static Track FromKeys(Mode mode, int components, std::vector<std::int32_t> frames, std::vector<float> values);

    Mode GetMode() const { return mode_; }
    int Components() const { return components_; }
    bool Empty() const { return components_ == 0; }
    std::size_t KeyCount() const { return frames_.size(); }
    const std::vector<std::int32_t>& Frames() const { return frames_; }
    const std::vector<float>& Values() const { return values_; }

    // Writes Components() values for the frame.
    void Evaluate(std::int64_t frame, float* out) const;
    // The same at a time between frames: fraction (from 0, less than 1) of
    // the way from frame to frame + 1. A fraction of 0 is the frame itself.
    void Evaluate(std::int64_t frame, double fraction, float* out) const;
    std::vector<float> At(std::int64_t frame, double fraction = 0.0) const;

    // Binary form, for project files: mode, components, key count (uint32
    // each, little-endian), then the frames (int32) and the values (float32).
    void AppendTo(std::vector<unsigned char>* out) const;
    // Reads one track from data, advancing *at. False with a message when
    // the bytes do not hold a well-formed track.
    static bool ReadFrom(const unsigned char* data, std::size_t size, std::size_t* at, Track* out, std::string* error);

private:
    Mode mode_;
    int components_;
    std::vector<std::int32_t> frames_;
    std::vector<float> values_;  // Keys and Steps: per key; Ramp: start then step
};

bool operator==(const Track& a, const Track& b);

// Texts of the hosts' project blocks: the length (uint32, little-endian,
// at most kMaxString) and the bytes. Numbers use the framework's codec
// (framework/le_bytes.h).
void PutString(std::vector<unsigned char>* out, const std::string& text);
bool GetString(const unsigned char* data, std::size_t size, std::size_t* at, std::string* out);

}  // namespace vop_host

#endif  // VOP_HOST_TRACK_H
