// A scene's text as the project file its graph saves to: how a host that
// runs project files opens a scene. The scene reader is built where toml++
// and the compiled part of the C++ library are, which the leg in the
// Microsoft C++ ABI lacks; there the reader's library beside the program
// (vop-scene-reader.dll, scene_reader_api.h) reads them.
#ifndef HOST_LIBRARY_SCENE_PROJECT_H
#define HOST_LIBRARY_SCENE_PROJECT_H

#include <string>
#include <vector>

#include "framework/kel_framework.h"

namespace vop_host {

// The project file of a scene's text; false with the first error, as
// "scene.toml:12:5: message". framework holds the types the scene's graph
// is built from (it is left empty).
bool SceneToProject(const std::string& path, const std::vector<unsigned char>& text, Kel_Framework& framework,
                    std::vector<unsigned char>* project, std::string* error);

}  // namespace vop_host

#endif  // HOST_LIBRARY_SCENE_PROJECT_H
