// Saving and loading the operator's settings. (blocks not written yet)
#include "operator/vector_operator.h"

bool Vop_VectorOperator::SaveChannel(KelFileSaver& saver) { return Kel_Channel::SaveChannel(saver); }

bool Vop_VectorOperator::LoadChannel(KelFileLoader& loader, Kel_ChannelGroup* group) {
    return Kel_Channel::LoadChannel(loader, group);
}
