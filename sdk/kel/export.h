// Symbol visibility of the host framework library and the vector channel
// module. Each library defines its *_BUILD macro while it is compiled;
// everyone else imports. Linked as a static library into the binary that
// uses it (*_STATIC, defined for the library and for what links it), a
// library exports and imports nothing. A module's own macro follows the
// same pattern (vop/export.h for the vector operator module).
#ifndef KEL_SDK_EXPORT_H
#define KEL_SDK_EXPORT_H

#if defined(_WIN32)
#define VOP_SYMBOL_EXPORT __declspec(dllexport)
#define VOP_SYMBOL_IMPORT __declspec(dllimport)
#else
#define VOP_SYMBOL_EXPORT __attribute__((visibility("default")))
#define VOP_SYMBOL_IMPORT __attribute__((visibility("default")))
#endif

#if defined(KEL_FRAMEWORK_STATIC)
#define KEL_API
#elif defined(KEL_FRAMEWORK_BUILD)
#define KEL_API VOP_SYMBOL_EXPORT
#else
#define KEL_API VOP_SYMBOL_IMPORT
#endif

#if defined(VCH_MODULE_STATIC)
#define VCH_API
#elif defined(VCH_MODULE_BUILD)
#define VCH_API VOP_SYMBOL_EXPORT
#else
#define VCH_API VOP_SYMBOL_IMPORT
#endif

#endif  // KEL_SDK_EXPORT_H
