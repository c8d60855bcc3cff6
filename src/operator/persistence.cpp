// Saving and loading the operator's settings: after the base part's data,
// the block "VEOT" (operationType, an int32) always and the block "VECV"
// (currentValue, three float32 x, y, z) when storeCurrentValue is set. The
// data are the fields' bytes as held in memory, little-endian on the
// platforms the module runs on. storeCurrentValue itself is not saved:
// loading derives it from the presence of "VECV".
#include <cstdint>

#include "kel/kel_file.h"
#include "operator/vector_operator.h"

namespace {

constexpr std::uint32_t kOperationTypeBytes = 4;
constexpr std::uint32_t kCurrentValueBytes = 12;
static_assert(sizeof(std::int32_t) == kOperationTypeBytes, "VEOT holds one int32");
static_assert(sizeof(D3DXVECTOR3) == kCurrentValueBytes, "VECV holds three float32");

}  // namespace

bool Vop_VectorOperator::SaveChannel(KelFileSaver& saver) {
    if (!Kel_Channel::SaveChannel(saver)) return false;
    // The saver's results are not looked at.
    saver.SaveTag("VEOT");
    saver.SaveBlockSize(kOperationTypeBytes);
    saver.SaveDataToFile(&operationType, kOperationTypeBytes);
    if (storeCurrentValue) {
        saver.SaveTag("VECV");
        saver.SaveBlockSize(kCurrentValueBytes);
        saver.SaveDataToFile(&currentValue, kCurrentValueBytes);
    }
    return true;
}

// The loader copies a whole block and is given no size, so each block's
// size is checked before it is copied, and both blocks are read into
// locals first: a block of the wrong size fails the load and leaves every
// field as it was.
bool Vop_VectorOperator::LoadChannel(KelFileLoader& loader, Kel_ChannelGroup* group) {
    if (!Kel_Channel::LoadChannel(loader, group)) return false;

    std::int32_t loadedType = operationType;
    if (loader.GetInfoIfTag("VEOT")) {
        if (loader.GetTagDataSize() != kOperationTypeBytes) return false;
        if (!loader.CopyTagDataToPointer(&loadedType)) return false;
    }

    D3DXVECTOR3 loadedValue = currentValue;
    const bool hasValue = loader.GetInfoIfTag("VECV");
    if (hasValue) {
        if (loader.GetTagDataSize() != kCurrentValueBytes) return false;
        if (!loader.CopyTagDataToPointer(&loadedValue)) return false;
    }

    operationType = loadedType;
    storeCurrentValue = hasValue;
    if (hasValue) currentValue = loadedValue;
    return true;
}
