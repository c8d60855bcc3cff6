/*
 * Turns the command line into an Options record, or into one error message for the user.
 * ParseOptions walks the arguments once from left to right and hands numeric values to WholeNumber
 * and Pair, which write their result only through pointers and report failure as false. Rules that
 * concern several options together are checked after the walk, since the options may come in any
 * order. Usage holds the help text, which repeats the defaults set in options.h, so the two have
 * to be changed together.
 */
#include "options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace viewer {
namespace {

// Accepts text only if strtol uses all of it and the value lies within low..high, both included:
// "60" passes, "60fps" and "" do not. On failure *out is left as it was, so a default already
// stored there survives.
bool WholeNumber(const char* text, long low, long high, long* out) {
    if (text == nullptr || *text == '\0') return false;
    // strtol sets errno on overflow but never clears it, so an old error would otherwise make a
    // good number fail.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // end == text means no digits were found, and a character left at end means something follows
    // the number.
    if (errno != 0 || end == text || *end != '\0' || value < low || value > high) return false;
    *out = value;
    return true;
}

// "A<sep>B", two whole numbers.
bool Pair(const char* text, char separator, long low, long high, long* a, long* b) {
    // A missing value arrives here as null, and strchr must not be given null.
    if (text == nullptr) return false;
    const char* split = std::strchr(text, separator);
    if (split == nullptr) return false;
    // The first half needs its own terminated copy, because WholeNumber insists on reaching the
    // end of its text. For "800x600" it gets "800" here and then "600" from split + 1. The split
    // is at the first separator, so "1x2x3" fails on its second half, "2x3".
    const std::string first(text, static_cast<std::size_t>(split - text));
    // *a may already be written when the second half fails, so callers should pass temporaries and
    // copy them only on success.
    return WholeNumber(first.c_str(), low, high, a) && WholeNumber(split + 1, low, high, b);
}

}  // namespace

// The text is one string literal with static lifetime, so the caller must not free it.
const char* Usage() {
    return "usage: vop-view [options] SCENE\n"
           "\n"
           "Shows a scene live in a Direct3D 8 window, the real mouse as the cursor channel, and reloads\n"
           "it when the file changes. SCENE is a TOML scene or a project file saved by vop-demo (vop-demo\n"
           "run scene.toml --save scene.vop).\n"
           "\n"
           "Frames come at the frame rate (--fps); each frame's time step is its real duration, and the\n"
           "scene's tracks play by elapsed time, a scene frame lasting the scene's time step, its frames\n"
           "looped (the filters carry on over the loop's end).\n"
           "\n"
           "Keys: space pauses (held, it pauses once), R restarts the scene (filters primed anew), \".\" steps\n"
           "one frame (paused), Left and Right move the track time by a tenth of a scene frame (with Shift\n"
           "a whole one), F frames every shown value, C goes back to the scene's camera, P saves the frame\n"
           "as a PNG picture, H or F1 shows the help, Esc quits.\n"
           "Mouse: the left button held is cursor state 1 (a pick keeps its value); a right button drag\n"
           "orbits, a middle button drag pans, the wheel zooms (the camera in your hand, which the picks\n"
           "and the projections see too).\n"
           "\n"
           "Options:\n"
           "  --fps N           frames a second (default 60); 0: as fast as they come, for timing\n"
           "  --record FILE     write every frame's input (cursor, button, time step, client area, camera,\n"
           "                    track time) to a session file\n"
           "  --replay FILE     run a session's frames in place of the mouse and the clock, then stop;\n"
           "                    paced by its own time steps (--fps 0: as fast as they come)\n"
           "  --frames N        stop after N frames\n"
           "  --seconds S       stop after S seconds\n"
           "  --size WxH        the client area (default 800x600); the camera's viewport follows it\n"
           "  --position X,Y    where the window starts on the screen (default 60,40)\n"
           "  --report-every N  a frame line every N frames besides every change of the cursor (default 30)\n"
           "  --self-check N    read the back buffer of frame N before Present, check its pixels, print\n"
           "                    \"self-check: N passed, M failed\"\n"
           "  --no-present      draw every frame but never show it\n"
           "  --plugins DIR     the plug-in folder (default: the program's folder)\n"
           "  --pictures DIR    where P saves the frame as vop-view-NNN.png (default: the current folder)\n"
           "  --pick-screen-coordinates\n"
           "                    a negative control for tests: the pick reads the cursor in screen\n"
           "                    coordinates as if they were the client area's\n"
           "  --help            this text\n"
           "\n"
           "Standard output, one line each:\n"
           "  ready origin X Y size W H      the first frame is shown; the client area's origin and size\n"
           "  frame F cursor SX SY client CX CY state S step T track K U NAME=X,Y,Z@PX,PY ...\n"
           "                                 the cursor, the time step (seconds), the track time (frame K\n"
           "                                 and U of the way to the next) and each shown value with its\n"
           "                                 place on the screen; numbers read back to the same bits\n"
           "  paused | resumed               space was pressed\n"
           "  reload ok | reload failed MESSAGE\n"
           "  restarted                      R was pressed: the graph was built anew\n"
           "  resized origin X Y size W H    the client area changed\n"
           "  camera scene|user view M11 .. M44 projection M11 .. M44\n"
           "                                 the camera on the device, at each change\n"
           "  text F paused=P fps=N KIND[:NAME]=X,Y,W,H[,TEXT] ...\n"
           "                                 after each frame line: the boxes of the window's text\n"
           "  picture PATH | picture failed MESSAGE\n"
           "                                 P was pressed\n"
           "  timing ...                     frames a second, processor use (cores), and the shares of\n"
           "                                 the time spent evaluating, drawing, presenting and waiting\n"
           "  done frames F seconds S\n"
           "\n"
           "Exit status: 0 done, 1 an error (the scene, the plug-in, the device, a failed self-check),\n"
           "2 a wrong command line.\n";
}

