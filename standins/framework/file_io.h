// Reading input files whole, with a size limit, and replacing files so that
// a failed write never leaves a half-written one.
#ifndef STANDINS_FRAMEWORK_FILE_IO_H
#define STANDINS_FRAMEWORK_FILE_IO_H

#include <cstddef>
#include <vector>

#include "kel/export.h"
#include "kel/framework/interface_types.h"

// Reads a file once, from start to end: a regular file or a pipe (a named
// one too; reading it waits for its writer, as reading any pipe does).
// Directories, devices and sockets are refused, and so is anything longer
// than limit bytes (a pipe is read up to limit + 1 bytes, no further), and
// a read with no output. False with a message that starts with the path
// otherwise; out is written only on success.
KEL_API bool Kel_ReadFileLimited(Kel_TextView path, std::size_t limit, Kel_BytesOut out, Kel_TextOut error);
// The same for a descriptor that is already open (standard input is 0);
// name stands for it in messages.
KEL_API bool Kel_ReadDescriptorLimited(int descriptor, Kel_TextView name, std::size_t limit, Kel_BytesOut out,
                                       Kel_TextOut error);
// The first, into a vector of the framework library's own, for its own
// code (no copy of the bytes at the interface); not exported.
bool Kel_ReadFileInto(Kel_TextView path, std::size_t limit, std::vector<unsigned char>* bytes, Kel_TextOut error);

// Puts size bytes at path in place of whatever file is there, one file at
// a time (a host that writes several outputs that must change together
// commits them together itself). Everything goes through one descriptor of
// the target's folder, opened once, so that a folder on the path swapped
// for a link meanwhile cannot move the file elsewhere. The bytes go to a
// new temporary file beside the target, created exclusively (so an
// existing name, a symbolic link among them, is never written through),
// which is written, flushed to the disk, checked to be still the file
// written and exchanged with the target (checked again, and the old file
// put back when another writer of the folder swapped it just before; a
// plain rename where the file system cannot exchange names); then the
// folder is flushed too. The target keeps its permission bits, never
// set-user-ID or set-group-ID (a new file gets those the process's umask
// leaves of 0666). A target that is a symbolic link is replaced by the
// file, not written through. On failure the temporary file is removed and
// the target is left as it was.
KEL_API bool Kel_ReplaceFile(Kel_TextView path, const void* data, std::size_t size, Kel_TextOut error);

#endif  // STANDINS_FRAMEWORK_FILE_IO_H
