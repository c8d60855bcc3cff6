/*
 * Finds operand links that do not fit the operation they feed, and operators that read themselves
 * or one another. A scene and a loaded graph are first brought to the same GraphView, so that the
 * checks are written once for both. In a view, a vector link to an operator carries that
 * operator's index, which the loop search follows, so the operators must not be reordered once the
 * links are made. Findings go into the caller's diagnostics as warnings and notes; the graph
 * itself is not changed.
 */
#include "operand_checks.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "codes.h"
#include "channel_types.h"
#include "graph.h"
#include "kel/guids.h"
#include "operator_settings.h"
#include "suggest.h"

namespace vop_host {
namespace {

std::string Quote(const std::string& text) { return "'" + text + "'"; }

std::string KeyOf(char kind, int index) { return std::string(1, kind) + std::to_string(index); }

std::string CodeText(std::int32_t code) {
    const OperationInfo* info = FindOperation(code);
    return "code " + std::to_string(code) + (info != nullptr ? std::string(" ") + info->name : std::string());
}

// The strongly connected parts of the graph of operators reading
// operators, by Tarjan's method without recursion (a chain may be a
// million operators long). Only parts of two or more are returned.
std::vector<std::vector<std::size_t>> Loops(const GraphView& graph) {
    const std::size_t n = graph.operators.size();
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    // order tells when a node was first reached; low is the earliest such number found from it
    // among the nodes still on the stack. A node whose two numbers are still equal when its links
    // are done was the first reached of its part.
    std::vector<std::size_t> order(n, kNone), low(n, 0);
    std::vector<bool> onStack(n, false);
    std::vector<std::size_t> stack;
    std::vector<std::vector<std::size_t>> parts;
    std::size_t counter = 0;
    struct Frame {
        std::size_t node;
        std::size_t next;  // the next link to follow
    };
    for (std::size_t start = 0; start < n; ++start) {
        if (order[start] != kNone) continue;
        std::vector<Frame> frames = {{start, 0}};
        order[start] = low[start] = counter++;
        stack.push_back(start);
        onStack[start] = true;
        while (!frames.empty()) {
            // This reference is good only until frames grows: after the push below, the loop goes
            // straight round and takes the new last frame.
            Frame& f = frames.back();
            const std::vector<LinkView>& links = graph.operators[f.node].links;
            if (f.next < links.size()) {
                const std::size_t to = links[f.next++].targetOperator;
                // A link to itself makes no part of two; CheckOperands reports it separately.
                if (to == LinkView::kNotAnOperator || to == f.node) continue;
                if (order[to] == kNone) {
                    order[to] = low[to] = counter++;
                    stack.push_back(to);
                    onStack[to] = true;
                    frames.push_back({to, 0});
                } else if (onStack[to]) {
                    // A node reached earlier but no longer on the stack belongs to a part already
                    // closed, so it must not lower this one's number.
                    low[f.node] = std::min(low[f.node], order[to]);
                }
                continue;
            }
            const std::size_t node = f.node;
            frames.pop_back();
            // Does what a recursive call would do on its return: hands the low number up to the
            // node that led here.
            if (!frames.empty()) low[frames.back().node] = std::min(low[frames.back().node], low[node]);
            // Say 0 reads 1, 1 reads 2 and 2 reads 1. The orders are 0, 1 and 2. Node 2 gets low 1
            // and closes nothing; node 1 keeps 1 and takes 2 and 1 off the stack as a part; node 0
            // then comes off alone and is dropped.
            if (low[node] != order[node]) continue;
            std::vector<std::size_t> part;
            std::size_t member;
            do {
                member = stack.back();
                stack.pop_back();
                onStack[member] = false;
                part.push_back(member);
            } while (member != node);
            if (part.size() > 1) {
                // Back in the graph's order, so that the first member is the one that comes
                // earliest there and the messages do not follow the order of the search.
                std::sort(part.begin(), part.end());
                parts.push_back(std::move(part));
            }
        }
    }
    return parts;
}

Diagnostic Make(const GraphView& graph, Diagnostic::Level level, const SourcePos& pos, std::string message) {
    Diagnostic d;
    d.level = level;
    d.file = graph.file;
    d.pos = pos;
    d.message = std::move(message);
    return d;
}

}  // namespace

GraphView ViewOfScene(const Scene& scene) {
    GraphView view;
    view.file = scene.file;
    view.hasCamera = scene.hasCamera;
    view.hasCursor = scene.hasCursor;
    std::unordered_map<std::string, std::size_t> operators;
    operators.reserve(scene.operators.size());
    // Among operators of the same name the first keeps the entry. The index is also the place in
    // view.operators, which is filled in the same order.
    for (std::size_t i = 0; i < scene.operators.size(); ++i) operators.emplace(scene.operators[i].name, i);
    // As many as there are, so that a large graph's view takes no more.
    view.operators.reserve(scene.operators.size());
    for (const OperatorDecl& o : scene.operators) {
        OperatorView op;
        op.links.reserve(o.operands.size());
        op.name = o.name;
        op.pos = o.pos;
        op.codePos = o.codePos;
        op.code = o.code;
        for (const OperandDecl& operand : o.operands) {
            LinkView link;
            link.kind = operand.kind;
            link.index = operand.index;
            link.target = operand.target;
            link.pos = operand.keyPos.Known() ? operand.keyPos : operand.pos;
            auto it = operators.find(operand.target);
            if (it != operators.end() && operand.kind == 'v') link.targetOperator = it->second;
            op.links.push_back(link);
        }
        view.operators.push_back(std::move(op));
    }
    return view;
}

GraphView ViewOfGraph(const Kel_Framework& framework, const std::string& file, const std::vector<unsigned char>& bytes) {
    GraphView view;
    view.file = file;
    view.binary = true;
    const Kel_Channel* device = framework.FindSharedChannel(vop::DeviceChannelGuid);
    const Kel_Channel* cursor = framework.FindSharedChannel(vop::CursorChannelGuid);
    view.hasCamera = device != nullptr;
    view.hasCursor = cursor != nullptr;
    // Where each channel's record starts: after the header, each record
    // is its size and that many bytes.
    std::vector<std::int64_t> offsets;
    // Reads four bytes, lowest first: 34 12 00 00 in hex gives 0x1234. It does not check the
    // bounds, so at + 4 must not pass the end of bytes.
    auto u32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int k = 3; k >= 0; --k) v = (v << 8) | bytes[at + static_cast<std::size_t>(k)];
        return v;
    };
    if (bytes.size() >= 16) {
        // The number at byte 8 is where the first record starts. With 16 there and a first record
        // of 100 bytes, the offsets are 16 and 120, as the four bytes of the size count too. Bytes
        // that end early give fewer offsets, and the channels past them are given no position.
        std::size_t at = u32(8);
        for (std::size_t i = 0; i < framework.Channels().size() && at + 4 <= bytes.size(); ++i) {
            offsets.push_back(static_cast<std::int64_t>(at));
            at += 4 + std::size_t{u32(at)};
        }
    }
    std::unordered_map<const Kel_Channel*, std::size_t> operators;
    operators.reserve(framework.Channels().size());
    std::vector<const Kel_Channel*> channels;
    for (const Kel_Channel* channel : framework.Channels()) {
        if (IsOperator(channel)) {
            operators.emplace(channel, channels.size());
            channels.push_back(channel);
        }
    }
    const OperatorSettingsReader settings(framework);
    view.operators.reserve(channels.size());
    for (const Kel_Channel* channel : channels) {
        OperatorView view1;
        view1.name = channel->GetChannelName();
        const int index = framework.IndexOf(channel);
        if (index >= 0 && static_cast<std::size_t>(index) < offsets.size()) {
            view1.pos.offset = offsets[static_cast<std::size_t>(index)];
        }
        view1.codePos = view1.pos;
        OperatorSettings op;
        // Saving changes nothing in a channel: the const is only the view's.
        view1.codeKnown = settings.Read(const_cast<Kel_Channel*>(channel), &op);
        // Settings that cannot be read leave codeKnown false, and CheckOperands then warns of
        // nothing about this operator's operands.
        if (view1.codeKnown) view1.code = op.code;
        for (const Kel_ChildLink& link : channel->GetLinks()) {
            LinkView l;
            l.kind = 0;
            // The kind is found by trying each letter's link GUID; a link that matches none of the
            // four is not taken for an operand and is skipped.
            for (char k : {'v', 'f', 'm', 'o'}) {
                if (LinkGuidOf(k) == link.link) l.kind = k;
            }
            if (l.kind == 0) continue;
            l.index = link.index;
            l.target = link.child != nullptr ? link.child->GetChannelName() : "?";
            l.pos = view1.pos;
            auto it = operators.find(link.child);
            if (it != operators.end() && l.kind == 'v') l.targetOperator = it->second;
            view1.links.push_back(l);
        }
        view.operators.push_back(std::move(view1));
    }
    return view;
}

