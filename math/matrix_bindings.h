#pragma once
// MatrixFunctions: the native functions over the engine's vector and matrix
// classes Vec2, Vec3, Vec4, Mat2, Mat3 and Mat4 (Hashes keyed :x, :y, :z, :w,
// matrices keyed by row 0 to 3). Components are read straight from the Hash
// table and taken as single precision: an Integer or a Float converts, any
// other value counts as 0.0. Every written component is a new Float.
#include <mruby.h>

// Start.
// Define vec2, mat2, vec3, mat3, vec4, mat4, mul, add, normalize, normalize!, dot, cross,
// distance, determinant and inverse as module functions of MatrixFunctions (made when the
// engine library has not made it); the module. Raises like any definition. The six classes
// are found by name, at once when the engine library defined them, else on first use.
struct RClass *ffi_init_matrix(mrb_state *mrb);
