// The host against bad and hostile input: every kind of file as a source,
// values at the ends of their ranges, runs too large to keep, and names of
// any bytes, which reach the terminal, the CSV and the SVG escaped.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <sys/stat.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "channel_types.h"
#include "escape.h"
#include "framework/project_file.h"
#include "kel/guids.h"
#include "platform/software_device.h"
#include "scene.h"
#include "support.h"

namespace {

using demo_test::Example;
using demo_test::HostRun;
using demo_test::ReadFile;
using demo_test::RunHost;
using demo_test::ShellQuote;
using demo_test::TempDir;

// A project file of the host's own channel types (no operators), built by
// make after the settings channel, saved to path.
void SaveProject(const std::string& path, vop_host::SceneSettings settings,
                 const std::function<void(Kel_Framework&)>& make) {
    Kel_Framework fw;
    vop_host::RegisterHostTypes(fw);
    Kel_HostScope scope(&fw);
    // The settings go in first, so the channels that make adds follow them in the framework. The
    // host types are registered and the scope opened before any channel is adopted.
    fw.AdoptChannel(new vop_host::SceneSettingsChannel(std::move(settings)), vop_host::SceneSettingsGuid);
    make(fw);
    std::string error;
    // ASSERT_TRUE returns from this function only: after a failed save the caller still goes on,
    // with the failure already recorded.
    ASSERT_TRUE(Kel_SaveProjectFile(fw, path, &error)) << error;
}

Kel_Channel* AddVector(Kel_Framework& fw, const std::string& name, vop_host::Track track) {
    Kel_Channel* channel = fw.AdoptChannel(new vop_host::AnimatedVectorChannel(std::move(track)), vop_host::AnimatedVectorGuid);
    // The name passes as a C string, so it would end at its first zero byte; names used in these
    // tests must not hold one.
    channel->SetChannelName(name.c_str());
    return channel;
}

vop_host::SceneSettings Showing(std::vector<std::string> show, std::int64_t frames) {
    vop_host::SceneSettings s;
    s.show = std::move(show);
    s.frames = frames;
    return s;
}

// The picking example with the window and the cursor near opposite ends
// of the int32 range: the conversion to client coordinates must not
// overflow.
std::string FarCursorScene() {
    // Client x at frame 0 is 2000000000 - (-2000000000) = 4000000000, past 2147483647. The second
    // key's 1e10 does not fit int32 even before the subtraction.
    return R"(frames = 3
[camera]
eye = [0, 0, -10]
at = [0, 0, 0]
window = [-2000000000, 0]
[cursor]
path = { keys = [ { frame = 0, value = [2000000000, 300] }, { frame = 2, value = [1e10, 300] } ] }
[[operator]]
name = "pick"
operationType = 19
)";
}

