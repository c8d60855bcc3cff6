// vop-scene-reader.dll: the host library's scene reader behind the plain C
// interface of scene_reader_api.h. The framework, the vector channel module
// and the vector operator module are linked into it as static libraries
// (scene_reader/CMakeLists.txt), so the graph a scene describes is built
// and saved here, in the library's own copies, whatever the C++ ABI of the
// host that loads it.
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "channel_types.h"
#include "framework/kel_framework.h"
#include "vop/entry.h"
#include "plugin_loader.h"
#include "scene_project.h"
#include "scene_reader_api.h"

namespace {

void Give(VopSceneWriter writer, void* context, const std::string& text) {
    // With its terminating zero.
    writer(context, reinterpret_cast<const unsigned char*>(text.c_str()), static_cast<unsigned int>(text.size() + 1));
}

// A message in pieces, none of them allocated: what is left to say after
// an exception, out of memory among them.
void GivePieces(VopSceneWriter writer, void* context, const char* path, const char* what) {
    const char* pieces[] = {path != nullptr ? path : "<scene>", ": ", what};
    for (const char* piece : pieces) {
        writer(context, reinterpret_cast<const unsigned char*>(piece), static_cast<unsigned int>(std::strlen(piece)));
    }
    writer(context, reinterpret_cast<const unsigned char*>(""), 1);
}

}  // namespace

extern "C" __declspec(dllexport) unsigned int __cdecl VopSceneReaderVersion(void) { return VOP_SCENE_READER_VERSION; }

extern "C" __declspec(dllexport) int __cdecl VopSceneToProject(const char* path, const unsigned char* text,
                                                                unsigned int size, VopSceneWriter project,
                                                                VopSceneWriter message, void* context) {
    if (project == nullptr || message == nullptr) return 0;
    try {
        const std::string name = path != nullptr ? path : "<scene>";
        if (text == nullptr && size > 0) {
            Give(message, context, name + ": no text given");
            return 0;
        }
        const std::vector<unsigned char> scene(text, text + size);
        Kel_Framework framework;
        vop_host::RegisterHostTypes(framework);
        vop_host::ChannelModule module;
        module.record = *GetType();
        module.getType = reinterpret_cast<Kel_GetTypeFunction>(&GetType);
        module.initDll = reinterpret_cast<Kel_InitDllFunction>(&InitDLL);
        vop_host::RegisterModule(framework, module);
        std::vector<unsigned char> bytes;
        std::string error;
        if (!vop_host::SceneToProject(name, scene, framework, &bytes, &error)) {
            Give(message, context, error);
            return 0;
        }
        project(context, bytes.data(), static_cast<unsigned int>(bytes.size()));
        return 1;
    } catch (const std::bad_alloc&) {
        GivePieces(message, context, path, "not enough memory to read it");
    } catch (const std::exception& e) {
        GivePieces(message, context, path, e.what());
    } catch (...) {
        GivePieces(message, context, path, "the scene reader failed");
    }
    return 0;
}
