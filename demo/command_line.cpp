/*
 * Turns a list of words into a CommandLine, and writes the usage and help texts from the same
 * tables of commands and options. Parsing first scans for help or version, which settle the line
 * at once. Otherwise it reads every word into options and positionals, names the command from the
 * first positional, checks the options against it, and last gives the remaining positionals to
 * that command. This order lets an option stand before the command it belongs to. Each step stops
 * at its first mistake with one message, and the caller's result is written only on success.
 */
#include "command_line.h"

#include <cstdlib>

#include "output_file.h"
#include "scene.h"
#include "suggest.h"

namespace demo {

using vop_host::DidYouMean;
using vop_host::DidYouMeanOrHolding;
using vop_host::JoinChoices;
using vop_host::kMaxFrames;

namespace {

// One row of kCommands. Parsing and help both read it, so a changed name changes both, but the
// example lines and several messages spell command names out.
struct CommandInfo {
    Command command;
    const char* name;
    const char* arguments;  // as the usage shows them
    const char* summary;
};

// The usage lists the commands in this order. Each Command but None needs a row here, because
// ReadCommand, ReadArguments and HelpText rely on FindCommand finding one.
const CommandInfo kCommands[] = {
    {Command::Run, "run", "SOURCE", "run a scene or a project file and show the values of its channels"},
    {Command::Check, "check", "SOURCE", "check a scene or a project file without running it"},
    {Command::Codes, "codes", "[CODE]", "the thirty operation codes; one in full with CODE (a number or a name)"},
    {Command::Plugins, "plugins", "", "the channel modules of the plug-in folder"},
    {Command::Help, "help", "[COMMAND]", "this help, or one command's in full"},
};

// The commands an option belongs to, as bits of 1 << Command.
constexpr unsigned Bit(Command c) { return 1u << static_cast<unsigned>(c); }
// Includes None, so that an option with this value counts as one of the whole program, and
// OptionsText prints no command names beside it. A new Command has to be added here as well.
constexpr unsigned kAny = Bit(Command::None) | Bit(Command::Run) | Bit(Command::Check) | Bit(Command::Codes) |
                          Bit(Command::Plugins) | Bit(Command::Help);

// Selects the case in ApplyOption that stores the option, so a new entry needs a case there and a
// row in kOptions.
enum class Id {
    Help, Version, Plugins, Frames, Replay, Show, Csv, Svg, Save, NoTable, NoProgress, Werror, Markdown, Color,
    AllDiagnostics
};

struct OptionInfo {
    Id id;
    const char* name;
    const char* shortName;  // or ""
    const char* value;      // the value's name, "" for a flag
    // One bit for each Command that accepts the option; ReadCommand refuses the option when the
    // bit of the line's command is clear.
    unsigned commands;
    const char* help;
};

// Help prints the options in this order. The range in the --frames text is written by hand while
// ParseFrames tests against kMaxFrames, so the two have to change together.
const OptionInfo kOptions[] = {
    {Id::Frames, "--frames", "", "N", Bit(Command::Run), "run N frames (1 to 1000000) instead of the scene's number"},
    {Id::Replay, "--replay", "", "FILE", Bit(Command::Run),
     "run the frames of a session vop-view recorded (--record)"},
    {Id::Show, "--show", "", "A,B,...", Bit(Command::Run),
     "show these channels instead of the scene's list (may be repeated)"},
    {Id::Csv, "--csv", "", "FILE", Bit(Command::Run), "write the values to FILE as CSV"},
    {Id::Svg, "--svg", "", "FILE", Bit(Command::Run), "write a picture of the values to FILE as SVG"},
    {Id::Save, "--save", "", "FILE", Bit(Command::Run), "save the graph as built, before its first frame, to FILE"},
    {Id::NoTable, "--no-table", "", "", Bit(Command::Run), "print no table of the values"},
    {Id::NoProgress, "--no-progress", "", "", Bit(Command::Run), "show no progress, even for long runs"},
    {Id::Werror, "--werror", "", "", Bit(Command::Run) | Bit(Command::Check),
     "treat warnings as errors (and do not run)"},
    {Id::Plugins, "--plugins", "", "DIR", Bit(Command::Run) | Bit(Command::Check) | Bit(Command::Plugins),
     "the plug-in folder (default: see below)"},
    {Id::AllDiagnostics, "--all-diagnostics", "", "", Bit(Command::Run) | Bit(Command::Check),
     "show every error and warning, not only the first 100"},
    {Id::Color, "--color", "", "WHEN", kAny, "colour the messages: auto (on a terminal), always or never"},
    {Id::Markdown, "--markdown", "", "", Bit(Command::Codes), "write the codes as a Markdown reference"},
    {Id::Help, "--help", "-h", "", kAny, "print this help and exit"},
    {Id::Version, "--version", "", "", kAny, "print the program's version and exit"},
};

const OptionInfo* FindOption(const std::string& arg) {
    // A long option is cut at its first '=', so "--csv=a.csv" is looked up as "--csv"; any other
    // word is compared whole. Without a '=' find gives npos and substr keeps the whole word.
    const std::string name = arg.compare(0, 2, "--") == 0 ? arg.substr(0, arg.find('=')) : arg;
    for (const OptionInfo& o : kOptions) {
        if (name == o.name || (o.shortName[0] != '\0' && name == o.shortName)) return &o;
    }
    return nullptr;
}

// The match is exact, case included. None stands for an unknown word; it has no row, so no word
// can name it.
Command CommandNamed(const std::string& word) {
    for (const CommandInfo& info : kCommands) {
        if (word == info.name) return info.command;
    }
    return Command::None;
}

std::vector<std::string> CommandNames() {
    std::vector<std::string> names;
    for (const CommandInfo& info : kCommands) names.push_back(info.name);
    return names;
}

// Null for None, which has no row; callers that use the result at once must hold a real command by
// then.
const CommandInfo* FindCommand(Command c) {
    for (const CommandInfo& info : kCommands) {
        if (info.command == c) return &info;
    }
    return nullptr;
}

std::string CommandsOf(unsigned bits) {
    std::vector<std::string> names;
    for (const CommandInfo& info : kCommands) {
        // The bit of None adds no name, as None has no row. The bits of --werror give run and
        // check.
        if ((bits & Bit(info.command)) != 0) names.push_back(info.name);
    }
    return JoinChoices(names, " and ");
}

// Lets a caller set its message and leave in one statement; error must not be null.
bool Fail(std::string* error, const std::string& message) {
    *error = message;
    return false;
}

bool ParseFrames(const std::string& text, std::int64_t* out) {
    // Only digits pass, so a sign, a space or a fraction is refused before the conversion. Twelve
    // digits fit a long long, so strtoll cannot overflow. "007" gives 7, while "0" passes here and
    // fails the range test below.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 12) return false;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value < 1 || value > kMaxFrames) return false;
    *out = value;
    return true;
}

// Empty parts are kept so that ApplyOption can notice them: "a,,b" gives a, an empty part and b,
// and an empty text gives one empty part.
std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : text) {
        if (c == ',') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

// Help and version answer whatever else the line holds; help tells of the
// command it is given with. True when the line asks for either.
bool HelpOrVersion(const std::vector<std::string>& args, CommandLine* line) {
    // Mistakes are passed over here, not reported, so a line with a misspelled command and --help
    // still gets the general help.
    Command first = Command::None;
    bool sawWord = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Words after "--" are positionals, so a file named --help does not ask for help.
        if (arg == "--") break;
        if (arg == "--help" || arg == "-h") line->help = true;
        if (arg == "--version") line->version = true;
        const OptionInfo* option = FindOption(arg);
        // Step over a value given as a word of its own: in "--csv --help" the second word is a
        // file name, and ReadWords reads it the same way.
        if (option != nullptr && option->value[0] != '\0' && arg.find('=') == std::string::npos) {
            ++i;  // its value
        } else if (!sawWord && !arg.empty() && arg[0] != '-') {
            // Only the first word that is not an option can be the command; later ones are its
            // arguments.
            sawWord = true;
            first = CommandNamed(arg);
        }
    }
    // "help --help" asks for the general help, which None stands for. The command is set even when
    // neither help nor version was asked for; ParseCommandLine clears it then.
    line->command = first == Command::Help ? Command::None : first;
    return line->help || line->version;
}

// An option as given, checked against the command once it is known.
struct Given {
    // Points into kOptions, so comparing two pointers tells whether two words gave the same
    // option.
    const OptionInfo* option;
    std::string spelled;
};

// What the words of the line are: the positionals in order and each option
// with its value put into line.
struct Words {
    std::vector<std::string> positionals;
    std::vector<Given> given;
    bool emptyShow = false;  // --show named an empty channel name
};

// One option's value into the line.
bool ApplyOption(const OptionInfo& option, std::string value, CommandLine* line, Words* words, std::string* error) {
    // A failure may leave line partly filled, since values are stored before the test after the
    // switch; ParseCommandLine then drops the whole line.
    switch (option.id) {
        case Id::Help: line->help = true; break;
        case Id::Version: line->version = true; break;
        case Id::Plugins: line->plugins = value; break;
        case Id::Csv: line->csv = value; break;
        case Id::Replay: line->replay = value; break;
        case Id::Svg: line->svg = value; break;
        case Id::Save: line->save = value; break;
        case Id::NoTable: line->noTable = true; break;
        case Id::NoProgress: line->noProgress = true; break;
        case Id::Werror: line->werror = true; break;
        case Id::Markdown: line->markdown = true; break;
        case Id::AllDiagnostics: line->allDiagnostics = true; break;
        case Id::Color:
            if (value == "auto") {
                line->color = ColorChoice::Auto;
            } else if (value == "always") {
                line->color = ColorChoice::Always;
            } else if (value == "never") {
                line->color = ColorChoice::Never;
            } else {
                return Fail(error, "option '--color' takes auto, always or never, not '" + value + "'" +
                                       DidYouMean(value, {"auto", "always", "never"}));
            }
            break;
        case Id::Frames:
            // An empty value fails here too, so it gets this message with the range and not the
            // general one after the switch.
            if (!ParseFrames(value, &line->frames)) {
                return Fail(error, "option '--frames' needs a whole number of frames from 1 to " +
                                       std::to_string(kMaxFrames) + ", not '" + value + "'");
            }
            break;
        case Id::Show:
            // The parts add to those of an earlier --show, so "--show a,b --show c" shows a, b and
            // c. An empty part is only noted: ReadCommand reports it once it knows that --show
            // suits the command at all.
            for (std::string& part : SplitList(value)) {
                if (part.empty()) {
                    words->emptyShow = true;
                } else {
                    line->show.push_back(std::move(part));
                }
            }
            break;
    }
    // --show is left out because SplitList has turned its empty value into an empty part, which is
    // already noted.
    if (option.value[0] != '\0' && value.empty() && option.id != Id::Show) {
        return Fail(error, "option '" + std::string(option.name) + "' needs a value, not an empty one");
    }
    return true;
}

// Every word of the line: options (with their values, given as
// "--name=value" or as the next word) into line, the rest positionals.
bool ReadWords(const std::vector<std::string>& args, CommandLine* line, Words* words, std::string* error) {
    bool onlyPositionals = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" is a positional, since it stands for standard input as a SOURCE. An empty
        // word counts as one too, not as an unknown option.
        if (onlyPositionals || arg == "-" || arg.empty() || arg[0] != '-') {
            words->positionals.push_back(arg);
            continue;
        }
        // Only the first "--" is dropped; a second one is caught by the test above and becomes a
        // positional.
        if (arg == "--") {
            onlyPositionals = true;
            continue;
        }
        std::string name = arg, value;
        bool hasValue = false;
        const std::size_t equals = arg.find('=');
        // Only the first '=' separates, so "--csv=a=b.csv" names the file a=b.csv. A short option
        // has no such form: "-h=x" is looked up whole and is unknown.
        if (arg.compare(0, 2, "--") == 0 && equals != std::string::npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
            hasValue = true;
        }
        const OptionInfo* option = FindOption(name);
        if (option == nullptr) {
            std::vector<std::string> names;
            for (const OptionInfo& o : kOptions) names.push_back(o.name);
            return Fail(error, "unknown option '" + name + "'" + DidYouMeanOrHolding(name, names));
        }
        const bool takesValue = option->value[0] != '\0';
        // hasValue tells of the '=', not of text after it, so "--werror=" is refused just like
        // "--werror=1".
        if (!takesValue && hasValue) return Fail(error, "option '" + std::string(option->name) + "' takes no value");
        if (takesValue && !hasValue) {
            if (i + 1 >= args.size()) {
                return Fail(error, "option '" + std::string(option->name) + "' needs a value: " + option->name + " " +
                                       option->value);
            }
            // The next word is taken whatever it looks like, which lets "--csv -" name standard
            // output. The increment keeps the loop from reading that word again as a positional or
            // an option.
            value = args[++i];
        }
        // --show may be repeated because its lists add up. Another option with a value would
        // silently lose its first one, so a repeat is an error even when both values are the same.
        for (const Given& g : words->given) {
            if (g.option == option && option->id != Id::Show && option->id != Id::Help) {
                return Fail(error, "option '" + std::string(option->name) + "' is given twice");
            }
        }
        words->given.push_back({option, name});
        if (!ApplyOption(*option, std::move(value), line, words, error)) return false;
    }
    return true;
}

