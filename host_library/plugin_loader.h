// Channel modules as the hosts find and load them: shared libraries in a
// plug-in folder, each named after the type GUID it implements
// ("<GUID>.so", "<GUID>.dll"), loaded with the platform's loader, asked
// for their type record with GetType and for channels with InitDLL.
//
// Paths are only ever built from the plug-in folder and a GUID that the
// host itself asks for, never from scene input.
#ifndef VOP_HOST_PLUGIN_LOADER_H
#define VOP_HOST_PLUGIN_LOADER_H

#include <memory>
#include <string>
#include <vector>

#include "framework/kel_framework.h"
#include "kel/module_entry.h"
#include "kel/records.h"

namespace vop_host {

// One loaded library; unloaded when destroyed.
class SharedLibrary {
public:
    virtual ~SharedLibrary() = default;
    // The address of an exported symbol, or null.
    virtual void* FindSymbol(const char* name) = 0;
};

// The platform's loader: dlopen on POSIX systems (loader_posix.cpp),
// LoadLibraryEx on Windows (loader_windows.cpp).
class LibraryLoader {
public:
    virtual ~LibraryLoader() = default;
    // Null with the loader's message when the library cannot be loaded.
    virtual std::unique_ptr<SharedLibrary> Open(const std::string& path, std::string* error) = 0;
    // The file name suffix of libraries: ".so", ".dll".
    virtual std::string Suffix() const = 0;
};

std::unique_ptr<LibraryLoader> MakePlatformLoader();

// The folder of the running program.
std::string ExecutableFolder();

#if defined(_WIN32)
// The system's text of a Win32 error code (FormatMessage), and the code:
// "The system cannot find the file specified. (error 2)".
std::string WindowsErrorText(unsigned long code);
#endif

// A file of the plug-in folder named after a GUID.
struct ModuleFile {
    GUID guid;
    std::string path;
};

// What the host expects of the module of a type.
struct ModuleExpectation {
    GUID type;
    GUID baseType;
    std::string typeName;
};

// The expectation for the vector operator module: type
// 2EAD7434-29D5-4CA1-9700-B6A770FBD7F7, base type the vector channel,
// type name "VectorOperator".
ModuleExpectation VectorOperatorExpectation();

struct ChannelModule {
    std::string path;
    TypeRecord record;  // a copy, as GetType gave it
    Kel_GetTypeFunction getType = nullptr;
    Kel_InitDllFunction initDll = nullptr;
    std::unique_ptr<SharedLibrary> library;
};

class PluginFolder {
public:
    PluginFolder(std::string folder, std::unique_ptr<LibraryLoader> loader);
    ~PluginFolder();
    PluginFolder(const PluginFolder&) = delete;
    PluginFolder& operator=(const PluginFolder&) = delete;

    const std::string& Folder() const { return folder_; }
    // Where the module of a type lives: <folder>/<GUID><suffix>.
    std::string ModulePath(const GUID& type) const;

    // Every file of the folder named after a GUID, in name order. False
    // with a message when the folder cannot be read.
    bool List(std::vector<ModuleFile>* out, std::string* error) const;

    // Loads a module file and reads its type record; checks that it is a
    // channel module (exports GetType and InitDLL, a complete record) but
    // not which type it is. The library is unloaded again.
    bool Inspect(const std::string& path, TypeRecord* record, std::string* error);

    // Loads the module of a type and checks its record against the
    // expectation; the module stays loaded as long as this object lives.
    const ChannelModule* Load(const ModuleExpectation& expected, std::string* error);

private:
    std::unique_ptr<ChannelModule> Open(const std::string& path, std::string* error);

    std::string folder_;
    std::unique_ptr<LibraryLoader> loader_;
    std::vector<std::unique_ptr<ChannelModule>> modules_;
};

// Registers a loaded module's type with the framework, with a factory that
// calls the module's InitDLL. The module (its folder) must outlive every
// channel the framework creates through it.
void RegisterModule(Kel_Framework& framework, const ChannelModule& module);
// Loads the vector operator module from the folder (once) and registers it.
bool RegisterVectorOperator(Kel_Framework& framework, PluginFolder& folder, std::string* error);

}  // namespace vop_host

#endif  // VOP_HOST_PLUGIN_LOADER_H
