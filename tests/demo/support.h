// Helpers of the demo host's tests: temporary folders, running the built
// host, reading its CSV, showing diagnostics.
#ifndef TESTS_DEMO_SUPPORT_H
#define TESTS_DEMO_SUPPORT_H

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../host_library/temp_dir.h"
#include "diagnostics.h"

namespace demo_test {

namespace fs = std::filesystem;

// A fresh folder, removed with everything in it at the end of the test.
using host_test::TempDir;

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string ShellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

struct HostRun {
    int exit = -1;
    std::string out;
    std::string err;
};

// Runs the built vop-demo with these arguments; environment assignments
// ("NAME=value") come before the program. Its standard input is /dev/null,
// or what a shell command writes into a pipe to it.
inline HostRun RunHost(const std::vector<std::string>& args, const std::vector<std::string>& environment = {},
                       const std::string& inputCommand = "") {
    TempDir dir("run");
    std::string command = inputCommand.empty() ? std::string() : "(" + inputCommand + ") | ";
    for (const std::string& e : environment) command += e + " ";
    command += ShellQuote(VOP_DEMO_EXE);
    for (const std::string& a : args) command += " " + ShellQuote(a);
    command += " >" + ShellQuote(dir / "out") + " 2>" + ShellQuote(dir / "err");
    if (inputCommand.empty()) command += " </dev/null";
    const int status = std::system(command.c_str());
    HostRun run;
    run.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadFile(dir / "out");
    run.err = ReadFile(dir / "err");
    return run;
}

inline std::string Example(const std::string& name) { return std::string(VOP_EXAMPLES_DIR) + "/" + name; }

// Runs a scene and saves it, then runs the saved project: the table and
// the CSV must be the same, byte for byte.
inline void ExpectSavesAndReloads(const std::string& scene) {
    SCOPED_TRACE("saved and reloaded: " + scene);
    TempDir dir("reload");
    const HostRun first = RunHost({"run", scene, "--save", dir / "saved.vop", "--csv", dir / "scene.csv"});
    ASSERT_EQ(first.exit, 0) << first.err;
    const HostRun again = RunHost({"run", dir / "saved.vop", "--csv", dir / "project.csv"});
    ASSERT_EQ(again.exit, 0) << again.err;
    EXPECT_EQ(again.out, first.out);
    EXPECT_EQ(ReadFile(dir / "project.csv"), ReadFile(dir / "scene.csv"));
    // Saved again from the project, the file is the same.
    const HostRun resaved = RunHost({"run", dir / "saved.vop", "--save", dir / "resaved.vop", "--no-table"});
    ASSERT_EQ(resaved.exit, 0) << resaved.err;
    EXPECT_EQ(ReadFile(dir / "resaved.vop"), ReadFile(dir / "saved.vop"));
}

// A CSV of the host: a header line, then one row of numbers per frame.
struct Csv {
    std::vector<std::string> names;
    std::vector<std::vector<double>> rows;
    // The column of this name at a frame.
    double At(std::size_t frame, const std::string& name) const {
        for (std::size_t c = 0; c < names.size(); ++c) {
            if (names[c] == name) return rows.at(frame).at(c);
        }
        throw std::runtime_error("no column " + name);
    }
};

inline Csv ParseCsv(const std::string& text) {
    Csv csv;
    std::istringstream lines(text);
    std::string line;
    bool header = true;
    while (std::getline(lines, line)) {
        std::istringstream cells(line);
        std::string cell;
        std::vector<double> row;
        while (std::getline(cells, cell, ',')) {
            if (header) {
                csv.names.push_back(cell);
            } else {
                row.push_back(std::strtod(cell.c_str(), nullptr));
            }
        }
        if (!header) csv.rows.push_back(row);
        header = false;
    }
    return csv;
}

// The diagnostics as the host shows them, a line each (a list of them, or
// those an input kept).
template <class List>
std::string Lines(const List& diagnostics) {
    std::string text;
    for (const vop_host::Diagnostic& d : diagnostics) text += d.Format() + "\n";
    return text;
}

}  // namespace demo_test

#endif  // TESTS_DEMO_SUPPORT_H
