// Every form of each math function under one signature, so that a table of
// cases runs on all of them: the function of vector_math.h, called out of
// line; its inline form of vector_math_inline.h, compiled into this
// program; and, for the normalisation and the two transforms, the value
// form that the operations use, which is code of its own. This folder's
// program is built twice: math_tests with the SSE2 forms where the target
// has them, math_scalar_tests with the scalar forms (VOP_MATH_SCALAR) of
// both the library and the inline header.
#ifndef VOP_TESTS_MATH_MATH_FORMS_H
#define VOP_TESTS_MATH_MATH_FORMS_H

#include "math/vector_math.h"
#include "math/vector_math_inline.h"

namespace vop_test {

template <class Fn>
struct Form {
    const char* name;
    Fn fn;
};

using EpsilonFn = bool (*)(float, float);
using LengthSqFn = float (*)(const D3DXVECTOR3*);
using DivideFn = D3DXVECTOR3 (*)(const D3DXVECTOR3*, float);
using DivideInPlaceFn = D3DXVECTOR3* (*)(D3DXVECTOR3*, float);
using LerpFn = D3DXVECTOR3* (*)(D3DXVECTOR3*, const D3DXVECTOR3*, const D3DXVECTOR3*, float);
using NormalizeFn = D3DXVECTOR3* (*)(D3DXVECTOR3*, const D3DXVECTOR3*);
using TransformFn = D3DXVECTOR3* (*)(D3DXVECTOR3*, const D3DXVECTOR3*, const D3DXMATRIX*);
using MultiplyFn = D3DXMATRIX* (*)(D3DXMATRIX*, const D3DXMATRIX*, const D3DXMATRIX*);
using InverseFn = D3DXMATRIX* (*)(D3DXMATRIX*, const D3DXMATRIX*);
using PlaneDotFn = float (*)(const D3DXPLANE*, const D3DXVECTOR3*);
using IntersectFn = D3DXVECTOR3* (*)(D3DXVECTOR3*, const D3DXPLANE*, const D3DXVECTOR3*, const D3DXVECTOR3*);

// Each inline form is called from a function of this program, where it is
// inlined as the operations inline it.
inline const Form<EpsilonFn> kEpsilonForms[] = {
    {"out of line", vop::WithinEpsilon},
    {"inline", [](float a, float b) { return vop::inlined::WithinEpsilon(a, b); }},
};
inline const Form<LengthSqFn> kLengthSqForms[] = {
    {"out of line", vop::Vec3LengthSq},
    {"inline", [](const D3DXVECTOR3* v) { return vop::inlined::Vec3LengthSq(v); }},
};
inline const Form<DivideFn> kDivideForms[] = {
    {"out of line", vop::Vec3Divide},
    {"inline", [](const D3DXVECTOR3* v, float s) { return vop::inlined::Vec3Divide(v, s); }},
};
inline const Form<DivideInPlaceFn> kDivideInPlaceForms[] = {
    {"out of line", vop::Vec3DivideInPlace},
    {"inline", [](D3DXVECTOR3* v, float s) { return vop::inlined::Vec3DivideInPlace(v, s); }},
};
inline const Form<LerpFn> kLerpForms[] = {
    {"out of line", vop::Vec3Lerp},
    {"inline", [](D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b, float s) {
         return vop::inlined::Vec3Lerp(out, a, b, s);
     }},
};
// The value forms take the vector (and the matrix) by reference and return
// the result; here they write it to out and return out.
inline const Form<NormalizeFn> kNormalizeForms[] = {
    {"out of line", vop::Vec3Normalize},
    {"inline", [](D3DXVECTOR3* out, const D3DXVECTOR3* v) { return vop::inlined::Vec3Normalize(out, v); }},
    {"value", [](D3DXVECTOR3* out, const D3DXVECTOR3* v) {
         *out = vop::inlined::Vec3Normalized(*v);
         return out;
     }},
};
inline const Form<TransformFn> kTransformCoordForms[] = {
    {"out of line", vop::Vec3TransformCoord},
    {"inline", [](D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
         return vop::inlined::Vec3TransformCoord(out, v, m);
     }},
    {"value", [](D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
         *out = vop::inlined::Vec3TransformedCoord(*v, *m);
         return out;
     }},
};
inline const Form<TransformFn> kTransformNormalForms[] = {
    {"out of line", vop::Vec3TransformNormal},
    {"inline", [](D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
         return vop::inlined::Vec3TransformNormal(out, v, m);
     }},
    {"value", [](D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
         *out = vop::inlined::Vec3TransformedNormal(*v, *m);
         return out;
     }},
};
inline const Form<MultiplyFn> kMultiplyForms[] = {
    {"out of line", vop::MatrixMultiply},
    {"inline", [](D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
         return vop::inlined::MatrixMultiply(out, a, b);
     }},
};
inline const Form<InverseFn> kInverseForms[] = {
    {"out of line", vop::MatrixInverse},
    {"inline", [](D3DXMATRIX* out, const D3DXMATRIX* m) { return vop::inlined::MatrixInverse(out, m); }},
};
inline const Form<PlaneDotFn> kPlaneDotForms[] = {
    {"out of line", vop::PlaneDotCoord},
    {"inline", [](const D3DXPLANE* p, const D3DXVECTOR3* v) { return vop::inlined::PlaneDotCoord(p, v); }},
};
inline const Form<IntersectFn> kIntersectForms[] = {
    {"out of line", vop::PlaneIntersectLine},
    {"inline", [](D3DXVECTOR3* out, const D3DXPLANE* p, const D3DXVECTOR3* start, const D3DXVECTOR3* end) {
         return vop::inlined::PlaneIntersectLine(out, p, start, end);
     }},
};

}  // namespace vop_test

#endif  // VOP_TESTS_MATH_MATH_FORMS_H
