// Asking the host library's long steps to stop. Reading a scene, building
// its graph and running it can each take seconds on a large input; a host
// that wants them to end early (on Ctrl-C, say) hands them a StopRequest,
// which they ask often enough to end within a small fraction of a second
// of its first true answer: every 64 KiB of scene text read, every few
// thousand channels made, every frame. The library installs no signal
// handler and keeps no state of its own for this: what a stop means, and
// what the host does after one, is the host's.
#ifndef HOST_LIBRARY_STOP_H
#define HOST_LIBRARY_STOP_H

#include <functional>

namespace vop_host {

// True once the step should stop; an empty one never stops it. Asked on
// the thread that runs the step, so it must be cheap and must not block.
using StopRequest = std::function<bool()>;

inline bool StopAsked(const StopRequest& stop) { return stop && stop(); }

// A request asked until it first says yes, then yes without asking again:
// for a step whose parts each ask.
class StopLatch {
public:
    explicit StopLatch(const StopRequest& stop) : stop_(stop) {}
    bool operator()() {
        if (!stopped_) stopped_ = StopAsked(stop_);
        return stopped_;
    }
    bool Stopped() const { return stopped_; }

private:
    const StopRequest& stop_;
    bool stopped_ = false;
};

}  // namespace vop_host

#endif  // HOST_LIBRARY_STOP_H
