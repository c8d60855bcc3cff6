// The pictures as a person sees them: each example's SVG rendered by
// headless Chromium (scripts/render-svg.sh), and every key of a panel's
// legend found in that panel's plot in the rendered pixels, so that no
// line is hidden, off its scale or missing. Also a picture of values that
// cannot be drawn as lines (infinities, NaN, 1e30), whose marks must show.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support.h"

namespace {

using demo_test::HostRun;
using demo_test::RunHost;
using demo_test::ShellQuote;
using demo_test::TempDir;

// Has the host write an SVG, reads its panels and legend keys as XML, renders it to a PNG through
// a script and counts the pixels near each key's colour inside the plot. ExpectEveryKeyShows joins
// these steps: the rectangles come from the SVG and the colours are counted in the image, which
// works only while one SVG unit is one pixel. Where there is no Chromium the pixel checks are left
// out, or fail if the environment variable CI is "true". The checks on the SVG's own text and size
// need no browser.
struct Key {
    std::string colour;  // "#rrggbb"
    std::string label;
};

// Filled by Panels from one panel group of the SVG. If the plot's attribute is missing, the zeros
// stay, and a plot without area holds no pixels, so its keys fail instead of passing unseen.
struct PanelInfo {
    std::string series;
    double x = 0, y = 0, w = 0, h = 0;  // the plot, in pixels
    std::vector<Key> keys;
};

// A missing attribute and an empty one both give "". xmlGetProp returns a string the caller owns,
// so it is copied before xmlFree.
std::string Attribute(const xmlNode* node, const char* name) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (value == nullptr) return "";
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

std::string Text(const xmlNode* node) {
    xmlChar* value = xmlNodeGetContent(node);
    std::string text = value != nullptr ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
}

// The panels of a picture with their plots and legend keys.
std::vector<PanelInfo> Panels(const std::string& svg, double* width, double* height) {
    std::vector<PanelInfo> panels;
    // The text is parsed from memory; the name "p.svg" only labels it in messages, and
    // XML_PARSE_NONET keeps the parser off the network.
    xmlDocPtr doc = xmlReadMemory(svg.data(), static_cast<int>(svg.size()), "p.svg", nullptr, XML_PARSE_NONET);
    // Text that is not well-formed XML ends here with no panels and leaves width and height as the
    // caller set them.
    if (doc == nullptr) return panels;
    const xmlNode* root = xmlDocGetRootElement(doc);
    *width = std::atof(Attribute(root, "width").c_str());
    *height = std::atof(Attribute(root, "height").c_str());
    // Only direct children of the root are looked at, so a panel nested in another group would not
    // be found.
    for (const xmlNode* n = root->children; n != nullptr; n = n->next) {
        // The blanks between elements are nodes of their own in libxml2 and are skipped by their
        // type.
        if (n->type != XML_ELEMENT_NODE || Attribute(n, "class") != "panel") continue;
        PanelInfo p;
        p.series = Attribute(n, "data-series");
        // Four numbers separated by blanks: "60 40 400 200" gives x 60, y 40, width 400 and height
        // 200.
        std::istringstream(Attribute(n, "data-plot")) >> p.x >> p.y >> p.w >> p.h;
        for (const xmlNode* c = n->children; c != nullptr; c = c->next) {
            if (c->type != XML_ELEMENT_NODE || Attribute(c, "class") != "key") continue;
            // A key's label is the next element after it, possibly with blank text nodes between,
            // so the order of the two in the SVG matters.
            const xmlNode* label = c->next;
            while (label != nullptr && label->type != XML_ELEMENT_NODE) label = label->next;
            // A key without a label is still kept and checked by colour; the label serves the
            // failure message.
            p.keys.push_back({Attribute(c, "fill"), label != nullptr ? Text(label) : ""});
        }
        panels.push_back(p);
    }
    xmlFreeDoc(doc);
    return panels;
}

// Three bytes for each pixel, row after row from the top, with no padding between rows.
struct Image {
    unsigned width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

bool ReadPng(const std::string& path, Image* image) {
    png_image png;
    // libpng's simplified reader expects the structure zeroed, with its version set, before the
    // first call.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
    // Set after the header is read, which fills in the file's own format, and before
    // PNG_IMAGE_SIZE, whose result depends on it.
    png.format = PNG_FORMAT_RGB;
    image->width = png.width;
    image->height = png.height;
    image->rgb.resize(PNG_IMAGE_SIZE(png));
    // A row stride of 0 means rows packed one after another, which the pixel index in CountColour
    // relies on.
    if (!png_image_finish_read(&png, nullptr, image->rgb.data(), 0, nullptr)) return false;
    return true;
}

// Pixels of the plot whose colour is within a small distance of the key's.
std::size_t CountColour(const Image& image, const PanelInfo& p, const std::string& colour) {
    // Skips the '#' and reads the rest as one hexadecimal number: "#102030" gives red 16, green 32
    // and blue 48.
    const unsigned long value = std::strtoul(colour.c_str() + 1, nullptr, 16);
    const int r = int(value >> 16 & 0xFF), g = int(value >> 8 & 0xFF), b = int(value & 0xFF);
    std::size_t count = 0;
    // Clamped before the conversion, since turning a negative double into an unsigned value is
    // undefined.
    const unsigned x0 = unsigned(std::max(0.0, p.x)), y0 = unsigned(std::max(0.0, p.y));
    // The far edges are cut to the image, so a plot that reaches beyond it cannot index past the
    // pixel buffer.
    const unsigned x1 = std::min(image.width, unsigned(p.x + p.w)), y1 = std::min(image.height, unsigned(p.y + p.h));
    for (unsigned y = y0; y < y1; ++y) {
        for (unsigned x = x0; x < x1; ++x) {
            const unsigned char* px = &image.rgb[(std::size_t(y) * image.width + x) * 3];
            // The margin of 24 on each channel lets in line edges that the browser blends slightly
            // with what lies behind them: red 100 matches 76 to 124.
            if (std::abs(px[0] - r) <= 24 && std::abs(px[1] - g) <= 24 && std::abs(px[2] - b) <= 24) ++count;
        }
    }
    return count;
}

// Only the exact value "true" counts. Elsewhere a missing browser lets the test pass without
// looking at pixels.
bool ChromiumWanted() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string(ci) == "true";
}

// Renders a picture and checks each panel's keys in its plot. Returns the
// panels found.
std::vector<PanelInfo> ExpectEveryKeyShows(const std::string& svgPath, const std::string& pngPath) {
    const std::string svg = demo_test::ReadFile(svgPath);
    double width = 0, height = 0;
    const std::vector<PanelInfo> panels = Panels(svg, &width, &height);
    // An EXPECT, because gtest's ASSERT macros return without a value and cannot be used in a
    // function that returns one.
    EXPECT_FALSE(panels.empty()) << svgPath;
    const std::string command = ShellQuote(std::string(VOP_SCRIPTS_DIR) + "/render-svg.sh") + " " +
                                ShellQuote(svgPath) + " " + ShellQuote(pngPath) + " 2>&1";
    const int status = std::system(command.c_str());
    // std::system gives a wait status, from which WEXITSTATUS takes the exit code; the script's 3
    // is handled here as "no Chromium".
    if (WEXITSTATUS(status) == 3) {
        if (ChromiumWanted()) ADD_FAILURE() << "no Chromium to render the pictures (scripts/deps.sh --pictures)";
        return {};
    }
    EXPECT_EQ(status, 0) << command;
    Image image;
    if (!ReadPng(pngPath, &image)) {
        ADD_FAILURE() << "cannot read " << pngPath;
        return {};
    }
    // A picture rendered at another scale would make the plot rectangles point at the wrong
    // pixels.
    EXPECT_EQ(image.width, unsigned(width));
    EXPECT_EQ(image.height, unsigned(height));
    for (const PanelInfo& p : panels) {
        // A panel without keys would otherwise pass, as the loop below would have nothing to look
        // for.
        EXPECT_FALSE(p.keys.empty()) << p.series;
        for (const Key& k : p.keys) {
            // A line wholly covered by another, or drawn outside the plot, leaves no pixels of its
            // colour. Asking for 6 keeps a stray pixel or two from counting as a line.
            EXPECT_GE(CountColour(image, p, k.colour), 6u)
                << svgPath << ": panel '" << p.series << "': no " << k.label << " (" << k.colour << ") in its plot";
        }
    }
    return panels;
}

class ExamplePicture : public ::testing::TestWithParam<const char*> {};

TEST_P(ExamplePicture, EveryLegendKeyShowsInItsPanel) {
    TempDir dir("picture");
    const std::string name = GetParam();
    const HostRun run = RunHost({"run", demo_test::Example(name + ".toml"), "--svg", dir / "p.svg", "--no-table"});
    ASSERT_EQ(run.exit, 0) << run.err;
    const std::vector<PanelInfo> panels = ExpectEveryKeyShows(dir / "p.svg", dir / "p.png");
    // The size is read from the SVG again, so the limits below are checked even where nothing was
    // rendered.
    double width = 0, height = 0;
    Panels(demo_test::ReadFile(dir / "p.svg"), &width, &height);
    // The examples fit a window of 1000 x 800.
    EXPECT_LE(width, 1000);
    EXPECT_LE(height, 800);
}

// Each name is an example without its ".toml" and becomes a test of its own.
INSTANTIATE_TEST_SUITE_P(Examples, ExamplePicture,
                         ::testing::Values("accumulate", "arithmetic", "filters", "interpolation", "matrix", "named",
                                           "object", "picking", "projection"));

TEST(Pictures, ValuesThatAreNoLinesAreMarkedWhereTheyFall) {
    TempDir dir("edge");
    // Frame 2 divides by zero: (+inf, +inf, NaN); "huge" is 1e30 at frame 3
    // among values near 1.
    const std::string scene = dir.Write("edge.toml", R"(title = "Values that cannot be drawn"
frames = 6
show = ["ratio", "huge"]
[[channel]]
name = "a"
type = "vector"
value = [2, 4, 0]
[[channel]]
name = "d"
type = "float"
value = { values = [1, 2, 0, 4, 5, 6] }
[[channel]]
name = "huge"
type = "vector"
value = { values = [[1, 2, 3], [2, 3, 1], [3, 1, 2], [1e30, 2, -1e30], [2, 1, 3], [3, 2, 1]] }
[[operator]]
name = "ratio"
operationType = 7
operands = { v0 = "a", f0 = "d" }
)");
    const HostRun run = RunHost({"run", scene, "--svg", dir / "edge.svg"});
    ASSERT_EQ(run.exit, 0) << run.err;
    const std::string svg = demo_test::ReadFile(dir / "edge.svg");
    // Expected from the scene: +inf and 1e30 lie above the scale, -1e30 below it, and 0 / 0 is
    // NaN.
    EXPECT_NE(svg.find("class='over'"), std::string::npos);
    EXPECT_NE(svg.find("class='under'"), std::string::npos);
    EXPECT_NE(svg.find("class='nan'"), std::string::npos);
    EXPECT_NE(svg.find(">+inf</text>"), std::string::npos);
    // The '>' and "</text>" fix both ends of the label, so "-1e+30" cannot satisfy the search for
    // "1e+30".
    EXPECT_NE(svg.find(">1e+30</text>"), std::string::npos);
    EXPECT_NE(svg.find(">-1e+30</text>"), std::string::npos);
    EXPECT_NE(svg.find("Marks:"), std::string::npos);
    // The ordinary values must still show as separate lines. On a scale stretched to 1e30, values
    // from 1 to 3 would fall on one line and hide each other.
    ExpectEveryKeyShows(dir / "edge.svg", dir / "edge.png");
}

}  // namespace
