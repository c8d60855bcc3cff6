/*
 * Turns a scene into a graph of linked channels and runs that graph frame by frame, collecting the
 * values of the shown channels. BuildGraph fills the framework in two passes, creating the
 * channels first and linking operands after. RunGraph then takes a filled framework, checks names,
 * link depth and size before the first frame, and runs the frames on a thread with a stack sized
 * for the graph. The name lookups serve both outside callers and the run, and pass over the
 * settings channel, which is found by its type GUID instead. Failures come back as false with a
 * message.
 */
#include "graph.h"

#include <map>
#include <new>

#include "deep_stack.h"
#include "escape.h"

#include "codes.h"
#include "counted.h"
#include "operator_settings.h"
#include "suggest.h"
#include "vop/guids.h"

namespace demo {
namespace {

// Yields false in every case, so that a caller can fail with a single return statement. A null
// error drops the message but still reports the failure.
bool Fail(std::string* error, const std::string& message) {
    if (error != nullptr) *error = message;
    return false;
}

}  // namespace

// The cast rests on the GUID alone: a channel registered under SceneSettingsGuid must be a
// DemoSceneChannel. Null when the graph holds no such channel, so callers have to test the result.
DemoSceneChannel* FindSettings(const Kel_Framework& framework) {
    for (Kel_Channel* channel : framework.Channels()) {
        if (channel->channelTypeGuid == SceneSettingsGuid) return static_cast<DemoSceneChannel*>(channel);
    }
    return nullptr;
}

// Walks the channels in framework order, so the first of several with one name is returned. For
// many lookups on the same graph ChannelNames does the walk once.
Kel_Channel* FindChannel(const Kel_Framework& framework, const std::string& name) {
    for (Kel_Channel* channel : framework.Channels()) {
        if (channel->channelTypeGuid != SceneSettingsGuid && channel->GetChannelName() == name) return channel;
    }
    return nullptr;
}

// A snapshot of the graph at this moment: channels added, renamed or removed afterwards are not
// reflected, so it should not be kept across a rebuild of the graph.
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

// Stops at the first name that cannot be shown. An empty list passes, which is why RunGraph tests
// for that case itself.
bool CheckShown(const Kel_Framework& framework, const std::vector<std::string>& names, std::string* error) {
    const ChannelNames byName(framework);
    // Called only once a name has failed, so a good list never pays for collecting the
    // suggestions. It offers just the channels that would pass the type test below.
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

// Peels the optional prefixes off a loader message in order, first the channel, then the offset,
// and puts the channel back in front. "channel 5: offset 120: bad size" becomes offset 120 with
// the message "channel 5: bad size". Text that fits neither form is kept whole as the message.
Diagnostic ProjectLoadError(const std::string& file, const std::string& message) {
    Diagnostic d;
    d.file = file;
    std::string rest = message, channel;
    // "channel 5 (VectorOperator 2EAD...): " first, when it is about one.
    // "channel 5 (VectorOperator 2EAD...): " or "channel 5: " first, when
    // it is about one channel.
    if (rest.compare(0, 8, "channel ") == 0) {
        // The number starts at index 8, just after "channel ", so digits > 8 means at least one
        // digit was there. For "channel 5: x" digits is 9, the index of the colon.
        const std::size_t digits = rest.find_first_not_of("0123456789", 8);
        if (digits != std::string::npos && digits > 8) {
            std::size_t end = std::string::npos;
            if (rest.compare(digits, 2, ": ") == 0) {
                end = digits;
            } else if (rest.compare(digits, 2, " (") == 0 && rest.find("): ", digits) != std::string::npos) {
                // Moves past the closing parenthesis so that end is the index of the colon in both
                // forms; the channel part then keeps its parenthesis, and end + 2 skips the colon
                // and space.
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
        // At most 18 digits are accepted, which fits a signed 64-bit integer, so stoll cannot
        // throw here. A longer number stays in the message as text.
        if (colon != std::string::npos && !digits.empty() && digits.size() < 19 &&
            digits.find_first_not_of("0123456789") == std::string::npos) {
            d.pos.offset = std::stoll(digits);
            rest = rest.substr(colon + 2);
        }
    }
    d.message = channel.empty() ? rest : channel + ": " + rest;
    return d;
}

bool BuildGraph(const Scene& scene, Kel_Framework& framework, std::string* error) {
    // Tested before ClearGraph, so this failure leaves the previous graph in place. A scene
    // without operators needs no module and goes on.
    if (framework.FindType(vop::VectorOperatorGuid) == nullptr && !scene.operators.empty()) {
        return Fail(error, "the vector operator type is not registered (its module was not loaded)");
    }
    framework.ClearGraph();
    std::map<std::string, Kel_Channel*> byName;
    Kel_HostScope scope(&framework);
    // Records the channel by name as well, because the linking pass resolves operand targets
    // through byName alone.
    auto adopt = [&](Kel_Channel* channel, const GUID& type, const std::string& name) {
        framework.AdoptChannel(channel, type);
        channel->SetChannelName(name.c_str());
        byName[name] = channel;
        return channel;
    };

    // Adopted directly and not through adopt: it gets no entry in byName, so no operand can link
    // to it. The pointer is kept for the initial values of the operators below.
    auto* settings = new DemoSceneChannel(scene.settings);
    framework.AdoptChannel(settings, SceneSettingsGuid);
    std::string message;
    if (scene.hasCamera) {
        auto* camera = new DemoCameraChannel();
        camera->Configure(scene.camera);
        adopt(camera, CameraGuid, kCameraName);
        if (!framework.ShareChannel(camera, vop::DeviceChannelGuid, &message)) {
            return Fail(error, "the camera cannot be the shared device channel: " + message);
        }
    }
    if (scene.hasCursor) {
        Kel_Channel* cursor = adopt(new DemoCursorChannel(scene.cursor), CursorPathGuid, kCursorName);
        if (!framework.ShareChannel(cursor, vop::CursorChannelGuid, &message)) {
            return Fail(error, "the cursor cannot be the shared cursor channel: " + message);
        }
    }
    for (const ChannelDecl& c : scene.channels) {
        switch (c.kind) {
            case ChannelKind::Vector: adopt(new DemoVectorChannel(c.value), AnimatedVectorGuid, c.name); break;
            case ChannelKind::Float: adopt(new DemoFloatChannel(c.value), AnimatedFloatGuid, c.name); break;
            case ChannelKind::Matrix: adopt(new DemoMatrixChannel(c.matrix), AnimatedMatrixGuid, c.name); break;
            case ChannelKind::Object:
                adopt(new DemoObjectChannel(c.first, c.second), AnimatedObjectGuid, c.name);
                break;
            default: return Fail(error, "channel '" + c.name + "' is of a kind the host cannot create");
        }
    }
    // Creates every operator before any is linked, so an operand may name an operator declared
    // later in the scene.
    for (const OperatorDecl& o : scene.operators) {
        Kel_Channel* channel = framework.AddChannel(vop::VectorOperatorGuid);
        if (channel == nullptr) return Fail(error, "operator '" + o.name + "': the module's InitDLL created no channel");
        if (!ApplyOperatorSettings(channel, o.name, OperatorSettings{o.code, o.store}, &message)) {
            return Fail(error, "operator '" + o.name + "' does not take its settings: " + message);
        }
        byName[o.name] = channel;
        if (o.hasInitial) {
            // An operator that stores its value carries the initial one itself; for the others the
            // settings channel keeps it, filed under the operator's channel.
            if (o.store) {
                // Saved with the operator's own value.
                static_cast<Vop_VectorChannel*>(channel)->SetVector(o.initial);
            } else {
                settings->SetInitialValue(channel, o.initial);
            }
        }
    }
    // By now byName holds all named channels of the scene, so a target missing from it is truly
    // unknown, not merely declared further down.
    for (const OperatorDecl& o : scene.operators) {
        for (const OperandDecl& operand : o.operands) {
            auto target = byName.find(operand.target);
            if (target == byName.end()) {
                return Fail(error, "operator '" + o.name + "': operand " + operand.key + " links the unknown channel '" +
                                       operand.target + "'");
            }
            if (!framework.Link(byName[o.name], LinkGuidOf(operand.kind), operand.index, target->second, &message)) {
                return Fail(error, "operator '" + o.name + "': operand " + operand.key + ": " + message);
            }
        }
    }
    return true;
}

// Works on a local result that is moved out only at the end, so *result is untouched when the run
// fails or is interrupted.
bool RunGraph(Kel_Framework& framework, const SceneSettings& settings, const Progress& progress, RunResult* result,
              std::string* error) {
    RunResult r;
    r.title = settings.title;
    r.frames = settings.frames;
    if (r.frames < 1 || r.frames > kMaxFrames) {
        return Fail(error, "a run has 1 to " + std::to_string(kMaxFrames) + " frames, not " + std::to_string(r.frames));
    }
    std::size_t depth = 0;
    // Besides refusing a graph, this yields the depth from which the evaluation thread's stack is
    // sized further down.
    if (!CheckLinkDepth(framework, &depth, error)) return false;
    const ChannelNames names(framework);
    std::vector<Kel_Channel*> shown;
    std::uint64_t columns = 0;
    // Must come before the loop below, which uses the result of Find without a null test and takes
    // any channel that is not a vector for a float.
    if (!CheckShown(framework, settings.show, error)) return false;
    for (const std::string& name : settings.show) {
        Kel_Channel* channel = names.Find(name);
        const ChannelType type = channel->GetChannelType();
        // A vector fills three columns and a float one: two vectors and a float make 7 columns, so
        // 1000 frames keep 7000 values.
        columns += type == ChannelType::Vector ? 3 : 1;
        shown.push_back(channel);
    }
    if (shown.empty()) return Fail(error, "no channel to show");
    // Every value of the run is kept for the outputs; refuse runs whose
    // values would not fit before anything is reserved for them.
    const std::uint64_t values = columns * static_cast<std::uint64_t>(r.frames);
    if (values > kMaxRunValues) {
        return Fail(error, "the run would keep " + std::to_string(values) + " values (" +
                               Counted(static_cast<std::uint64_t>(r.frames), "frame") + " of " +
                               Counted(columns, "column") + "), more than the " +
                               std::to_string(kMaxRunValues) +
                               " this host keeps: run fewer frames or show fewer channels (--frames, --show)");
    }
    const OperatorSettingsReader operators(framework);
    // Builds one series per shown channel in the same order, so index i means the same channel in
    // shown, settings.show and r.series; the frame loop relies on that.
    for (std::size_t i = 0; i < shown.size(); ++i) {
        Kel_Channel* channel = shown[i];
        const std::string& name = settings.show[i];
        const ChannelType type = channel->GetChannelType();
        Series s;
        s.name = name;
        s.components = type == ChannelType::Vector ? 3 : 1;
        s.isOperator = IsOperator(channel);
        OperatorSettings op;
        if (s.isOperator && operators.Read(channel, &op)) s.code = op.code;
        s.values.reserve(static_cast<std::size_t>(r.frames) * static_cast<std::size_t>(s.components));
        r.series.push_back(std::move(s));
    }
    // Looks at the whole graph, not just the shown channels: a picking operator counts even when
    // only its effect on others is displayed.
    for (Kel_Channel* channel : framework.Channels()) {
        OperatorSettings op;
        if (IsOperator(channel) && operators.Read(channel, &op) && op.code == vop::CursorPlanePick) r.picking = true;
    }
    Kel_Channel* cursor = framework.FindSharedChannel(vop::CursorChannelGuid);
    // The shared cursor may be of another type; the frame loop casts it to DemoCursorChannel,
    // which holds only for this GUID.
    r.hasCursor = cursor != nullptr && cursor->channelTypeGuid == CursorPathGuid;

    // The frames run on a thread whose stack holds the deepest nesting of
    // evaluations the graph allows.
    bool stopped = false;
    auto frames = [&] {
        for (std::int64_t frame = 0; frame < r.frames; ++frame) {
            framework.BeginFrame();
            // Stays 1 for the frame if Evaluate writes nothing.
            float step = 1.0f;
            settings.timeStep.Evaluate(frame, &step);
            framework.SetTimeStep(step);
            // All channels are advanced before any value is read, so that every value recorded
            // below belongs to the same frame, whatever the order of the channels.
            for (Kel_Channel* channel : framework.Channels()) AdvanceChannel(channel, frame);
            if (r.hasCursor) {
                auto* c = static_cast<DemoCursorChannel*>(cursor);
                const CursorPoint* p = c->GetCursorPoint();
                // A missing point is recorded as 0, 0, which keeps one point and one state per
                // frame.
                r.cursorPoints.push_back(p != nullptr ? *p : CursorPoint{0, 0});
                r.cursorStates.push_back(c->GetCursorState());
            }
            for (std::size_t i = 0; i < shown.size(); ++i) {
                std::vector<float>& out = r.series[i].values;
                if (r.series[i].components == 3) {
                    const D3DXVECTOR3 v = static_cast<Vop_VectorChannel*>(shown[i])->GetVector();
                    out.push_back(v.x);
                    out.push_back(v.y);
                    out.push_back(v.z);
                } else {
                    out.push_back(static_cast<Kel_FloatChannel*>(shown[i])->GetFloat());
                }
            }
            // Counts frames done, so the first call gets 1 and the last r.frames. An empty
            // progress is allowed; one that returns false ends the run, even after the last frame.
            if (progress && !progress(frame + 1, r.frames)) {
                stopped = true;
                return;
            }
        }
    };
    // Running out of memory on the evaluation thread is told to the caller
    // on its own thread.
    bool outOfMemory = false;
    const auto guarded = [&] {
        try {
            frames();
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
        }
    };
    // The function uses this call's locals by reference, so its work must be over when
    // RunWithStack returns; the flags are read only after that.
    if (!RunWithStack(StackBytesFor(depth), guarded, error)) return false;
    if (outOfMemory) throw std::bad_alloc();
    if (stopped) return Fail(error, "interrupted");
    *result = std::move(r);
    return true;
}

}  // namespace demo
