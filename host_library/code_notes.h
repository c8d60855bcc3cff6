// What each operation code computes, in words for users, and the example
// scene that shows it: one entry for each enumerator of the operation list
// (operations/operation_list.h), found by its name, so that a code without
// its words does not compile. The operands and the outcome without one
// come from the list itself.
//
// DEMO_NOTES_<Enumerator>: "what it computes", "example scene" (or "")
#ifndef DEMO_CODE_NOTES_H
#define DEMO_CODE_NOTES_H

// Each macro expands to two string literals with a comma between them, so one use fills two
// neighbouring values: the words, then the scene's file name. Long words are split over continued
// lines, where adjacent literals join into one string, so the only comma outside quotes must stay
// the one before the scene. The formulas use row vectors, with the point on the left of the
// matrix.
#define DEMO_NOTES_TransformVector "v0 as a point through the matrix m0: (v0, 1) · m0, divided by its w", "named.toml"
#define DEMO_NOTES_AddVectors "the sum v0 + v1", "named.toml"
#define DEMO_NOTES_CrossProduct "the cross product v0 × v1", "named.toml"
#define DEMO_NOTES_VectorNormalize "v0 scaled to length 1; (0, 0, 0) stays (0, 0, 0)", "named.toml"
#define DEMO_NOTES_VectorMultiply "the product component by component: (v0.x·v1.x, v0.y·v1.y, v0.z·v1.z)", "named.toml"
#define DEMO_NOTES_VectorValueMultiply "v0 times the number f0", "named.toml"
// For example, (6, 4, 2) / (2, 0, 1) gives (3, 4, 2).
#define DEMO_NOTES_VectorDivide \
    "the quotient component by component, v0 / v1; a component whose divisor is 0 keeps v0's", "arithmetic.toml"
// The reciprocal comes first: with f0 = +0 it is infinity, so (1, 0, -2) gives (+inf, NaN, -inf).
#define DEMO_NOTES_VectorValueDivide \
    "v0 times 1 / f0; f0 = 0 gives infinities (NaN where v0 is 0)", "arithmetic.toml"
#define DEMO_NOTES_SubtractVectors "the difference v0 - v1", "arithmetic.toml"
#define DEMO_NOTES_VectorValueSubtract "f0 subtracted from each component of v0 (f0 read once per component)", "arithmetic.toml"
#define DEMO_NOTES_VectorValueAdd "f0 added to each component of v0 (f0 read once per component)", "arithmetic.toml"
// For example, a value of 10 with v0 = 20 and f0 = 0.5 goes to 15, then 17.5.
#define DEMO_NOTES_VectorSmooth \
    "moves its value the fraction f0 of the way toward v0 at each evaluation; the first one jumps to v0", \
     "filters.toml"
// For example, a change of 2 at time step 1 gives 2 / 0.04 = 50.
#define DEMO_NOTES_VectorVelocity \
    "the change of v0 since the last evaluation, divided by time step × 0.04 when the step is above 0; " \
     "(0, 0, 0) at the first", \
     "filters.toml"
// For example, from 2 to 6 with f0 = 1.5 gives 4 · 1.5 + 2 = 8, past v1.
#define DEMO_NOTES_InterpolateVectors \
    "the point the fraction f0 of the way from v0 to v1: (v1 - v0) · f0 + v0, not held to 0..1", \
     "interpolation.toml"
#define DEMO_NOTES_VectorNormalizeValueMultiply "v0's direction at the length f0", "interpolation.toml"
#define DEMO_NOTES_ProjectVector \
    "the world point v0 in device coordinates through the camera's view and projection: x and y from -1 to 1 " \
     "across the view, z the depth from 0 (near) to 1 (far)", \
     "projection.toml"
#define DEMO_NOTES_UnprojectVector "the device coordinates v0 back to a world point", "projection.toml"
#define DEMO_NOTES_TransformNormal "v0 as a direction through m0: turned and scaled, not moved", "matrix.toml"
// The empty string keeps the second value in place for a code that has no scene.
#define DEMO_NOTES_NoOperation "nothing: the operator keeps its value", ""
#define DEMO_NOTES_CursorPlanePick \
    "the point of the plane z = 0 under the cursor, seen by the camera (in the frame of m0 when linked); it " \
     "keeps its value while the cursor's state is 1", \
     "picking.toml"
#define DEMO_NOTES_MatrixTranslation "row 4 of m0, its translation: where it puts the origin", "matrix.toml"
#define DEMO_NOTES_MatrixXAxis "row 1 of m0: where it takes the x axis", "matrix.toml"
#define DEMO_NOTES_MatrixYAxis "row 2 of m0: where it takes the y axis", "matrix.toml"
#define DEMO_NOTES_MatrixZAxis "row 3 of m0: where it takes the z axis", "matrix.toml"
#define DEMO_NOTES_ObjectFirstVector "the first vector of the object o0", "object.toml"
#define DEMO_NOTES_ObjectSecondVector "the second vector of the object o0", "object.toml"
// The words name another code by its number, so they must follow if the codes are renumbered. For
// example, value 10, v0 = 20, step 0.5 and f0 = 0.2 give 11.
#define DEMO_NOTES_VectorTimeSmooth \
    "as code 11, with each step also times the time step: value + (v0 - value) · step · f0", "filters.toml"
#define DEMO_NOTES_ProjectVectorToScreen \
    "the world point v0 in pixels of the camera's viewport (y down), z the depth", "projection.toml"
#define DEMO_NOTES_VectorAccumulate "a running sum: v0 added to its value at each evaluation", "accumulate.toml"
// Lengths carry no sign, so a mirrored row (-2, 0, 0) gives 2.
#define DEMO_NOTES_MatrixScale "the lengths of rows 1 to 3 of m0: its scale along x, y and z", "matrix.toml"

#endif  // DEMO_CODE_NOTES_H
