// Vop_VectorOperator as a host sees it: the one channel type of the vector
// operator module, a vector channel whose value is computed from its operand
// children by the operation that operationType selects (vop/operation_list.h).
//
// A host gets operators from the module's InitDLL (vop/entry.h, or by name
// through kel/module_entry.h) and calls them through their virtual table; it
// never constructs one itself and needs no import of the class for that.
// The table, in the Microsoft C++ ABI (one slot for the destructor; in the
// GCC C++ ABI the destructor takes two and every later slot is one further):
//
//    0  ~Vop_VectorOperator()                        deletes its time channel
//    1  void CallChannel()                            Vop_VectorChannel's
//    2  void OneTimeInitialize()                      Kel_Channel's
//    3  void DoEvent(int, unsigned long)              Kel_Channel's
//    4  ChannelType GetChannelType()                  Kel_Channel's: Vector
//    5  bool SaveChannel(KelFileSaver&)               the base part, "VEOT", "VECV"
//    6  bool LoadChannel(KelFileLoader&, Kel_ChannelGroup*)
//    7  void SetChannelInterfaceType(int)             Kel_Channel's
//    8  Kel_Channel* GetChannelFromChannel(Kel_Channel*, ChildInfo*)  Kel_Channel's
//    9  unsigned long GetTimeStamp()                  Kel_Channel's
//   10  void SetTimeStamp()                           Kel_Channel's
//   11  void DoDependencyInit(Kel_List*)              device, cursor, time
//   12  D3DXVECTOR3 GetVector()                       the evaluation gate
//   13  void SetVector(D3DXVECTOR3)                   sets currentValue
//   14  bool SetFloat(int, float)                     Vop_VectorChannel's (see below)
//   15  D3DXVECTOR3 CalculateVector()                 one evaluation, gate or not
//   16  void SetOperationType(int)
//   17  int GetOperationType()
//   18  D3DXVECTOR3 GetTransformVector()              the named getters of codes 0 to 5
//   19  D3DXVECTOR3 GetAddVectors()                   (vop::kNamedGetterCodes), each
//   20  D3DXVECTOR3 GetCrossProduct()                 computing without storing
//   21  D3DXVECTOR3 GetVectorNormalize()
//   22  D3DXVECTOR3 GetVectorMultiply()
//   23  D3DXVECTOR3 GetVectorValueMultiply()
//   24  void SetStoreCurrentValue(bool)
//   25  bool GetStoreCurrentValue()
//
// Every virtual is a __thiscall member in the Microsoft C++ ABI; the vectors
// are returned in the caller's storage as the ABI returns a 12-byte struct.
// The fields are public and lie where the layout checks below pin them, on
// 32-bit Windows and on 64-bit Linux; a host reads them there or through the
// getters.
#ifndef VOP_PUBLIC_VECTOR_OPERATOR_H
#define VOP_PUBLIC_VECTOR_OPERATOR_H

#include <cstddef>
#include <cstdint>

#include "kel/host_channels.h"
#include "kel/kel_channel.h"
#include "kel/vector_channel.h"
#include "vop/export.h"

class VOP_API Vop_VectorOperator : public Vop_VectorChannel {
public:
    // Names itself "VectorOperator", describes its one child entry
    // ("Operands"), obtains the host's device and cursor channels and
    // creates its own time channel (Kel_Host::GetChannelFromGuid and
    // CreateChannelFromGuid(TimeChannelGuid, 0, 0); a null answer is kept).
    Vop_VectorOperator();
    // A copy holds a time channel of its own, created like the original's.
    Vop_VectorOperator(const Vop_VectorOperator& other);
    // Assignment keeps the target's own time channel, or, when it takes
    // the host of a source from another framework, makes one from that host.
    Vop_VectorOperator& operator=(const Vop_VectorOperator& other);
    ~Vop_VectorOperator() override;

    // The base part's data, then "VEOT" (operationType, 4 bytes) always and
    // "VECV" (currentValue, 12 bytes) when storeCurrentValue is set.
    bool SaveChannel(KelFileSaver& saver) override;
    // The base part's data, then the blocks: a "VEOT" or "VECV" of another
    // size fails the load and changes nothing. storeCurrentValue becomes
    // whether "VECV" was there.
    bool LoadChannel(KelFileLoader& loader, Kel_ChannelGroup* group) override;
    // Adds DeviceChannelGuid, CursorChannelGuid and TimeChannelGuid, in
    // this order.
    void DoDependencyInit(Kel_List* list) override;

    // The evaluation gate: evaluates when the host says a new evaluation is
    // due, otherwise returns the current value.
    D3DXVECTOR3 GetVector() override;
    void SetVector(D3DXVECTOR3 value) override;
    // SetFloat (slot 14) is the vector channel's own: it writes a component
    // of the base part's stored vector, which the operator never reads, so
    // on an operator it changes nothing that GetVector gives.

    virtual D3DXVECTOR3 CalculateVector();
    // Any value is stored; one outside the list does no operation.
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

    // Operators take their storage from the module's own pool, which also
    // takes back what a host deletes through the virtual destructor;
    // placement new builds an operator where its caller says, as for any
    // class. There is no nothrow form: it would name a C++ library type
    // (std::nothrow_t) among the class's exports. InitDLL, which gives null
    // when there is no storage, takes it from the pool itself.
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

#endif  // VOP_PUBLIC_VECTOR_OPERATOR_H
