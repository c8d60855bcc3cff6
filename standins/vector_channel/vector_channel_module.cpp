// The vector channel module: a plain stored vector channel.
#include "kel/vector_channel.h"

#include "framework/tagged_blocks.h"
#include "kel/kel_file.h"

Vop_VectorChannel::Vop_VectorChannel() : storedVector_{0.0f, 0.0f, 0.0f} { interfaceType_ = ChannelType::Vector; }

Vop_VectorChannel::Vop_VectorChannel(const Vop_VectorChannel& other) = default;

Vop_VectorChannel& Vop_VectorChannel::operator=(const Vop_VectorChannel& other) = default;

Vop_VectorChannel::~Vop_VectorChannel() = default;

void Vop_VectorChannel::CallChannel() {}

D3DXVECTOR3 Vop_VectorChannel::GetVector() { return storedVector_; }

void Vop_VectorChannel::SetVector(D3DXVECTOR3 value) { storedVector_ = value; }

bool Vop_VectorChannel::SetFloat(int index, float value) {
    switch (index) {
        case 0: storedVector_.x = value; return true;
        case 1: storedVector_.y = value; return true;
        case 2: storedVector_.z = value; return true;
        default: return false;
    }
}

// The stored vector is one block after the base part's data; a missing
// block keeps it, a block of another size fails the load and keeps it too.
bool Vop_VectorChannel::SaveChannel(KelFileSaver& saver) {
    return Kel_Channel::SaveChannel(saver) && Kel_WriteBlock(saver, "VCSV", &storedVector_, sizeof storedVector_);
}

bool Vop_VectorChannel::LoadChannel(KelFileLoader& loader, Kel_ChannelGroup* group) {
    return Kel_Channel::LoadChannel(loader, group) &&
           Kel_ReadFixedBlock(loader, "VCSV", &storedVector_, sizeof storedVector_) >= 0;
}
