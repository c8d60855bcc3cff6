// A vector operator's settings as a host reaches them: through the
// channel's own SaveChannel and LoadChannel, in the operator's blocks
// "VEOT" (the operation code, an int32) and "VECV" (its current value,
// three float32; present exactly when the operator saves its value), and
// its value through the vector channel interface. The host never needs the
// module's class.
#ifndef VOP_HOST_OPERATOR_SETTINGS_H
#define VOP_HOST_OPERATOR_SETTINGS_H

#include <cstdint>
#include <string>

#include "framework/kel_framework.h"
#include "framework/tagged_blocks.h"
#include "kel/kel_file.h"

namespace vop_host {

// Whether a channel was created by the vector operator module.
bool IsOperator(const Kel_Channel* channel);

struct OperatorSettings {
    std::int32_t code = 0;
    bool store = false;  // storeCurrentValue
};

// Gives a new operator (one without links) its name, code and whether it
// saves its value, by loading these blocks into it. False with a message
// when the operator does not take them.
bool ApplyOperatorSettings(Kel_Channel* op, const std::string& name, const OperatorSettings& settings,
                           std::string* error);

// Reads operators' settings by saving each into a block writer. One
// reader serves a whole graph: the channels' links are saved as positions
// among the framework's channels.
class OperatorSettingsReader {
public:
    explicit OperatorSettingsReader(const Kel_Framework& framework);
    // False when the operator does not save its code.
    bool Read(Kel_Channel* op, OperatorSettings* out) const;

private:
    Kel_ChannelGroup group_;
};

}  // namespace vop_host

#endif  // VOP_HOST_OPERATOR_SETTINGS_H