// The command the first positional names, and every option given one of
// its own.
bool ReadCommand(const Words& words, CommandLine* line, std::string* error) {
    if (words.positionals.empty()) return Fail(error, "no command given");
    const std::string& word = words.positionals.front();
    line->command = CommandNamed(word);
    if (line->command == Command::None) {
        const std::vector<std::string> names = CommandNames();
        std::string hint = DidYouMean(word, names);
        // Offered only when no command name is close. The length test keeps size() - 5 from
        // wrapping below zero: "scene.toml" has 10 characters, so its ending is compared from
        // position 5.
        if (hint.empty() && (word.size() > 5 && (word.compare(word.size() - 5, 5, ".toml") == 0 ||
                                                 word.compare(word.size() - 4, 4, ".vop") == 0))) {
            hint = " (to run it: vop-demo run " + word + ")";
        }
        return Fail(error, "unknown command '" + word + "'" + hint + "; the commands are " + JoinChoices(names, " and "));
    }
    const CommandInfo& command = *FindCommand(line->command);
    // Runs after every word is read, so options before the command are checked like those after
    // it. The first unsuitable one is reported: in "--csv x check s.toml" that is --csv, which has
    // only the bit of run.
    for (const Given& g : words.given) {
        if ((g.option->commands & Bit(line->command)) == 0) {
            return Fail(error, "option '" + std::string(g.option->name) + "' does not apply to " + command.name +
                                   ", which has no use for it (it is an option of " + CommandsOf(g.option->commands) +
                                   "); 'vop-demo help " + command.name + "' lists the options of " + command.name);
        }
    }
    // Comes after the loop, so "check --show=" is told that --show belongs to run, not that a name
    // is empty.
    if (words.emptyShow) return Fail(error, "option '--show' names an empty channel name");
    return true;
}

