// Included before everything else in every source of the scene reader's
// library: the framework, the vector channel module and the vector
// operator module are compiled into the one library, so nothing of theirs
// is exported from it or imported into it. Their export header (kel/export.h)
// is taken as read, its macros empty; the library exports only its C
// interface (scene_reader_api.h).
#ifndef SCENE_READER_STATIC_LINK_H
#define SCENE_READER_STATIC_LINK_H

#define KEL_SDK_EXPORT_H
#define VOP_SYMBOL_EXPORT
#define VOP_SYMBOL_IMPORT
#define KEL_API
#define VCH_API
#define VOP_API

#endif  // SCENE_READER_STATIC_LINK_H
