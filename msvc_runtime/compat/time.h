// <time.h> with struct timespec, which the C++ library's thread support
// names and the Universal C runtime's own header declares.
#include_next <time.h>

#ifndef VOP_MSVC_COMPAT_TIME_H
#define VOP_MSVC_COMPAT_TIME_H

#ifndef _TIMESPEC_DEFINED
#define _TIMESPEC_DEFINED
struct timespec {
    time_t tv_sec;
    long tv_nsec;
};
#endif

#endif  // VOP_MSVC_COMPAT_TIME_H
