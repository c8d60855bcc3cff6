// The operator's lifecycle, accessors and evaluation gate.
#include "operator/vector_operator.h"

#include <cstring>

#include "kel/guids.h"

namespace {

// Entry 0 of the operator's child creation: operands of any type, whose
// kinds depend on the operation code.
ChildCreation OperandsEntry() {
    ChildCreation record;
    std::memset(&record, 0, sizeof record);
    std::strcpy(record.type.typeName, "Type depends on setting!");
    record.type.typeGuid = vop::WildcardTypeGuid;
    record.type.baseTypeGuid = vop::WildcardTypeGuid;
    record.type.hostValue112 = 1;
    record.type.hostValue116 = 51;
    record.type.hostValue120 = 1;
    record.type.hostValue124 = 0;
    record.type.hostByte128 = 0;
    record.hostValue132 = -1;
    record.hostByte136 = 0;
    record.hostByte137 = 0;
    std::strcpy(record.entryName, "Operands");
    record.entryGuid = vop::ZeroGuid;
    record.hostValue256 = 0;
    record.hostValue260 = 1;
    return record;
}

Kel_FloatChannel* CreateTimeChannel(Kel_Host* host) {
    return static_cast<Kel_FloatChannel*>(host->CreateChannelFromGuid(vop::TimeChannelGuid, 0, 0));
}

}  // namespace

Vop_VectorOperator::Vop_VectorOperator()
    : operationType(0),
      currentValue{0.0f, 0.0f, 0.0f},
      previousInput{0.0f, 0.0f, 0.0f},
      filterPrimed(false),
      deviceChannel(nullptr),
      cursorChannel(nullptr),
      timeChannel(nullptr),
      storeCurrentValue(false) {
    SetChannelName("VectorOperator");
    SetChildCreationCount(1);
    SetChildCreateType(OperandsEntry(), 0);
    deviceChannel = static_cast<Kel_DeviceChannel*>(host->GetChannelFromGuid(vop::DeviceChannelGuid, 0));
    cursorChannel = static_cast<Kel_CursorChannel*>(host->GetChannelFromGuid(vop::CursorChannelGuid, 0));
    timeChannel = CreateTimeChannel(host);
}

Vop_VectorOperator::Vop_VectorOperator(const Vop_VectorOperator& other)
    : Vop_VectorChannel(other),
      operationType(other.operationType),
      currentValue(other.currentValue),
      previousInput(other.previousInput),
      filterPrimed(other.filterPrimed),
      deviceChannel(other.deviceChannel),
      cursorChannel(other.cursorChannel),
      timeChannel(nullptr),
      storeCurrentValue(other.storeCurrentValue) {
    // Each operator owns a time channel of its own; it is never shared.
    timeChannel = CreateTimeChannel(host);
}

Vop_VectorOperator& Vop_VectorOperator::operator=(const Vop_VectorOperator& other) {
    if (this == &other) return *this;
    Kel_Host* const previousHost = host;
    Vop_VectorChannel::operator=(other);
    operationType = other.operationType;
    currentValue = other.currentValue;
    previousInput = other.previousInput;
    filterPrimed = other.filterPrimed;
    deviceChannel = other.deviceChannel;
    cursorChannel = other.cursorChannel;
    storeCurrentValue = other.storeCurrentValue;
    // The target keeps a time channel of its own. Under the same host it
    // keeps the one it has; when the base part takes the source's host (an
    // operator of another framework), the target's time channel comes from
    // that host too, as a copy's does: the old one would give the time step
    // of a framework the operator no longer runs in, and outlive it.
    if (host != previousHost) {
        Kel_FloatChannel* const ownTime = CreateTimeChannel(host);
        delete timeChannel;
        timeChannel = ownTime;
    }
    return *this;
}

Vop_VectorOperator::~Vop_VectorOperator() {
    if (timeChannel != nullptr) {
        delete timeChannel;
        timeChannel = nullptr;
    }
}

void Vop_VectorOperator::DoDependencyInit(Kel_List* list) {
    AddChannelGuidDepend(vop::DeviceChannelGuid, list);
    AddChannelGuidDepend(vop::CursorChannelGuid, list);
    AddChannelGuidDepend(vop::TimeChannelGuid, list);
}

D3DXVECTOR3 Vop_VectorOperator::GetVector() {
    if (CheckRenderCount()) return CalculateVector();
    // Component by component, which keeps the copy in the registers it is
    // returned in.
    return D3DXVECTOR3{currentValue.x, currentValue.y, currentValue.z};
}

void Vop_VectorOperator::SetVector(D3DXVECTOR3 value) { currentValue = value; }

void Vop_VectorOperator::SetOperationType(int code) { operationType = code; }

int Vop_VectorOperator::GetOperationType() { return operationType; }

void Vop_VectorOperator::SetStoreCurrentValue(bool store) { storeCurrentValue = store; }

bool Vop_VectorOperator::GetStoreCurrentValue() { return storeCurrentValue; }
