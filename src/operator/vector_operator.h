// Vop_VectorOperator: a vector channel whose value is computed from its
// operand children by the operation that operationType selects.
#ifndef VOP_OPERATOR_VECTOR_OPERATOR_H
#define VOP_OPERATOR_VECTOR_OPERATOR_H

#include <cstdint>

#include "host/export.h"
#include "host/host_channels.h"
#include "host/kel_channel.h"
#include "host/vector_channel.h"
#include "math/vector_math.h"

class VOP_API Vop_VectorOperator : public Vop_VectorChannel {
public:
    Vop_VectorOperator();
    // A copy holds a time channel of its own, created like the original's.
    Vop_VectorOperator(const Vop_VectorOperator& other);
    // Assignment keeps the target's own time channel.
    Vop_VectorOperator& operator=(const Vop_VectorOperator& other);
    ~Vop_VectorOperator() override;

    bool SaveChannel(KelFileSaver& saver) override;
    bool LoadChannel(KelFileLoader& loader, Kel_ChannelGroup* group) override;
    void DoDependencyInit(Kel_List* list) override;

    // The evaluation gate: evaluates when the host says a new evaluation is
    // due, otherwise returns the current value.
    D3DXVECTOR3 GetVector() override;
    void SetVector(D3DXVECTOR3 value) override;

    virtual D3DXVECTOR3 CalculateVector();
    virtual void SetOperationType(int code);
    virtual int GetOperationType();

    virtual D3DXVECTOR3 GetTransformVector();
    virtual D3DXVECTOR3 GetAddVectors();
    virtual D3DXVECTOR3 GetCrossProduct();
    virtual D3DXVECTOR3 GetVectorNormalize();
    virtual D3DXVECTOR3 GetVectorMultiply();
    virtual D3DXVECTOR3 GetVectorValueMultiply();

    virtual void SetStoreCurrentValue(bool store);
    virtual bool GetStoreCurrentValue();

    // Fields, in declaration order.
    std::int32_t operationType;
    D3DXVECTOR3 currentValue;
    D3DXVECTOR3 previousInput;
    bool filterPrimed;
    Kel_DeviceChannel* deviceChannel;
    Kel_CursorChannel* cursorChannel;
    Kel_FloatChannel* timeChannel;
    bool storeCurrentValue;
};

#endif  // VOP_OPERATOR_VECTOR_OPERATOR_H