void CheckOperands(const GraphView& graph, Diagnostics* diagnostics) {
    const char* const noCamera = graph.binary ? "the camera (a shared device channel)" : "the camera ([camera])";
    const char* const noCursor = graph.binary ? "the cursor (a shared cursor channel)" : "the cursor ([cursor])";
    for (std::size_t i = 0; i < graph.operators.size(); ++i) {
        const OperatorView& op = graph.operators[i];
        // info is null both when the settings could not be read and when the code has no
        // operation. The first case is passed over below; in the second, each link is reported as
        // not read.
        const OperationInfo* info = op.codeKnown ? FindOperation(op.code) : nullptr;
        const std::vector<OperandToken> tokens = info != nullptr ? OperandTokens(*info) : std::vector<OperandToken>();
        // What the code reads and lacks.
        std::vector<std::string> lacking, lackingKeys, readKeys;
        for (const OperandToken& token : tokens) {
            if (token.link) {
                readKeys.push_back(token.text);
                const bool linked = std::any_of(op.links.begin(), op.links.end(), [&](const LinkView& l) {
                    return l.kind == token.kind && l.index == token.index;
                });
                // An optional operand is still among the keys read, so linking it draws no warning
                // and leaving it out draws none either.
                if (!linked && !token.optional) {
                    lacking.push_back(token.text);
                    lackingKeys.push_back(token.text);
                }
            } else if (token.text == "device" && !graph.hasCamera) {
                lacking.push_back(noCamera);
            } else if (token.text == "cursor" && !graph.hasCursor) {
                lacking.push_back(noCursor);
            }
        }
        for (const LinkView& link : op.links) {
            const std::string key = KeyOf(link.kind, link.index);
            if (!op.codeKnown || std::find(readKeys.begin(), readKeys.end(), key) != readKeys.end()) continue;
            std::string message = "operator " + Quote(op.name) + ": operand " + key + " is linked, but " +
                                  CodeText(op.code) + " does not read it";
            // Suggests a key only when exactly one missing operand is of the link's kind. If the
            // code reads v0 and v1 and the links are v0 and v2, v1 is lacking and the message on
            // v2 asks whether v1 was meant. With two lacking there is no single guess, so the keys
            // read are listed.
            std::vector<std::string> sameKind;
            for (const std::string& k : lackingKeys) {
                if (k[0] == link.kind) sameKind.push_back(k);
            }
            if (sameKind.size() == 1) {
                message += " (did you mean " + sameKind[0] + "?)";
            } else if (readKeys.empty()) {
                message += ": it reads no operand";
            } else {
                message += ": it reads " + JoinChoices(readKeys);
            }
            Diagnostic d = Make(graph, Diagnostic::Level::Warning, link.pos, message);
            d.length = static_cast<std::int64_t>(key.size());
            diagnostics->Add(std::move(d));
        }
        // All that is lacking goes into one warning, placed at the code when its position is known
        // and at the operator otherwise.
        if (!lacking.empty() && info != nullptr) {
            diagnostics->Add(Make(graph, Diagnostic::Level::Warning, op.codePos.Known() ? op.codePos : op.pos,
                                 "operator " + Quote(op.name) + ": " + CodeText(op.code) + " lacks " +
                                     JoinChoices(lacking) + ": without " + (lacking.size() == 1 ? "it" : "them") +
                                     " " + OutcomeWithoutOperand(*info)));
        }
        for (const LinkView& link : op.links) {
            if (link.targetOperator != i) continue;
            diagnostics->Add(Make(graph, Diagnostic::Level::Note, link.pos,
                                 "operator " + Quote(op.name) + " reads itself through " + KeyOf(link.kind, link.index) +
                                     ": the gate has opened for it already in that frame, so it reads the value "
                                     "it had at the frame before (at frame 0, its initial value)"));
            // One note is enough for an operator, however many of its links lead back to it.
            break;
        }
    }
    for (const std::vector<std::size_t>& loop : Loops(graph)) {
        std::vector<std::string> names;
        constexpr std::size_t kNamed = 6;
        for (std::size_t k = 0; k < loop.size() && k < kNamed; ++k) names.push_back(Quote(graph.operators[loop[k]].name));
        // A loop of nine names six operators and then "3 more", which keeps the message short for
        // long loops.
        if (loop.size() > kNamed) names.push_back(std::to_string(loop.size() - kNamed) + " more");
        const OperatorView& first = graph.operators[loop.front()];
        diagnostics->Add(Make(graph, Diagnostic::Level::Note, first.pos,
                             "operators " + JoinChoices(names) +
                                 " read one another in a loop: the gate lets each evaluate once a frame, so where "
                                 "the loop closes an operator reads the value of the frame before; which one that "
                                 "is depends on which is read first (the order of show)"));
    }
}

}  // namespace vop_host
