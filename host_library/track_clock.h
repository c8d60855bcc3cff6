// Where a scene's tracks are when a host plays them by elapsed time, as a
// live viewer does: a scene frame lasts the scene's time step at that
// frame, in seconds, the tracks are evaluated between two frames as well
// (track.h), and the scene's frames are looped: after the last one comes
// frame 0 again. Only the tracks go back; the graph's filters carry on.
#ifndef HOST_LIBRARY_TRACK_CLOCK_H
#define HOST_LIBRARY_TRACK_CLOCK_H

#include <cstdint>
#include <vector>

#include "channel_types.h"

namespace vop_host {

// How long a scene's frame lasts when it is played by elapsed time: its
// time step, in seconds. A frame whose time step is not a positive finite
// number lasts one second, as a frame of the default time step does.
double SceneFrameSeconds(const SceneSettings& settings, std::int64_t frame);

class TrackClock {
public:
    // The settings' frames (1 or more) and time step track.
    explicit TrackClock(const SceneSettings& settings);

    // Forward by seconds of real time (a step that is not a positive
    // finite number moves nothing), wrapping at the end of the loop.
    void Advance(double seconds);
    // Moved by a number of scene frames, forward or back, wrapped into
    // the loop.
    void Scrub(double frames);
    // Back to frame 0.
    void Restart();

    // The frame the tracks are at, and how far on to the next (from 0,
    // less than 1).
    std::int64_t Frame() const { return frame_; }
    double Fraction() const { return fraction_; }
    // The frames of the loop, and how long it lasts in seconds.
    std::int64_t Frames() const { return static_cast<std::int64_t>(starts_.size()) - 1; }
    double LoopSeconds() const { return starts_.back(); }
    // How many times the loop has come round since the start.
    std::uint64_t Wraps() const { return wraps_; }

private:
    void Place();

    // starts_[k]: the second of the loop at which frame k begins; the last
    // entry is the loop's length.
    std::vector<double> starts_;
    double at_ = 0.0;  // seconds into the loop, from 0, less than its length
    std::int64_t frame_ = 0;
    double fraction_ = 0.0;
    std::uint64_t wraps_ = 0;
};

}  // namespace vop_host

#endif  // HOST_LIBRARY_TRACK_CLOCK_H
