#include "math/matrix_bindings.h"

#include <mruby/array.h>
#include <mruby/class.h>
#include <mruby/hash.h>
#include <mruby/variable.h>

#include "math/matrix.h"

// The six classes in the order every type test tries them.
enum MatrixKind { MATRIX_VEC2, MATRIX_VEC3, MATRIX_VEC4, MATRIX_MAT2, MATRIX_MAT3, MATRIX_MAT4, MATRIX_KINDS };
enum { MATRIX_NONE = -1 };

static const char *const matrix_class_names[MATRIX_KINDS] = {"Vec2", "Vec3", "Vec4", "Mat2", "Mat3", "Mat4"};

// Set again by every ffi_init_matrix, so a VM never sees another VM's classes.
static struct RClass *matrix_classes[MATRIX_KINDS];
static mrb_sym matrix_keys[4];  // :x, :y, :z, :w

static const char *const matrix_count_errors[MATRIX_KINDS] = {
    "~vec2~ must be given 2 arguments.", "~vec3~ must be given 3 arguments.",
    "~vec4~ must be given 4 arguments.", "~mat2~ must be given 4 arguments.",
    "~mat3~ must be given 9 arguments.", "~mat4~ must be given 16 arguments.",
};

static int matrix_size(int kind) { return 2 + kind % 3; }
static int matrix_is_matrix(int kind) { return kind >= MATRIX_MAT2; }
// Floats a value of the kind holds: n for a vector, n * n for a matrix.
static int matrix_float_count(int kind) {
  const int n = matrix_size(kind);
  return matrix_is_matrix(kind) ? n * n : n;
}
static int matrix_vector_kind(int n) { return MATRIX_VEC2 + n - 2; }

// The class of a kind, looked up once per VM and kept registered so that a
// game removing the constant cannot leave a dangling pointer here; NULL
// while the engine library has not defined it.
static struct RClass *matrix_class(mrb_state *mrb, int kind) {
  if (!matrix_classes[kind]) {
    const mrb_value object = mrb_obj_value(mrb->object_class);
    const mrb_sym name = mrb_intern_cstr(mrb, matrix_class_names[kind]);
    if (!mrb_const_defined(mrb, object, name)) return NULL;
    const mrb_value cls = mrb_const_get(mrb, object, name);
    if (mrb_type(cls) != MRB_TT_CLASS) return NULL;
    mrb_gc_register(mrb, cls);
    matrix_classes[kind] = mrb_class_ptr(cls);
  }
  return matrix_classes[kind];
}

// "Is kind of" the kind's class. Only real Hashes qualify, since components
// are read from the Hash table.
static int matrix_is(mrb_state *mrb, mrb_value value, int kind) {
  if (!mrb_hash_p(value)) return 0;
  struct RClass *cls = matrix_class(mrb, kind);
  return cls && mrb_obj_is_kind_of(mrb, value, cls);
}

// The first kind the value is, in test order; MATRIX_NONE.
static int matrix_kind(mrb_state *mrb, mrb_value value, int first, int last) {
  if (!mrb_hash_p(value)) return MATRIX_NONE;
  for (int kind = first; kind <= last; kind++) {
    if (matrix_is(mrb, value, kind)) return kind;
  }
  return MATRIX_NONE;
}

static int matrix_numeric_p(mrb_value value) { return mrb_integer_p(value) || mrb_float_p(value); }

// The component rule.
static float matrix_component(mrb_value value) {
  if (mrb_integer_p(value)) return (float)mrb_integer(value);
  if (mrb_float_p(value)) return (float)mrb_float(value);
  return 0.0f;
}

static void matrix_read_vector(mrb_state *mrb, mrb_value hash, int n, float *out) {
  for (int i = 0; i < n; i++) out[i] = matrix_component(mrb_hash_get(mrb, hash, mrb_symbol_value(matrix_keys[i])));
}

