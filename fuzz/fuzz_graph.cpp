/*
 * Sets up, runs and saves graphs for fuzzing. RegisterTypes must come first on a framework, since
 * the graph builders add channels by type GUID and cast the result without a check. Evaluate then
 * reads the channels of a graph over several frames, while WriteSeeds saves small handmade graphs
 * and the example scenes as starting inputs.
 */
#include "fuzz_graph.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "deep_stack.h"
#include "channel_types.h"
#include "framework/project_file.h"
#include "graph.h"
#include "scene.h"

#include "kel/host_channels.h"
#include "kel/vector_channel.h"
#include "operator/entry.h"
#include "operator/vector_operator.h"
#include "vop/guids.h"

namespace fuzz {

void RegisterTypes(Kel_Framework& fw) {
    fw.RegisterType(vop::VectorChannelGuid, vop::VectorChannelGuid, "Vector", [] { return new Vop_VectorChannel(); });
    fw.RegisterType(vop::VectorOperatorGuid, vop::VectorChannelGuid, "VectorOperator",
                    [] { return static_cast<Kel_Channel*>(InitDLL()); });
    vop_host::RegisterHostTypes(fw);
}

// Returns false without evaluating anything when CheckLinkDepth refuses the graph. True means the
// frames ran; the values read are dropped, as only the running matters.
bool Evaluate(Kel_Framework& fw, int frames) {
    std::size_t depth = 0;
    if (!vop_host::CheckLinkDepth(fw, &depth, nullptr)) return false;
    auto run = [&] {
        for (int frame = 0; frame < frames; ++frame) {
            fw.BeginFrame();
            // Frame 1 gets a time step of 0 and the other frames 0.5, so a run of two or more
            // frames also covers one in which no time passes.
            fw.SetTimeStep(frame == 1 ? 0.0f : 0.5f);
            // Every channel is advanced before any is read, because an operator's value can depend
            // on a channel that comes later in the list.
            for (Kel_Channel* channel : fw.Channels()) vop_host::AdvanceChannel(channel, frame);
            for (Kel_Channel* channel : fw.Channels()) {
                // The reported channel type picks the class to cast to, so the two must agree.
                // Other types have no value read here.
                switch (channel->GetChannelType()) {
                    case ChannelType::Vector: static_cast<Vop_VectorChannel*>(channel)->GetVector(); break;
                    case ChannelType::Float: static_cast<Kel_FloatChannel*>(channel)->GetFloat(); break;
                    case ChannelType::Matrix: static_cast<Kel_MatrixChannel*>(channel)->GetMatrix(); break;
                    case ChannelType::Object: static_cast<Kel_ObjectChannel*>(channel)->GetFirstVector(); break;
                    default: break;
                }
            }
        }
    };
    std::string error;
    // The depth measured above sets the stack size, so that following the longest chain of links
    // has room. Failing to run at all ends the process, so it is not mistaken for a refused graph.
    if (!vop_host::RunWithStack(vop_host::StackBytesFor(depth), run, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::abort();
    }
    return true;
}

namespace {

Vop_VectorChannel* Vector(Kel_Framework& fw, float x, float y, float z) {
    auto* v = static_cast<Vop_VectorChannel*>(fw.AddChannel(vop::VectorChannelGuid));
    v->SetVector(D3DXVECTOR3{x, y, z});
    return v;
}

Vop_VectorOperator* Operator(Kel_Framework& fw, int code) {
    auto* op = static_cast<Vop_VectorOperator*>(fw.AddChannel(vop::VectorOperatorGuid));
    op->SetOperationType(code);
    return op;
}

void Empty(Kel_Framework&) {}

void OneVector(Kel_Framework& fw) { Vector(fw, 1, 2, 3)->SetChannelName("position"); }

// The stored value includes -0.0f, which compares equal to 0 but differs in its sign bit, and the
// large 1e30f, so the saved file holds more than plain small numbers.
void SumWithStoredValue(Kel_Framework& fw) {
    Vop_VectorOperator* sum = Operator(fw, 1);
    sum->SetStoreCurrentValue(true);
    sum->SetVector(D3DXVECTOR3{-0.0f, 0.5f, 1e30f});
    fw.Link(sum, vop::VectorChannelGuid, 0, Vector(fw, 1, 2, 3), nullptr);
    fw.Link(sum, vop::VectorChannelGuid, 1, Vector(fw, 4, 5, 6), nullptr);
}

// Uses a float, a matrix, an object and a vector channel as operands, and chains two operators:
// moved reads scaled, which reads the vector and the float.
void EveryValueChannel(Kel_Framework& fw) {
    auto* f = static_cast<Kel_FloatChannel*>(fw.AddChannel(vop::FloatChannelGuid));
    f->SetValue(2.5f);
    auto* m = static_cast<Kel_MatrixChannel*>(fw.AddChannel(vop::MatrixChannelGuid));
    D3DXMATRIX matrix;
    // Clears all sixteen elements before the few that matter are set: an identity matrix with 3 in
    // the first column of its fourth row.
    std::memset(&matrix, 0, sizeof matrix);
    matrix._11 = matrix._22 = matrix._33 = matrix._44 = 1.0f;
    matrix._41 = 3.0f;
    m->SetValue(matrix);
    auto* o = static_cast<Kel_ObjectChannel*>(fw.AddChannel(vop::ObjectChannelGuid));
    o->SetVectors(D3DXVECTOR3{1, 0, 0}, D3DXVECTOR3{0, 1, 0});
    Vop_VectorChannel* v = Vector(fw, 7, 8, 9);
    Vop_VectorOperator* scaled = Operator(fw, 5);
    fw.Link(scaled, vop::VectorChannelGuid, 0, v, nullptr);
    fw.Link(scaled, vop::FloatChannelGuid, 0, f, nullptr);
    Vop_VectorOperator* moved = Operator(fw, 0);
    fw.Link(moved, vop::VectorChannelGuid, 0, scaled, nullptr);
    fw.Link(moved, vop::MatrixChannelGuid, 0, m, nullptr);
    Vop_VectorOperator* first = Operator(fw, 24);
    fw.Link(first, vop::ObjectChannelGuid, 0, o, nullptr);
}

// The first operator is added before the device, the cursor and the operator it links to, so a
// link leads to a later channel. The device and the cursor are shared rather than linked.
void SharedDeviceAndCursor(Kel_Framework& fw) {
    Vop_VectorOperator* early = Operator(fw, 15);
    Kel_Channel* device = fw.AddChannel(vop::DeviceChannelGuid);
    Kel_Channel* cursor = fw.AddChannel(vop::CursorChannelGuid);
    fw.ShareChannel(device);
    fw.ShareChannel(cursor);
    Vop_VectorOperator* pick = Operator(fw, 19);
    fw.Link(early, vop::VectorChannelGuid, 0, pick, nullptr);
}

}  // namespace

std::vector<std::pair<std::string, void (*)(Kel_Framework&)>> SeedGraphs() {
    return {{"empty", Empty},
            {"one-vector", OneVector},
            {"sum-with-stored-value", SumWithStoredValue},
            {"every-value-channel", EveryValueChannel},
            {"shared-device-and-cursor", SharedDeviceAndCursor}};
}

// Stops at the first failure and leaves the files already written in place. Handmade graphs end in
// .kelp and those from examples in .vop, so equal names do not overwrite each other.
bool WriteSeeds(const std::string& examplesFolder, const std::string& projectFolder, const std::string& sceneFolder) {
    namespace fs = std::filesystem;
    std::string error;
    for (const auto& seed : SeedGraphs()) {
        // A new framework for each seed keeps channels of one graph out of the next file.
        Kel_Framework framework;
        RegisterTypes(framework);
        seed.second(framework);
        const std::string path = projectFolder + "/" + seed.first + ".kelp";
        if (!Kel_SaveProjectFile(framework, path, &error)) {
            std::fprintf(stderr, "%s: %s\n", seed.first.c_str(), error.c_str());
            return false;
        }
    }
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(examplesFolder, ec)) {
        if (entry.path().extension() != ".toml") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        const std::string name = entry.path().stem().string();
        // The scene text is copied byte for byte, then the same text is parsed and built into a
        // project: an example a.toml gives a.toml in one folder and a.vop in the other.
        std::ofstream(sceneFolder + "/" + name + ".toml", std::ios::binary) << text.str();
        vop_host::Scene scene;
        vop_host::Diagnostics diagnostics;
        Kel_Framework framework;
        RegisterTypes(framework);
        if (!vop_host::ParseScene(text.str(), name, &scene, &diagnostics) ||
            !vop_host::BuildGraph(scene, framework, &error) ||
            !Kel_SaveProjectFile(framework, projectFolder + "/" + name + ".vop", &error)) {
            std::fprintf(stderr, "%s: cannot make a seed of it %s\n", entry.path().c_str(), error.c_str());
            return false;
        }
    }
    // If the examples folder cannot be opened, the loop has no entries and would pass unnoticed;
    // this turns it into a failure.
    if (ec) {
        std::fprintf(stderr, "%s: %s\n", examplesFolder.c_str(), ec.message().c_str());
        return false;
    }
    return true;
}

}  // namespace fuzz
