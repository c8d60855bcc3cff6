// The entry point of a DLL: runs the DLL's C++ initialisers before its
// DllMain sees the process attach, and its exit functions after DllMain has
// seen the detach (or refused the attach).
#include <windows.h>

#include "startup.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

extern "C" BOOL WINAPI _DllMainCRTStartup(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        vopcrt::RunInitialisers();
        if (!DllMain(instance, reason, reserved)) {
            vopcrt::RunExitFunctions();
            return FALSE;
        }
        return TRUE;
    }
    const BOOL result = DllMain(instance, reason, reserved);
    if (reason == DLL_PROCESS_DETACH) vopcrt::RunExitFunctions();
    return result;
}