// All components of a value of the kind, rows one after another. A row that
// is missing or not a Hash reads as zeros.
static void matrix_read(mrb_state *mrb, mrb_value value, int kind, float *out) {
  const int n = matrix_size(kind);
  if (!matrix_is_matrix(kind)) {
    matrix_read_vector(mrb, value, n, out);
    return;
  }
  for (int row = 0; row < n; row++) {
    const mrb_value vector = mrb_hash_get(mrb, value, mrb_int_value(mrb, row));
    if (mrb_hash_p(vector)) {
      matrix_read_vector(mrb, vector, n, out + row * n);
    } else {
      for (int col = 0; col < n; col++) out[row * n + col] = 0.0f;
    }
  }
}

static void matrix_write_vector(mrb_state *mrb, mrb_value hash, int n, const float *values) {
  for (int i = 0; i < n; i++) {
    mrb_hash_set(mrb, hash, mrb_symbol_value(matrix_keys[i]), mrb_float_value(mrb, (mrb_float)values[i]));
  }
}

// `new` with no arguments on the kind's class; raises NameError while it is not defined.
static mrb_value matrix_new(mrb_state *mrb, int kind) {
  struct RClass *cls = matrix_class(mrb, kind);
  if (!cls) mrb_raisef(mrb, E_NAME_ERROR, "uninitialized constant %s", matrix_class_names[kind]);
  return mrb_obj_new(mrb, cls, 0, NULL);
}

// A new object of cls (a class of the kind) holding values; a matrix gets new rows of the
// engine's vector class.
static mrb_value matrix_build(mrb_state *mrb, struct RClass *cls, int kind, const float *values) {
  const mrb_value result = mrb_obj_new(mrb, cls, 0, NULL);
  const int n = matrix_size(kind);
  if (!matrix_is_matrix(kind)) {
    matrix_write_vector(mrb, result, n, values);
    return result;
  }
  for (int row = 0; row < n; row++) {
    const mrb_value vector = matrix_new(mrb, matrix_vector_kind(n));
    matrix_write_vector(mrb, vector, n, values + row * n);
    mrb_hash_set(mrb, result, mrb_int_value(mrb, row), vector);
  }
  return result;
}

static mrb_value matrix_float(mrb_state *mrb, float value) { return mrb_float_value(mrb, (mrb_float)value); }

// vec2 .. mat4: a new value holding the arguments as given.
static mrb_value matrix_construct(mrb_state *mrb, int kind) {
  const mrb_value *argv;
  mrb_int argc;
  mrb_get_args(mrb, "*", &argv, &argc);
  if (argc != matrix_float_count(kind)) mrb_raise(mrb, E_ARGUMENT_ERROR, matrix_count_errors[kind]);
  const mrb_value result = matrix_new(mrb, kind);
  const int n = matrix_size(kind);
  if (!matrix_is_matrix(kind)) {
    for (int i = 0; i < n; i++) mrb_hash_set(mrb, result, mrb_symbol_value(matrix_keys[i]), argv[i]);
    return result;
  }
  for (int row = 0; row < n; row++) {
    const mrb_value vector = matrix_new(mrb, matrix_vector_kind(n));
    for (int col = 0; col < n; col++) {
      mrb_hash_set(mrb, vector, mrb_symbol_value(matrix_keys[col]), argv[row * n + col]);
    }
    mrb_hash_set(mrb, result, mrb_int_value(mrb, row), vector);
  }
  return result;
}

static mrb_value matrix_vec2(mrb_state *mrb, mrb_value self) {
  (void)self;
  return matrix_construct(mrb, MATRIX_VEC2);
}
static mrb_value matrix_vec3(mrb_state *mrb, mrb_value self) {
  (void)self;
  return matrix_construct(mrb, MATRIX_VEC3);
}
static mrb_value matrix_vec4(mrb_state *mrb, mrb_value self) {
  (void)self;
  return matrix_construct(mrb, MATRIX_VEC4);
}
static mrb_value matrix_mat2(mrb_state *mrb, mrb_value self) {
  (void)self;
  return matrix_construct(mrb, MATRIX_MAT2);
}
static mrb_value matrix_mat3(mrb_state *mrb, mrb_value self) {
  (void)self;
  return matrix_construct(mrb, MATRIX_MAT3);
}
static mrb_value matrix_mat4(mrb_state *mrb, mrb_value self) {
  (void)self;
  return matrix_construct(mrb, MATRIX_MAT4);
}

