/*
 * Finds, opens and checks channel modules and hands their factories to the framework. Load returns
 * a module it already holds, or goes through Open, which resolves both entry points and copies the
 * type record; it then compares that record with the expectation before the module joins modules_.
 * Inspect uses the same Open but keeps nothing loaded. The factory made by RegisterModule holds a
 * bare function pointer into the library, so the module has to come from something that keeps it
 * loaded, as Load does.
 */
#include "plugin_loader.h"

#include <algorithm>
#include <cstring>

#include "loader_platform.h"
#include "vop/guids.h"

namespace vop_host {
namespace {

std::string Fail(std::string* error, const std::string& message) {
    if (error != nullptr) *error = message;
    return message;
}

// The type name of a record, when it is terminated within its field.
bool RecordName(const TypeRecord& record, std::string* name) {
    // The search stops at the field's size, so a name without a terminator is refused, not read
    // past its end.
    const void* end = std::memchr(record.typeName, '\0', sizeof record.typeName);
    if (end == nullptr) return false;
    *name = std::string(record.typeName, static_cast<const char*>(end));
    return true;
}

}  // namespace

// A module defines its entry points with its own record and channel class
// (the same pointers as the SDK's types give them); calls through the
// SDK's types are what every host makes, so clang's check of the function
// type called through a pointer does not apply to these two.
#if defined(__clang__)
#define VOP_HOST_ENTRY_CALL __attribute__((no_sanitize("function")))
#else
#define VOP_HOST_ENTRY_CALL
#endif

namespace {
VOP_HOST_ENTRY_CALL const TypeRecord* CallGetType(Kel_GetTypeFunction getType) { return getType(); }
VOP_HOST_ENTRY_CALL Kel_Channel* CallInitDll(Kel_InitDllFunction initDll) { return initDll(); }
}  // namespace

ModuleExpectation VectorOperatorExpectation() {
    return ModuleExpectation{vop::VectorOperatorGuid, vop::VectorChannelGuid, "VectorOperator"};
}

PluginFolder::PluginFolder(std::string folder, std::unique_ptr<LibraryLoader> loader)
    : folder_(std::move(folder)), loader_(std::move(loader)) {}

// Modules are unloaded in the reverse order of loading.
PluginFolder::~PluginFolder() {
    while (!modules_.empty()) modules_.pop_back();
}

std::string PluginFolder::ModulePath(const GUID& type) const {
    return platform::JoinPath(folder_, Kel_GuidToString(type) + loader_->Suffix());
}

bool PluginFolder::List(std::vector<ModuleFile>* out, std::string* error) const {
    // Emptied before the folder is read, so a failure leaves no old entries behind.
    out->clear();
    std::vector<std::string> names;
    std::string message;
    if (!platform::ListFolder(folder_, &names, &message)) {
        Fail(error, "cannot read the plug-in folder " + folder_ + ": " + message);
        return false;
    }
    const std::string suffix = loader_->Suffix();
    for (const std::string& name : names) {
        // A GUID's text has 36 characters, so with ".so" a name must have exactly 39. The size
        // test comes first because compare throws when its start lies past the end of a shorter
        // name.
        if (name.size() != 36 + suffix.size() || name.compare(36, std::string::npos, suffix) != 0) continue;
        GUID guid;
        // Only the canonical upper-case spelling names a module.
        if (!Kel_GuidFromString(name.substr(0, 36), &guid) || Kel_GuidToString(guid) != name.substr(0, 36)) continue;
        out->push_back(ModuleFile{guid, platform::JoinPath(folder_, name)});
    }
    // The paths share the folder, so ordering by path orders by name, whatever order the platform
    // lists the files in.
    std::sort(out->begin(), out->end(), [](const ModuleFile& a, const ModuleFile& b) { return a.path < b.path; });
    return true;
}

// An early return destroys the half-filled module, and with it the library if one was opened, so a
// refused file does not stay loaded.
std::unique_ptr<ChannelModule> PluginFolder::Open(const std::string& path, std::string* error) {
    if (!platform::IsRegularFile(path)) {
        Fail(error, path + ": no such module file");
        return nullptr;
    }
    std::string message;
    auto module = std::make_unique<ChannelModule>();
    module->path = path;
    module->library = loader_->Open(path, &message);
    if (module->library == nullptr) {
        Fail(error, path + ": the module cannot be loaded: " + message);
        return nullptr;
    }
    void* getType = module->library->FindSymbol(kKelGetTypeName);
    void* initDll = module->library->FindSymbol(kKelInitDllName);
    if (getType == nullptr || initDll == nullptr) {
        Fail(error, path + ": not a channel module: it does not export " +
                        (getType == nullptr && initDll == nullptr ? std::string("GetType and InitDLL")
                         : getType == nullptr                     ? std::string("GetType")
                                                                  : std::string("InitDLL")));
        return nullptr;
    }
    module->getType = reinterpret_cast<Kel_GetTypeFunction>(getType);
    module->initDll = reinterpret_cast<Kel_InitDllFunction>(initDll);
    const TypeRecord* record = CallGetType(module->getType);
    if (record == nullptr) {
        Fail(error, path + ": GetType returned no type record");
        return nullptr;
    }
    // The record belongs to the module and may go when the library is unloaded; the copy lasts as
    // long as the ChannelModule.
    std::memcpy(&module->record, record, sizeof module->record);
    std::string name;
    // Refusing an unterminated name here lets Load and RegisterModule call RecordName on the copy
    // without testing its result.
    if (!RecordName(module->record, &name)) {
        Fail(error, path + ": the type record's type name is not terminated within its 80 bytes");
        return nullptr;
    }
    return module;
}

bool PluginFolder::Inspect(const std::string& path, TypeRecord* record, std::string* error) {
    std::unique_ptr<ChannelModule> module = Open(path, error);
    if (module == nullptr) return false;
    // Copied out before the function returns, since module is destroyed then and the library with
    // it.
    std::memcpy(record, &module->record, sizeof *record);
    return true;
}

const ChannelModule* PluginFolder::Load(const ModuleExpectation& expected, std::string* error) {
    // A type already loaded is returned as it is, so a second call neither opens the file again
    // nor adds a second entry.
    for (const auto& loaded : modules_) {
        if (loaded->record.typeGuid == expected.type) return loaded.get();
    }
    const std::string path = ModulePath(expected.type);
    // Tested ahead of Open to give a message that names the type and the folder; Open would say
    // only that there is no such file.
    if (!platform::Exists(path)) {
        Fail(error, path + ": no module for the type " + expected.typeName + " (" + Kel_GuidToString(expected.type) +
                        ") in the plug-in folder " + folder_ + " (--plugins DIR names another folder)");
        return nullptr;
    }
    std::unique_ptr<ChannelModule> module = Open(path, error);
    if (module == nullptr) return nullptr;
    const TypeRecord& r = module->record;
    std::string name;
    RecordName(r, &name);
    // The file was found by its name, but the record decides: a module copied under another type's
    // GUID is refused here.
    if (r.typeGuid != expected.type) {
        Fail(error, path + ": the file is named after the type " + Kel_GuidToString(expected.type) +
                        ", but its type record gives the type GUID " + Kel_GuidToString(r.typeGuid));
        return nullptr;
    }
    if (name != expected.typeName) {
        Fail(error, path + ": its type record names the type \"" + name + "\", expected \"" + expected.typeName + "\"");
        return nullptr;
    }
    if (r.baseTypeGuid != expected.baseType) {
        Fail(error, path + ": its type record gives the base type " + Kel_GuidToString(r.baseTypeGuid) +
                        ", expected " + Kel_GuidToString(expected.baseType));
        return nullptr;
    }
    // Reached only when type, name and base type all match. The vector holds pointers, so the
    // address returned stays valid when later modules make it grow.
    modules_.push_back(std::move(module));
    return modules_.back().get();
}

void RegisterModule(Kel_Framework& framework, const ChannelModule& module) {
    // Copied out so that the lambda captures the function pointer by value and does not refer to
    // the ChannelModule itself.
    const Kel_InitDllFunction initDll = module.initDll;
    std::string name;
    RecordName(module.record, &name);
    framework.RegisterType(module.record.typeGuid, module.record.baseTypeGuid, name,
                           [initDll]() -> Kel_Channel* { return CallInitDll(initDll); });
}

bool RegisterVectorOperator(Kel_Framework& framework, PluginFolder& folder, std::string* error) {
    const ChannelModule* module = folder.Load(VectorOperatorExpectation(), error);
    if (module == nullptr) return false;
    RegisterModule(framework, *module);
    return true;
}

}  // namespace vop_host