// The command's arguments: the positionals after its name.
bool ReadArguments(const std::vector<std::string>& rest, CommandLine* line, std::string* error) {
    const CommandInfo& command = *FindCommand(line->command);
    switch (line->command) {
        case Command::Run:
        case Command::Check:
            if (rest.empty()) {
                return Fail(error, std::string(command.name) +
                                       " needs a SOURCE: a scene (.toml) or a project file (.vop), or - for standard "
                                       "input");
            }
            if (rest.size() > 1) {
                return Fail(error, std::string(command.name) + " takes one SOURCE, not also '" + rest[1] + "'");
            }
            // Stored as given: neither "-" nor the ending of the name is looked at here.
            line->source = rest[0];
            break;
        case Command::Codes:
            if (rest.size() > 1) return Fail(error, "codes takes at most one CODE, not also '" + rest[1] + "'");
            if (!rest.empty()) line->codeQuery = rest[0];
            if (line->markdown && !line->codeQuery.empty()) {
                return Fail(error, "codes --markdown writes the whole reference: give no CODE with it");
            }
            break;
        case Command::Plugins:
            if (!rest.empty()) return Fail(error, "plugins takes no argument, not '" + rest[0] + "'");
            break;
        case Command::Help: {
            // help COMMAND is COMMAND --help.
            if (rest.size() > 1) return Fail(error, "help takes at most one COMMAND, not also '" + rest[1] + "'");
            // Sets the same fields as HelpOrVersion does for --help, so the caller needs only one
            // path: "help run" gives help with the command Run, and "help" alone leaves None, the
            // general help.
            line->help = true;
            line->command = Command::None;
            if (!rest.empty()) {
                line->command = CommandNamed(rest[0]);
                if (line->command == Command::None) {
                    const std::vector<std::string> names = CommandNames();
                    return Fail(error, "help: unknown command '" + rest[0] + "'" + DidYouMean(rest[0], names) +
                                           "; the commands are " + JoinChoices(names, " and "));
                }
            }
            break;
        }
        // ParseCommandLine does not get here with None, because ReadCommand fails on it; the case
        // keeps the switch complete.
        case Command::None: break;
    }
    return true;
}

}  // namespace

