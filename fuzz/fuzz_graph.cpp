#include "fuzz_graph.h"

#include <cstring>

#include "host/guids.h"
#include "host/host_channels.h"
#include "host/vector_channel.h"
#include "operator/entry.h"
#include "operator/vector_operator.h"

namespace fuzz {

void RegisterTypes(Kel_Framework& fw) {
    fw.RegisterType(vop::VectorChannelGuid, vop::VectorChannelGuid, "Vector", [] { return new Vop_VectorChannel(); });
    fw.RegisterType(vop::VectorOperatorGuid, vop::VectorChannelGuid, "VectorOperator",
                    [] { return static_cast<Kel_Channel*>(InitDLL()); });
}

namespace {

Vop_VectorChannel* Vector(Kel_Framework& fw, float x, float y, float z) {
    auto* v = static_cast<Vop_VectorChannel*>(fw.AddChannel(vop::VectorChannelGuid));
    v->SetVector(D3DXVECTOR3{x, y, z});
    return v;
}

Vop_VectorOperator* Operator(Kel_Framework& fw, int code) {
    auto* op = static_cast<Vop_VectorOperator*>(fw.AddChannel(vop::VectorOperatorGuid));
    op->SetOperationType(code);
    return op;
}

void Empty(Kel_Framework&) {}

void OneVector(Kel_Framework& fw) { Vector(fw, 1, 2, 3)->SetChannelName("position"); }

void SumWithStoredValue(Kel_Framework& fw) {
    Vop_VectorOperator* sum = Operator(fw, 1);
    sum->SetStoreCurrentValue(true);
    sum->SetVector(D3DXVECTOR3{-0.0f, 0.5f, 1e30f});
    fw.Link(sum, vop::VectorChannelGuid, 0, Vector(fw, 1, 2, 3), nullptr);
    fw.Link(sum, vop::VectorChannelGuid, 1, Vector(fw, 4, 5, 6), nullptr);
}

void EveryValueChannel(Kel_Framework& fw) {
    auto* f = static_cast<Kel_FloatChannel*>(fw.AddChannel(vop::FloatChannelGuid));
    f->SetValue(2.5f);
    auto* m = static_cast<Kel_MatrixChannel*>(fw.AddChannel(vop::MatrixChannelGuid));
    D3DXMATRIX matrix;
    std::memset(&matrix, 0, sizeof matrix);
    matrix._11 = matrix._22 = matrix._33 = matrix._44 = 1.0f;
    matrix._41 = 3.0f;
    m->SetValue(matrix);
    auto* o = static_cast<Kel_ObjectChannel*>(fw.AddChannel(vop::ObjectChannelGuid));
    o->SetVectors(D3DXVECTOR3{1, 0, 0}, D3DXVECTOR3{0, 1, 0});
    Vop_VectorChannel* v = Vector(fw, 7, 8, 9);
    Vop_VectorOperator* scaled = Operator(fw, 5);
    fw.Link(scaled, vop::VectorChannelGuid, 0, v, nullptr);
    fw.Link(scaled, vop::FloatChannelGuid, 0, f, nullptr);
    Vop_VectorOperator* moved = Operator(fw, 0);
    fw.Link(moved, vop::VectorChannelGuid, 0, scaled, nullptr);
    fw.Link(moved, vop::MatrixChannelGuid, 0, m, nullptr);
    Vop_VectorOperator* first = Operator(fw, 24);
    fw.Link(first, vop::ObjectChannelGuid, 0, o, nullptr);
}

void SharedDeviceAndCursor(Kel_Framework& fw) {
    Vop_VectorOperator* early = Operator(fw, 15);
    Kel_Channel* device = fw.AddChannel(vop::DeviceChannelGuid);
    Kel_Channel* cursor = fw.AddChannel(vop::CursorChannelGuid);
    fw.ShareChannel(device);
    fw.ShareChannel(cursor);
    Vop_VectorOperator* pick = Operator(fw, 19);
    fw.Link(early, vop::VectorChannelGuid, 0, pick, nullptr);
}

}  // namespace

std::vector<std::pair<std::string, void (*)(Kel_Framework&)>> SeedGraphs() {
    return {{"empty", Empty},
            {"one-vector", OneVector},
            {"sum-with-stored-value", SumWithStoredValue},
            {"every-value-channel", EveryValueChannel},
            {"shared-device-and-cursor", SharedDeviceAndCursor}};
}

}  // namespace fuzz