// mul(*args): a left fold over a copy of the first argument. The copy lives
// as floats until the fold ends, so no caller's object is ever written and
// only the result is allocated.
static mrb_value matrix_mul(mrb_state *mrb, mrb_value self) {
  (void)self;
  const mrb_value *argv;
  mrb_int argc;
  mrb_get_args(mrb, "*", &argv, &argc);
  if (argc == 0) return mrb_nil_value();
  for (mrb_int i = 0; i < argc; i++) {
    if (mrb_nil_p(argv[i])) return mrb_nil_value();
  }

  int kind = matrix_kind(mrb, argv[0], MATRIX_VEC2, MATRIX_MAT4);
  struct RClass *cls = kind == MATRIX_NONE ? NULL : mrb_obj_class(mrb, argv[0]);
  mrb_value scalar = argv[0];  // the accumulator while it is no vector or matrix
  float acc[16];
  float other[16];
  if (kind != MATRIX_NONE) matrix_read(mrb, argv[0], kind, acc);

  for (mrb_int i = 1; i < argc; i++) {
    const mrb_value b = argv[i];
    if (kind == MATRIX_NONE) {
      if (!matrix_numeric_p(scalar) || !matrix_numeric_p(b)) return mrb_nil_value();
      scalar = matrix_float(mrb, matrix_component(scalar) * matrix_component(b));
      continue;
    }
    const int n = matrix_size(kind);
    const int b_kind = matrix_kind(mrb, b, MATRIX_VEC2, MATRIX_MAT4);
    if (b_kind == MATRIX_NONE || matrix_size(b_kind) != n) return mrb_nil_value();
    matrix_read(mrb, b, b_kind, other);
    if (!matrix_is_matrix(kind) && matrix_is_matrix(b_kind)) {
      matrix_vector_by_matrix(n, acc, other, acc);
    } else if (matrix_is_matrix(kind) && matrix_is_matrix(b_kind)) {
      // The 4 x 4 product takes the new matrix on the left, so that v * m1 * m2
      // applies m1 first, as the vector product does.
      if (n == 4) {
        matrix_multiply(n, other, acc, acc);
      } else {
        matrix_multiply(n, acc, other, acc);
      }
    } else if (!matrix_is_matrix(kind) && !matrix_is_matrix(b_kind)) {
      matrix_componentwise(n, acc, other, acc);
    } else {
      return mrb_nil_value();  // a matrix times a vector
    }
  }
  if (kind == MATRIX_NONE) return scalar;
  return matrix_build(mrb, cls, kind, acc);
}

// add(*args): a fold without a copy; nils are skipped, each sum is a new object.
static mrb_value matrix_add(mrb_state *mrb, mrb_value self) {
  (void)self;
  const mrb_value *argv;
  mrb_int argc;
  mrb_get_args(mrb, "*", &argv, &argc);
  mrb_value acc = mrb_nil_value();
  mrb_int i = 0;
  while (i < argc && mrb_nil_p(argv[i])) i++;
  if (i == argc) return acc;
  acc = argv[i++];

  const int arena = mrb_gc_arena_save(mrb);
  float a[16];
  float b[16];
  for (; i < argc; i++) {
    const mrb_value other = argv[i];
    if (mrb_nil_p(other)) continue;
    mrb_value next;
    if (matrix_numeric_p(acc) && matrix_numeric_p(other)) {
      next = matrix_float(mrb, matrix_component(acc) + matrix_component(other));
    } else {
      const int kind = matrix_kind(mrb, acc, MATRIX_VEC2, MATRIX_MAT4);
      if (kind == MATRIX_NONE || !matrix_is(mrb, other, kind)) return mrb_nil_value();
      matrix_read(mrb, acc, kind, a);
      matrix_read(mrb, other, kind, b);
      matrix_sum(matrix_float_count(kind), a, b, a);
      struct RClass *cls = matrix_class(mrb, kind);
      next = matrix_build(mrb, cls, kind, a);
    }
    mrb_gc_arena_restore(mrb, arena);
    mrb_gc_protect(mrb, next);
    acc = next;
  }
  return acc;
}

