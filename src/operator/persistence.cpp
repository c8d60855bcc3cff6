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

enum class Block { Read, Absent, Refused };

// Copies the block with this tag straight into the field, as the loader is
// used to, once its size is known to be the field's: a block of another
// size is refused before anything is copied.
Block ReadBlock(KelFileLoader& loader, const char* tag, void* field, std::uint32_t fieldBytes) {
    if (!loader.GetInfoIfTag(tag)) return Block::Absent;
    if (loader.GetTagDataSize() != fieldBytes) return Block::Refused;
    return loader.CopyTagDataToPointer(field) ? Block::Read : Block::Refused;
}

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
// size is checked before it is copied into its field. A block that is
// refused fails the load and leaves every field as it was: what a field
// held before is put back when a later block, or the copy itself, fails.
bool Vop_VectorOperator::LoadChannel(KelFileLoader& loader, Kel_ChannelGroup* group) {
    if (!Kel_Channel::LoadChannel(loader, group)) return false;

    const std::int32_t previousType = operationType;
    const D3DXVECTOR3 previousValue = currentValue;
    Block value = Block::Refused;
    if (ReadBlock(loader, "VEOT", &operationType, kOperationTypeBytes) != Block::Refused) {
        value = ReadBlock(loader, "VECV", &currentValue, kCurrentValueBytes);
    }
    if (value == Block::Refused) {
        operationType = previousType;
        currentValue = previousValue;
        return false;
    }
    storeCurrentValue = value == Block::Read;
    return true;
}
