/*
 * Turns a parsed scene into a graph of linked channels and answers questions about a finished one:
 * which channel holds the run's settings, which has a given name, and whether the names asked for
 * can be shown. Building makes the channels first and the links after them, because a link needs
 * both its ends. The settings channel sits in the same list as the others, so the lookups by name
 * pass over it by its type GUID. Failures come back as false with a message.
 */
#include "graph.h"

#include <cstdlib>
#include <map>
#include <string_view>

#include "codes.h"
#include "counted.h"
#include "operator_settings.h"
#include "suggest.h"
#include "vop/guids.h"

namespace vop_host {
namespace {

// Returns false in every case, so that a failing check can store its message and leave in one
// return statement. A null error drops the message.
bool Fail(std::string* error, const std::string& message) {
    if (error != nullptr) *error = message;
    return false;
}

}  // namespace

SceneSettingsChannel* FindSettings(const Kel_Framework& framework) {
    for (Kel_Channel* channel : framework.Channels()) {
        // The cast rests on the type GUID alone, so nothing but a SceneSettingsChannel may be
        // adopted under SceneSettingsGuid.
        if (channel->channelTypeGuid == SceneSettingsGuid) return static_cast<SceneSettingsChannel*>(channel);
    }
    return nullptr;
}

Kel_Channel* FindChannel(const Kel_Framework& framework, const std::string& name) {
    for (Kel_Channel* channel : framework.Channels()) {
        if (channel->channelTypeGuid != SceneSettingsGuid && channel->GetChannelName() == name) return channel;
    }
    return nullptr;
}

// A snapshot of names and raw channel pointers: a channel added, renamed or removed afterwards is
// not noticed, so build it anew after the graph changes.
ChannelNames::ChannelNames(const Kel_Framework& framework) {
    byName_.reserve(framework.Channels().size());
    // The first channel of a name wins, as FindChannel finds it.
    for (Kel_Channel* channel : framework.Channels()) {
        if (channel->channelTypeGuid != SceneSettingsGuid) byName_.emplace(channel->GetChannelName(), channel);
    }
}

Kel_Channel* ChannelNames::Find(const std::string& name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

bool CheckShown(const Kel_Framework& framework, const std::vector<std::string>& names, std::string* error) {
    const ChannelNames byName(framework);
    // Collected only once a name has failed, since the list serves just the suggestion. It holds
    // the names that would pass the type test below, so a matrix channel, say, is not offered.
    auto shownNames = [&] {
        std::vector<std::string> choices;
        for (Kel_Channel* channel : framework.Channels()) {
            const ChannelType type = channel->GetChannelType();
            if (channel->channelTypeGuid != SceneSettingsGuid &&
                (type == ChannelType::Vector || type == ChannelType::Float)) {
                choices.push_back(channel->GetChannelName());
            }
        }
        return choices;
    };
    for (const std::string& name : names) {
        Kel_Channel* channel = byName.Find(name);
        if (channel == nullptr) {
            return Fail(error, "no channel named '" + name + "' to show" + DidYouMean(name, shownNames()));
        }
        const ChannelType type = channel->GetChannelType();
        if (type != ChannelType::Vector && type != ChannelType::Float) {
            return Fail(error, "'" + name +
                                   "' is neither a vector nor a float channel: only those (operators among them) can "
                                   "be shown");
        }
    }
    return true;
}

// Takes the channel and then the offset off the front, and puts the channel back before what is
// left. "channel 5 (VectorOperator 2EAD): offset 665: bad size" gives offset 665 and the message
// "channel 5 (VectorOperator 2EAD): bad size". Text in another form is kept whole.
Diagnostic ProjectLoadError(const std::string& file, const std::string& message) {
    Diagnostic d;
    d.file = file;
    std::string rest = message, channel;
    // "channel 5 (VectorOperator 2EAD...): " first, when it is about one.
    // "channel 5 (VectorOperator 2EAD...): " or "channel 5: " first, when
    // it is about one channel.
    if (rest.compare(0, 8, "channel ") == 0) {
        // The number starts at 8, just past "channel ", so a first non-digit beyond 8 means that
        // at least one digit was there.
        const std::size_t digits = rest.find_first_not_of("0123456789", 8);
        if (digits != std::string::npos && digits > 8) {
            std::size_t end = std::string::npos;
            if (rest.compare(digits, 2, ": ") == 0) {
                end = digits;
            } else if (rest.compare(digits, 2, " (") == 0 && rest.find("): ", digits) != std::string::npos) {
                // The added one keeps the closing bracket in the channel part. In both forms end
                // is then the colon's place, and the two characters ": " are skipped below.
                end = rest.find("): ", digits) + 1;
            }
            if (end != std::string::npos) {
                channel = rest.substr(0, end);
                rest = rest.substr(end + 2);
            }
        }
    }
    if (rest.compare(0, 7, "offset ") == 0) {
        const std::size_t colon = rest.find(": ");
        const std::string digits = rest.substr(7, colon == std::string::npos ? std::string::npos : colon - 7);
        // Eighteen digits at most, which fit a signed 64-bit integer, so the conversion cannot
        // overflow.
        if (colon != std::string::npos && !digits.empty() && digits.size() < 19 &&
            digits.find_first_not_of("0123456789") == std::string::npos) {
            d.pos.offset = std::strtoll(digits.c_str(), nullptr, 10);
            rest = rest.substr(colon + 2);
        }
    }
    d.message = channel.empty() ? rest : channel + ": " + rest;
    return d;
}

// Only where scenes are read: the scene's declarations (scene.cpp) come with
// the reader.
#if defined(VOP_HOST_READS_SCENES)
bool BuildGraph(const Scene& scene, Kel_Framework& framework, std::string* error, const StopRequest& stop) {
    // Asked at the first of every few thousand channels or links made.
    std::size_t made = 0;
    auto stopping = [&] {
        constexpr std::size_t kPerAsk = 4096;
        // The count runs on through the three loops below, which call this once for each value
        // channel and once for each operator in either pass. Calls 0, 4096 and 8192 ask, so even a
        // small scene asks once.
        return made++ % kPerAsk == 0 && StopAsked(stop);
    };
    // Tested before the graph is cleared, so a missing module leaves the earlier graph as it was.
    // A scene without operators does not need the module.
    if (framework.FindType(vop::VectorOperatorGuid) == nullptr && !scene.operators.empty()) {
        return Fail(error, "the vector operator type is not registered (its module was not loaded)");
    }
    framework.ClearGraph();
    // By the names the scene holds (not copies of them).
    std::unordered_map<std::string_view, Kel_Channel*> byName;
    byName.reserve(scene.channels.size() + scene.operators.size() + 2);
    Kel_HostScope scope(&framework);
    // name outlives the build: the scene's, or a constant's.
    auto adopt = [&](Kel_Channel* channel, const GUID& type, std::string_view name) {
        framework.AdoptChannel(channel, type);
        // A string_view need not end in a null character, so a string is made for the call.
        channel->SetChannelName(std::string(name).c_str());
        byName[name] = channel;
        return channel;
    };

    // Adopted without a name and left out of byName, so that no operand can link to it. The
    // pointer is kept for the initial values set further down.
    auto* settings = new SceneSettingsChannel(scene.settings);
    framework.AdoptChannel(settings, SceneSettingsGuid);
    std::string message;
    if (scene.hasCamera) {
        auto* camera = new CameraChannel();
        camera->Configure(scene.camera);
        adopt(camera, CameraGuid, kCameraName);
        if (!framework.ShareChannel(camera, vop::DeviceChannelGuid, &message)) {
            return Fail(error, "the camera cannot be the shared device channel: " + message);
        }
    }
    if (scene.hasCursor) {
        Kel_Channel* cursor = adopt(new CursorPathChannel(scene.cursor), CursorPathGuid, kCursorName);
        if (!framework.ShareChannel(cursor, vop::CursorChannelGuid, &message)) {
            return Fail(error, "the cursor cannot be the shared cursor channel: " + message);
        }
    }
    for (const ChannelDecl& c : scene.channels) {
        if (stopping()) return Fail(error, "interrupted");
        switch (c.kind) {
            case ChannelKind::Vector: adopt(new AnimatedVectorChannel(c.value), AnimatedVectorGuid, c.name); break;
            case ChannelKind::Float: adopt(new AnimatedFloatChannel(c.value), AnimatedFloatGuid, c.name); break;
            case ChannelKind::Matrix: adopt(new AnimatedMatrixChannel(c.Matrix()), AnimatedMatrixGuid, c.name); break;
            case ChannelKind::Object:
                adopt(new AnimatedObjectChannel(c.First(), c.Second()), AnimatedObjectGuid, c.name);
                break;
            default: return Fail(error, "channel '" + c.name + "' is of a kind the host cannot create");
        }
    }
    for (const OperatorDecl& o : scene.operators) {
        if (stopping()) return Fail(error, "interrupted");
        Kel_Channel* channel = framework.AddChannel(vop::VectorOperatorGuid);
        if (channel == nullptr) return Fail(error, "operator '" + o.name + "': the module's InitDLL created no channel");
        if (!ApplyOperatorSettings(channel, o.name, OperatorSettings{o.code, o.store}, &message)) {
            return Fail(error, "operator '" + o.name + "' does not take its settings: " + message);
        }
        byName[std::string_view(o.name)] = channel;
        if (o.hasInitial) {
            if (o.store) {
                // Saved with the operator's own value.
                static_cast<Vop_VectorChannel*>(channel)->SetVector(o.initial);
            } else {
                // Without store, the initial value is recorded in the settings channel against
                // this operator, and the operator's own value is not touched here.
                settings->SetInitialValue(channel, o.initial);
            }
        }
    }
    // Links wait until every operator exists, so an operand may name an operator declared later,
    // or its own.
    for (const OperatorDecl& o : scene.operators) {
        if (stopping()) return Fail(error, "interrupted");
        for (const OperandDecl& operand : o.operands) {
            auto target = byName.find(operand.target);
            if (target == byName.end()) {
                return Fail(error, "operator '" + o.name + "': operand " + operand.key + " links the unknown channel '" +
                                       operand.target + "'");
            }
            if (!framework.Link(byName[std::string_view(o.name)], LinkGuidOf(operand.kind), operand.index, target->second,
                                &message)) {
                return Fail(error, "operator '" + o.name + "': operand " + operand.key + ": " + message);
            }
        }
    }
    return true;
}
#endif

}  // namespace vop_host