// normalize(v) into a new object of v's class, or normalize!(v) into v itself.
static mrb_value matrix_normalize_into(mrb_state *mrb, int in_place) {
  mrb_value v;
  mrb_get_args(mrb, "o", &v);
  const int kind = matrix_kind(mrb, v, MATRIX_VEC2, MATRIX_VEC4);
  if (kind == MATRIX_NONE) return mrb_nil_value();
  const int n = matrix_size(kind);
  float values[4];
  matrix_read(mrb, v, kind, values);
  matrix_normalize(n, values, values);
  if (!in_place) return matrix_build(mrb, mrb_obj_class(mrb, v), kind, values);
  matrix_write_vector(mrb, v, n, values);
  return v;
}

static mrb_value matrix_normalize_copy(mrb_state *mrb, mrb_value self) {
  (void)self;
  return matrix_normalize_into(mrb, 0);
}

static mrb_value matrix_normalize_bang(mrb_state *mrb, mrb_value self) {
  (void)self;
  return matrix_normalize_into(mrb, 1);
}

// dot(*args): the first two non-nil arguments.
static mrb_value matrix_dot_binding(mrb_state *mrb, mrb_value self) {
  (void)self;
  const mrb_value *argv;
  mrb_int argc;
  mrb_get_args(mrb, "*", &argv, &argc);
  mrb_value operands[2];
  int found = 0;
  for (mrb_int i = 0; i < argc && found < 2; i++) {
    if (!mrb_nil_p(argv[i])) operands[found++] = argv[i];
  }
  if (found == 0) return mrb_nil_value();
  if (found == 1) return operands[0];
  const int kind = matrix_kind(mrb, operands[0], MATRIX_VEC2, MATRIX_VEC4);
  if (kind == MATRIX_NONE || !matrix_is(mrb, operands[1], kind)) return mrb_nil_value();
  float a[4];
  float b[4];
  matrix_read(mrb, operands[0], kind, a);
  matrix_read(mrb, operands[1], kind, b);
  return matrix_float(mrb, matrix_dot(matrix_size(kind), a, b));
}

// cross(*args): a fold over Vec3s like add.
static mrb_value matrix_cross_binding(mrb_state *mrb, mrb_value self) {
  (void)self;
  const mrb_value *argv;
  mrb_int argc;
  mrb_get_args(mrb, "*", &argv, &argc);
  mrb_value acc = mrb_nil_value();
  mrb_int i = 0;
  while (i < argc && mrb_nil_p(argv[i])) i++;
  if (i == argc) return acc;
  acc = argv[i++];

  const int arena = mrb_gc_arena_save(mrb);
  float a[3];
  float b[3];
  for (; i < argc; i++) {
    if (mrb_nil_p(argv[i])) continue;
    if (!matrix_is(mrb, acc, MATRIX_VEC3) || !matrix_is(mrb, argv[i], MATRIX_VEC3)) return mrb_nil_value();
    matrix_read(mrb, acc, MATRIX_VEC3, a);
    matrix_read(mrb, argv[i], MATRIX_VEC3, b);
    matrix_cross(a, b, a);
    const mrb_value next = matrix_build(mrb, matrix_class(mrb, MATRIX_VEC3), MATRIX_VEC3, a);
    mrb_gc_arena_restore(mrb, arena);
    mrb_gc_protect(mrb, next);
    acc = next;
  }
  return acc;
}

static mrb_value matrix_distance_binding(mrb_state *mrb, mrb_value self) {
  (void)self;
  mrb_value a, b;
  mrb_get_args(mrb, "oo", &a, &b);
  const int kind = matrix_kind(mrb, a, MATRIX_VEC2, MATRIX_VEC4);
  if (kind == MATRIX_NONE || !matrix_is(mrb, b, kind)) return mrb_nil_value();
  float va[4];
  float vb[4];
  matrix_read(mrb, a, kind, va);
  matrix_read(mrb, b, kind, vb);
  return matrix_float(mrb, matrix_distance(matrix_size(kind), va, vb));
}

