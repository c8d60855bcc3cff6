// The two functions every channel module exports under plain, undecorated
// names, as a host finds them in a loaded module (GetProcAddress, dlsym):
//
//   GetType  the module's type record: the type's name, its GUID (which
//            also names the module's file) and its base type's GUID;
//            always the same address, valid while the module is loaded.
//   InitDLL  a new channel of that type, owned by the caller, who deletes
//            it through its virtual destructor; null when it cannot be
//            made.
//
// A host reaches what the channel is through the record's base type and
// the channel's own interface (Kel_Channel, and the interface of its base
// type, such as Vop_VectorChannel), or through the class a module offers as
// its public face (vop/vector_operator.h for the vector operator), never
// through a module's own headers.
#ifndef KEL_SDK_MODULE_ENTRY_H
#define KEL_SDK_MODULE_ENTRY_H

#include "kel/kel_channel.h"
#include "kel/records.h"

// The names a host looks up.
inline constexpr const char* kKelGetTypeName = "GetType";
inline constexpr const char* kKelInitDllName = "InitDLL";

// Their types as a host calls them. A module may declare them with a more
// derived channel class and a record it may change: the result is the same
// pointer (a channel's address is that of its Kel_Channel part).
extern "C" {
typedef const TypeRecord* (*Kel_GetTypeFunction)();
typedef Kel_Channel* (*Kel_InitDllFunction)();
}

#endif  // KEL_SDK_MODULE_ENTRY_H