// A project whose cursor state is the given value: saved with a whole
// number, which the saver accepts, then changed in the file's bytes.
void CursorProject(const std::string& path, float state) {
    // 12345 is exact as a float, so its four bytes can be searched for in the saved file. They
    // must not turn up earlier in the file by chance, since the first match is the one changed.
    const float marker = 12345.0f;
    SaveProject(path, Showing({"v"}, 2), [&](Kel_Framework& fw) {
        vop_host::CursorConfig cursor;
        cursor.state = vop_host::Track::FromKeys(vop_host::Track::Mode::Steps, 1, {0}, {marker});
        fw.AdoptChannel(new vop_host::CursorPathChannel(cursor), vop_host::CursorPathGuid)->SetChannelName("cursor");
        AddVector(fw, "v", vop_host::Track::Constant({1, 2, 3}));
    });
    std::string bytes = ReadFile(path);
    // This compares raw memory, so it relies on the saver writing floats in this machine's byte
    // order. If it did not, the next assertion would stop the function before npos is used as an
    // index.
    const std::size_t at = bytes.find(std::string(reinterpret_cast<const char*>(&marker), 4));
    ASSERT_NE(at, std::string::npos);
    // Four bytes replace four, so the file keeps its length and all other bytes their places.
    // Copying the bytes also carries a NaN over unchanged, with no conversion to text.
    std::memcpy(&bytes[at], &state, 4);
    // The stream is a temporary, closed at the end of this statement, so the file is complete on
    // disk before the host is started on it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// libxml2's messages would go to standard error; the test's own say enough.
void QuietXmlErrors(void*, const char*, ...) {}

// One row of the table below. The setup runs first, in a fresh folder, and what it returns and
// leaves in *input make up the command; exit and message are then compared with the result.
struct BadInput {
    const char* name;
    // Prepares the folder and returns the arguments; *input may name a
    // shell command whose output the host reads on its standard input.
    std::function<std::vector<std::string>(const TempDir&, std::string* input)> setup;
    // Rows expecting 0 leave the message empty, which matches any text, and are held to a check of
    // standard output instead.
    int exit;
    // Expected in standard error; "{dir}" stands for the folder.
    std::string message;
};

// The lambdas run only when the test reaches their row. Limits appear as plain numbers in the
// expected messages, so changing a limit in the host means changing the text here too.
const BadInput kBadInputs[] = {
    {"a folder named like a project file",
     [](const TempDir& d, std::string*) {
         std::filesystem::create_directory(d / "x.vop");
         return std::vector<std::string>{"run", d / "x.vop"};
     },
     1, "vop-demo: {dir}/x.vop: is a folder, not a file that can be read"},
    {"a folder checked",
     [](const TempDir& d, std::string*) {
         std::filesystem::create_directory(d / "scene.toml");
         return std::vector<std::string>{"check", d / "scene.toml"};
     },
     1, "vop-demo: {dir}/scene.toml: is a folder, not a file that can be read"},
    {"/dev/null", [](const TempDir&, std::string*) { return std::vector<std::string>{"run", "/dev/null"}; }, 1,
     "vop-demo: /dev/null: is a device, not a file that can be read"},
    {"/dev/zero", [](const TempDir&, std::string*) { return std::vector<std::string>{"run", "/dev/zero"}; }, 1,
     "vop-demo: /dev/zero: is a device, not a file that can be read"},
    {"a file longer than any project",
     [](const TempDir& d, std::string*) {
         { std::ofstream(d / "huge.vop", std::ios::binary) << "KELP"; }
         // One byte past the limit is the smallest size to be refused. Growing the file by
         // resizing fills it with zeros, without writing 256 MiB through a stream.
         std::filesystem::resize_file(d / "huge.vop", kKelProjectMaxFileBytes + 1);
         return std::vector<std::string>{"run", d / "huge.vop"};
     },
     1, "vop-demo: {dir}/huge.vop: more than 268435456 bytes, more than this input may hold"},
    {"a scene longer than a scene may be",
     [](const TempDir& d, std::string*) {
         { std::ofstream(d / "huge.toml", std::ios::binary) << "# "; }
         // The limit for a scene is 67108864 bytes, a quarter of a project file's, so this file of
         // 67108865 would pass as a project but not as a scene.
         std::filesystem::resize_file(d / "huge.toml", vop_host::kMaxSceneBytes + 1);
         return std::vector<std::string>{"check", d / "huge.toml"};
     },
     1, "vop-demo: {dir}/huge.toml: a scene of 67108865 bytes, more than the 67108864 a scene may hold (a project "
        "file may hold up to 268435456)"},
    {"standard input longer than any project",
     [](const TempDir&, std::string* input) {
         *input = "head -c 268435460 /dev/zero";
         // The command gives 268435460 bytes, four past the limit. A stream has no size to ask for
         // beforehand, so the excess can only be noticed while reading.
         return std::vector<std::string>{"run", "-"};
     },
     1, "vop-demo: <stdin>: more than 268435456 bytes, more than this input may hold"},
    {"a scene on standard input",
     [](const TempDir&, std::string* input) {
         *input = "cat " + ShellQuote(Example("named.toml"));
         return std::vector<std::string>{"run", "-"};
     },
     0, ""},
    {"a scene through a pipe named by its descriptor, as <(...) gives it",
     [](const TempDir&, std::string* input) {
         *input = "cat " + ShellQuote(Example("named.toml"));
         return std::vector<std::string>{"run", "/dev/fd/0"};
     },
     0, ""},
    {"a scene through a named pipe",
     [](const TempDir& d, std::string* input) {
         ::mkfifo((d / "fifo").c_str(), 0600);
         *input = "cat " + ShellQuote(Example("named.toml")) + " > " + ShellQuote(d / "fifo") + " & true";
         // Opening a named pipe for writing blocks until a reader opens it, so the cat above runs
         // in the background. The command itself prints nothing: the scene reaches the host
         // through the pipe's path, not standard input.
         return std::vector<std::string>{"run", d / "fifo"};
     },
     0, ""},
    {"errors in a scene on standard input name it",
     [](const TempDir&, std::string* input) {
         *input = "printf 'frames = 0\\n'";
         // The expected position 1:10 is that of the value: in "frames = 0" the zero is the tenth
         // character.
         return std::vector<std::string>{"check", "-"};
     },
     1, "<stdin>:1:10: error: frames must lie in 1 to 1000000, not 0"},
    {"a window beyond the int32 range",
     [](const TempDir& d, std::string*) {
         return std::vector<std::string>{
             "run", d.Write("window.toml", "[camera]\neye = [0, 0, -10]\nat = [0, 0, 0]\nwindow = [3e9, 0]\n"
                                           "[[operator]]\nname = \"p\"\noperationType = 15\n")};
     },
     1, "window.toml:4:10: error: camera.window must be two whole numbers of pixels, from -2147483648 to 2147483647"},
    {"a cursor state beyond the int32 range",
     [](const TempDir& d, std::string*) {
         // 2147483648 is one more than the largest int32, the first whole number above the range.
         return std::vector<std::string>{
             "run", d.Write("state.toml", "[cursor]\npath = [1, 2]\nstate = 2147483648\n[[operator]]\nname = \"p\"\n"
                                          "operationType = 19\n")};
     },
     1, "state.toml:3:9: error: cursor.state must be a whole number"},
    {"a window and a cursor at opposite ends of the range",
     [](const TempDir& d, std::string*) {
         // Unlike the two rows above, each window coordinate here is within range by itself; only
         // the difference overflows, so the run must succeed.
         return std::vector<std::string>{"run", d.Write("far.toml", FarCursorScene())};
     },
     0, ""},
    {"key frames at both ends of the int32 range",
     [](const TempDir& d, std::string*) {
         // The keys lie 4294967295 frames apart, more than an int32 holds, so interpolating
         // between them needs wider arithmetic. Each key has three values, hence six for two keys.
         SaveProject(d / "keys.vop", Showing({"v"}, 3), [](Kel_Framework& fw) {
             AddVector(fw, "v",
                       vop_host::Track::FromKeys(vop_host::Track::Mode::Keys, 3, {INT_MIN, INT_MAX}, {0, 0, 0, 4, 4, 4}));
         });
         return std::vector<std::string>{"run", d / "keys.vop"};
     },
     0, ""},
    {"4096 names shown for a million frames",
     [](const TempDir& d, std::string*) {
         // A name shown repeatedly counts each time: 4096 names of 3 values are 12288 columns, and
         // a million frames make 12288000000 values. That product does not fit 32 bits, so a
         // narrow multiplication could slip under the limit.
         SaveProject(d / "wide.vop", Showing(std::vector<std::string>(4096, "v"), 1000000), [](Kel_Framework& fw) {
             AddVector(fw, "v", vop_host::Track::Constant({1, 2, 3}));
         });
         return std::vector<std::string>{"run", d / "wide.vop"};
     },
     1,
     "the run would keep 12288000000 values (1000000 frames of 12288 columns), more than the 67108864 this host keeps"},
    {"a scene too large to keep",
     [](const TempDir&, std::string*) {
         // 23 names of 3 columns give 69 columns and 69000000 values, just over the 67108864 kept.
         // With 22 names it would be 66000000, which fits.
         std::string show = "sum";
         for (int i = 1; i < 23; ++i) show += ",sum";
         return std::vector<std::string>{"run", Example("named.toml"), "--frames", "1000000", "--show", show};
     },
     1, "the run would keep 69000000 values (1000000 frames of 69 columns)"},
    {"a cursor state of 1e10 in a project file",
     [](const TempDir& d, std::string*) {
         // 1e10 is exact as a float, so the message can be expected with all its digits.
         CursorProject(d / "state.vop", 1e10f);
         return std::vector<std::string>{"run", d / "state.vop"};
     },
     1, "state: a cursor state of 10000000000.000000, not a whole number from -2147483648 to 2147483647"},
    {"a cursor state of NaN in a project file",
     [](const TempDir& d, std::string*) {
         // Comparisons with NaN are false, so a check that only looks for values below or above
         // the range would let it through.
         CursorProject(d / "state.vop", std::numeric_limits<float>::quiet_NaN());
         return std::vector<std::string>{"check", d / "state.vop"};
     },
     1, "state: a cursor state of nan, not a whole number"},
};

TEST(HostileInput, BadInputsGetAClearMessageAndExitCode) {
    for (const BadInput& c : kBadInputs) {
        SCOPED_TRACE(c.name);
        // A new folder for each row keeps files of the same name, such as the two state.vop,
        // apart.
        TempDir dir("bad");
        std::string input;
        const std::vector<std::string> args = c.setup(dir, &input);
        const HostRun run = RunHost(args, {}, input);
        EXPECT_EQ(run.exit, c.exit) << run.err;
        std::string message = c.message;
        const std::size_t at = message.find("{dir}");
        if (at != std::string::npos) message.replace(at, 5, dir.Path().string());
        // EXPECT rather than ASSERT, so one failing row does not keep the remaining rows from
        // running.
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
        if (c.exit == 0) {
            EXPECT_NE(run.out.find("frame"), std::string::npos) << run.out;
        }
    }
}

// Values from input converted without undefined behaviour: held to the
// int32 range, NaN as 0.
TEST(HostileInput, ConversionsOfInputValuesStayInRange) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct {
        float in;
        // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3, where rounding to even would
        // give 2 and -2. Truncation drops the fraction towards zero.
        std::int32_t rounded, truncated;
        // True only for a value that is both whole and within int32. INT_MAX itself becomes 2^31
        // as a float, so a plain comparison with it in float would wrongly admit 2147483648.
        bool whole;
    } cases[] = {
        {2.5f, 3, 2, false},
        {-2.5f, -3, -2, false},
        {1.9f, 2, 1, false},
        {2147483520.0f, 2147483520, 2147483520, true},  // the largest float below 2^31
        {2147483648.0f, INT_MAX, INT_MAX, false},       // 2^31
        {-2147483648.0f, INT_MIN, INT_MIN, true},
        {1e10f, INT_MAX, INT_MAX, false},
        {-1e10f, INT_MIN, INT_MIN, false},
        {inf, INT_MAX, INT_MAX, false},
        {-inf, INT_MIN, INT_MIN, false},
        {nan, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(vop_host::RoundToInt32(c.in), c.rounded);
        EXPECT_EQ(vop_host::TruncateToInt32(c.in), c.truncated);
        EXPECT_EQ(vop_host::IsInt32(c.in), c.whole);
    }

    // The window's client point, held to the range of LONG.
    Kel_SoftwareWindow window(-2000000000, 0);
    // x becomes 2000000000 + 2000000000 = 4000000000, held to INT_MAX, while y is 5 - 0 and stays
    // exact.
    POINT p{2000000000, 5};
    window.ScreenToClient(&p);
    EXPECT_EQ(p.x, INT_MAX);
    EXPECT_EQ(p.y, 5);
    // The same at the other end: x would be -4000000000 and is held to INT_MIN, and y is 420 - 50
    // = 370.
    window.MoveTo(2000000000, 50);
    p = POINT{-2000000000, 420};
    window.ScreenToClient(&p);
    EXPECT_EQ(p.x, INT_MIN);
    EXPECT_EQ(p.y, 370);

    // Keys at both ends of the int32 range: frame 0 lies half way.
    const vop_host::Track keys = vop_host::Track::FromKeys(vop_host::Track::Mode::Keys, 1, {INT_MIN, INT_MAX}, {0.0f, 4.0f});
    // Frame 0 is 2147483648 frames into a span of 4294967295, a hair over half, so the result is 2
    // only to float precision.
    EXPECT_FLOAT_EQ(keys.At(0)[0], 2.0f);
    EXPECT_EQ(keys.At(INT_MAX)[0], 4.0f);
    // At takes frames wider than int32; past the last key the track keeps that key's value.
    EXPECT_EQ(keys.At(std::int64_t{INT_MAX} + 10)[0], 4.0f);
}

TEST(Escaping, TerminalTextKeepsPrintableTextAndEscapesTheRest) {
    // Escaping works byte by byte, as \x and two capital hex digits. Valid UTF-8 is kept unless it
    // encodes a control or a noncharacter: U+009B is well formed, yet both its bytes are escaped.
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"plain name_1-2", "plain name_1-2"},
        {"\x1B[31mred", "\\x1B[31mred"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"tab\there\r\n", "tab\\x09here\\x0D\\x0A"},
        {"del\x7F", "del\\x7F"},
        {"caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x99\x82", "caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x99\x82"},  // UTF-8 stays
        {"c1 \xC2\x9B", "c1 \\xC2\\x9B"},                  // U+009B, the 8-bit CSI
        {"lone \x9B", "lone \\x9B"},                       // the raw 8-bit CSI
        {"cut \xE2\x80", "cut \\xE2\\x80"},                // a truncated sequence
        {"overlong \xC0\xAF", "overlong \\xC0\\xAF"},      // "/" in two bytes
        {"surrogate \xED\xA0\x80", "surrogate \\xED\\xA0\\x80"},
        {"not a character \xEF\xBF\xBF", "not a character \\xEF\\xBF\\xBF"},
    };
    for (const auto& c : cases) EXPECT_EQ(vop_host::TerminalText(c.in), c.out) << c.in;
    EXPECT_EQ(vop_host::CsvField("a,b"), "\"a,b\"");
    EXPECT_EQ(vop_host::CsvField("say \"hi\""), "\"say \"\"hi\"\"\"");
    // A line break is escaped rather than quoted, so a record stays on one line; the result then
    // holds nothing that needs quotes.
    EXPECT_EQ(vop_host::CsvField("line\nbreak"), "line\\x0Abreak");
    EXPECT_EQ(vop_host::CsvField(" padded"), "\" padded\"");
    // Both kinds of quote are replaced as well, so the text also fits inside an attribute value.
    EXPECT_EQ(vop_host::XmlText("<a href='x'>&\"</a>"), "&lt;a href=&apos;x&apos;&gt;&amp;&quot;&lt;/a&gt;");
}