static mrb_value matrix_determinant_binding(mrb_state *mrb, mrb_value self) {
  (void)self;
  mrb_value m;
  mrb_get_args(mrb, "o", &m);
  const int kind = matrix_kind(mrb, m, MATRIX_MAT2, MATRIX_MAT4);
  if (kind == MATRIX_NONE) return matrix_float(mrb, 0.0f);
  float values[16];
  matrix_read(mrb, m, kind, values);
  return matrix_float(mrb, matrix_determinant(matrix_size(kind), values));
}

static mrb_value matrix_inverse_binding(mrb_state *mrb, mrb_value self) {
  (void)self;
  mrb_value m;
  mrb_get_args(mrb, "o", &m);
  const int kind = matrix_kind(mrb, m, MATRIX_MAT2, MATRIX_MAT4);
  if (kind == MATRIX_MAT3) mrb_raise(mrb, E_ARGUMENT_ERROR, "~inverse~ for ~mat3~ not implemented yet.");
  if (kind == MATRIX_MAT4) mrb_raise(mrb, E_ARGUMENT_ERROR, "~inverse~ for ~mat4~ not implemented yet.");
  if (kind != MATRIX_MAT2) return mrb_nil_value();
  float values[4];
  matrix_read(mrb, m, kind, values);
  if (!matrix_inverse2(values, values)) return mrb_nil_value();
  return matrix_build(mrb, matrix_class(mrb, MATRIX_MAT2), MATRIX_MAT2, values);
}

struct RClass *ffi_init_matrix(mrb_state *mrb) {
  static const char *const key_names[4] = {"x", "y", "z", "w"};
  for (int i = 0; i < 4; i++) matrix_keys[i] = mrb_intern_cstr(mrb, key_names[i]);
  for (int kind = 0; kind < MATRIX_KINDS; kind++) {
    matrix_classes[kind] = NULL;
    matrix_class(mrb, kind);
  }

  struct RClass *functions = mrb_define_module(mrb, "MatrixFunctions");
  mrb_define_module_function(mrb, functions, "vec2", matrix_vec2, MRB_ARGS_ANY());
  mrb_define_module_function(mrb, functions, "mat2", matrix_mat2, MRB_ARGS_ANY());
  mrb_define_module_function(mrb, functions, "vec3", matrix_vec3, MRB_ARGS_ANY());
  mrb_define_module_function(mrb, functions, "mat3", matrix_mat3, MRB_ARGS_ANY());
  mrb_define_module_function(mrb, functions, "vec4", matrix_vec4, MRB_ARGS_ANY());
  mrb_define_module_function(mrb, functions, "mat4", matrix_mat4, MRB_ARGS_ANY());
  mrb_define_module_function(mrb, functions, "mul", matrix_mul, MRB_ARGS_ANY());
  mrb_define_module_function(mrb, functions, "add", matrix_add, MRB_ARGS_ANY());
  mrb_define_module_function(mrb, functions, "normalize", matrix_normalize_copy, MRB_ARGS_REQ(1));
  mrb_define_module_function(mrb, functions, "normalize!", matrix_normalize_bang, MRB_ARGS_REQ(1));
  mrb_define_module_function(mrb, functions, "dot", matrix_dot_binding, MRB_ARGS_ANY());
  mrb_define_module_function(mrb, functions, "cross", matrix_cross_binding, MRB_ARGS_ANY());
  mrb_define_module_function(mrb, functions, "distance", matrix_distance_binding, MRB_ARGS_REQ(2));
  mrb_define_module_function(mrb, functions, "determinant", matrix_determinant_binding, MRB_ARGS_REQ(1));
  mrb_define_module_function(mrb, functions, "inverse", matrix_inverse_binding, MRB_ARGS_REQ(1));
  return functions;
}
