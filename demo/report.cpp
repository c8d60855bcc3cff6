/*
 * Reports, for a scene or for a built graph, which operands each operator has, lacks, or holds
 * without reading. Both entry points turn their operators into the same OperatorView, and
 * PrintOperator compares its links with the operands FindOperation and OperandTokens give for the
 * code, so both reports use one wording. The camera and the cursor are not links of an operator,
 * so whether they exist is worked out by the entry point and passed along beside the view. Nothing
 * is kept between calls, and everything goes to the stream given.
 */
#include "report.h"

#include <algorithm>

#include "codes.h"
#include "counted.h"
#include "escape.h"
#include "graph.h"
#include "kel/guids.h"
#include "operator_settings.h"

namespace demo {

using vop_host::CameraConfig;
using vop_host::CameraGuid;
using vop_host::ChannelDecl;
using vop_host::CodeRange;
using vop_host::Counted;
using vop_host::CursorPathGuid;
using vop_host::DescribeMissing;
using vop_host::FindOperation;
using vop_host::FindSettings;
using vop_host::IsOperator;
using vop_host::LinkGuidOf;
using vop_host::OperandDecl;
using vop_host::OperandToken;
using vop_host::OperationInfo;
using vop_host::OperatorDecl;
using vop_host::OperatorSettings;
using vop_host::OperatorSettingsReader;
using vop_host::Scene;
using vop_host::SceneSettings;
using vop_host::SceneSettingsChannel;
using vop_host::TerminalText;




namespace {

// One link of an operator: the kind letter and index that together name the operand slot, and the
// name of the channel linked there, already in the form to print.
struct LinkedOperand {
    char kind;
    int index;
    std::string target;
};

// What PrintOperator needs to know of an operator, whether it came from a scene's declarations or
// from a channel of a graph.
struct OperatorView {
    std::string name;
    std::int32_t code;
    bool store;
    std::vector<LinkedOperand> links;
};

// The short name of an operand slot: kind 'v' and index 0 give "v0".
std::string Key(char kind, int index) { return std::string(1, kind) + std::to_string(index); }

// Prints one heading, then a line for each operand the code reads, then the links it does not
// read. A code FindOperation does not know has no operands to compare with, so its links are all
// listed as extra.
void PrintOperator(std::ostream& out, const OperatorView& op, bool hasCamera, bool hasCursor) {
    const OperationInfo* info = FindOperation(op.code);
    out << "operator " << op.name << ": code " << op.code;
    if (info == nullptr) {
        out << ", no operation (outside " << CodeRange() << "): it keeps its value\n";
    } else if (info->operands == vop::kNoOperands) {
        out << " " << info->name << ": no operation, it keeps its value\n";
    } else {
        out << " " << info->name << " (when an operand is missing: " << DescribeMissing(*info) << ")\n";
    }
    if (op.store) out << "  storeCurrentValue: its value is saved with it\n";
    // Runs parallel to op.links: an entry turns true once an operand of the code has claimed that
    // link, and what is still false at the end is extra.
    std::vector<bool> used(op.links.size(), false);
    if (info != nullptr) {
        for (const OperandToken& token : OperandTokens(*info)) {
            std::string status, what;
            if (token.link) {
                // A link matches by both kind and index, and the first match is taken. A second
                // link with the same kind and index is therefore never marked here, and shows up
                // among the extras.
                auto it = std::find_if(op.links.begin(), op.links.end(), [&](const LinkedOperand& l) {
                    return l.kind == token.kind && l.index == token.index;
                });
                if (it != op.links.end()) {
                    used[static_cast<std::size_t>(it - op.links.begin())] = true;
                    status = "has  ";
                    what = token.text + " = " + it->target;
                } else {
                    // An optional operand without a link gets a dash instead of "lacks". Each
                    // status is five characters wide, like "extra" below, so the columns line up.
                    status = token.optional ? "  -  " : "lacks";
                    what = token.text;
                }
            } else if (token.text == "device") {
                status = hasCamera ? "has  " : "lacks";
                what = "camera";
            } else if (token.text == "cursor") {
                status = hasCursor ? "has  " : "lacks";
                what = "cursor";
            } else {
                // An operand that is neither a link, the camera nor the cursor has nothing to look
                // up, so it counts as present.
                status = "has  ";
                what = token.text;
            }
            // Pads the text to 24 columns: "v0 = position" has 13 characters and gets 11 spaces.
            // From 24 characters on it gets one space, which also keeps the unsigned subtraction
            // from wrapping around.
            out << "  " << status << "  " << what << std::string(what.size() < 24 ? 24 - what.size() : 1, ' ')
                << DescribeOperand(token) << "\n";
        }
    }
    for (std::size_t i = 0; i < op.links.size(); ++i) {
        if (used[i]) continue;
        const LinkedOperand& l = op.links[i];
        const std::string what = Key(l.kind, l.index) + " = " + l.target;
        out << "  extra  " << what << std::string(what.size() < 24 ? 24 - what.size() : 1, ' ') << "linked, but code "
            << op.code << " does not read it\n";
    }
}

}  // namespace

// Prints from the declarations alone, without building a graph: the scene's title and frames, the
// camera and cursor if there are any, then the channels, the operators and the names shown.
void PrintSceneReport(std::ostream& out, const Scene& scene) {
    const SceneSettings& s = scene.settings;
    out << "scene " << TerminalText(scene.file);
    if (!s.title.empty()) out << ": \"" << TerminalText(s.title) << "\"";
    out << ", " << Counted(static_cast<std::uint64_t>(s.frames), "frame") << "\n";
    if (scene.hasCamera) {
        const CameraConfig& c = scene.camera;
        out << "  camera: ";
        if (c.orthographic) {
            out << "orthographic " << c.width << " x " << c.height;
        } else {
            out << "perspective, field of view " << c.fovDegrees << " degrees";
        }
        out << ", near " << c.nearZ << ", far " << c.farZ << ", viewport " << c.viewport.Width << " x "
            << c.viewport.Height << " at (" << c.viewport.X << ", " << c.viewport.Y << "), window at (" << c.windowX
            << ", " << c.windowY << ")\n";
    }
    if (scene.hasCursor) out << "  cursor: a path of " << Counted(scene.cursor.path.KeyCount(), "key") << "\n";
    for (const ChannelDecl& c : scene.channels) out << "  channel " << c.name << ": " << KindName(c.kind) << "\n";
    for (const OperatorDecl& o : scene.operators) {
        OperatorView view{o.name, o.code, o.store, {}};
        for (const OperandDecl& operand : o.operands) view.links.push_back({operand.kind, operand.index, operand.target});
        PrintOperator(out, view, scene.hasCamera, scene.hasCursor);
    }
    out << "shows:";
    for (const std::string& name : s.show) out << " " << name;
    out << "\n";
}

// Prints from the live channels, in the framework's order, so operators and other channels may
// alternate here, while the scene report groups them.
void PrintGraphReport(std::ostream& out, const Kel_Framework& framework, const std::string& source) {
    out << "project " << TerminalText(source) << ": " << Counted(framework.Channels().size(), "channel") << "\n";
    const SceneSettingsChannel* settings = FindSettings(framework);
    if (settings != nullptr) {
        out << "  settings: " << Counted(static_cast<std::uint64_t>(settings->Settings().frames), "frame") << ", shows:";
        for (const std::string& name : settings->Settings().show) out << " " << TerminalText(name);
        out << "\n";
    }
    Kel_Channel* device = framework.FindSharedChannel(vop::DeviceChannelGuid);
    Kel_Channel* cursor = framework.FindSharedChannel(vop::CursorChannelGuid);
    // The shared channel must also be of the host's own camera type, and likewise for the cursor
    // below; one of another type counts as lacking.
    const bool hasCamera = device != nullptr && device->channelTypeGuid == CameraGuid;
    const bool hasCursor = cursor != nullptr && cursor->channelTypeGuid == CursorPathGuid;
    const OperatorSettingsReader operators(framework);
    for (Kel_Channel* channel : framework.Channels()) {
        if (!IsOperator(channel)) {
            // The settings were printed at the top, so their channel is not listed again. With no
            // settings the pointer is null and no channel is skipped.
            if (channel == settings) continue;
            const Kel_ChannelTypeInfo* info = framework.FindType(channel->channelTypeGuid);
            out << "  channel " << TerminalText(channel->GetChannelName()) << ": "
                << (info != nullptr ? info->name : "unknown type") << "\n";
            continue;
        }
        OperatorSettings op;
        // An operator whose settings cannot be read gets one line, and the report goes on with the
        // next channel.
        if (!operators.Read(channel, &op)) {
            out << "operator " << TerminalText(channel->GetChannelName()) << ": its settings cannot be read\n";
            continue;
        }
        OperatorView view{TerminalText(channel->GetChannelName()), op.code, op.store, {}};
        for (const Kel_ChildLink& link : channel->GetLinks()) {
            // Turns the link's GUID back into its kind letter by trying the four kinds. Zero means
            // none matched, and such a link is left out of the view, so it is not even listed as
            // extra.
            char kind = 0;
            for (char k : {'v', 'f', 'm', 'o'}) {
                if (LinkGuidOf(k) == link.link) kind = k;
            }
            if (kind == 0) continue;
            view.links.push_back(
                {kind, link.index, link.child != nullptr ? TerminalText(link.child->GetChannelName()) : "?"});
        }
        PrintOperator(out, view, hasCamera, hasCursor);
    }
}

}  // namespace demo
