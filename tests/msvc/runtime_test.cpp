// The start-up code of msvc_runtime/, which takes the place of the
// platform's static runtime on this leg: a program's own C++ initialisers
// run before main; a DLL's run when it is loaded, in order and before its
// DllMain; the destructors a DLL registers (its static objects and a
// function-local static constructed later) run, last first, when it is
// unloaded, not at the end of the process; a DLL loaded again is
// initialised again. Also the allocation functions: nothrow new returns
// null when the heap cannot give the storage; aligned new aligns.
#include <windows.h>

#include <cstring>
#include <string>

#include "host_support.h"

namespace {

using vop_test::FindExport;

int g_initialised = 0;

struct ProgramStatic {
    ProgramStatic() { g_initialised = 1; }
};
ProgramStatic g_programStatic;

std::string g_destroyed;

void Sink(char name) { g_destroyed.push_back(name); }

}  // namespace

int main() {
    HOST_CHECK(g_initialised == 1, "the program's initialisers ran before main");

    for (int round = 0; round < 2; ++round) {
        const std::string when = round == 0 ? "first load" : "second load";
        HMODULE probe = LoadLibraryW(L"vop_msvc_runtime_probe.dll");
        if (!HOST_CHECK(probe != nullptr, when + ": LoadLibrary")) break;
        auto log = FindExport<const char* (*)()>(probe, "ProbeLog");
        auto setSink = FindExport<void (*)(void (*)(char))>(probe, "ProbeSetSink");
        auto touchLocal = FindExport<void (*)()>(probe, "ProbeTouchLocal");
        auto nothrowFails = FindExport<int (*)()>(probe, "ProbeNothrowFails");
        auto aligned = FindExport<int (*)()>(probe, "ProbeAligned");
        if (!HOST_CHECK(log && setSink && touchLocal && nothrowFails && aligned, when + ": the probe's exports")) {
            FreeLibrary(probe);
            break;
        }
        HOST_CHECK(std::string(log()) == "abm",
                   when + ": the DLL's initialisers ran in order, then DllMain: " + log());
        touchLocal();
        touchLocal();
        HOST_CHECK(std::string(log()) == "abmc", when + ": a local static is constructed once: " + log());
        HOST_CHECK(nothrowFails() == 1, when + ": nothrow new returns null when the heap cannot give the storage");
        HOST_CHECK(aligned() == 1, when + ": aligned new aligns");

        g_destroyed.clear();
        setSink(Sink);
        HOST_CHECK(g_destroyed.empty(), when + ": nothing is destroyed while the DLL is loaded");
        HOST_CHECK(FreeLibrary(probe) != FALSE, when + ": FreeLibrary");
        HOST_CHECK(GetModuleHandleW(L"vop_msvc_runtime_probe.dll") == nullptr, when + ": the DLL is unloaded");
        HOST_CHECK(g_destroyed == "cba", when + ": unloading destroyed the DLL's statics, last first: " + g_destroyed);
    }
    return msvc_host::Summary("msvc_runtime");
}
