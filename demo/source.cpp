/*
 * Reads a source whole from standard input or a path, then decides from its first bytes or its
 * name whether it is a project or a scene.
 */
#include "source.h"

#include <algorithm>

#include "framework/file_io.h"
#include "framework/project_file.h"
#include "scene.h"

namespace demo {

using vop_host::kMaxSceneBytes;

bool ReadSource(const std::string& path, Source* out, std::string* error) {
    Source source;
    // The kind is known only after reading, so the larger limit applies first and the scene limit
    // is checked below.
    const std::size_t limit = std::max(kKelProjectMaxFileBytes, kMaxSceneBytes);
    bool ok;
    if (path == "-") {
        source.name = "<stdin>";
        ok = Kel_ReadDescriptorLimited(0, source.name, limit, &source.bytes, error);
    } else {
        source.name = path;
        ok = Kel_ReadFileLimited(path, limit, &source.bytes, error);
    }
    if (!ok) return false;
    // The size test keeps the comparison within short or empty input. On failure *out is left as
    // it was.
    source.project = (source.bytes.size() >= 4 && std::equal(source.bytes.begin(), source.bytes.begin() + 4,
                                                             kKelProjectMagic)) ||
                     (path.size() > 4 && path.compare(path.size() - 4, 4, ".vop") == 0);
    if (!source.project && source.bytes.size() > kMaxSceneBytes) {
        *error = source.name + ": a scene of " + std::to_string(source.bytes.size()) + " bytes, more than the " +
                 std::to_string(kMaxSceneBytes) + " a scene may hold (a project file may hold up to " +
                 std::to_string(kKelProjectMaxFileBytes) + ")";
        return false;
    }
    *out = std::move(source);
    return true;
}

}  // namespace demo
