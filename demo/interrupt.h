// Ctrl-C and termination during a run. The first SIGINT or SIGTERM asks
// the run to stop: the frames stop at the next frame boundary, outputs stop
// being written, every temporary file is removed and the program says
// "interrupted" and exits with 128 + the signal (130, 143). A second one
// ends the program at once, after removing the temporaries. A closed pipe
// (SIGPIPE) ends it quietly, as it ends every tool, after removing them too.
//
// The temporaries are registered here, so that the signal handlers can
// remove them without allocating or locking.
#ifndef DEMO_INTERRUPT_H
#define DEMO_INTERRUPT_H

namespace demo {

void InstallInterruptHandlers();

// The signal that asked the run to stop, or 0.
int InterruptSignal();
inline bool Interrupted() { return InterruptSignal() != 0; }

// A slot that names a temporary file for the handlers, or -1 when every
// slot is taken (the file is then removed by its owner only).
int RegisterTemporary(const char* path);
void UnregisterTemporary(int slot);

}  // namespace demo

#endif  // DEMO_INTERRUPT_H
