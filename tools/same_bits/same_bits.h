// same_bits: prints the results of the math functions and of every
// operation code for a fixed, generated set of inputs in an exact textual
// form, so that the outputs of two builds (native, 32-bit Windows) can be
// compared line by line.
//
// One line per result:
//   <function or code> <case index> <inputs...> -> <outputs...> # <outputs as hex floats>
// Every float is printed as its 8-digit bit pattern; the part after '#' is a
// reading aid written by this program (not by printf, whose %a differs
// between C runtimes).
//
// The inputs never hold a signalling NaN: on 32-bit x86 a float returned
// from a function passes through the x87 stack, which quiets it, so such an
// input would differ between the legs before any arithmetic. Quiet NaNs,
// their payloads, infinities and denormals survive that path unchanged.
#ifndef TOOLS_SAME_BITS_SAME_BITS_H
#define TOOLS_SAME_BITS_SAME_BITS_H

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kel/host_channels.h"
#include "kel/platform.h"
#include "math/float_bits.h"
#include "math/vector_math.h"

namespace same_bits {

using vop::Bits;
using vop::FromBits;

inline bool SameBits(const void* a, const void* b, std::size_t size) { return std::memcmp(a, b, size) == 0; }

// PCG32 (XSH RR), written out so that both legs draw the same numbers.
class Pcg32 {
public:
    explicit Pcg32(std::uint64_t seed, std::uint64_t stream = 0x5EB175ULL);
    std::uint32_t Next();
    // A number in [0, n), n > 0 (the modulo bias does not matter here).
    std::uint32_t Below(std::uint32_t n);
    // A number in [lo, hi].
    std::int32_t Range(std::int32_t lo, std::int32_t hi);

private:
    std::uint64_t state_;
    std::uint64_t increment_;
};

// A camera: what the device and the device channel give the operations.
struct Camera {
    D3DXMATRIX view;
    D3DXMATRIX projection;
    D3DXMATRIX screen;
    D3DVIEWPORT8 viewport;
};

struct Inputs {
    // Edge values: zeros, infinities, NaNs with payloads, denormals, the
    // float limits, values around the tolerance and ordinary numbers.
    std::vector<float> edges;
    // The edge values followed by generated ones.
    std::vector<float> scalars;
    std::vector<D3DXVECTOR3> vectors;
    // Matrices are printed once in a table and named by index ("m#12").
    std::vector<D3DXMATRIX> matrices;
    std::size_t designedMatrices = 0;
    std::vector<D3DXPLANE> planes;
    std::vector<Camera> cameras;
    std::size_t designedCameras = 0;
    std::vector<CursorPoint> cursorPoints;
};

// A float from the mixture of kinds that the generated cases use: ordinary
// values of moderate size, small multiples of 1/8, neighbours of 1, any
// finite bit pattern, edge values and (rarely) any non-signalling pattern.
float RandomFloat(Pcg32& rng, const Inputs& inputs);
// An ordinary float: sign, exponent in [-10, 10], random mantissa.
float OrdinaryFloat(Pcg32& rng);
D3DXVECTOR3 RandomVector(Pcg32& rng, const Inputs& inputs);

Inputs BuildInputs();

// One output line, built up and written at once.
class Line {
public:
    Line(const std::string& name, std::size_t index);
    Line& Word(const char* word);
    Line& Int(long long value);
    Line& F(float value);
    Line& V(const D3DXVECTOR3& v);
    Line& M(const D3DXMATRIX& m);
    Line& MatrixRef(std::size_t index);
    Line& Arrow();
    // Adds the value to the reading aid after '#'.
    Line& Read(float value);
    Line& ReadV(const D3DXVECTOR3& v);
    // Writes the line to standard output.
    void Emit();

private:
    std::string text_;
    std::string readable_;
};

// The hex-float form of the value widened to double, as C99 %a writes it:
// 0x1.8p+1, 0x1p-149, -0x0p+0, inf, -inf, nan, -nan.
std::string HexFloat(float value);

// Lines written so far.
unsigned long LineCount();

void PrintTables(const Inputs& inputs);
void DumpMath(const Inputs& inputs);
void DumpOperations(const Inputs& inputs);

// The render device the camera operations read, set to one camera at a
// time. Natively the host's software device; on Windows a double that
// implements the Direct3D 8 device interface with fixed values.
class CameraDevice {
public:
    CameraDevice();
    ~CameraDevice();
    CameraDevice(const CameraDevice&) = delete;
    CameraDevice& operator=(const CameraDevice&) = delete;

    IDirect3DDevice8* Device();
    void Set(const Camera& camera);
    // GetTransform and GetViewport calls since the last ResetCalls.
    int TransformCalls() const;
    int ViewportCalls() const;
    void ResetCalls();

private:
    struct Impl;
    Impl* impl_;
};

// The render window: its client area starts at the screen's origin, so a
// screen point is its own client point on both legs. Null on Windows (a
// real window's place depends on the desktop; ScreenToClient of no window
// leaves the point as it is), a software window at (0, 0) natively.
HWND MakeWindow();
void DestroyWindowDouble(HWND window);

}  // namespace same_bits

#endif  // TOOLS_SAME_BITS_SAME_BITS_H
