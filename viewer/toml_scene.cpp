/*
 * Parses a scene's text, builds its graph in the caller's framework and saves that as project
 * bytes; without VOP_VIEW_TOML the same function refuses every scene.
 */
#include "toml_scene.h"

#if defined(VOP_VIEW_TOML)
#include "diagnostics.h"
#include "framework/project_file.h"
#include "graph.h"
#include "scene.h"
#endif

namespace viewer {

#if defined(VOP_VIEW_TOML)

bool TomlSceneToProject(const std::string& path, const std::vector<unsigned char>& text, Kel_Framework& framework,
                        std::vector<unsigned char>* project, std::string* error) {
    demo::Scene scene;
    demo::Diagnostics diagnostics;
    const bool parsed = demo::ParseScene(std::string(text.begin(), text.end()), path, &scene, &diagnostics);
    if (!parsed) {
        // Entries of other levels may come before the error, so they are skipped; with no error
        // entry, the message falls back to the path.
        for (const demo::Diagnostic& d : diagnostics) {
            if (d.level == demo::Diagnostic::Level::Error) {
                *error = d.Format();
                return false;
            }
        }
        *error = path + ": the scene cannot be read";
        return false;
    }
    const bool built = demo::BuildGraph(scene, framework, error) && Kel_SaveProject(framework, project, error);
    // Must follow the save, which takes the graph from framework; it also runs when building or
    // saving failed, so no partial graph stays behind.
    framework.ClearGraph();
    return built;
}

#else

bool TomlSceneToProject(const std::string&, const std::vector<unsigned char>&, Kel_Framework&,
                        std::vector<unsigned char>*, std::string* error) {
    *error = "this build opens project files only (vop-demo run scene.toml --save scene.vop makes one)";
    return false;
}

#endif

}  // namespace viewer
