#include "track_clock.h"

#include <algorithm>
#include <cmath>

#include "scene.h"

namespace vop_host {

double SceneFrameSeconds(const SceneSettings& settings, std::int64_t frame) {
    float step = 1.0f;
    if (settings.timeStep.Components() == 1) settings.timeStep.Evaluate(frame, &step);
    const double seconds = step;
    return std::isfinite(seconds) && seconds > 0.0 ? seconds : 1.0;
}

TrackClock::TrackClock(const SceneSettings& settings) {
    const std::int64_t frames = std::clamp<std::int64_t>(settings.frames, 1, kMaxFrames);
    starts_.reserve(static_cast<std::size_t>(frames) + 1);
    double at = 0.0;
    for (std::int64_t k = 0; k < frames; ++k) {
        starts_.push_back(at);
        at += SceneFrameSeconds(settings, k);
    }
    starts_.push_back(at);
    Place();
}

void TrackClock::Advance(double seconds) {
    if (!(std::isfinite(seconds) && seconds > 0.0)) return;
    const double loop = LoopSeconds();
    // Whole loops first, so that no sum can overflow.
    if (seconds >= loop) {
        const double rounds = std::floor(seconds / loop);
        wraps_ += rounds < 1e18 ? static_cast<std::uint64_t>(rounds) : std::uint64_t{1000000000000000000};
        seconds = std::fmod(seconds, loop);
    }
    at_ += seconds;
    if (at_ >= loop) {
        ++wraps_;
        at_ = std::fmod(at_, loop);
    }
    Place();
}

void TrackClock::Scrub(double frames) {
    if (!std::isfinite(frames)) return;
    const double count = static_cast<double>(Frames());
    double to = std::fmod(double(frame_) + fraction_ + frames, count);
    if (to < 0.0) to += count;
    // fmod of a value just below 0 may come back as count itself.
    if (!(to < count)) to = 0.0;
    const auto k = static_cast<std::size_t>(std::floor(to));
    const double length = starts_[k + 1] - starts_[k];
    at_ = std::min(starts_[k] + (to - std::floor(to)) * length, std::nextafter(starts_[k + 1], 0.0));
    Place();
}

void TrackClock::Restart() {
    at_ = 0.0;
    Place();
}

// The frame and fraction of the second at_ of the loop.
void TrackClock::Place() {
    // The last frame that begins at or before at_.
    const auto after = std::upper_bound(starts_.begin(), starts_.end() - 1, at_);
    const std::size_t k = static_cast<std::size_t>(after - starts_.begin()) - 1;
    frame_ = static_cast<std::int64_t>(k);
    const double length = starts_[k + 1] - starts_[k];
    fraction_ = (at_ - starts_[k]) / length;
    // Rounding may carry a time just before the next frame's start to 1.
    if (!(fraction_ < 1.0)) fraction_ = std::nextafter(1.0, 0.0);
    if (!(fraction_ >= 0.0)) fraction_ = 0.0;
}

}  // namespace vop_host
