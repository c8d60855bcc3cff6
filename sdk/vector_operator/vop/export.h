// Symbol visibility of the vector operator module: exported while the
// module is built (VOP_MODULE_BUILD), imported by everyone else, and
// nothing at all when the module's code is linked straight into a program
// (VOP_MODULE_STATIC, the module's own tests).
#ifndef VOP_PUBLIC_EXPORT_H
#define VOP_PUBLIC_EXPORT_H

#include "kel/export.h"

#if defined(VOP_MODULE_STATIC)
#define VOP_API
#elif defined(VOP_MODULE_BUILD)
#define VOP_API VOP_SYMBOL_EXPORT
#else
#define VOP_API VOP_SYMBOL_IMPORT
#endif

#endif  // VOP_PUBLIC_EXPORT_H
