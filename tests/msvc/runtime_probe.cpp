// A DLL that shows what the start-up code of msvc_runtime/ does for it:
// two static objects with constructors and destructors, a function-local
// static, and DllMain, each noting itself in a log; the destructors report
// to a sink the host sets, so the host sees when they run.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <new>

namespace {

char g_log[32];
int g_length = 0;
void (*g_sink)(char) = nullptr;

void Note(char c) {
    if (g_length < static_cast<int>(sizeof g_log) - 1) g_log[g_length++] = c;
    g_log[g_length] = '\0';
}

struct Recorder {
    explicit Recorder(char n) : name(n) { Note(n); }
    ~Recorder() {
        if (g_sink != nullptr) g_sink(name);
    }
    char name;
};

// Constructed by the DLL's initialisers, in this order.
Recorder g_first('a');
Recorder g_second('b');

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) Note('m');
    return TRUE;
}

extern "C" __declspec(dllexport) const char* ProbeLog() { return g_log; }

extern "C" __declspec(dllexport) void ProbeSetSink(void (*sink)(char)) { g_sink = sink; }

// Its destructor is registered when it is first constructed.
extern "C" __declspec(dllexport) void ProbeTouchLocal() { static Recorder local('c'); }

// 1 when a nothrow allocation the heap cannot give returns null.
extern "C" __declspec(dllexport) int ProbeNothrowFails() {
    void* p = ::operator new(static_cast<std::size_t>(-1) / 2, std::nothrow);
    ::operator delete(p);
    return p == nullptr ? 1 : 0;
}

// 1 when an over-aligned allocation is aligned.
extern "C" __declspec(dllexport) int ProbeAligned() {
    void* p = ::operator new(100, std::align_val_t{64});
    const bool aligned = reinterpret_cast<std::uintptr_t>(p) % 64 == 0;
    ::operator delete(p, std::align_val_t{64});
    return aligned ? 1 : 0;
}
