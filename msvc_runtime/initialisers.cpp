// The C++ initialisers of one image (a DLL or a program) and its exit table.
//
// The compiler puts a pointer to each translation unit's initialiser into a
// section .CRT$XCU; the linker sorts the .CRT$XC* sections by name and
// merges them, so everything between the markers in .CRT$XCA and .CRT$XCZ
// is the image's list of initialisers, with zero padding the linker may add
// between contributions.
//
// Static objects with destructors register them with atexit. Each image has
// a table of its own, as the platform's static runtime gives every module:
// a DLL runs it when it is unloaded, so no destructor outlives its code.
#include <corecrt_startup.h>
#include <stdint.h>

#include "startup.h"

#pragma section(".CRT$XCA", read)
#pragma section(".CRT$XCZ", read)

extern "C" {
__declspec(allocate(".CRT$XCA")) const _PVFV vopcrt_initialisers_begin[1] = {nullptr};
__declspec(allocate(".CRT$XCZ")) const _PVFV vopcrt_initialisers_end[1] = {nullptr};
}

namespace {

_onexit_table_t g_exitTable;

}  // namespace

namespace vopcrt {

void RunInitialisers() {
    _initialize_onexit_table(&g_exitTable);
    // The markers are two objects; walking from one to the other goes by
    // address, which the optimiser must not reason about.
    const uintptr_t end = reinterpret_cast<uintptr_t>(&vopcrt_initialisers_end[0]);
    for (uintptr_t at = reinterpret_cast<uintptr_t>(&vopcrt_initialisers_begin[1]); at < end;
         at += sizeof(_PVFV)) {
        const _PVFV initialiser = *reinterpret_cast<const volatile _PVFV*>(at);
        if (initialiser != nullptr) initialiser();
    }
}

void RunExitFunctions() { _execute_onexit_table(&g_exitTable); }

}  // namespace vopcrt

// Nonzero when the function cannot be registered.
extern "C" int __cdecl atexit(_PVFV function) {
    return _register_onexit_function(&g_exitTable, reinterpret_cast<_onexit_t>(function)) == 0 ? 0 : -1;
}