bool ParseCommandLine(const std::vector<std::string>& args, CommandLine* out, std::string* error) {
    // Filled in place of out, so that out keeps its old contents when a step fails.
    CommandLine line;
    if (HelpOrVersion(args, &line)) {
        *out = line;
        return true;
    }
    // Clears what HelpOrVersion found in its quick scan; ReadCommand sets the command from the
    // positionals that ReadWords collects.
    line.command = Command::None;
    Words words;
    if (!ReadWords(args, &line, &words, error) || !ReadCommand(words, &line, error)) return false;
    // ReadCommand has already failed on an empty list, so there is a first positional to step
    // over.
    const std::vector<std::string> rest(words.positionals.begin() + 1, words.positionals.end());
    if (!ReadArguments(rest, &line, error)) return false;
    if (line.command == Command::Run) {
        // Standard output holds the table unless an output takes it.
        int toStdout = 0;
        // Each comparison adds 0 or 1, so two outputs on descriptor 1 make 2, and their texts
        // would mix in one stream. Testing run alone is enough: ReadCommand has refused these
        // options for the other commands.
        for (const std::string* path : {&line.csv, &line.svg, &line.save}) toStdout += NamedDescriptor(*path) == 1;
        if (toStdout > 1) return Fail(error, "only one of --csv, --svg and --save can write to standard output (-)");
    }
    *out = line;
    return true;
}

