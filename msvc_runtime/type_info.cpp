// The virtual table of the class type_info, as the platform's static
// runtime gives each module. Built with RTTI, the compiler gives every
// polymorphic class a type descriptor whose first word points to this
// table (??_7type_info@@6B@), and every virtual table a word before it that
// points to the class's complete object locator; the descriptors are the
// module's own, and the casts that read them (dynamic_cast, typeid) are run
// by the host's C++ runtime, which compares them by their decorated names.
//
// The descriptors are static data that nothing deletes, so the table's one
// entry, the deleting destructor, frees nothing. The compiler emits the
// table where the class is constructed; the function below does that and is
// never called, so a binary that has type descriptors takes this file from
// the library and imports nothing more.
#include <new>

class type_info {
public:
    virtual ~type_info() {}
    static void operator delete(void*) {}
};

namespace vopcrt {

void EmitTypeInfoTable(void* storage);

void EmitTypeInfoTable(void* storage) { new (storage) type_info(); }

}  // namespace vopcrt
