// The viewer's time: the clock of real time, the wait for the next frame
// (the frame rate's pace, without spinning: the thread sleeps in
// MsgWaitForMultipleObjectsEx and wakes for input), and the keys that move
// the scene's track time (a step, a scrub).
#ifndef VIEWER_FRAME_CLOCK_H
#define VIEWER_FRAME_CLOCK_H

#include <windows.h>

namespace viewer {

// Seconds since the clock was made, from QueryPerformanceCounter.
class Clock {
public:
    Clock();
    double Now() const;

private:
    LARGE_INTEGER frequency_;
    LARGE_INTEGER start_;
};

// Sleeps until the clock reads until, or until input arrives for the
// thread's windows; true when input woke it.
bool WaitUntil(const Clock& clock, double until);

// The process's processor time so far (user and kernel), in seconds.
double ProcessorSeconds();

// The keys of the track time since they were last taken. Held keys repeat.
struct TimeKeys {
    int steps = 0;       // "." : frames to step (the graph paused)
    double scrub = 0.0;  // Left and Right: scene frames to move the track time by
};
// How far Left and Right move the track time, in scene frames (with Shift
// held, a whole frame).
inline constexpr double kScrubFrames = 0.1;

// Takes a key of the track time (WM_KEYDOWN's virtual key); false for the
// other keys.
bool TakeTimeKey(WPARAM key, TimeKeys* keys);
// Whether a WM_KEYDOWN is the key's auto-repeat (its previous state down).
inline bool IsRepeat(LPARAM flags) { return (flags & (LPARAM{1} << 30)) != 0; }

}  // namespace viewer

#endif  // VIEWER_FRAME_CLOCK_H
