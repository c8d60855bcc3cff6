// The entry point of a console program: arguments from the C runtime, the
// program's C++ initialisers, main, and exit, which runs the program's exit
// functions too.
#include <corecrt_startup.h>
#include <stdlib.h>

#include "startup.h"

int main(int argc, char** argv);

namespace {

void __cdecl RunProgramExitFunctions() { vopcrt::RunExitFunctions(); }

}  // namespace

extern "C" int __cdecl mainCRTStartup() {
    _set_app_type(_crt_console_app);
    _configure_narrow_argv(_crt_argv_unexpanded_arguments);
    _initialize_narrow_environment();
    vopcrt::RunInitialisers();
    // exit() runs the C runtime's own exit functions, this program's among them.
    _crt_atexit(RunProgramExitFunctions);
    exit(main(*__p___argc(), *__p___argv()));
}