// Every byte but zero, in one name, and invalid UTF-8: the picture must be
// well-formed XML, as libxml2 reads it, and the table and CSV must carry
// no control byte.
TEST(Escaping, NamesOfAnyBytesGiveAWellFormedPictureAndCleanText) {
    std::string every;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // not end. Zero is left out since names are passed as C strings.
    for (int b = 1; b < 256; ++b) every.push_back(static_cast<char>(b));
    // The other names try markup, a lead byte followed by "(" and stray continuation bytes, an
    // entity that must itself be escaped, and finally U+FFFE and a sequence past U+10FFFF, neither
    // of which XML allows.
    const std::vector<std::string> names = {every, "]]></text><script>x</script>", "\xC3\x28\xA0\xA1", "&amp;\"'",
                                            "\xEF\xBF\xBE\xF4\x90\x80\x80"};
    TempDir dir("names");
    vop_host::SceneSettings settings = Showing(names, 3);
    settings.title = every;
    SaveProject(dir / "names.vop", settings, [&](Kel_Framework& fw) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            AddVector(fw, names[i], vop_host::Track::Ramp({float(i), 0, 0}, {1, 1, 1}));
        }
    });
    const HostRun run = RunHost({"run", dir / "names.vop", "--svg", dir / "names.svg", "--csv", dir / "names.csv"});
    ASSERT_EQ(run.exit, 0) << run.err;
    const std::string csv = ReadFile(dir / "names.csv");
    // The bytes are read as unsigned char: as a signed char, those of UTF-8 text would be negative
    // and count as below 0x20. The newline is the one control byte let through, as it ends lines.
    for (const std::string* text : {&run.out, &run.err, &csv}) {
        for (unsigned char c : *text) {
            EXPECT_FALSE((c < 0x20 && c != '\n') || c == 0x7F) << "control byte " << int(c) << " in\n" << *text;
        }
    }
    // Shows that the escape byte was written out in visible form, not merely dropped.
    EXPECT_NE(run.out.find("\\x1B"), std::string::npos);

    const std::string svg = ReadFile(dir / "names.svg");
    xmlSetGenericErrorFunc(nullptr, QuietXmlErrors);
    // Without the recovery option, libxml2 returns null for XML that is not well formed, which
    // makes this the actual check. NOENT replaces entities by their text, and NONET forbids
    // network access.
    xmlDocPtr doc = xmlReadMemory(svg.data(), static_cast<int>(svg.size()), "names.svg", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOENT);
    ASSERT_NE(doc, nullptr) << "not well-formed XML:\n" << svg.substr(0, 2000);
    const xmlNode* root = xmlDocGetRootElement(doc);
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(root->name), "svg");
    // The legend holds the names as text, not as markup.
    int scripts = 0;
    // A std::function, because the lambda has to call itself by name. The loop goes along siblings
    // and the recursion goes down to children, so a script element at any depth is counted.
    std::function<void(const xmlNode*)> walk = [&](const xmlNode* n) {
        for (; n != nullptr; n = n->next) {
            if (n->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(n->name), "script") == 0) {
                ++scripts;
            }
            walk(n->children);
        }
    };
    walk(root);
    EXPECT_EQ(scripts, 0);
    // The document owns root and every node walked, so it is freed only after the last use of
    // them.
    xmlFreeDoc(doc);
}

}  // namespace
