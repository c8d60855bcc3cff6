#include "interrupt.h"

#include <atomic>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace demo {
namespace {

std::atomic<int> g_signal{0};

// A run writes at most three outputs; a few more slots spare.
constexpr int kSlots = 8;
constexpr std::size_t kPathBytes = 4096;
struct Slot {
    std::atomic<int> used{0};
    int folder = AT_FDCWD;
    char path[kPathBytes];
};
Slot g_slots[kSlots];

static_assert(std::atomic<int>::is_always_lock_free, "the handlers read the flags without locking");

void RemoveRegistered() {
    for (Slot& slot : g_slots) {
        if (slot.used.load() == 1) ::unlinkat(slot.folder, slot.path, 0);
    }
}

extern "C" void OnStop(int signal) {
    int none = 0;
    if (g_signal.compare_exchange_strong(none, signal)) return;
    // Asked a second time: now.
    RemoveRegistered();
    ::_exit(128 + signal);
}

extern "C" void OnBrokenPipe(int signal) {
    RemoveRegistered();
    // Blocked while this handler runs: delivered with its default action,
    // which ends the program quietly, once the handler returns.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void Install(int signal, void (*handler)(int)) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // Without SA_RESTART: a blocking read or write returns, and the run
    // looks at the request.
    action.sa_flags = 0;
    sigaction(signal, &action, nullptr);
}

sigset_t StopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace

void InstallInterruptHandlers() {
    Install(SIGINT, OnStop);
    Install(SIGTERM, OnStop);
    Install(SIGPIPE, OnBrokenPipe);
}

int InterruptSignal() { return g_signal.load(); }

int RegisterTemporaryAt(int folder, const char* name) {
    if (std::strlen(name) >= kPathBytes) return -1;
    for (int i = 0; i < kSlots; ++i) {
        Slot& slot = g_slots[i];
        int expected = 0;
        // 2 while the path is copied in: the handlers skip the slot.
        if (!slot.used.compare_exchange_strong(expected, 2)) continue;
        slot.folder = folder;
        std::memcpy(slot.path, name, std::strlen(name) + 1);
        slot.used.store(1);
        return i;
    }
    return -1;
}

int RegisterTemporary(const char* path) { return RegisterTemporaryAt(AT_FDCWD, path); }

void UnregisterTemporary(int slot) {
    if (slot >= 0 && slot < kSlots) g_slots[slot].used.store(0);
}

HoldStopSignals::HoldStopSignals() {
    const sigset_t held = StopSignals();
    pthread_sigmask(SIG_BLOCK, &held, &before_);
}

HoldStopSignals::~HoldStopSignals() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

}  // namespace demo
