/*
 * Turns a scene's text into the bytes of a project file, in one of three ways chosen when the
 * program is compiled. With VOP_HOST_READS_SCENES defined, the scene is parsed here, its graph is
 * built in the caller's framework and saved, and the framework is emptied again. On other Windows
 * builds a library is loaded at the first scene and does the work behind a C interface, handing
 * bytes back through two writers that fill one Results. Elsewhere every call fails with a message.
 * The definitions share one signature, so callers need not know which they got.
 */
#include "scene_project.h"

#if defined(VOP_HOST_READS_SCENES)
#include "diagnostics.h"
#include "framework/project_file.h"
#include "graph.h"
#include "scene.h"
#elif defined(_WIN32)
#include <windows.h>

#include "plugin_loader.h"
#include "scene_reader_api.h"
#endif

namespace vop_host {

#if defined(VOP_HOST_READS_SCENES)

bool SceneToProject(const std::string& path, const std::vector<unsigned char>& text, Kel_Framework& framework,
                    std::vector<unsigned char>* project, std::string* error) {
    Scene scene;
    Diagnostics diagnostics;
    // ParseScene takes a string_view; the temporary string it looks at lives until the end of this
    // statement.
    const bool parsed = ParseScene(std::string(text.begin(), text.end()), path, &scene, &diagnostics);
    if (!parsed) {
        // Warnings may stand before the first error, so the list is searched for an error instead
        // of taking its first entry.
        for (const Diagnostic& d : diagnostics) {
            if (d.level == Diagnostic::Level::Error) {
                *error = d.Format();
                return false;
            }
        }
        *error = path + ": the scene cannot be read";
        return false;
    }
    // A graph that failed to build is not saved, and the framework is emptied after either
    // outcome. The returns above need no clearing, as parsing is not given the framework.
    const bool built = BuildGraph(scene, framework, error) && Kel_SaveProject(framework, project, error);
    framework.ClearGraph();
    return built;
}

#elif defined(_WIN32)

namespace {

// The reader's library beside the program, loaded at the first scene and
// kept; its functions, or why there are none.
struct Reader {
    VopSceneToProjectFunction read = nullptr;
    std::string error;
};

const Reader& LoadReader() {
    // Runs once, at the first call. A failure is kept as well, so later scenes get the same error
    // without a new attempt to load.
    static const Reader reader = [] {
        Reader r;
        const std::string path = ExecutableFolder() + "\\" + VOP_SCENE_READER_FILE;
        const std::string instead = "; project files open without it (vop-demo run scene.toml --save scene.vop)";
        HMODULE library = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        if (library == nullptr) {
            r.error = "this build reads TOML scenes with " + path + ", which cannot be loaded: " +
                      WindowsErrorText(GetLastError()) + instead;
            return r;
        }
        const auto version = reinterpret_cast<VopSceneReaderVersionFunction>(
            reinterpret_cast<void*>(GetProcAddress(library, VOP_SCENE_READER_VERSION_NAME)));
        const auto read = reinterpret_cast<VopSceneToProjectFunction>(
            reinterpret_cast<void*>(GetProcAddress(library, VOP_SCENE_READER_READ_NAME)));
        // The null tests come first, so version is not called through a null pointer, and read is
        // kept only from a library whose version is equal.
        if (version == nullptr || read == nullptr || version() != VOP_SCENE_READER_VERSION) {
            r.error = path + " is not a scene reader of version " + std::to_string(VOP_SCENE_READER_VERSION) + instead;
            FreeLibrary(library);
            return r;
        }
        // The library is not freed on this path, as read points into it.
        r.read = read;
        return r;
    }();
    return reader;
}

// Here context is the vector itself. The library passes a Results instead, so it is given the two
// writers below, which pick the vector first.
void __cdecl Append(void* context, const unsigned char* bytes, unsigned int size) {
    auto* out = static_cast<std::vector<unsigned char>*>(context);
    out->insert(out->end(), bytes, bytes + size);
}

// Both writers share one context: the project's bytes, or the message's.
struct Results {
    std::vector<unsigned char> project;
    std::vector<unsigned char> message;
};

void __cdecl TakeProject(void* context, const unsigned char* bytes, unsigned int size) {
    Append(&static_cast<Results*>(context)->project, bytes, size);
}

void __cdecl TakeMessage(void* context, const unsigned char* bytes, unsigned int size) {
    Append(&static_cast<Results*>(context)->message, bytes, size);
}

}  // namespace

bool SceneToProject(const std::string& path, const std::vector<unsigned char>& text, Kel_Framework&,
                    std::vector<unsigned char>* project, std::string* error) {
    const Reader& reader = LoadReader();
    if (reader.read == nullptr) {
        *error = reader.error;
        return false;
    }
    // The interface takes the size as an unsigned int: 4294967296 bytes would become 0 in the cast
    // below.
    if (text.size() > 0xFFFFFFFFu) {
        *error = path + ": larger than a scene may be";
        return false;
    }
    Results results;
    const int read = reader.read(path.c_str(), text.data(), static_cast<unsigned int>(text.size()), TakeProject,
                                 TakeMessage, &results);
    // Bytes gathered before a failure stay in results and are dropped with it, so project changes
    // only on success.
    if (read == 1) {
        project->swap(results.project);
        return true;
    }
    std::string message(results.message.begin(), results.message.end());
    // The terminating zero may be counted in the size given to the writer; the text ends at the
    // first one.
    if (const std::size_t end = message.find('\0'); end != std::string::npos) message.resize(end);
    *error = message.empty() ? path + ": the scene reader gave no message" : message;
    return false;
}

#else

bool SceneToProject(const std::string&, const std::vector<unsigned char>&, Kel_Framework&,
                    std::vector<unsigned char>*, std::string* error) {
    *error = "this build opens project files only (vop-demo run scene.toml --save scene.vop makes one)";
    return false;
}

#endif

}  // namespace vop_host
