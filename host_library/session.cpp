/*
 * Turns the frames of a run into fixed-size records and back, in memory and in files.
 * AppendSessionFrame and ReadRecord mirror each other field by field, so a change to one needs the
 * same change in the other and in the record size. ReadSession checks the header and the length
 * before it reads a record, and hands over the frames only when all are good; ReadSessionFile puts
 * a bounded read of the file before it. SessionWriter writes the header in Open and a record in
 * each Append, with a null file_ meaning that nothing more can be written.
 */
#include "session.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include "framework/le_bytes.h"
#include "scene.h"

namespace vop_host {
namespace {

// The flags of a record.
constexpr std::uint32_t kEvaluated = 1u << 0;
constexpr std::uint32_t kRebuilt = 1u << 1;
constexpr std::uint32_t kOnScreen = 1u << 2;
constexpr std::uint32_t kPosed = 1u << 3;
// The mask is 1 + 2 + 4 + 8 = 15. The bits are stored in files, so moving one changes what
// existing sessions say, and a new one must be added here or ReadRecord refuses it.
constexpr std::uint32_t kKnownFlags = kEvaluated | kRebuilt | kOnScreen | kPosed;

// The cast keeps the bit pattern: -1 is written as 0xFFFFFFFF, and Fields::I32 turns it back.
void PutI32(std::vector<unsigned char>& out, std::int32_t v) { kel::PutU32(out, static_cast<std::uint32_t>(v)); }

// The low half goes first, which keeps all eight bytes in little-endian order.
void PutU64(std::vector<unsigned char>& out, std::uint64_t v) {
    kel::PutU32(out, static_cast<std::uint32_t>(v & 0xFFFFFFFFu));
    kel::PutU32(out, static_cast<std::uint32_t>(v >> 32));
}

// Copying the bits, not converting the number, brings back exactly the same double; memcpy does it
// without breaking the aliasing rules.
void PutF64(std::vector<unsigned char>& out, double v) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    PutU64(out, bits);
}

void PutMatrix(std::vector<unsigned char>& out, const D3DXMATRIX& m) {
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) kel::PutF32(out, m.m[row][column]);
    }
}

// A record's fields read in order; the record's size is checked once
// before, so no read runs past it.
class Fields {
public:
    // Keeps a pointer into the caller's bytes, which must outlive the reader. Each read moves it
    // on, so the order of the calls is the layout of the record.
    explicit Fields(const unsigned char* at) : at_(at) {}
    std::uint32_t U32() {
        const std::uint32_t v = kel::GetU32(at_);
        at_ += 4;
        return v;
    }
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    std::uint64_t U64() {
        // The low half is read in a statement of its own: within one expression the order of the
        // two U32 calls would not be fixed, and the halves could change places.
        const std::uint64_t low = U32();
        return low | (std::uint64_t{U32()} << 32);
    }
    double F64() {
        const std::uint64_t bits = U64();
        double v = 0.0;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    float F32() {
        const float v = kel::GetF32(at_);
        at_ += 4;
        return v;
    }
    D3DXMATRIX Matrix() {
        D3DXMATRIX m;
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 4; ++column) m.m[row][column] = F32();
        }
        return m;
    }

private:
    const unsigned char* at_;
};

// Values outside the 32-bit range stop at its nearest end: 3000000000 becomes 2147483647.
std::int32_t Saturated(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// Decodes one record into a local frame and copies it to out only when every check has passed. The
// index serves the messages alone.
bool ReadRecord(const unsigned char* at, std::size_t index, SessionFrame* out, std::string* error) {
    auto fail = [&](const std::string& what) {
        *error = "record " + std::to_string(index) + " of the session: " + what;
        return false;
    };
    Fields f(at);
    SessionFrame frame;
    const std::uint32_t flags = f.U32();
    // Only the unknown bits are reported: flags of 17 give "unknown flags 16".
    if ((flags & ~kKnownFlags) != 0) return fail("unknown flags " + std::to_string(flags & ~kKnownFlags));
    const std::uint64_t track = f.U64();
    // Compared while still unsigned, so a value with its top bit set is refused here and cannot
    // turn into a negative frame in the cast below.
    if (track >= static_cast<std::uint64_t>(kMaxFrames)) {
        return fail("the track frame " + std::to_string(track) + " lies past the last a scene may have (" +
                    std::to_string(kMaxFrames - 1) + ")");
    }
    frame.input.frame = static_cast<std::int64_t>(track);
    frame.input.fraction = f.F64();
    // Written as the negation of the valid range so that a NaN, for which both comparisons are
    // false, is refused too.
    if (!(frame.input.fraction >= 0.0 && frame.input.fraction < 1.0)) {
        return fail("the fraction between two track frames is not from 0 to less than 1");
    }
    frame.input.timeStep = f.F32();
    frame.input.cursor.onScreen = (flags & kOnScreen) != 0;
    frame.input.cursor.point.x = f.I32();
    frame.input.cursor.point.y = f.I32();
    frame.input.cursor.state = f.I32();
    frame.origin.x = f.I32();
    frame.origin.y = f.I32();
    frame.input.clientWidth = f.I32();
    frame.input.clientHeight = f.I32();
    // Two forms are valid, 0 x 0 and two sides within the limit. A size of 800 x 0 is neither and
    // fails.
    const bool noArea = frame.input.clientWidth == 0 && frame.input.clientHeight == 0;
    const bool area = frame.input.clientWidth > 0 && frame.input.clientHeight > 0 &&
                      frame.input.clientWidth <= kMaxSessionClientSide &&
                      frame.input.clientHeight <= kMaxSessionClientSide;
    if (!noArea && !area) {
        return fail("a client area of " + std::to_string(frame.input.clientWidth) + " x " +
                    std::to_string(frame.input.clientHeight) + " (each side from 1 to " +
                    std::to_string(kMaxSessionClientSide) + ", or both 0)");
    }
    frame.input.camera.set = (flags & kPosed) != 0;
    // Both matrices are read whether or not the flag is set, as they take up their bytes in every
    // record. Without the flag their contents are replaced by the default pose.
    frame.input.camera.view = f.Matrix();
    frame.input.camera.projection = f.Matrix();
    if (!frame.input.camera.set) frame.input.camera = CameraPose();
    frame.evaluated = (flags & kEvaluated) != 0;
    frame.rebuilt = (flags & kRebuilt) != 0;
    *out = frame;
    return true;
}

}  // namespace

