// A session: the input of every frame a host ran, in order, kept in a file
// that runs the same frames again in any host (docs/session-file.md). The
// viewer records one from the real mouse and clock (--record) and replays
// it (--replay); the demo host replays one on a scene (run --replay) and
// gives the same values, bit for bit.
//
// The file: a header of 16 bytes, "VOPSESS" and a zero byte, the format's
// version (uint32) and the size of a frame's record (uint32), then one
// record per frame. Every number is little-endian; floats by their bits.
#ifndef HOST_LIBRARY_SESSION_H
#define HOST_LIBRARY_SESSION_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "frame_step.h"

namespace vop_host {

inline constexpr unsigned char kSessionMagic[8] = {'V', 'O', 'P', 'S', 'E', 'S', 'S', 0};
inline constexpr std::uint32_t kSessionVersion = 1;
inline constexpr std::size_t kSessionHeaderBytes = 16;
inline constexpr std::size_t kSessionRecordBytes = 180;
// The most frames a session holds, as many as a run of the demo host has.
inline constexpr std::size_t kMaxSessionFrames = 1000000;
// The largest client area a record gives, on each side.
inline constexpr std::int32_t kMaxSessionClientSide = 16384;

struct SessionFrame {
    FrameInput input;
    // The client area's top-left corner on the screen when the cursor was
    // sampled: a replay in a window elsewhere moves the cursor with it.
    CursorPoint origin = {0, 0};
    bool evaluated = true;  // false: the graph was held (paused), nothing evaluated
    bool rebuilt = false;   // the graph was built anew before the frame (a restart, a reload)
};

// The cursor of a recorded frame for a client area whose top-left corner
// is at origin on the screen now.
CursorSample MovedCursor(const SessionFrame& frame, CursorPoint origin);

// The file's header, and one frame's record, appended to out.
void AppendSessionHeader(std::vector<unsigned char>* out);
void AppendSessionFrame(const SessionFrame& frame, std::vector<unsigned char>* out);

// The frames of a session file's bytes. False with a message that says
// what is wrong and where (the record's number, from 0, and its field)
// when the bytes are not a session this program reads.
bool ReadSession(const unsigned char* data, std::size_t size, std::vector<SessionFrame>* frames,
                 std::string* error);

// A session file read whole; the message names the file.
bool ReadSessionFile(const std::string& path, std::vector<SessionFrame>* frames, std::string* error);

// A session written as it is recorded: the header when opened, each frame
// as it comes (a run cut short leaves the frames up to then), the file
// closed at the end. Errors name the file; after one, nothing more is
// written.
class SessionWriter {
public:
    SessionWriter() = default;
    ~SessionWriter();
    SessionWriter(const SessionWriter&) = delete;
    SessionWriter& operator=(const SessionWriter&) = delete;

    bool Open(const std::string& path, std::string* error);
    bool IsOpen() const { return file_ != nullptr; }
    // False at the first frame past kMaxSessionFrames, or when the file
    // cannot be written.
    bool Append(const SessionFrame& frame, std::string* error);
    bool Close(std::string* error);
    std::size_t Frames() const { return frames_; }

private:
    bool Write(const std::vector<unsigned char>& bytes, std::string* error);

    std::FILE* file_ = nullptr;
    std::string path_;
    std::size_t frames_ = 0;
    std::vector<unsigned char> record_;
};

}  // namespace vop_host

#endif  // HOST_LIBRARY_SESSION_H
