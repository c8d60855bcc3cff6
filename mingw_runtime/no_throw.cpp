// What the DLLs of the mingw-w64 leg take in place of the C++ library's
// throwing functions, so that no exception can leave them: they are built
// without exceptions (-fno-exceptions), and the functions of the library's
// compiled code that throw are replaced here, before the linker looks for
// them in the library. The helpers through which the library's code raises its
// exceptions end the process with a message instead, as running out of
// memory does where there are no exceptions; the global allocation
// functions are the C runtime's heap, the throwing forms ending the process
// when it is exhausted and the nothrow forms returning null.
//
// The framework's own exports report what can go wrong by value (bounds
// are checked with a result, never by a throwing accessor), so none of
// these runs unless memory runs out or the library is misused. The table
// checks of the leg (tests/windows/check_binary.cmake) fail when a DLL
// still holds the library's exception machinery (__cxa_throw).
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

[[noreturn]] void End(const char* what) {
    std::fputs("fatal: ", stderr);
    std::fputs(what != nullptr ? what : "error", stderr);
    std::fputs("\n", stderr);
    std::abort();
}

void* AllocateOrEnd(std::size_t size) {
    void* p = std::malloc(size != 0 ? size : 1);
    if (p == nullptr) End("out of memory");
    return p;
}

}  // namespace

namespace std {

void __throw_bad_exception() { End("bad exception"); }
void __throw_bad_alloc() { End("out of memory"); }
void __throw_bad_array_new_length() { End("bad array new length"); }
void __throw_bad_cast() { End("bad cast"); }
void __throw_bad_typeid() { End("bad typeid"); }
void __throw_logic_error(const char* what) { End(what); }
void __throw_domain_error(const char* what) { End(what); }
void __throw_invalid_argument(const char* what) { End(what); }
void __throw_length_error(const char* what) { End(what); }
void __throw_out_of_range(const char* what) { End(what); }
void __throw_out_of_range_fmt(const char* format, ...) { End(format); }
void __throw_runtime_error(const char* what) { End(what); }
void __throw_range_error(const char* what) { End(what); }
void __throw_overflow_error(const char* what) { End(what); }
void __throw_underflow_error(const char* what) { End(what); }
void __throw_ios_failure(const char* what) { End(what); }
void __throw_ios_failure(const char* what, int) { End(what); }
void __throw_system_error(int) { End("system error"); }
void __throw_future_error(int) { End("future error"); }
void __throw_bad_function_call() { End("bad function call"); }

}  // namespace std

// The library's compiled code (the members of std::string among them) are
// built with exceptions: their cleanups and catch clauses name the entry
// points of the exception machinery, which only a thrown exception reaches.
// None can be thrown here (the helpers above end the process, and nothing
// in the DLL is built with exceptions), so they end the process too, and
// the machinery itself (__cxa_throw, __cxa_allocate_exception, the
// unwinder's _Unwind_RaiseException) is not linked at all. Should anything
// linked later need it, the library's definitions would clash with these
// and the DLL would not link.
extern "C" {
void* __cxa_begin_catch(void*) noexcept { End("an exception caught"); }
void __cxa_end_catch() { End("an exception caught"); }
void __cxa_rethrow() { End("an exception rethrown"); }
int __gxx_personality_v0(...) { End("an exception unwinding"); }
void _Unwind_Resume(void*) { End("an exception unwinding"); }
}

void* operator new(std::size_t size) { return AllocateOrEnd(size); }
void* operator new[](std::size_t size) { return AllocateOrEnd(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size != 0 ? size : 1); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size != 0 ? size : 1); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
