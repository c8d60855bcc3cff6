// The math functions: every one, in each aliasing form, over the inputs.
#include "same_bits.h"

namespace same_bits {
namespace {

using vop::MatrixInverse;
using vop::MatrixMultiply;
using vop::PlaneDotCoord;
using vop::PlaneIntersectLine;
using vop::Vec3Divide;
using vop::Vec3DivideInPlace;
using vop::Vec3LengthSq;
using vop::Vec3Lerp;
using vop::Vec3Normalize;
using vop::Vec3TransformCoord;
using vop::Vec3TransformNormal;
using vop::WithinEpsilon;

// What an output vector or matrix holds before a call that may fail, so
// that a failure that writes anyway shows.
const D3DXVECTOR3 kSentinelVector{1234.5f, -6789.25f, 0.125f};

// Gives each of the 16 elements its own value, 1000 to 1015 in row order, so a partial write can
// be traced to its element: i = 6 lands in row 1, column 2 and holds 1006. All these values are
// exact in a float.
D3DXMATRIX SentinelMatrix() {
    D3DXMATRIX m{};
    for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = 1000.0f + static_cast<float>(i);
    return m;
}

// A returned pointer other than the output (or null where allowed) is
// reported on the line.
template <class T>
void CheckReturn(Line& line, const T* returned, const T* out) {
    // A matching pointer adds nothing to the line, so the word appears just where the return value
    // differs from the output address.
    if (returned != out) line.Word("bad-return");
}

// One counter numbers the lines of all four groups, so adding an edge value shifts the case
// numbers of everything after it.
void Scalars(const Inputs& in) {
    std::size_t n = 0;
    for (float a : in.edges) {
        for (float b : in.edges) {
            // Both orders of each pair come up, and each edge value also meets itself, which
            // matters for a NaN or an infinity, where a difference is not an ordinary number.
            Line("WithinEpsilon", n++).F(a).F(b).Arrow().Int(WithinEpsilon(a, b) ? 1 : 0).Emit();
        }
    }
    // Around the bounds: 1 + k ulps against 1, and +-epsilon plus or minus
    // an ulp against 0.
    for (int k = -90; k <= 90; ++k) {
        // 0x3F800000 is the bit pattern of 1.0f, so adding k steps through neighbouring floats.
        // Above 1 a step is 2^-23, about 1.19e-7: 83 steps stay under 1e-5 and 84 exceed it. Below
        // 1 a step is half that, so k = -90 lies about 5.4e-6 away.
        const float a = FromBits(static_cast<std::uint32_t>(0x3F800000 + k));
        Line("WithinEpsilon", n++).F(a).F(1.0f).Arrow().Int(WithinEpsilon(a, 1.0f) ? 1 : 0).Emit();
        Line("WithinEpsilon", n++).F(1.0f).F(a).Arrow().Int(WithinEpsilon(1.0f, a) ? 1 : 0).Emit();
    }
    for (int k = -3; k <= 3; ++k) {
        for (std::uint32_t sign : {0U, 0x80000000U}) {
            // The cast wraps a negative k modulo 2^32, so the addition subtracts: k = -3 gives
            // 0x3727C5A9. The sign bit is set afterwards and changes only the sign, not the
            // magnitude.
            const float e = FromBits((0x3727C5ACU + static_cast<std::uint32_t>(k)) | sign);
            Line("WithinEpsilon", n++).F(e).F(0.0f).Arrow().Int(WithinEpsilon(e, 0.0f) ? 1 : 0).Emit();
            Line("WithinEpsilon", n++).F(0.0f).F(e).Arrow().Int(WithinEpsilon(0.0f, e) ? 1 : 0).Emit();
        }
    }
    Pcg32 rng(0xE951ULL);
    for (int i = 0; i < 300; ++i) {
        const float a = RandomFloat(rng, in);
        // Odd cases put b within a small multiple of 1e-5 of a, where the answer can go either
        // way; two independent draws would seldom be that close. For a large a the offset may
        // round away: near 1024 floats are about 1.2e-4 apart, so adding 1e-5 leaves a unchanged.
        const float b = i % 2 == 0 ? RandomFloat(rng, in) : a + OrdinaryFloat(rng) * 1e-5f;
        Line("WithinEpsilon", n++).F(a).F(b).Arrow().Int(WithinEpsilon(a, b) ? 1 : 0).Emit();
    }
}

// Vectors are paired with scalars and with each other by index strides rather than as a full
// product, so the output grows linearly with the vector table. The pairing depends on the table
// sizes, so adding an entry to a table can change many lines.
void Vectors(const Inputs& in) {
    const std::size_t count = in.vectors.size();
    const std::size_t scalars = in.scalars.size();
    for (std::size_t i = 0; i < count; ++i) {
        const D3DXVECTOR3& v = in.vectors[i];
        const float q = Vec3LengthSq(&v);
        Line("Vec3LengthSq", i).V(v).Arrow().F(q).Read(q).Emit();
    }
    for (std::size_t i = 0; i < count; ++i) {
        const D3DXVECTOR3 v = in.vectors[i];
        const float s = in.scalars[(i * 7) % scalars];
        // The function is given a copy, so that v still holds the original input for printing and
        // for the check below.
        D3DXVECTOR3 kept = v;
        const D3DXVECTOR3 r = Vec3Divide(&kept, s);
        Line line("Vec3Divide", i);
        line.V(v).F(s).Arrow().V(r);
        if (!SameBits(&kept, &v, sizeof v)) line.Word("input-written").V(kept);
        line.ReadV(r).Emit();
    }
    for (std::size_t i = 0; i < count; ++i) {
        const D3DXVECTOR3 v = in.vectors[i];
        // The stride and offset differ from those used for Vec3Divide, so a vector usually meets
        // another divisor here: vector 0 takes scalar 0 there and scalar 3 here, if the table has
        // more than three.
        const float s = in.scalars[(i * 11 + 3) % scalars];
        D3DXVECTOR3 r = v;
        const D3DXVECTOR3* returned = Vec3DivideInPlace(&r, s);
        Line line("Vec3DivideInPlace", i);
        line.V(v).F(s).Arrow().V(r);
        CheckReturn(line, returned, &r);
        line.ReadV(r).Emit();
    }
    for (std::size_t i = 0; i < count; ++i) {
        const D3DXVECTOR3 a = in.vectors[i];
        const D3DXVECTOR3 b = in.vectors[(i * 13 + 5) % count];
        // Every third case takes a table scalar. The others have i % 9 in 1, 2, 4, 5, 7, 8, which
        // gives -0.25, 0, 0.5, 0.75, 1.25 and 1.5: inside the range from 0 to 1, at its lower end
        // and beyond both ends. These quarters are exact in binary.
        const float s = i % 3 == 0 ? in.scalars[(i * 5) % scalars] : static_cast<float>(i % 9) / 4.0f - 0.5f;
        {
            // The three forms share operands and case number, so lines with equal numbers can be
            // set side by side to see whether aliasing changes the result.
            D3DXVECTOR3 out = kSentinelVector;
            const D3DXVECTOR3* returned = Vec3Lerp(&out, &a, &b, s);
            Line line("Vec3Lerp.out", i);
            line.V(a).V(b).F(s).Arrow().V(out);
            CheckReturn(line, returned, &out);
            line.ReadV(out).Emit();
        }
        {
            D3DXVECTOR3 out = a;
            const D3DXVECTOR3* returned = Vec3Lerp(&out, &out, &b, s);
            Line line("Vec3Lerp.out=a", i);
            // The inputs are printed from a and b, since out no longer holds its operand after the
            // call.
            line.V(a).V(b).F(s).Arrow().V(out);
            CheckReturn(line, returned, &out);
            line.ReadV(out).Emit();
        }
        {
            D3DXVECTOR3 out = b;
            const D3DXVECTOR3* returned = Vec3Lerp(&out, &a, &out, s);
            Line line("Vec3Lerp.out=b", i);
            line.V(a).V(b).F(s).Arrow().V(out);
            CheckReturn(line, returned, &out);
            line.ReadV(out).Emit();
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        const D3DXVECTOR3 v = in.vectors[i];
        {
            D3DXVECTOR3 out = kSentinelVector;
            const D3DXVECTOR3* returned = Vec3Normalize(&out, &v);
            Line line("Vec3Normalize.out", i);
            line.V(v).Arrow().V(out);
            CheckReturn(line, returned, &out);
            line.ReadV(out).Emit();
        }
        {
            // In place, the output starts as the input instead of the sentinel, because the
            // function reads it.
            D3DXVECTOR3 out = v;
            const D3DXVECTOR3* returned = Vec3Normalize(&out, &out);
            Line line("Vec3Normalize.out=v", i);
            line.V(v).Arrow().V(out);
            CheckReturn(line, returned, &out);
            line.ReadV(out).Emit();
        }
    }
}

using TransformFunction = D3DXVECTOR3* (*)(D3DXVECTOR3*, const D3DXVECTOR3*, const D3DXMATRIX*);

// Runs one transform function over chosen vector and matrix pairs, once with a separate output and
// once in place. Both forms print the same case number under their own name.
void Transform(const Inputs& in, const char* name, const char* aliasedName, TransformFunction function) {
    const std::size_t vectors = in.vectors.size();
    const std::size_t matrices = in.matrices.size();
    // Every vector with a matrix, then every matrix with a few vectors.
    std::size_t n = 0;
    auto one = [&](std::size_t vi, std::size_t mi) {
        const D3DXVECTOR3 v = in.vectors[vi];
        const D3DXMATRIX& m = in.matrices[mi];
        {
            D3DXVECTOR3 out = kSentinelVector;
            const D3DXVECTOR3* returned = function(&out, &v, &m);
            Line line(name, n);
            line.V(v).MatrixRef(mi).Arrow().V(out);
            CheckReturn(line, returned, &out);
            line.ReadV(out).Emit();
        }
        {
            D3DXVECTOR3 out = v;
            const D3DXVECTOR3* returned = function(&out, &out, &m);
            Line line(aliasedName, n);
            line.V(v).MatrixRef(mi).Arrow().V(out);
            CheckReturn(line, returned, &out);
            line.ReadV(out).Emit();
        }
        ++n;
    };
    // The i / matrices term moves the pairing on by one after each pass through the matrix table.
    // With 10 matrices the stride of 5 alone would reach only 0 and 5; from i = 10 the indices
    // become 1 and 6.
    for (std::size_t i = 0; i < vectors; ++i) one(i, (i * 5 + i / matrices) % matrices);
    // These are fixed positions in the vector table, which must therefore hold at least 25
    // entries. Reordering the table changes which vectors meet every matrix.
    const std::size_t designedVectors[] = {0, 2, 10, 23, 24};
    for (std::size_t m = 0; m < matrices; ++m) {
        for (std::size_t v : designedVectors) one(v, m);
    }
}

void Matrices(const Inputs& in) {
    const std::size_t count = in.matrices.size();
    const std::size_t designed = in.designedMatrices;
    std::size_t n = 0;
    // Prints table indices in place of the operands' elements, so these lines are read together
    // with the tables that main prints first.
    auto product = [&](std::size_t ai, std::size_t bi) {
        const D3DXMATRIX& a = in.matrices[ai];
        const D3DXMATRIX& b = in.matrices[bi];
        {
            D3DXMATRIX out = SentinelMatrix();
            const D3DXMATRIX* returned = MatrixMultiply(&out, &a, &b);
            Line line("MatrixMultiply.out", n);
            line.MatrixRef(ai).MatrixRef(bi).Arrow().M(out);
            CheckReturn(line, returned, &out);
            line.Emit();
        }
        {
            D3DXMATRIX out = a;
            const D3DXMATRIX* returned = MatrixMultiply(&out, &out, &b);
            Line line("MatrixMultiply.out=a", n);
            line.MatrixRef(ai).MatrixRef(bi).Arrow().M(out);
            CheckReturn(line, returned, &out);
            line.Emit();
        }
        {
            D3DXMATRIX out = b;
            const D3DXMATRIX* returned = MatrixMultiply(&out, &a, &out);
            Line line("MatrixMultiply.out=b", n);
            line.MatrixRef(ai).MatrixRef(bi).Arrow().M(out);
            CheckReturn(line, returned, &out);
            line.Emit();
        }
        ++n;
    };
    // The designed matrices occupy the front of the table, so indices below this count give every
    // ordered pair of them, including each with itself.
    for (std::size_t a = 0; a < designed; ++a) {
        for (std::size_t b = 0; b < designed; ++b) product(a, b);
    }
    Pcg32 rng(0x3A7ULL);
    for (int i = 0; i < 200; ++i) {
        // The two draws are separate statements, which fixes their order; the same seed then gives
        // the same pairs in every build.
        const auto a = static_cast<std::size_t>(rng.Below(static_cast<std::uint32_t>(count)));
        const auto b = static_cast<std::size_t>(rng.Below(static_cast<std::uint32_t>(count)));
        product(a, b);
    }
    // Here both operands and the output are one object, so an element written too early would
    // spoil either factor.
    for (std::size_t i = 0; i < count; ++i) {
        D3DXMATRIX out = in.matrices[i];
        const D3DXMATRIX* returned = MatrixMultiply(&out, &out, &out);
        Line line("MatrixMultiply.out=a=b", i);
        line.MatrixRef(i).Arrow().M(out);
        CheckReturn(line, returned, &out);
        line.Emit();
    }

    // Inverses: the table, then products of table matrices, each out of
    // place and in place.
    for (std::size_t i = 0; i < count + 120; ++i) {
        D3DXMATRIX m;
        std::size_t a = i;
        std::size_t b = 0;
        if (i < count) {
            m = in.matrices[i];
        } else {
            a = (i * 7) % count;
            b = (i * 3 + 1) % count;
            // The input is itself a computed result, so a difference in MatrixMultiply can also
            // show up in these inverse lines.
            MatrixMultiply(&m, &in.matrices[a], &in.matrices[b]);
        }
        for (int form = 0; form < 2; ++form) {
            Line line(form == 0 ? "MatrixInverse.out" : "MatrixInverse.out=m", i);
            if (i < count) {
                line.MatrixRef(a);
            } else {
                line.Word("product").MatrixRef(a).MatrixRef(b);
            }
            line.Arrow();
            // Keeps what the output held before the call: the sentinel out of place, the input
            // matrix in place. A null return is compared with it, and a changed output is printed
            // after "written".
            const D3DXMATRIX before = form == 0 ? SentinelMatrix() : m;
            D3DXMATRIX out = before;
            const D3DXMATRIX* returned = form == 0 ? MatrixInverse(&out, &m) : MatrixInverse(&out, &out);
            // Null is a legitimate outcome here, so it is handled before CheckReturn, which would
            // report it as a bad return.
            if (returned == nullptr) {
                line.Word("null");
                if (!SameBits(&out, &before, sizeof out)) line.Word("written").M(out);
            } else {
                line.M(out);
                CheckReturn(line, returned, &out);
            }
            line.Emit();
        }
    }
}

void Planes(const Inputs& in) {
    const std::size_t planes = in.planes.size();
    const std::size_t vectors = in.vectors.size();
    std::size_t n = 0;
    for (std::size_t p = 0; p < planes; ++p) {
        for (std::size_t k = 0; k < 12; ++k) {
            // The first six vectors are the same for every plane, at indices 0, 4, 8 up to 20, so
            // the table needs at least 21 entries. The other six vary with the plane and wrap
            // around the table.
            const std::size_t vi = k < 6 ? k * 4 : (p * 31 + k * 17) % vectors;
            const D3DXPLANE& plane = in.planes[p];
            const D3DXVECTOR3& v = in.vectors[vi];
            const float d = PlaneDotCoord(&plane, &v);
            Line("PlaneDotCoord", n++).F(plane.a).F(plane.b).F(plane.c).F(plane.d).V(v).Arrow().F(d).Read(d).Emit();
        }
    }

    // Lines: designed pairs against every plane, then generated pairs.
    struct Segment {
        D3DXVECTOR3 start;
        D3DXVECTOR3 end;
    };
    // Against the plane y = 0, the first line meets it at (2, 0, 0), beyond its end point, and the
    // second runs parallel to it. The third and fourth are one line in opposite directions, the
    // eighth has no direction at all, and the last has ends one float step apart.
    std::vector<Segment> segments = {
        {{0, 2, 0}, {1, 1, 0}}, {{0, 2, 0}, {1, 2, 0}}, {{0, 2, 0}, {0, 3, 0}}, {{0, 3, 0}, {0, 2, 0}},
        {{0, 0, 0}, {1, 1, 1}}, {{5, 0, 0}, {5, 1, 0}}, {{0, 0, 5}, {0, 0, -5}}, {{1, 1, 1}, {1, 1, 1}},
        {{0, 1e-30f, 0}, {0, -1e-30f, 0}}, {{0, 1, 0}, {0, 1.0000001f, 0}},
    };
    Pcg32 rng(0x9A7EULL);
    n = 0;
    auto intersect = [&](std::size_t p, const Segment& s) {
        const D3DXPLANE& plane = in.planes[p];
        for (int form = 0; form < 3; ++form) {
            static const char* const kNames[] = {"PlaneIntersectLine.out", "PlaneIntersectLine.out=start",
                                                 "PlaneIntersectLine.out=end"};
            // Each form starts from fresh copies, since the output may be start or end and a write
            // would otherwise carry over into the next form.
            D3DXVECTOR3 start = s.start;
            D3DXVECTOR3 end = s.end;
            D3DXVECTOR3 separate = kSentinelVector;
            D3DXVECTOR3* out = form == 0 ? &separate : form == 1 ? &start : &end;
            const D3DXVECTOR3 before = *out;
            const D3DXVECTOR3* returned = PlaneIntersectLine(out, &plane, &start, &end);
            Line line(kNames[form], n);
            line.F(plane.a).F(plane.b).F(plane.c).F(plane.d).V(s.start).V(s.end).Arrow();
            if (returned == nullptr) {
                line.Word("null");
                if (!SameBits(out, &before, sizeof before)) line.Word("written").V(*out);
            } else {
                line.V(*out);
                CheckReturn(line, returned, out);
                line.ReadV(*out);
            }
            line.Emit();
        }
        ++n;
    };
    for (std::size_t p = 0; p < planes; ++p) {
        for (const Segment& s : segments) intersect(p, s);
    }
    for (int i = 0; i < 300; ++i) {
        const auto p = static_cast<std::size_t>(rng.Below(static_cast<std::uint32_t>(planes)));
        Segment s;
        s.start = RandomVector(rng, in);
        // Three cases in four place the end at an ordinary offset from the start. The braces
        // matter: they make the three draws run left to right, whereas function arguments in
        // parentheses have no fixed order and could differ between builds.
        s.end = i % 4 == 0 ? RandomVector(rng, in)
                           : D3DXVECTOR3{s.start.x + OrdinaryFloat(rng), s.start.y + OrdinaryFloat(rng),
                                         s.start.z + OrdinaryFloat(rng)};
        intersect(p, s);
    }
}

}  // namespace

// The order of these calls is part of the output that is compared. The groups that draw random
// inputs each seed their own generator, so extra draws in one leave the inputs of the others
// unchanged.
void DumpMath(const Inputs& inputs) {
    Scalars(inputs);
    Vectors(inputs);
    Transform(inputs, "Vec3TransformCoord.out", "Vec3TransformCoord.out=v", &Vec3TransformCoord);
    Transform(inputs, "Vec3TransformNormal.out", "Vec3TransformNormal.out=v", &Vec3TransformNormal);
    Matrices(inputs);
    Planes(inputs);
}

}  // namespace same_bits
