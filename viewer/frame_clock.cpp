/*
 * Measures time from the performance counter, sleeps in bounded waits that input can cut short,
 * and adds up track time keys until the caller takes them.
 */
#include "frame_clock.h"

#include <cmath>

namespace viewer {

Clock::Clock() {
    QueryPerformanceFrequency(&frequency_);
    QueryPerformanceCounter(&start_);
}

double Clock::Now() const {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return double(now.QuadPart - start_.QuadPart) / double(frequency_.QuadPart);
}

bool WaitUntil(const Clock& clock, double until) {
    for (;;) {
        const double left = until - clock.Now();
        // Under half a millisecond is no wait the system's timers keep.
        if (left < 0.0005) return false;
        // Rounds to whole milliseconds, so 0.0164 s waits 16; longer waits go round the loop in
        // one-second pieces.
        const DWORD ms = left >= 1.0 ? 1000 : static_cast<DWORD>(std::floor(left * 1000.0 + 0.5));
        // With no handles, WAIT_OBJECT_0 means input; MWMO_INPUTAVAILABLE also wakes for input
        // already seen but still queued.
        const DWORD woke = MsgWaitForMultipleObjectsEx(0, nullptr, ms == 0 ? 1 : ms, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (woke == WAIT_OBJECT_0) return true;
        if (woke == WAIT_FAILED) return false;
    }
}

double ProcessorSeconds() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0.0;
    auto seconds = [](const FILETIME& t) {
        // FILETIME counts 100 ns units, so 10,000,000 make one second; the high half is widened
        // before the shift.
        return double((ULONGLONG{t.dwHighDateTime} << 32) | t.dwLowDateTime) * 1e-7;
    };
    return seconds(kernel) + seconds(user);
}

bool TakeTimeKey(WPARAM key, TimeKeys* keys) {
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    switch (key) {
        case VK_OEM_PERIOD:
            ++keys->steps;
            return true;
        case VK_LEFT:
            // Presses add up: two Lefts and a Shift+Right leave 0.8.
            keys->scrub -= shift ? 1.0 : kScrubFrames;
            return true;
        case VK_RIGHT:
            keys->scrub += shift ? 1.0 : kScrubFrames;
            return true;
        default:
            return false;
    }
}

}  // namespace viewer
