// The plug-in loader's platform on Windows: LoadLibraryEx by the module's
// full path, so that the libraries it needs are found beside it first
// (LOAD_WITH_ALTERED_SEARCH_PATH), and the folder read with the Win32
// calls (the leg in the Microsoft C++ ABI has no std::filesystem).
#include <windows.h>

#include <cstring>

#include "loader_platform.h"
#include "plugin_loader.h"

namespace vop_host {
namespace {

// Reads the calling thread's last error, so it must come right after the call that failed, before
// another Win32 call can replace the code.
std::string ErrorText(const char* call) { return std::string(call) + " failed: " + WindowsErrorText(GetLastError()); }

class WindowsLibrary : public SharedLibrary {
public:
    explicit WindowsLibrary(HMODULE module) : module_(module) {}
    // Addresses got from FindSymbol must not be used after this, as the module may be unmapped.
    ~WindowsLibrary() override { FreeLibrary(module_); }
    WindowsLibrary(const WindowsLibrary&) = delete;
    WindowsLibrary& operator=(const WindowsLibrary&) = delete;
    void* FindSymbol(const char* name) override {
        const FARPROC address = GetProcAddress(module_, name);
        void* symbol = nullptr;
        static_assert(sizeof symbol == sizeof address, "an export's address fits a pointer");
        // The bytes are copied because standard C++ does not promise a cast between function and
        // object pointers; the assertion above keeps the sizes equal. A name that is not exported
        // gives null.
        std::memcpy(&symbol, &address, sizeof symbol);
        return symbol;
    }

private:
    HMODULE module_;
};

class WindowsLoader : public LibraryLoader {
public:
    std::unique_ptr<SharedLibrary> Open(const std::string& path, std::string* error) override {
        // The altered search path takes the folder to search from a full
        // path in Windows form.
        char full[MAX_PATH];
        const DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
        // On success the length leaves out the terminating null; when the buffer is too small it
        // is the size needed instead, which is above MAX_PATH. Zero means that the call itself
        // failed, and only then is there a system error to report.
        if (length == 0 || length >= MAX_PATH) {
            if (error != nullptr) *error = length == 0 ? ErrorText("GetFullPathName") : "the path is too long";
            return nullptr;
        }
        HMODULE module = LoadLibraryExA(full, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        if (module == nullptr) {
            if (error != nullptr) *error = ErrorText("LoadLibraryEx");
            return nullptr;
        }
        return std::unique_ptr<SharedLibrary>(new WindowsLibrary(module));
    }
    std::string Suffix() const override { return ".dll"; }
};

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

// The system allocates the text, which is why it is copied and then given back with LocalFree. Its
// messages usually end in a line break, so trailing breaks and spaces are cut before the number is
// added: code 2 ends in "(error 2)".
std::string WindowsErrorText(unsigned long code) {
    char* text = nullptr;
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = length > 0 && text != nullptr ? std::string(text, length) : std::string();
    if (text != nullptr) LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
        message.pop_back();
    }
    if (message.empty()) message = "an error the system has no text for";
    return message + " (error " + std::to_string(code) + ")";
}

std::unique_ptr<LibraryLoader> MakePlatformLoader() { return std::unique_ptr<LibraryLoader>(new WindowsLoader()); }

std::string ExecutableFolder() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A path that does not fit is cut to the buffer and gives a length of MAX_PATH. It is treated
    // like a failure, and the current folder stands in.
    if (length == 0 || length >= MAX_PATH) return ".";
    const std::string file(path, length);
    const std::size_t last = file.find_last_of("\\/");
    return last == std::string::npos ? "." : file.substr(0, last);
}

namespace platform {

std::string JoinPath(const std::string& folder, const std::string& name) {
    // An empty folder yields the bare name, not a path from the root of the drive.
    if (folder.empty() || IsSeparator(folder.back())) return folder + name;
    return folder + "\\" + name;
}

bool IsRegularFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
           (attributes & FILE_ATTRIBUTE_DEVICE) == 0;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool ListFolder(const std::string& folder, std::vector<std::string>* names, std::string* error) {
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA(JoinPath(folder, "*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) {
        *error = ErrorText("FindFirstFile");
        return false;
    }
    do {
        const std::string name = entry.cFileName;
        if (name != "." && name != "..") names->push_back(name);
    } while (FindNextFileA(find, &entry));
    // The loop ends both after the last entry and on an error, and only this code tells them
    // apart. It is taken before FindClose, which may change it, and put back for ErrorText to
    // read. Names found before an error stay in the list.
    const DWORD last = GetLastError();
    FindClose(find);
    if (last != ERROR_NO_MORE_FILES) {
        SetLastError(last);
        *error = ErrorText("FindNextFile");
        return false;
    }
    return true;
}

}  // namespace platform
}  // namespace vop_host
