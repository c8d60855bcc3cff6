// The reference of the codes for users: docs/codes.md is what
// `vop-demo codes --markdown` writes from the operation list, and the
// example each code names shows it.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "codes.h"
#include "scene.h"
#include "support.h"

namespace {

using demo_test::ReadFile;

TEST(CodesReference, TheDocumentIsWhatTheProgramWrites) {
    const demo_test::HostRun run = demo_test::RunHost({"codes", "--markdown"});
    ASSERT_EQ(run.exit, 0) << run.err;
    EXPECT_TRUE(run.out == ReadFile(std::string(VOP_DOCS_DIR) + "/codes.md"))
        << "docs/codes.md is not current: write it with\n  vop-demo codes --markdown > docs/codes.md";
    // One row per code, with what it computes and the outcome without an
    // operand as the list gives it.
    for (const demo::OperationInfo& info : demo::Operations()) {
        const std::string row = "| " + std::to_string(info.code) + " | `" + info.name + "` | " + info.computes + " | ";
        EXPECT_NE(run.out.find(row), std::string::npos) << row;
    }
    EXPECT_NE(run.out.find("| `v0`, `v1`, `f0` | gives (0, 0, 0), keeps value | [interpolation.toml]"),
              std::string::npos);
    EXPECT_NE(run.out.find("| `camera`, `cursor`, `[m0]` | gives (0, 0, 0), keeps value | [picking.toml]"),
              std::string::npos);
}

TEST(CodesReference, EachCodesExampleHasAnOperatorOfThatCode) {
    std::set<std::string> named;
    for (const demo::OperationInfo& info : demo::Operations()) {
        SCOPED_TRACE(info.name);
        if (info.example[0] == '\0') {
            EXPECT_EQ(info.code, 18) << "only code 18, which does nothing, has no example";
            continue;
        }
        named.insert(info.example);
        demo::Scene scene;
        demo::Diagnostics diagnostics;
        ASSERT_TRUE(demo::ParseScene(ReadFile(demo_test::Example(info.example)), info.example, &scene, &diagnostics));
        bool found = false;
        for (const demo::OperatorDecl& op : scene.operators) found = found || op.code == info.code;
        EXPECT_TRUE(found) << info.example << " has no operator of code " << info.code;
    }
    // And every example shows some code.
    for (const auto& entry : std::filesystem::directory_iterator(VOP_EXAMPLES_DIR)) {
        if (entry.path().extension() != ".toml") continue;
        EXPECT_EQ(named.count(entry.path().filename().string()), 1u) << entry.path() << " is the example of no code";
    }
}

}  // namespace
