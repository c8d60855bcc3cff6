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

demo::Series VectorSeries(const std::string& name, std::int64_t frames, float scale, std::int32_t code = -1) {
    demo::Series s;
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
    demo::RunResult r;
    r.frames = 12;
    for (int i = 0; i < 7; ++i) r.series.push_back(VectorSeries("channel" + std::to_string(i), r.frames, -1234.5f));
    std::ostringstream out;
    demo::PrintTable(out, r);
    std::istringstream lines(out.str());
    std::vector<std::string> headers;
    std::size_t rows = 0;
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), demo::kTableColumns) << line;
        if (line.rfind("frame", 0) == 0) {
            headers.push_back(line);
        } else if (!line.empty()) {
            ++rows;
        }
    }
    ASSERT_GT(headers.size(), 1u) << out.str();
    EXPECT_EQ(rows, headers.size() * 12);
    // Each channel in one block, whole, and each once.
    for (int i = 0; i < 7; ++i) {
        const std::string name = "channel" + std::to_string(i);
        int blocks = 0;
        for (const std::string& h : headers) {
            const bool x = h.find(name + ".x") != std::string::npos, z = h.find(name + ".z") != std::string::npos;
            EXPECT_EQ(x, z) << h;
            blocks += x;
        }
        EXPECT_EQ(blocks, 1) << name;
    }
    // The last row of a block: frame 11 and the values of its channels.
    const std::string text = out.str();
    EXPECT_NE(text.find("\n   11    -13579.5    -13579.2    -13578.8"), std::string::npos) << text;
    // A narrow table stays one block.
    demo::RunResult narrow;
    narrow.frames = 2;
    narrow.series.push_back(VectorSeries("v", 2, 1.0f));
    std::ostringstream one;
    demo::PrintTable(one, narrow);
    EXPECT_EQ(one.str(), "frame  v.x       v.y       v.z\n    0    0  0.333333  0.666667\n    1    1   1.33333   1.66667\n");
}

}  // namespace
