// The vector channel base class, supplied by the vector channel module
// (named after VectorChannelGuid): a channel whose value is a D3DXVECTOR3.
#ifndef KEL_SDK_VECTOR_CHANNEL_H
#define KEL_SDK_VECTOR_CHANNEL_H

#include "kel/export.h"
#include "kel/kel_channel.h"
#include "kel/d3dx_types.h"

class VCH_API Vop_VectorChannel : public Kel_Channel {
public:
    Vop_VectorChannel();
    Vop_VectorChannel(const Vop_VectorChannel& other);
    Vop_VectorChannel& operator=(const Vop_VectorChannel& other);
    ~Vop_VectorChannel() override;

    void CallChannel() override;

    virtual D3DXVECTOR3 GetVector();
    virtual void SetVector(D3DXVECTOR3 value);
    // Sets component 0, 1 or 2 of the stored vector; false for another index.
    virtual bool SetFloat(int index, float value);
    // The base part's data, then the stored vector's block "VCSV".
    bool SaveChannel(KelFileSaver& saver) override;
    bool LoadChannel(KelFileLoader& loader, Kel_ChannelGroup* group) override;

protected:
    D3DXVECTOR3 storedVector_;
};

static_assert(sizeof(Vop_VectorChannel) == Kel_Layout(52, 80), "Vop_VectorChannel: Kel_Channel and one vector");

#endif  // KEL_SDK_VECTOR_CHANNEL_H
