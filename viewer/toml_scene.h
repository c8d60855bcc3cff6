// TOML scenes on the leg that can read them (mingw-w64): the demo host's
// scene reader builds the graph in a framework of its own, which is saved
// as a project file in memory, the form the viewer loads. The leg in the
// Microsoft C++ ABI has no compiled C++ library for the reader's streams
// and locales, and opens the project files vop-demo saves.
#ifndef VIEWER_TOML_SCENE_H
#define VIEWER_TOML_SCENE_H

#include <string>
#include <vector>

#include "framework/kel_framework.h"

namespace viewer {

// The project file of a scene's text; false with the first error, as
// "scene.toml:12:5: message". framework holds the types the scene's graph
// is built from (it is left empty).
bool TomlSceneToProject(const std::string& path, const std::vector<unsigned char>& text, Kel_Framework& framework,
                        std::vector<unsigned char>* project, std::string* error);

}  // namespace viewer

#endif  // VIEWER_TOML_SCENE_H
