#include "toml_scene.h"

#if defined(VOP_VIEW_TOML)
#include "diagnostics.h"
#include "framework/project_file.h"
#include "graph.h"
#include "plugin_loader.h"
#include "scene.h"
#endif

#if defined(VOP_VIEW_TOML)
namespace demo {

// The reference of the codes, which the reader's code table can print,
// names the demo host's documents and examples where its plug-in loader
// finds them. The viewer prints no reference and links no plug-in loader
// (a POSIX one): the names stand for themselves, from the top of the tree.
std::string DocsFile(const std::string& name) { return "docs/" + name; }
std::string ExampleFile(const std::string& name) { return "examples/" + name; }

}  // namespace demo
#endif

namespace viewer {

#if defined(VOP_VIEW_TOML)

bool TomlSceneToProject(const std::string& path, const std::vector<unsigned char>& text, Kel_Framework& framework,
                        std::vector<unsigned char>* project, std::string* error) {
    demo::Scene scene;
    demo::Diagnostics diagnostics;
    const bool parsed = demo::ParseScene(std::string(text.begin(), text.end()), path, &scene, &diagnostics);
    if (!parsed) {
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