std::string UsageText() {
    std::string text = "Usage: vop-demo COMMAND [ARGUMENTS] [OPTIONS]\n\nCommands:\n";
    for (const CommandInfo& info : kCommands) {
        // A command without arguments, such as plugins, gets no space after its name. Heads under
        // 16 characters are padded to 16: "run SOURCE" has 10 and gets 6 spaces. A longer one
        // would get a single space.
        std::string head = std::string(info.name) + (info.arguments[0] ? " " : "") + info.arguments;
        text += "  " + head + std::string(head.size() < 16 ? 16 - head.size() : 1, ' ') + info.summary + "\n";
    }
    // HelpText searches for the start of this paragraph to cut it off, so its opening words have
    // to stay the same in both places.
    text += "\n'vop-demo --help' tells more: the options, examples and exit codes; 'vop-demo help COMMAND'\n"
            "tells one command's.\n";
    return text;
}

namespace {

struct Example {
    Command command;
    const char* line;
};

// Each line is printed as it stands, with its own indentation and newline. The command decides
// whose help shows it; the general help shows them all.
const Example kExamples[] = {
    {Command::Run, "  vop-demo run examples/picking.toml --svg picking.svg     run a scene, draw its values\n"},
    {Command::Run, "  vop-demo run scene.toml --frames 10 --show pick --csv -   ten frames of one channel as CSV\n"},
    {Command::Check, "  vop-demo check --werror scene.toml                        errors and warnings, no run\n"},
    {Command::Run, "  vop-demo run scene.toml --save scene.vop                  save the graph as a project file\n"},
    {Command::Run, "  vop-demo run scene.toml --replay s.session --csv -        a viewer's session, its values\n"},
    {Command::Run, "  cat scene.toml | vop-demo run -                           a scene from standard input\n"},
    {Command::Codes, "  vop-demo codes 19                                         what code 19 does and reads\n"},
    {Command::Plugins, "  vop-demo plugins --plugins build/bin                      the modules of another folder\n"},
};

std::string OptionsText(Command command) {
    std::string text;
    for (const OptionInfo& o : kOptions) {
        // None stands for the general help, which lists each option; a command's own help keeps
        // only those it accepts.
        if (command != Command::None && (o.commands & Bit(command)) == 0) continue;
        std::string head = std::string(o.shortName[0] ? std::string(o.shortName) + ", " : "") + o.name +
                           (o.value[0] ? " " : "") + o.value;
        // In the general help an option limited to some commands is followed by their names in
        // brackets. The help of a single command needs no such note.
        std::string where = o.commands == kAny || command != Command::None ? "" : " [" + CommandsOf(o.commands) + "]";
        text += "  " + head + std::string(head.size() < 20 ? 20 - head.size() : 1, ' ') + o.help + where + "\n";
    }
    return text;
}

// Closes the general help and each command's. It starts with a newline because the text before it
// ends with one, which leaves a blank line between them.
const char kExitCodes[] =
    "\nExit codes:\n"
    "  0    done (warnings may have been printed)\n"
    "  1    an error in the scene, the project file, the plug-in or an output (or a warning,\n"
    "       with --werror), or not enough memory\n"
    "  2    the command line is wrong\n"
    "  130  interrupted (Ctrl-C; 143 for SIGTERM): no temporary is left, and every output file is as\n"
    "       it was before the run or, when the interrupt came as the outputs took their places, every\n"
    "       one is new (the run says what it wrote); what went to standard output, a device or a pipe\n"
    "       stays written\n";

}  // namespace

