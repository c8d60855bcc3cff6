// What a run shows: the table in blocks that fit 100 columns, and the
// picture's structure (panels by kind of space, whole-number frame ticks,
// marks for values that cannot be drawn, wrapped titles).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "output.h"

namespace {

// Builds a three-component channel whose value at frame f, component c is scale * f + c / 3,
// stored frame by frame so that the three values of a frame lie together. With scale -1234.5,
// frame 11 holds about -13579.5, -13579.17 and -13578.83. The default code of -1 gives a channel
// that is no operator; a code of 0 or more marks it as one.
vop_host::Series VectorSeries(const std::string& name, std::int64_t frames, float scale, std::int32_t code = -1) {
    vop_host::Series s;
    s.name = name;
    s.components = 3;
    s.code = code;
    s.isOperator = code >= 0;
    for (std::int64_t f = 0; f < frames; ++f) {
        for (int c = 0; c < 3; ++c) s.values.push_back(scale * float(f) + float(c) / 3.0f);
    }
    return s;
}

TEST(Table, WideTablesComeInBlocksOfWholeChannels) {
    vop_host::RunResult r;
    r.frames = 12;
    // Each name such as "channel0.x" takes 10 characters and two spaces, more than the values
    // need, so a channel is 36 wide. After the 5 of "frame", two channels end at column 77 and a
    // third would reach 113, so the seven cannot share a block.
    for (int i = 0; i < 7; ++i) r.series.push_back(VectorSeries("channel" + std::to_string(i), r.frames, -1234.5f));
    std::ostringstream out;
    demo::PrintTable(out, r);
    std::istringstream lines(out.str());
    std::vector<std::string> headers;
    std::size_t rows = 0;
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), demo::kTableColumns) << line;
        // Only a block's header starts with "frame" at column 0; any other line that isn't empty
        // counts as a row of values, and blank lines between blocks are skipped.
        if (line.rfind("frame", 0) == 0) {
            headers.push_back(line);
        } else if (!line.empty()) {
            ++rows;
        }
    }
    ASSERT_GT(headers.size(), 1u) << out.str();
    // Every block repeats all 12 frames, so a block that dropped or doubled a row would break this
    // product.
    EXPECT_EQ(rows, headers.size() * 12);
    // Each channel in one block, whole, and each once.
    for (int i = 0; i < 7; ++i) {
        const std::string name = "channel" + std::to_string(i);
        int blocks = 0;
        for (const std::string& h : headers) {
            // The first and last components stand for the whole channel: a header with one but not
            // the other means the channel was split between blocks.
            const bool x = h.find(name + ".x") != std::string::npos, z = h.find(name + ".z") != std::string::npos;
            EXPECT_EQ(x, z) << h;
            blocks += x;
        }
        EXPECT_EQ(blocks, 1) << name;
    }
    // The last row of a block: frame 11 and the values of its channels.
    const std::string text = out.str();
    // The leading newline ties the match to the start of a line, so that "11" inside another
    // number cannot satisfy it.
    EXPECT_NE(text.find("\n   11    -13579.5    -13579.2    -13578.8"), std::string::npos) << text;
    // A narrow table stays one block.
    vop_host::RunResult narrow;
    narrow.frames = 2;
    narrow.series.push_back(VectorSeries("v", 2, 1.0f));
    std::ostringstream one;
    demo::PrintTable(one, narrow);
    // A column is two spaces plus its widest cell, header included: v.x needs 3 characters, while
    // v.y needs 8 for "0.333333".
    EXPECT_EQ(one.str(), "frame  v.x       v.y       v.z\n    0    0  0.333333  0.666667\n    1    1   1.33333   1.66667\n");
}

// The numbers under the frame axis of every panel.
std::vector<std::string> FrameTicks(const std::string& svg) {
    std::vector<std::string> ticks;
    // The match depends on the exact order and quoting of these attributes. If the writer changes
    // them the result is empty, which the caller must check.
    const std::string mark = "text-anchor='middle' class='tick'>";
    for (std::size_t at = svg.find(mark); at != std::string::npos; at = svg.find(mark, at + 1)) {
        const std::size_t from = at + mark.size();
        ticks.push_back(svg.substr(from, svg.find('<', from) - from));
    }
    return ticks;
}

TEST(Picture, FramesAreWholeNumbersOnTheAxis) {
    // Short runs matter most: with one frame the only label allowed is 0, and with two only 0 and
    // 1, so an axis that divided its range evenly into more parts would show fractions.
    for (std::int64_t frames = 1; frames <= 120; ++frames) {
        SCOPED_TRACE(frames);
        vop_host::RunResult r;
        r.frames = frames;
        r.series.push_back(VectorSeries("v", frames, 0.5f));
        std::ostringstream out;
        demo::WriteSvg(out, r, "s.toml");
        const std::vector<std::string> ticks = FrameTicks(out.str());
        // Without this, a picture with no labels at all would pass, as the loop below would check
        // nothing.
        ASSERT_FALSE(ticks.empty());
        for (const std::string& t : ticks) {
            // Digits only: this turns down a fraction, a sign and an exponent alike. Frames count
            // from 0, so the last label allowed is frames - 1.
            EXPECT_EQ(t.find_first_not_of("0123456789"), std::string::npos) << t;
            EXPECT_LT(std::stoll(t), frames) << t;
        }
    }
}

