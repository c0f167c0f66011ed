#include "math/matrix.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Sums whose grouping decides the single-precision result: 1e8 + 1 is 1e8
// in single precision, so a different order loses the 1.
TEST(Matrix, SumsFollowTheirWrittenGrouping) {
  const float a[3] = {1e4f, 1e4f, 1.0f};
  const float b[3] = {1e4f, -1e4f, 1.0f};
  EXPECT_EQ(matrix_dot(3, a, b), 1.0f) << "((x·x' + y·y') + z·z')";

  // Rows (a, b, c), (d, e, f), (g, h, i) with c·(d·h − e·g) = 1 and
  // a·(e·i − f·h) = b·(d·i − f·g) = 1e8: c·(..) + (1e8 − 1e8) keeps the 1.
  const float m3[9] = {1e4f, 97656.25f, 1.0f, 1024.0f, 1e4f, 0.0f, 0.0f, 1.0f / 1024.0f, 1.0f};
  EXPECT_EQ(matrix_determinant(3, m3), 1.0f);

  const float v[2] = {1e4f, 1.0f};
  const float m2[4] = {1e4f, 1.0f, 1.0f, -1e8f};
  float out[2];
  matrix_vector_by_matrix(2, v, m2, out);
  EXPECT_EQ(out[0], 1e8f + 1.0f);  // 1e8 + 1 rounds to 1e8
  EXPECT_EQ(out[1], -1e8f + 1e4f);
}

TEST(Matrix, DeterminantsAndInverse) {
  const float m2[4] = {1, 2, 3, 4};
  const float diagonal[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 5};
  const float m4[16] = {1, 2, 3, 4, 2, 3, 4, 1, 3, 4, 1, 2, 4, 1, 2, 3};
  const struct {
    const char *name;
    int n;
    const float *m;
    float expected;
  } cases[] = {
      {"mat2", 2, m2, -2.0f},
      {"mat4 diagonal", 4, diagonal, 120.0f},
      {"mat4 cofactors along row 0", 4, m4, 160.0f},
      {"no such size", 5, m4, 0.0f},
  };
  for (const auto &c : cases) EXPECT_EQ(matrix_determinant(c.n, c.m), c.expected) << c.name;

  float out[4] = {9, 9, 9, 9};
  const float singular[4] = {1, 2, 2, 4};
  EXPECT_EQ(matrix_inverse2(singular, out), 0);
  EXPECT_EQ(out[0], 9.0f) << "untouched when there is no inverse";
  const float m[4] = {4, 7, 2, 6};
  ASSERT_EQ(matrix_inverse2(m, out), 1);
  const float r = 1.0f / 10.0f;
  EXPECT_EQ(out[0], 6.0f * r);
  EXPECT_EQ(out[1], -7.0f * r);
  EXPECT_EQ(out[2], -2.0f * r);
  EXPECT_EQ(out[3], 4.0f * r);
}

// The bindings compute products into the accumulator they read from.
TEST(Matrix, ProductsMayWriteOverTheirInputs) {
  float a[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const float b[9] = {9, 8, 7, 6, 5, 4, 3, 2, 1};
  float apart[9];
  matrix_multiply(3, a, b, apart);
  matrix_multiply(3, a, b, a);
  for (int i = 0; i < 9; i++) EXPECT_EQ(a[i], apart[i]) << "element " << i;
  const float expected[9] = {30, 24, 18, 84, 69, 54, 138, 114, 90};
  for (int i = 0; i < 9; i++) EXPECT_EQ(apart[i], expected[i]) << "element " << i;

  float v[4] = {1, 2, 3, 4};
  const float m[16] = {1, 0, 0, 0, 1, 1, 0, 0, 1, 1, 1, 0, 1, 1, 1, 1};
  matrix_vector_by_matrix(4, v, m, v);
  const float running[4] = {1, 3, 6, 10};
  for (int i = 0; i < 4; i++) EXPECT_EQ(v[i], running[i]) << "component " << i;

  float p[3] = {1, 0, 0};
  const float q[3] = {0, 1, 0};
  matrix_cross(p, q, p);
  EXPECT_EQ(p[0], 0.0f);
  EXPECT_EQ(p[1], 0.0f);
  EXPECT_EQ(p[2], 1.0f);
}

TEST(Matrix, NormalizeAndDistance) {
  float v[2] = {3, 4};
  matrix_normalize(2, v, v);
  EXPECT_EQ(v[0], 3.0f / 5.0f);
  EXPECT_EQ(v[1], 4.0f / 5.0f);

  float zero[3] = {0.0f, -0.0f, 0.0f};
  matrix_normalize(3, zero, zero);
  for (float c : zero) {
    EXPECT_EQ(c, 0.0f);
    EXPECT_FALSE(std::signbit(c)) << "a zero vector normalizes to plain zeros, never NaN or -0.0";
  }

  const float origin[2] = {0, 0};
  const float p[2] = {3, 4};
  EXPECT_EQ(matrix_distance(2, origin, p), 5.0f);
  // The squares overflow single precision; summed in double they do not.
  const float far[2] = {3e19f, 4e19f};
  EXPECT_EQ(matrix_distance(2, origin, far), 5e19f);
}

}  // namespace
