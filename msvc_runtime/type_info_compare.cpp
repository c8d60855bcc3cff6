// The comparison of two type descriptors, which the C++ library's headers
// declare for std::type_info (== and before) but leave to its compiled part,
// for a program of this leg that compares types (the host test of casts and
// typeid does; the module and the framework do not). The same class in two
// modules has two descriptors with one decorated name, so they compare by
// name, after the leading '.' every such name has. In a file of its own, so
// that only a binary that compares types imports strcmp.
#include <string.h>

#include <typeinfo>

int std::type_info::__compare(const type_info& other) const noexcept {
    if (&__data == &other.__data) return 0;
    return strcmp(&__data.__decorated_name[1], &other.__data.__decorated_name[1]);
}
