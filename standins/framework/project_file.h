// The project file: a whole graph of channels with their links, the host's
// shared channels among them, and every channel's own blocks. The layout is
// described in docs/project-file.md.
#ifndef STANDINS_FRAMEWORK_PROJECT_FILE_H
#define STANDINS_FRAMEWORK_PROJECT_FILE_H

#include <cstddef>
#include <cstdint>

#include "framework/kel_framework.h"
#include "kel/export.h"
#include "kel/framework/interface_types.h"

// "KELP", the first four bytes of every project file.
inline constexpr unsigned char kKelProjectMagic[4] = {'K', 'E', 'L', 'P'};
// The version this framework writes and reads.
inline constexpr std::uint32_t kKelProjectVersion = 1;
// The header: magic, version, header size, channel count.
inline constexpr std::uint32_t kKelProjectHeaderBytes = 16;
// The least a channel record takes: its size field, type GUID and
// shared count.
inline constexpr std::uint32_t kKelChannelRecordMinBytes = 4 + 16 + 4;
// Larger files are refused by Kel_LoadProjectFile.
inline constexpr std::size_t kKelProjectMaxFileBytes = std::size_t{256} << 20;

// Writes the framework's graph, in order, to out (replaced only on
// success). Fails with a message when a channel's type is not registered,
// a channel refuses to save or writes a malformed block, or a link leads
// outside the graph.
KEL_API bool Kel_SaveProject(const Kel_Framework& framework, Kel_BytesOut out, Kel_TextOut error);

// Reads a graph and puts it in place of the framework's graph. Channels are
// created through the framework's registry, the shared channels among them
// are installed as soon as they are created, then every channel loads its
// data. Replaces the framework's graph and shared channels only on
// success; on failure both stay as they were and error names what is wrong
// and where: the byte offset, and the channel's index and type.
KEL_API bool Kel_LoadProject(Kel_Framework& framework, const unsigned char* data, std::size_t size, Kel_TextOut error);

KEL_API bool Kel_SaveProjectFile(const Kel_Framework& framework, Kel_TextView path, Kel_TextOut error);
KEL_API bool Kel_LoadProjectFile(Kel_Framework& framework, Kel_TextView path, Kel_TextOut error);

#endif  // STANDINS_FRAMEWORK_PROJECT_FILE_H
