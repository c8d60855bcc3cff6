/* The scene reader as a library of its own with a plain C interface, for a
 * host that cannot build the reader itself: the leg in the Microsoft C++
 * ABI, which has no compiled C++ library for toml++ and the reader's
 * streams. vop-scene-reader.dll is built with mingw-w64 (its C++ runtime
 * linked into it) from the same reader, framework and module sources as
 * every other host, and turns a scene's text into the bytes of the project
 * file its graph saves to. Nothing but C types crosses: the host gives the
 * text and two writers, and the library calls one of them; no exception
 * leaves it.
 */
#ifndef HOST_LIBRARY_SCENE_READER_API_H
#define HOST_LIBRARY_SCENE_READER_API_H

#ifdef __cplusplus
extern "C" {
#endif

/* The version of this interface; the library's must be the host's. */
#define VOP_SCENE_READER_VERSION 1u
#define VOP_SCENE_READER_FILE "vop-scene-reader.dll"
#define VOP_SCENE_READER_VERSION_NAME "VopSceneReaderVersion"
#define VOP_SCENE_READER_READ_NAME "VopSceneToProject"

/* Takes bytes the library hands over; they are the library's, valid during
 * the call only, so the writer copies them. It may be called more than once
 * for one result, the pieces in order. */
typedef void(__cdecl* VopSceneWriter)(void* context, const unsigned char* bytes, unsigned int size);

typedef unsigned int(__cdecl* VopSceneReaderVersionFunction)(void);

/* The project file of a scene's text (UTF-8, size bytes, not terminated):
 * 1 with its bytes given to project; 0 with a message given to message
 * (UTF-8, as "scene.toml:12:5: what is wrong", path being the name the
 * messages give the scene, zero-terminated). Both writers get context. */
typedef int(__cdecl* VopSceneToProjectFunction)(const char* path, const unsigned char* text, unsigned int size,
                                                VopSceneWriter project, VopSceneWriter message, void* context);

#ifdef __cplusplus
}
#endif

#endif /* HOST_LIBRARY_SCENE_READER_API_H */
