// Paths and exports of DLLs as a Windows host sees them: the helpers of the
// host programs of both Windows legs. Plain C++ (no test framework, no
// exceptions), as the leg in the Microsoft C++ ABI builds it.
#ifndef TESTS_SUPPORT_WINDOWS_PATHS_H
#define TESTS_SUPPORT_WINDOWS_PATHS_H

#include <windows.h>

#include <cstring>
#include <cwctype>
#include <string>

namespace vop_test {

// A narrow text, character by character (the build's paths and names).
inline std::wstring Widen(const char* text) {
    std::wstring out;
    for (const char* p = text; *p != '\0'; ++p) out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*p)));
    return out;
}

// The Windows form of a path (drive, backslashes); empty when it does not
// fit in MAX_PATH.
inline std::wstring FullPath(const std::wstring& path) {
    wchar_t full[MAX_PATH];
    const DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
    return std::wstring(full, length < MAX_PATH ? length : 0);
}

// A folder's full path in lower case, with a trailing backslash.
inline std::wstring NormalisedFolder(const std::wstring& path) {
    std::wstring out = FullPath(path);
    for (wchar_t& c : out) c = static_cast<wchar_t>(std::towlower(c));
    if (out.empty() || out.back() != L'\\') out.push_back(L'\\');
    return out;
}

// The folder of a loaded DLL (null: the program), as NormalisedFolder
// gives it.
inline std::wstring FolderOf(HMODULE module) {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    const std::wstring file(path, length < MAX_PATH ? length : 0);
    return NormalisedFolder(file.substr(0, file.find_last_of(L"\\/") + 1));
}

// A DLL's export as a function pointer of this type; null when it is absent.
template <class Function>
Function FindExport(HMODULE module, const char* name) {
    FARPROC address = GetProcAddress(module, name);
    Function function = nullptr;
    static_assert(sizeof function == sizeof address, "function pointers have one size");
    if (address != nullptr) std::memcpy(&function, &address, sizeof function);
    return function;
}

}  // namespace vop_test

#endif  // TESTS_SUPPORT_WINDOWS_PATHS_H