std::string HelpText(Command command) {
    if (command != Command::None) {
        const CommandInfo& info = *FindCommand(command);
        std::string text = "Usage: vop-demo " + std::string(info.name) + (info.arguments[0] ? " " : "") +
                           info.arguments + " [OPTIONS]\n\n" + info.summary + ".\n";
        text += "\nOptions (before or after the command):\n" + OptionsText(command);
        if (command == Command::Run || command == Command::Check) {
            text += "\nSOURCE is a scene (.toml), a project file (.vop, or any file that starts with KELP), or - for\n"
                    "standard input.";
            // For check the newline merely ends the sentence, as check has no option that writes a
            // FILE.
            text += command == Command::Run ? " FILE may be - for standard output (then no table is printed).\n"
                                            : "\n";
        }
        // Collected first, so that a command without examples, such as help, gets no empty
        // heading.
        std::string examples;
        for (const Example& e : kExamples) {
            if (e.command == command) examples += e.line;
        }
        if (!examples.empty()) text += "\nExamples:\n" + examples;
        return text + kExitCodes;
    }
    std::string text =
        "vop-demo: the demo host of the vector operator channel module. It loads the module from its\n"
        "plug-in folder, builds a graph of channels from a scene (TOML) or a saved project file, runs it\n"
        "frame by frame and shows the values of the channels asked for: a table, CSV, an SVG picture.\n\n";
    // Reuses the usage up to the paragraph that recommends --help, which would point the reader
    // back to this very text. If the searched words were not found, find would give npos and the
    // whole usage would stay.
    text += UsageText().substr(0, UsageText().find("\n'vop-demo --help'"));
    text += "\nOptions (before or after the command):\n" + OptionsText(Command::None);
    text +=
        "\nSOURCE is a scene (.toml), a project file (.vop, or any file that starts with KELP), or - for\n"
        "standard input. FILE may be - for standard output (then no table is printed). The default\n"
        "plug-in folder is ../lib/vop-demo beside the program when it exists (an installed program),\n"
        "otherwise the program's own folder (a build). Messages are coloured on a terminal unless\n"
        "NO_COLOR is set (--color changes that).\n"
        "\nExamples:\n";
    for (const Example& e : kExamples) text += e.line;
    // Kept out of kExamples, so only the general help shows it.
    text += "  vop-demo help run                                         the options of run\n";
    return text + kExitCodes;
}

}  // namespace demo