// Keeps the cursor at the same place within the client area. Recorded at x 500 with the area at
// 300, it was 200 inside; with the area now at 1000 it moves to 1200.
CursorSample MovedCursor(const SessionFrame& frame, CursorPoint origin) {
    CursorSample sample = frame.input.cursor;
    // The sum is made in 64 bits, since two 32-bit differences can overflow, and is then held to
    // the range of the field.
    sample.point.x = Saturated(std::int64_t{sample.point.x} - frame.origin.x + origin.x);
    sample.point.y = Saturated(std::int64_t{sample.point.y} - frame.origin.y + origin.y);
    return sample;
}

void AppendSessionHeader(std::vector<unsigned char>* out) {
    // The magic's 8 bytes include its closing zero; with the two 4-byte numbers below they make
    // the 16 of kSessionHeaderBytes.
    out->insert(out->end(), kSessionMagic, kSessionMagic + sizeof kSessionMagic);
    kel::PutU32(*out, kSessionVersion);
    kel::PutU32(*out, static_cast<std::uint32_t>(kSessionRecordBytes));
}

// Appends exactly kSessionRecordBytes: 4 for the flags, 8 for the frame, 8 for the fraction, 4 for
// the time step, 12 for the cursor, 8 for the origin, 8 for the client area and 64 for each
// matrix, 180 in all.
void AppendSessionFrame(const SessionFrame& frame, std::vector<unsigned char>* out) {
    const FrameInput& in = frame.input;
    std::uint32_t flags = 0;
    if (frame.evaluated) flags |= kEvaluated;
    if (frame.rebuilt) flags |= kRebuilt;
    if (in.cursor.onScreen) flags |= kOnScreen;
    if (in.camera.set) flags |= kPosed;
    kel::PutU32(*out, flags);
    PutU64(*out, static_cast<std::uint64_t>(in.frame));
    PutF64(*out, in.fraction);
    kel::PutF32(*out, in.timeStep);
    PutI32(*out, in.cursor.point.x);
    PutI32(*out, in.cursor.point.y);
    PutI32(*out, in.cursor.state);
    PutI32(*out, frame.origin.x);
    PutI32(*out, frame.origin.y);
    PutI32(*out, in.clientWidth);
    PutI32(*out, in.clientHeight);
    // Without a camera the default pose fills the space, so the record keeps its size and its
    // bytes do not depend on matrices nobody set.
    const CameraPose none;
    PutMatrix(*out, in.camera.set ? in.camera.view : none.view);
    PutMatrix(*out, in.camera.set ? in.camera.projection : none.projection);
}

