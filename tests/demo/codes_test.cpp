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
    for (const vop_host::OperationInfo& info : vop_host::Operations()) {
        const std::string row = "| " + std::to_string(info.code) + " | `" + info.name + "` | " + info.computes + " | ";
        EXPECT_NE(run.out.find(row), std::string::npos) << row;
    }
    EXPECT_NE(
        run.out.find("| `v0`, `v1`, `f0` | gives (0, 0, 0), keeps value | as its operands | [interpolation.toml]"),
        std::string::npos);
    // What the optional operands give without them, and the result's space.
    EXPECT_NE(run.out.find("| `camera`, `cursor`, `[m0]` | gives (0, 0, 0), keeps value; without `[m0]`: it picks "
                           "in the plane z = 0 of the world | world | [picking.toml]"),
              std::string::npos);
    EXPECT_NE(run.out.find("| `v0`, `[time]` | gives (0, 0, 0), keeps value; without `[time]`: the result is "
                           "computed without the time step, and stored | as its operands |"),
              std::string::npos);
    EXPECT_NE(run.out.find("| `v0`, `camera` | keeps value | the screen matrix's | [projection.toml]"),
              std::string::npos);
    // Each code's arithmetic, a bar in it kept inside its cell.
    for (const vop_host::OperationInfo& info : vop_host::Operations()) {
        std::string formula;
        for (const char* c = info.entry->formula; *c != '\0'; ++c) {
            formula += *c == '|' ? std::string("\\|") : std::string(1, *c);
        }
        const std::string row = "| " + std::to_string(info.code) + " | `" + info.name + "` | " + formula + " |\n";
        EXPECT_NE(run.out.find(row), std::string::npos) << row;
    }
}

TEST(CodesReference, EachCodesExampleHasAnOperatorOfThatCode) {
    std::set<std::string> named;
    for (const vop_host::OperationInfo& info : vop_host::Operations()) {
        SCOPED_TRACE(info.name);
        if (info.example[0] == '\0') {
            EXPECT_EQ(info.code, 18) << "only code 18, which does nothing, has no example";
            continue;
        }
        named.insert(info.example);
        vop_host::Scene scene;
        vop_host::Diagnostics diagnostics;
        ASSERT_TRUE(vop_host::ParseScene(ReadFile(demo_test::Example(info.example)), info.example, &scene, &diagnostics));
        bool found = false;
        for (const vop_host::OperatorDecl& op : scene.operators) found = found || op.code == info.code;
        EXPECT_TRUE(found) << info.example << " has no operator of code " << info.code;
    }
    // And every example shows some code.
    for (const auto& entry : std::filesystem::directory_iterator(VOP_EXAMPLES_DIR)) {
        if (entry.path().extension() != ".toml") continue;
        EXPECT_EQ(named.count(entry.path().filename().string()), 1u) << entry.path() << " is the example of no code";
    }
}

}  // namespace
