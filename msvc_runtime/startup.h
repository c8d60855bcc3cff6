// Start-up support shared by the entry points of DLLs and programs built in
// the Microsoft C++ ABI without the platform's C++ runtime library: the C++
// initialisers of the image and its own table of exit functions.
#ifndef VOP_MSVC_RUNTIME_STARTUP_H
#define VOP_MSVC_RUNTIME_STARTUP_H

namespace vopcrt {

// Prepares the image's exit table, then runs its C++ initialisers (the
// pointers the compiler places between .CRT$XCA and .CRT$XCZ), in order.
void RunInitialisers();
// Runs the functions registered with atexit by this image, last first, and
// empties the table.
void RunExitFunctions();

}  // namespace vopcrt

#endif  // VOP_MSVC_RUNTIME_STARTUP_H