// Fills *options as it goes, so after a false return it may hold some of the settings. Fields that
// no argument names keep the values they came with, and when an option is repeated the last one
// wins. *error is written only on failure.
bool ParseOptions(int argc, char** argv, Options* options, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Only a look ahead: null when arg is the last one. Each option that takes a value steps
        // over it with its own ++i once the value is accepted; without that step the value would
        // be read again as an option or a scene.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        // Builds the message for a missing or wrong value and returns false, so that a branch can
        // return its result directly. "--size 10x10" gives "--size: '10x10' is not WxH, each from
        // 16 to 8192"; a final "--size" gives "--size: needs WxH, each from 16 to 8192".
        auto bad = [&](const char* what) {
            *error = arg + ": " + (value == nullptr ? std::string("needs ") + what : std::string("'") + value +
                                                                                     "' is not " + what);
            return false;
        };
        // Pair writes here first, so the width and height, or x and y, change together or not at
        // all.
        long a = 0, b = 0;
        if (arg == "--help" || arg == "-h") {
            // Parsing goes on after this, so a wrong argument elsewhere on the line still fails.
            options->help = true;
        } else if (arg == "--frames") {
            // The range starts at 1 because 0 in the field already means no limit. The upper limit
            // fits a 32-bit long, which is what Windows has.
            if (!WholeNumber(value, 1, 1000000000L, &options->frames)) return bad("a number of frames from 1");
            ++i;
        } else if (arg == "--seconds") {
            char* end = nullptr;
            const double s = value != nullptr ? std::strtod(value, &end) : 0.0;
            // strtod also accepts "inf" and "nan". NaN makes both range comparisons false, so the
            // isfinite test is what keeps it out.
            if (value == nullptr || end == value || *end != '\0' || !std::isfinite(s) || s <= 0.0 || s > 1e6) {
                return bad("a number of seconds above 0");
            }
            options->seconds = s;
            ++i;
        } else if (arg == "--size") {
            if (!Pair(value, 'x', 16, 8192, &a, &b)) return bad("WxH, each from 16 to 8192");
            options->width = static_cast<int>(a);
            options->height = static_cast<int>(b);
            ++i;
        } else if (arg == "--position") {
            // Negative numbers are allowed, so "-100,40" is a value here although it begins with a
            // dash.
            if (!Pair(value, ',', -8192, 8192, &a, &b)) return bad("X,Y");
            options->x = static_cast<int>(a);
            options->y = static_cast<int>(b);
            ++i;
        } else if (arg == "--fps") {
            // 0 is let through, unlike for the frame counts, since it means no pacing.
            if (!WholeNumber(value, 0, 1000, &options->fps)) return bad("a number of frames a second from 0 to 1000");
            ++i;
        } else if (arg == "--record" || arg == "--replay") {
            if (value == nullptr || *value == '\0') return bad("a session file");
            (arg == "--record" ? options->record : options->replay) = value;
            ++i;
        } else if (arg == "--report-every") {
            if (!WholeNumber(value, 1, 1000000000L, &options->reportEvery)) return bad("a number of frames from 1");
            ++i;
        } else if (arg == "--self-check") {
            if (!WholeNumber(value, 1, 1000000000L, &options->selfCheck)) return bad("a frame from 1");
            ++i;
        } else if (arg == "--plugins") {
            if (value == nullptr || *value == '\0') return bad("a folder");
            options->plugins = value;
            ++i;
        } else if (arg == "--pictures") {
            if (value == nullptr || *value == '\0') return bad("a folder");
            options->pictures = value;
            ++i;
        } else if (arg == "--no-present") {
            // Takes no value, so i is not advanced and the next argument is read on its own.
            options->present = false;
        } else if (arg == "--pick-screen-coordinates") {
            options->pickScreenCoordinates = true;
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            *error = "unknown option " + arg;
            return false;
        } else if (options->scene.empty()) {
            // The first argument that is not an option becomes the scene, wherever it stands; a
            // second one is an error. A lone "-" also counts as a scene name.
            options->scene = arg;
        } else {
            *error = "one scene only: '" + options->scene + "' and '" + arg + "'";
            return false;
        }
    }
    // Recording must not write over a file that this same run reads: "--record a.vop a.vop" is
    // refused. The test waits until the loop has ended because the scene or --replay may come
    // after --record.
    if (!options->record.empty() && (options->record == options->replay || options->record == options->scene)) {
        *error = "--record names " + options->record + ", the " +
                 (options->record == options->scene ? "scene" : "session to replay") + ", which it would overwrite";
        return false;
    }
    // A request for help needs no scene.
    if (!options->help && options->scene.empty()) {
        *error = "no scene given";
        return false;
    }
    return true;
}

}  // namespace viewer
