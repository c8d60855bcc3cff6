// What a host's C++ runtime gives a program that asks typeid for a name:
// std::type_info::name, which the C++ library's headers declare and leave
// to the library's compiled part, done by the host's runtime (vcruntime140)
// as the platform's headers have it. The runtime undecorates a descriptor's
// name once, keeps the text in the descriptor, and lists it in the
// program's list of names, which it frees when the program ends.
#include <windows.h>

#include <typeinfo>

extern "C" {
const char* __cdecl __std_type_info_name(const void* data, SLIST_HEADER* names);
void __cdecl __std_type_info_destroy_list(SLIST_HEADER* names);
}

namespace {

struct TypeNames {
    SLIST_HEADER list;
    TypeNames() { InitializeSListHead(&list); }
    ~TypeNames() { __std_type_info_destroy_list(&list); }
};

TypeNames g_typeNames;

}  // namespace

const char* std::type_info::name() const noexcept { return __std_type_info_name(&__data, &g_typeNames.list); }
