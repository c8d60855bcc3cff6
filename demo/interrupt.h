// Ctrl-C and termination during a run. The first SIGINT or SIGTERM asks
// the run to stop: the frames stop at the next frame boundary, outputs stop
// being written, every temporary file is removed and the program says
// "interrupted" and exits with 128 + the signal (130, 143). A second one
// ends the program at once, after removing the temporaries. A closed pipe
// (SIGPIPE) ends it quietly, as it ends every tool, after removing them too.
//
// The temporaries are registered here, so that the signal handlers can
// remove them without allocating or locking: by a path, or by a name in a
// folder the registering code holds open until it takes the name back.
//
// While the outputs take the places of their old files, the stop signals
// are held (HoldStopSignals): one that comes then is acted on once every
// output is in place, so that a run never ends with some outputs new and
// others old.
#ifndef DEMO_INTERRUPT_H
#define DEMO_INTERRUPT_H

#include <signal.h>

namespace demo {

void InstallInterruptHandlers();

// The signal that asked the run to stop, or 0.
int InterruptSignal();
inline bool Interrupted() { return InterruptSignal() != 0; }

// A slot that names a temporary file for the handlers, or -1 when every
// slot is taken (the file is then removed by its owner only).
int RegisterTemporary(const char* path);
// The same for a name in an open folder (a descriptor), which must stay
// open until the slot is given back.
int RegisterTemporaryAt(int folder, const char* name);
void UnregisterTemporary(int slot);

// Holds SIGINT and SIGTERM while it lives, in the thread that makes it
// (the run's only thread by then): a stop asked for meanwhile is delivered
// when it ends.
class HoldStopSignals {
public:
    HoldStopSignals();
    ~HoldStopSignals();
    HoldStopSignals(const HoldStopSignals&) = delete;
    HoldStopSignals& operator=(const HoldStopSignals&) = delete;

private:
    sigset_t before_;  // the mask to give back
};

}  // namespace demo

#endif  // DEMO_INTERRUPT_H
