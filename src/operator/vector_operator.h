// Vop_VectorOperator: a vector channel whose value is computed from its
// operand children by the operation that operationType selects.
#ifndef VOP_OPERATOR_VECTOR_OPERATOR_H
#define VOP_OPERATOR_VECTOR_OPERATOR_H

#include <cstddef>
#include <cstdint>
#include <new>

#include "kel/export.h"
#include "kel/host_channels.h"
#include "kel/kel_channel.h"
#include "kel/vector_channel.h"
#include "math/vector_math.h"

class VOP_API Vop_VectorOperator : public Vop_VectorChannel {
public:
    Vop_VectorOperator();
    // A copy holds a time channel of its own, created like the original's.
    Vop_VectorOperator(const Vop_VectorOperator& other);
    // Assignment keeps the target's own time channel, or, when it takes
    // the host of a source from another framework, makes one from that host.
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

    // Operators take their storage from the module's own pool
    // (operator_pool.h), which also takes back what a host deletes through
    // the virtual destructor; placement new builds an operator where its
    // caller says, as for any class. There is no nothrow form: it would
    // name a C++ library type (std::nothrow_t) among the class's exports.
    // InitDLL, which gives null when there is no storage, takes it from the
    // pool itself.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t, void* place) noexcept { return place; }
    static void operator delete(void* storage) noexcept;
    static void operator delete(void*, void*) noexcept {}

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

// The operator's fields lie where a host built by another compiler, with
// another C++ library, expects them (Kel_Layout: 32-bit Windows, 64-bit
// Linux). The class is not standard-layout, for which offsetof is
// conditionally supported; both compilers of the project support it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(sizeof(Vop_VectorOperator) == Kel_Layout(100, 144), "Vop_VectorOperator layout");
static_assert(offsetof(Vop_VectorOperator, operationType) == Kel_Layout(52, 76), "Vop_VectorOperator layout");
static_assert(offsetof(Vop_VectorOperator, currentValue) == Kel_Layout(56, 80), "Vop_VectorOperator layout");
static_assert(offsetof(Vop_VectorOperator, previousInput) == Kel_Layout(68, 92), "Vop_VectorOperator layout");
static_assert(offsetof(Vop_VectorOperator, filterPrimed) == Kel_Layout(80, 104), "Vop_VectorOperator layout");
static_assert(offsetof(Vop_VectorOperator, deviceChannel) == Kel_Layout(84, 112), "Vop_VectorOperator layout");
static_assert(offsetof(Vop_VectorOperator, cursorChannel) == Kel_Layout(88, 120), "Vop_VectorOperator layout");
static_assert(offsetof(Vop_VectorOperator, timeChannel) == Kel_Layout(92, 128), "Vop_VectorOperator layout");
static_assert(offsetof(Vop_VectorOperator, storeCurrentValue) == Kel_Layout(96, 136), "Vop_VectorOperator layout");
#pragma GCC diagnostic pop

#endif  // VOP_OPERATOR_VECTOR_OPERATOR_H
