// Where vop-demo finds what it needs beside itself: the plug-in folder,
// the reference of the codes and the examples, in an installed tree or in
// a build.
#ifndef DEMO_PLACES_H
#define DEMO_PLACES_H

#include <string>

namespace demo {

// The default plug-in folder, found from the program's place: ../lib/vop-demo
// beside the program's folder when that exists (an installed program:
// bin/vop-demo and lib/vop-demo/), otherwise the program's own folder (a
// build, where programs and libraries share one folder).
std::string DefaultPluginFolder();
// The same, given the program's folder.
std::string PluginFolderFor(const std::string& programFolder);
// Where the reference of the codes and the examples are, as messages name
// them: the absolute path of the file in the installed tree
// (share/doc/vop-demo/ and share/vop-demo/examples/ beside the program's
// folder) or, for a build, in the docs/ and examples/ of the source tree it
// was built from; "" when neither has the file (a tree of bin/ and lib/
// alone, a build whose sources are gone), so that no message names a file
// that is not there, whatever the current folder.
std::string DocsFile(const std::string& name);
std::string ExampleFile(const std::string& name);

}  // namespace demo

#endif  // DEMO_PLACES_H
