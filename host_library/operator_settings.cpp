/*
 * Moves a vector operator's settings in and out as tagged blocks held in memory. Applying writes
 * the blocks with a KelFileSaver, opens their bytes with a KelFileLoader and hands that to
 * LoadChannel; reading goes the other way, from SaveChannel through the saver's bytes to a loader.
 */
#include "operator_settings.h"

#include <cstring>

#include "framework/le_bytes.h"
#include "vop/guids.h"

namespace vop_host {

bool IsOperator(const Kel_Channel* channel) {
    return channel != nullptr && channel->channelTypeGuid == vop::VectorOperatorGuid;
}

bool ApplyOperatorSettings(Kel_Channel* op, const std::string& name, const OperatorSettings& settings,
                           std::string* error) {
    // The blocks as the framework's writer lays them out; a new operator's
    // current value is (0, 0, 0), which "VECV" keeps.
    KelFileSaver blocks;
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    const std::uint32_t code = static_cast<std::uint32_t>(settings.code);
    unsigned char codeBytes[4];
    kel::SetU32(codeBytes, code);
    bool ok = Kel_WriteBlock(blocks, "KNAM", name.data(), static_cast<std::uint32_t>(name.size())) &&
              Kel_WriteBlock(blocks, "VEOT", codeBytes, sizeof codeBytes);
    // The presence of this block is itself the setting, so nothing is written when store is false.
    if (ok && settings.store) ok = Kel_WriteBlock(blocks, "VECV", zero, sizeof zero);
    KelFileLoader loader;
    std::string message;
    if (!ok || !loader.Open(blocks.Blocks().data(), blocks.Blocks().size(), 0, &message)) {
        // ok tells the two failures apart: the loader's message when the blocks were written but
        // would not open, the writer's when a block failed.
        if (error != nullptr) *error = ok ? message : blocks.Error();
        return false;
    }
    // A new operator has no links to resolve, so an empty group is enough.
    Kel_ChannelGroup none;
    if (!op->LoadChannel(loader, &none) || loader.Failed()) {
        if (error != nullptr) *error = loader.Failed() ? loader.Error() : "the operator did not load its settings";
        return false;
    }
    return true;
}

OperatorSettingsReader::OperatorSettingsReader(const Kel_Framework& framework) : group_(framework.Channels()) {}

bool OperatorSettingsReader::Read(Kel_Channel* op, OperatorSettings* out) const {
    KelFileSaver saver(&group_);
    if (!op->SaveChannel(saver) || saver.Failed()) return false;
    KelFileLoader loader;
    if (!loader.Open(saver.Blocks().data(), saver.Blocks().size(), 0, nullptr)) return false;
    unsigned char code[4];
    if (Kel_ReadFixedBlock(loader, "VEOT", code, sizeof code) != 1) return false;
    out->code = static_cast<std::int32_t>(kel::GetU32(code));
    // Presence alone gives the flag; the three floats are not read.
    out->store = loader.GetInfoIfTag("VECV");
    return true;
}

}  // namespace vop_host
