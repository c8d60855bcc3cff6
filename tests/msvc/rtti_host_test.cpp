// A host that uses run-time type information on the channels it gets from
// the module, built as hosts of the platform's own compiler are: RTTI and
// exceptions on. It loads the module from a plug-in folder, makes
// operators with InitDLL and asks dynamic_cast and typeid about them; the
// casts are run by the host's C++ runtime (vcruntime140), which reads the
// type data the module placed before its virtual table. The framework's
// own channels are asked too, so that a failure tells the module's type
// data from the host's runtime.
//
// Every cast runs in a try block: the runtime throws when the word before
// an object's virtual table is not its type data, and that counts as a
// failed check, not as the end of the program.
#include <windows.h>

#include <cstring>
#include <string>
#include <typeinfo>

#include "framework/kel_framework.h"
#include "host_support.h"
#include "kel/guids.h"
#include "kel/host_channels.h"
#include "kel/vector_channel.h"
#include "vop/vector_operator.h"

namespace {

const std::wstring kPluginDir = msvc_host::Widen(VOP_PLUGIN_DIR);
const std::wstring kModuleFile = L"2EAD7434-29D5-4CA1-9700-B6A770FBD7F7.dll";

// The result of a cast as an address, or the text of what it threw.
struct CastResult {
    const void* address = nullptr;
    std::string thrown;
};

template <class To>
CastResult PointerCast(Kel_Channel* channel) {
    CastResult result;
    try {
        result.address = dynamic_cast<To*>(channel);
    } catch (const std::exception& e) {
        result.thrown = e.what();
    } catch (...) {
        result.thrown = "an exception";
    }
    return result;
}

template <class To>
CastResult ReferenceCast(Kel_Channel* channel) {
    CastResult result;
    try {
        result.address = &dynamic_cast<To&>(*channel);
    } catch (const std::bad_cast&) {
        result.thrown = "bad_cast";
    } catch (...) {
        result.thrown = "an exception other than bad_cast";
    }
    return result;
}

struct TypeResult {
    const std::type_info* type = nullptr;
    std::string thrown;
};

TypeResult TypeOf(Kel_Channel* channel) {
    TypeResult result;
    try {
        result.type = &typeid(*channel);
    } catch (...) {
        result.thrown = "typeid threw";
    }
    return result;
}

std::string Described(const CastResult& r) {
    if (!r.thrown.empty()) return "threw " + r.thrown;
    return r.address == nullptr ? "null" : msvc_host::Hex(reinterpret_cast<std::uintptr_t>(r.address));
}

void CheckCasts(Kel_Channel* op, Kel_Channel* scalar) {
    // Single inheritance throughout: a cast that succeeds gives the
    // object's own address.
    const struct {
        const char* what;
        Kel_Channel* from;
        CastResult (*cast)(Kel_Channel*);
        bool succeeds;
    } rows[] = {
        {"operator to Vop_VectorChannel*", op, PointerCast<Vop_VectorChannel>, true},
        {"operator to Vop_VectorOperator*", op, PointerCast<Vop_VectorOperator>, true},
        {"operator to Kel_FloatChannel*", op, PointerCast<Kel_FloatChannel>, false},
        {"operator to Kel_DeviceChannel*", op, PointerCast<Kel_DeviceChannel>, false},
        {"framework float channel to Kel_FloatChannel*", scalar, PointerCast<Kel_FloatChannel>, true},
        {"framework float channel to Vop_VectorChannel*", scalar, PointerCast<Vop_VectorChannel>, false},
        {"operator to Vop_VectorChannel&", op, ReferenceCast<Vop_VectorChannel>, true},
    };
    for (const auto& row : rows) {
        const CastResult r = row.cast(row.from);
        const void* expected = row.succeeds ? static_cast<const void*>(row.from) : nullptr;
        HOST_CHECK(r.thrown.empty() && r.address == expected,
                   std::string("dynamic_cast of the ") + row.what + ": " + Described(r) + ", expected " +
                       (row.succeeds ? "the object" : "null"));
    }
    // A reference cast that fails throws the runtime's bad_cast, which a
    // host catches under the C++ library's name for it.
    const CastResult r = ReferenceCast<Kel_FloatChannel>(op);
    HOST_CHECK(r.thrown == "bad_cast", "dynamic_cast of the operator to Kel_FloatChannel&: " + Described(r) +
                                           ", expected to throw bad_cast");
}

void CheckTypeid(Kel_Channel* op, Kel_Channel* scalar) {
    const TypeResult t = TypeOf(op);
    if (!HOST_CHECK(t.type != nullptr, "typeid of the operator: " + t.thrown)) return;
    // The module's type data and the host's are two copies, one name.
    HOST_CHECK(*t.type == typeid(Vop_VectorOperator), "typeid of the operator is typeid(Vop_VectorOperator)");
    HOST_CHECK(*t.type != typeid(Vop_VectorChannel) && *t.type != typeid(Kel_Channel),
               "typeid of the operator is the most derived class, not a base");
    HOST_CHECK(std::strcmp(t.type->name(), "class Vop_VectorOperator") == 0,
               std::string("typeid of the operator names it: ") + t.type->name());

    const TypeResult s = TypeOf(scalar);
    HOST_CHECK(s.type != nullptr && *s.type == typeid(Kel_FloatChannel) && *s.type != *t.type,
               "typeid of the framework's float channel is Kel_FloatChannel");
}

}  // namespace

int main() {
    msvc_host::Plugin plugin;
    if (!HOST_CHECK(plugin.Load(kPluginDir, kModuleFile), "loading the module: " + plugin.error)) {
        return msvc_host::Summary("msvc_rtti_host");
    }
    {
        Kel_Framework framework;
        Kel_Channel* scalar = framework.AddChannel(vop::FloatChannelGuid);
        Kel_HostScope scope(&framework);
        Kel_Channel* op = static_cast<Kel_Channel*>(plugin.initDll());
        if (HOST_CHECK(op != nullptr && scalar != nullptr, "InitDLL and the framework make the channels")) {
            CheckCasts(op, scalar);
            CheckTypeid(op, scalar);
        }
        delete op;
    }
    plugin.Unload();
    return msvc_host::Summary("msvc_rtti_host");
}