TEST(Picture, EachChannelHasAPanelThatNamesItsSpace) {
    vop_host::RunResult r;
    r.frames = 3;
    // The first line ends after "goes on", at 79 characters; adding " and" would make 83, past the
    // limit of 80, so the second line starts with "and on about".
    r.title = "A title long enough to need more than one line in the picture, since it goes on and on about "
              "what the scene shows";
    r.series.push_back(VectorSeries("point", 3, 1.0f));
    r.series.push_back(VectorSeries("ndc", 3, 0.1f, 15));
    r.series.push_back(VectorSeries("screen", 3, 100.0f, 27));
    r.series.push_back(VectorSeries("back", 3, 1.0f, 16));
    std::ostringstream out;
    demo::WriteSvg(out, r, "s.toml");
    const std::string svg = out.str();
    std::size_t panels = 0;
    for (std::size_t at = svg.find("<g class='panel'"); at != std::string::npos; at = svg.find("<g class='panel'", at + 1)) {
        ++panels;
    }
    EXPECT_EQ(panels, 4u);
    // The three bytes are a dash in UTF-8, and the space after them ends the last hex escape. The
    // tail of the match requires another text element directly below the heading.
    EXPECT_NE(svg.find("ndc \xE2\x80\x94 code 15 ProjectVector</text>\n<text x='"), std::string::npos);
    EXPECT_NE(svg.find("class='space'>device coordinates: x, y from -1 to 1, z depth 0 to 1<"), std::string::npos);
    EXPECT_NE(svg.find("class='space'>screen: pixels of the screen matrix, y down; z depth<"), std::string::npos);
    EXPECT_NE(svg.find("class='space'>world coordinates<"), std::string::npos);
    // The title in two lines, none cut.
    EXPECT_NE(svg.find("class='title'>A title long enough"), std::string::npos);
    // The closing tag right after the last word shows that the title ends there whole, not
    // shortened.
    EXPECT_NE(svg.find("class='title'>and on about what the scene shows</text>"), std::string::npos) << svg.substr(0, 800);
    // Four panels fit a window of 1000 x 800.
    const std::size_t h = svg.find("height='");
    // Takes the first height in the text as that of the whole picture; 8 is the length of
    // "height='", and stod stops at the closing quote.
    EXPECT_LE(std::stod(svg.substr(h + 8)), 800.0);
}

// The title's lines in the picture.
std::vector<std::string> TitleLines(const std::string& title) {
    vop_host::RunResult r;
    r.frames = 1;
    r.title = title;
    r.series.push_back(VectorSeries("v", 1, 1.0f));
    std::ostringstream out;
    demo::WriteSvg(out, r, "s.toml");
    const std::string svg = out.str(), head = "class='title'>";
    std::vector<std::string> lines;
    // The body moves past the match before the next search, so this search needs no + 1 to get on.
    for (std::size_t at = svg.find(head); at != std::string::npos; at = svg.find(head, at)) {
        at += head.size();
        lines.push_back(svg.substr(at, svg.find("</text>", at) - at));
    }
    return lines;
}

// Titles wrap at 80 characters (not bytes): a line of exactly 80 fits, a
// word longer than a line is cut into lines of 80 and its rest goes on
// with the words after it, nothing lost.
TEST(Picture, TitlesWrapAtEightyCharacters) {
    const std::string e = "\xC3\xA9";  // one character, two bytes
    auto times = [](const std::string& text, std::size_t n) {
        std::string out;
        for (std::size_t i = 0; i < n; ++i) out += text;
        return out;
    };
    // The limit counts the joining space. 170 x's leave a rest of 10, and 10 + 1 + 69 is exactly
    // 80, so the y's join it; with 70 y's it would be 81 and they start a new line. A word too
    // long for any line starts on its own line, so "short" stays alone although 74 more characters
    // would fit. The two-byte case cuts after 80 characters, which is 160 bytes, never inside a
    // character.
    const struct {
        const char* what;
        std::string title;
        std::vector<std::string> lines;
    } cases[] = {
        {"80 characters in two words", times("a", 40) + " " + times("b", 39), {times("a", 40) + " " + times("b", 39)}},
        {"81 characters in two words", times("a", 40) + " " + times("b", 40), {times("a", 40), times("b", 40)}},
        {"a word of 80", times("w", 80), {times("w", 80)}},
        {"a word of 81", times("w", 81), {times("w", 80), "w"}},
        {"a word of 170, its rest and a word filling the line",
         times("x", 170) + " " + times("y", 69),
         {times("x", 80), times("x", 80), times("x", 10) + " " + times("y", 69)}},
        {"a word of 170, its rest and a word one too long",
         times("x", 170) + " " + times("y", 70),
         {times("x", 80), times("x", 80), times("x", 10), times("y", 70)}},
        {"a word of 100 two-byte characters", times(e, 100), {times(e, 80), times(e, 20)}},
        {"a line, then a word longer than a line", "short " + times("z", 90), {"short", times("z", 80), times("z", 10)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Comparing whole vectors checks the number and order of the lines too, so an extra empty
        // line fails.
        EXPECT_EQ(TitleLines(c.title), c.lines);
    }
}

}  // namespace
