// The command line of vop-demo: a command (run, check, codes, plugins),
// its arguments and options. Options may stand before or after the
// command, since each belongs to known commands and takes a value or not
// whatever its place; "--" ends the options; "-" as a file is standard
// input or output.
#ifndef DEMO_COMMAND_LINE_H
#define DEMO_COMMAND_LINE_H

#include <cstdint>
#include <string>
#include <vector>

namespace demo {

enum class Command { None, Run, Check, Codes, Plugins, Help };

// When diagnostics are coloured: on a terminal (and without NO_COLOR),
// always, or never.
enum class ColorChoice { Auto, Always, Never };

struct CommandLine {
    Command command = Command::None;
    bool help = false;
    bool version = false;
    std::string source;     // run, check: a path or "-"
    std::string codeQuery;  // codes: a code or an operation name, or ""
    std::string plugins;
    std::string csv;
    std::string replay;  // run: a session file whose frames are run
    std::string svg;
    std::string save;
    std::vector<std::string> show;
    std::int64_t frames = 0;  // 0: the scene's
    bool noTable = false;
    bool noProgress = false;
    bool werror = false;
    bool markdown = false;
    ColorChoice color = ColorChoice::Auto;
    bool allDiagnostics = false;  // show every error and warning, not only the first kMaxShownDiagnostics
};

// Exit codes of the program.
inline constexpr int kExitOk = 0;
inline constexpr int kExitError = 1;
inline constexpr int kExitUsage = 2;

// Parses the arguments after the program's name. False with a message
// (without the program's prefix) when they are not a command line of the
// program.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine* out, std::string* error);

// The usage in brief (printed when there are no arguments) and the whole
// help (--help, help), or one command's (run --help, help run), each line
// at most 100 columns.
std::string UsageText();
std::string HelpText(Command command = Command::None);

}  // namespace demo

#endif  // DEMO_COMMAND_LINE_H
