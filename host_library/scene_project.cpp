#include "scene_project.h"

#if defined(VOP_HOST_READS_SCENES)
#include "diagnostics.h"
#include "framework/project_file.h"
#include "graph.h"
#include "scene.h"
#endif

namespace demo {

#if defined(VOP_HOST_READS_SCENES)

bool SceneToProject(const std::string& path, const std::vector<unsigned char>& text, Kel_Framework& framework,
                    std::vector<unsigned char>* project, std::string* error) {
    Scene scene;
    Diagnostics diagnostics;
    const bool parsed = ParseScene(std::string(text.begin(), text.end()), path, &scene, &diagnostics);
    if (!parsed) {
        for (const Diagnostic& d : diagnostics) {
            if (d.level == Diagnostic::Level::Error) {
                *error = d.Format();
                return false;
            }
        }
        *error = path + ": the scene cannot be read";
        return false;
    }
    const bool built = BuildGraph(scene, framework, error) && Kel_SaveProject(framework, project, error);
    framework.ClearGraph();
    return built;
}

#else

bool SceneToProject(const std::string&, const std::vector<unsigned char>&, Kel_Framework&,
                    std::vector<unsigned char>*, std::string* error) {
    *error = "this build opens project files only (vop-demo run scene.toml --save scene.vop makes one)";
    return false;
}

#endif

}  // namespace demo
