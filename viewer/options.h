// The viewer's command line.
#ifndef VIEWER_OPTIONS_H
#define VIEWER_OPTIONS_H

#include <string>

namespace viewer {

struct Options {
    std::string scene;    // the project file shown (and watched)
    std::string plugins;  // the plug-in folder; empty: the program's own
    std::string pictures;  // where P saves pictures; empty: the current folder
    long frames = 0;      // stop after this many frames; 0: run until closed
    double seconds = 0;   // stop after this many seconds; 0: run until closed
    int width = 0;        // the client area; 0: 800 x 600
    int height = 0;
    int x = 60;  // where the window's frame starts on the screen
    int y = 40;
    long fps = 60;          // frames a second; 0: as fast as they come
    std::string record;     // a session file written with every frame's input
    std::string replay;     // a session file whose frames are run in place of the mouse and the clock
    long reportEvery = 30;  // a frame line every N frames (and when the cursor changes)
    long selfCheck = 0;     // read the back buffer of this frame and check it; 0: never
    bool present = true;    // false: draw but never Present (for timing)
    // A negative control for the tests: the pick is given the window of
    // the whole screen, so that it reads the cursor in screen coordinates
    // as if they were the client area's.
    bool pickScreenCoordinates = false;
    bool help = false;
};

// False with a message when the command line is wrong.
bool ParseOptions(int argc, char** argv, Options* options, std::string* error);
const char* Usage();

}  // namespace viewer

#endif  // VIEWER_OPTIONS_H
