/*
 * Runs a graph frame by frame and keeps the values of the channels shown: RunGraph with the
 * scene's own input, RunSession with recorded input. Both check the frame count, the link depth
 * and the channels first, then make a FrameStep and one series per channel, and loop over the
 * frames on a thread with a stack of suitable size. What goes wrong inside the loop is carried out
 * through captured variables and turned into a message once RunOnEvaluationStack returns. The
 * result is gathered in a local RunResult and moved to the caller only on success, so a failed run
 * leaves the caller's untouched.
 */
#include "run.h"

#include <functional>
#include <memory>
#include <new>

#include "codes.h"
#include "counted.h"
#include "deep_stack.h"
#include "frame_step.h"
#include "graph.h"
#include "kel/guids.h"
#include "operator_settings.h"

namespace vop_host {
namespace {

bool Fail(std::string* error, const std::string& message) {
    if (error != nullptr) *error = message;
    return false;
}

// Runs frames on a thread whose stack holds depth nested evaluations;
// false with a message when no such thread can be made. Running out of
// memory on that thread is told to the caller on its own thread.
bool RunOnEvaluationStack(std::size_t depth, const std::function<void()>& frames, std::string* error) {
    bool outOfMemory = false;
    // An exception does not pass from one thread to another by itself, so this one is caught where
    // it happens, noted in the flag, and thrown afresh below.
    const auto guarded = [&] {
        try {
            frames();
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
        }
    };
    if (!RunWithStack(StackBytesFor(depth), guarded, error)) return false;
    if (outOfMemory) throw std::bad_alloc();
    return true;
}

// The channels the settings show; false with a message when one cannot be
// shown or the run's values would not fit.
bool ChannelsShown(const Kel_Framework& framework, const SceneSettings& settings, std::int64_t frames,
                   std::vector<std::pair<std::string, Kel_Channel*>>* shown, std::string* error) {
    // Has to come first: the channels found by name below are used without a null test.
    if (!CheckShown(framework, settings.show, error)) return false;
    const ChannelNames names(framework);
    std::uint64_t columns = 0;
    for (const std::string& name : settings.show) {
        Kel_Channel* channel = names.Find(name);
        // A vector channel takes three columns and any other one: two vector channels and a float
        // channel make 7.
        columns += channel->GetChannelType() == ChannelType::Vector ? 3 : 1;
        shown->emplace_back(name, channel);
    }
    if (shown->empty()) return Fail(error, "no channel to show");
    // Every value of the run is kept for the outputs; refuse runs whose
    // values would not fit before anything is reserved for them.
    const std::uint64_t values = columns * static_cast<std::uint64_t>(frames);
    // The limit is 2^26 = 67108864. With 7 columns, 9586980 frames give 67108860 values and pass
    // this test; one frame more gives 67108867 and fails. Both callers have made sure that frames
    // is at least 1, so the cast above cannot turn a negative count into a huge one.
    if (values > kMaxRunValues) {
        return Fail(error, "the run would keep " + std::to_string(values) + " values (" +
                               Counted(static_cast<std::uint64_t>(frames), "frame") + " of " +
                               Counted(columns, "column") + "), more than the " +
                               std::to_string(kMaxRunValues) +
                               " this host keeps: run fewer frames or show fewer channels (--frames, --show)");
    }
    return true;
}

// An empty series for each channel the frames show, room for every frame
// reserved; and whether the graph picks.
void PrepareSeries(const Kel_Framework& framework, const FrameStep& step, RunResult* r) {
    // The series follow the order of step.Shown(), because Record matches values to series by
    // index alone.
    for (const ShownChannel& shown : step.Shown()) {
        Series s;
        s.name = shown.name;
        s.components = shown.components;
        s.code = shown.code;
        s.isOperator = IsOperator(shown.channel);
        // With the room reserved, appending needs no new allocation during the frames;
        // ChannelsShown has already bounded the total.
        s.values.reserve(static_cast<std::size_t>(r->frames) * static_cast<std::size_t>(s.components));
        r->series.push_back(std::move(s));
    }
    const OperatorSettingsReader operators(framework);
    for (Kel_Channel* channel : framework.Channels()) {
        OperatorSettings op;
        // Looks at the whole graph, not just the channels shown, since a pick may reach a shown
        // channel through links. The code is compared only after Read has succeeded.
        if (IsOperator(channel) && operators.Read(channel, &op) && op.code == vop::CursorPlanePick) r->picking = true;
    }
}

// A frame's values, and the cursor it was given.
void Record(const FrameStep& step, const FrameInput& input, RunResult* r) {
    if (r->hasCursor) {
        // Off screen, the point is kept as (0, 0) but the state as given, so both vectors still
        // gain one entry per frame.
        r->cursorPoints.push_back(input.cursor.onScreen ? input.cursor.point : CursorPoint{0, 0});
        r->cursorStates.push_back(input.cursor.state);
    }
    const std::vector<ShownChannel>& shown = step.Shown();
    for (std::size_t i = 0; i < shown.size(); ++i) {
        std::vector<float>& out = r->series[i].values;
        // Components lie side by side, frame after frame: for a vector channel, frame 2 takes the
        // values at 6, 7 and 8.
        out.push_back(shown[i].value.x);
        if (shown[i].components == 3) {
            out.push_back(shown[i].value.y);
            out.push_back(shown[i].value.z);
        }
    }
}

}  // namespace

bool RunGraph(Kel_Framework& framework, const SceneSettings& settings, const Progress& progress, RunResult* result,
              std::string* error) {
    RunResult r;
    r.title = settings.title;
    r.frames = settings.frames;
    if (r.frames < 1 || r.frames > kMaxFrames) {
        return Fail(error, "a run has 1 to " + std::to_string(kMaxFrames) + " frames, not " + std::to_string(r.frames));
    }
    std::size_t depth = 0;
    // Besides refusing a graph too deep, this gives the depth from which the stack for the frames
    // is sized below.
    if (!CheckLinkDepth(framework, &depth, error)) return false;
    std::vector<std::pair<std::string, Kel_Channel*>> shown;
    if (!ChannelsShown(framework, settings, r.frames, &shown, error)) return false;
    CursorPathChannel* cursor = HostCursor(framework);
    r.hasCursor = cursor != nullptr;
    FrameStep step(framework, cursor, HostCamera(framework), shown);
    PrepareSeries(framework, step, &r);

    // The frames run on a thread whose stack holds the deepest nesting of
    // evaluations the graph allows.
    bool stopped = false;
    auto frames = [&] {
        for (std::int64_t frame = 0; frame < r.frames; ++frame) {
            const FrameInput input = SceneFrameInput(settings, cursor, frame);
            step.Step(input);
            Record(step, input, &r);
            // The frame is already recorded when progress is called, yet a stop discards the whole
            // run. An empty progress is allowed and never stops it.
            if (progress && !progress(frame + 1, r.frames)) {
                stopped = true;
                return;
            }
        }
    };
    if (!RunOnEvaluationStack(depth, frames, error)) return false;
    if (stopped) return Fail(error, "interrupted");
    *result = std::move(r);
    return true;
}

void HostDefaults::ShareWith(Kel_Framework& framework) {
    // The framework gets the addresses of this object's own members, so the object has to outlive
    // the framework's use of them.
    framework.SetSharedChannel(vop::DeviceChannelGuid, &camera_);
    framework.SetSharedChannel(vop::CursorChannelGuid, &cursor_);
}

CameraChannel* HostDefaults::Camera(const Kel_Framework& framework) {
    // What HostCamera finds goes first and the default fills in when it finds none, so callers
    // never get null; Cursor works the same way.
    CameraChannel* own = HostCamera(framework);
    return own != nullptr ? own : &camera_;
}

CursorPathChannel* HostDefaults::Cursor(const Kel_Framework& framework) {
    CursorPathChannel* own = HostCursor(framework);
    return own != nullptr ? own : &cursor_;
}

bool RunSession(Kel_Framework& framework, const SceneSettings& settings, const std::vector<SessionFrame>& session,
                HostDefaults& defaults, const Rebuild& rebuild, const Progress& progress, RunResult* result,
                std::string* error) {
    RunResult r;
    r.title = settings.title;
    r.frames = static_cast<std::int64_t>(session.size());
    if (session.empty() || session.size() > kMaxSessionFrames) {
        return Fail(error, "a session has 1 to " + std::to_string(kMaxSessionFrames) + " frames, not " +
                               std::to_string(session.size()));
    }
    std::size_t depth = 0;
    if (!CheckLinkDepth(framework, &depth, error)) return false;
    std::vector<std::pair<std::string, Kel_Channel*>> shown;
    if (!ChannelsShown(framework, settings, r.frames, &shown, error)) return false;
    // The graph's own cursor and camera, or the host's; and the frame step
    // over them, made again for each graph built anew.
    CameraChannel* camera = nullptr;
    std::unique_ptr<FrameStep> step;
    // Reads shown as it stands at the call, so it must run after ChannelsShown has filled it, and
    // again after each rebuild.
    auto follow = [&] {
        camera = defaults.Camera(framework);
        step.reset(new FrameStep(framework, defaults.Cursor(framework), camera, shown));
    };
    follow();
    PrepareSeries(framework, *step, &r);
    // A session has a cursor in every frame, the graph's or the host's, whereas RunGraph records
    // one only when HostCursor finds it.
    r.hasCursor = true;

    bool stopped = false;
    std::string failure;
    auto frames = [&] {
        for (std::size_t i = 0; i < session.size(); ++i) {
            const SessionFrame& recorded = session[i];
            // The caller passes the graph for frame 0 already built, so a mark on that frame asks
            // for nothing.
            if (recorded.rebuilt && i > 0) {
                // The step and the shown list point to channels of the old graph, so both are
                // dropped before rebuild replaces it.
                step.reset();
                shown.clear();
                if (!rebuild(&failure) || !ChannelsShown(framework, settings, r.frames, &shown, &failure)) {
                    failure = "frame " + std::to_string(i) + ", the graph built anew: " + failure;
                    return;
                }
                follow();
            }
            FrameInput input = recorded.input;
            // camera is the one follow chose last, so after a rebuild the new graph's window
            // counts.
            input.cursor = MovedCursor(recorded, CursorPoint{camera->Config().windowX, camera->Config().windowY});
            if (recorded.evaluated) {
                step->Step(input);
            } else {
                step->Hold(input);
            }
            // Held frames are recorded too, which keeps row i of the series in step with frame i
            // of the session.
            Record(*step, input, &r);
            if (progress && !progress(static_cast<std::int64_t>(i) + 1, r.frames)) {
                stopped = true;
                return;
            }
        }
    };
    if (!RunOnEvaluationStack(depth, frames, error)) return false;
    if (stopped) return Fail(error, "interrupted");
    // The text doubles as the flag: a failed rebuild puts the frame's number in front, so it is
    // not empty even when no message was given.
    if (!failure.empty()) return Fail(error, failure);
    *result = std::move(r);
    return true;
}

}  // namespace vop_host