bool ReadSession(const unsigned char* data, std::size_t size, std::vector<SessionFrame>* frames,
                 std::string* error) {
    // The size is tested first, so memcmp does not read past short or empty data.
    if (size < sizeof kSessionMagic || std::memcmp(data, kSessionMagic, sizeof kSessionMagic) != 0) {
        *error = "not a session file (it does not begin with \"VOPSESS\")";
        return false;
    }
    if (size < kSessionHeaderBytes) {
        *error = "the session's header is cut short (" + std::to_string(size) + " of its " +
                 std::to_string(kSessionHeaderBytes) + " bytes)";
        return false;
    }
    // The version is judged before the record size, so a file of another version is reported as
    // such and not as one with odd records.
    const std::uint32_t version = kel::GetU32(data + 8);
    if (version != kSessionVersion) {
        *error = "a session of version " + std::to_string(version) + "; this program reads version " +
                 std::to_string(kSessionVersion);
        return false;
    }
    const std::uint32_t recordBytes = kel::GetU32(data + 12);
    if (recordBytes != kSessionRecordBytes) {
        *error = "records of " + std::to_string(recordBytes) + " bytes; version " + std::to_string(kSessionVersion) +
                 " has records of " + std::to_string(kSessionRecordBytes);
        return false;
    }
    // A file of 400 bytes has a body of 384: two whole records and 24 bytes over, so it is refused
    // as cut short.
    const std::size_t body = size - kSessionHeaderBytes;
    const std::size_t count = body / kSessionRecordBytes;
    if (body % kSessionRecordBytes != 0) {
        *error = "the session is cut short: " + std::to_string(body % kSessionRecordBytes) +
                 " bytes after frame " + std::to_string(count) + "'s whole record (" +
                 std::to_string(kSessionRecordBytes) + " bytes each)";
        return false;
    }
    if (count == 0) {
        *error = "the session holds no frame";
        return false;
    }
    // Tested before the vector below is made, which bounds the memory a file can ask for.
    if (count > kMaxSessionFrames) {
        *error = "the session holds " + std::to_string(count) + " frames, more than the " +
                 std::to_string(kMaxSessionFrames) + " a session may hold";
        return false;
    }
    std::vector<SessionFrame> read(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (!ReadRecord(data + kSessionHeaderBytes + i * kSessionRecordBytes, i, &read[i], error)) return false;
    }
    // Reached only when every record was good; after an error the caller's frames are as they
    // were.
    frames->swap(read);
    return true;
}

namespace {

// Reads errno as the last failed call left it, so it belongs right after that call.
std::string Reason() {
    const char* text = std::strerror(errno);
    return text != nullptr ? text : "unknown error";
}

}  // namespace

bool ReadSessionFile(const std::string& path, std::vector<SessionFrame>* frames, std::string* error) {
    // 16 + 1000000 * 180 = 180000016 bytes, the longest file ReadSession could accept.
    constexpr std::size_t kLimit = kSessionHeaderBytes + kMaxSessionFrames * kSessionRecordBytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        *error = path + ": cannot be opened: " + Reason();
        return false;
    }
    std::vector<unsigned char> bytes;
    unsigned char piece[1 << 16];
    bool tooLong = false;
    for (;;) {
        const std::size_t got = std::fread(piece, 1, sizeof piece, file);
        bytes.insert(bytes.end(), piece, piece + got);
        // Stops at most one piece past the limit, so even an input without an end takes bounded
        // memory.
        if (bytes.size() > kLimit) {
            tooLong = true;
            break;
        }
        // A short read means the end or an error; ferror below tells which, and must be asked
        // before the file is closed.
        if (got < sizeof piece) break;
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        *error = path + ": cannot be read";
        return false;
    }
    if (tooLong) {
        *error = path + ": larger than a session of " + std::to_string(kMaxSessionFrames) + " frames may be";
        return false;
    }
    std::string message;
    if (!ReadSession(bytes.data(), bytes.size(), frames, &message)) {
        *error = path + ": " + message;
        return false;
    }
    return true;
}

// Closes a file left open, but has no way to report a failure; Close does.
SessionWriter::~SessionWriter() {
    if (file_ != nullptr) std::fclose(file_);
}

// The header is written at once, so a run that ends before its first frame leaves a header alone,
// which ReadSession refuses as holding no frame.
bool SessionWriter::Open(const std::string& path, std::string* error) {
    path_ = path;
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) {
        *error = path + ": cannot be written: " + Reason();
        return false;
    }
    std::vector<unsigned char> header;
    AppendSessionHeader(&header);
    return Write(header, error);
}

bool SessionWriter::Append(const SessionFrame& frame, std::string* error) {
    // After an error or Close this returns false and leaves error alone; the failure that closed
    // the file gave its message then.
    if (file_ == nullptr) return false;
    // The file is closed with exactly the number of frames ReadSession still accepts, so what was
    // recorded can be replayed.
    if (frames_ == kMaxSessionFrames) {
        *error = path_ + ": the session holds the most frames a session may, " + std::to_string(kMaxSessionFrames) +
                 "; the frames after them are not recorded";
        std::fclose(file_);
        file_ = nullptr;
        return false;
    }
    // Clearing keeps the buffer's memory, so later frames need no new allocation.
    record_.clear();
    AppendSessionFrame(frame, &record_);
    if (!Write(record_, error)) return false;
    ++frames_;
    return true;
}

bool SessionWriter::Close(std::string* error) {
    // Having no file counts as success, also after a failed write, which Append or Open has
    // already reported.
    if (file_ == nullptr) return true;
    // fwrite may only have filled a buffer, so a full disk can first show when fclose empties it.
    const bool ok = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!ok) *error = path_ + ": could not be written to the end: " + Reason();
    return ok;
}

// Needs an open file_. A short count is a failure: the file is closed and file_ set to null, which
// turns every later Append away.
bool SessionWriter::Write(const std::vector<unsigned char>& bytes, std::string* error) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size()) return true;
    *error = path_ + ": could not be written: " + Reason();
    std::fclose(file_);
    file_ = nullptr;
    return false;
}

}  // namespace vop_host
