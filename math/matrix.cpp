/*
 * Vector and matrix arithmetic on plain float arrays of fixed size, with n x n matrices stored
 * row-major. Each function stages or reads every input before writing, so out may be one of the
 * inputs. Sums start from the first term instead of 0.0f, which keeps the grouping exact. The 4 x
 * 4 determinant expands along row 0 through matrix_minor4 and matrix_determinant3.
 */
#include "math/matrix.h"

#include <cmath>

void matrix_vector_by_matrix(int n, const float *v, const float *m, float *out) {
  // Staging buffer so out may alias v or m; n is at most 4.
  float result[4];
  for (int i = 0; i < n; i++) {
    float sum = v[0] * m[i * n];
    for (int k = 1; k < n; k++) sum = sum + v[k] * m[i * n + k];
    result[i] = sum;
  }
  for (int i = 0; i < n; i++) out[i] = result[i];
}

void matrix_multiply(int n, const float *a, const float *b, float *out) {
  // Every element is computed before out is written, since out may be a or b.
  float result[16];
  for (int i = 0; i < n; i++) {
    for (int j = 0; j < n; j++) {
      float sum = a[i * n] * b[j];
      for (int k = 1; k < n; k++) sum = sum + a[i * n + k] * b[k * n + j];
      result[i * n + j] = sum;
    }
  }
  for (int i = 0; i < n * n; i++) out[i] = result[i];
}

void matrix_componentwise(int n, const float *a, const float *b, float *out) {
  for (int i = 0; i < n; i++) out[i] = a[i] * b[i];
}

void matrix_sum(int count, const float *a, const float *b, float *out) {
  for (int i = 0; i < count; i++) out[i] = a[i] + b[i];
}

float matrix_dot(int n, const float *a, const float *b) {
  // Reads a[0] unconditionally, so n must be at least 1.
  float sum = a[0] * b[0];
  for (int i = 1; i < n; i++) sum = sum + a[i] * b[i];
  return sum;
}

void matrix_cross(const float *a, const float *b, float *out) {
  const float x = a[1] * b[2] - a[2] * b[1];
  const float y = a[2] * b[0] - a[0] * b[2];
  const float z = a[0] * b[1] - a[1] * b[0];
  out[0] = x;
  out[1] = y;
  out[2] = z;
}

void matrix_normalize(int n, const float *v, float *out) {
  // A zero length would give NaNs from 0/0, so the all-zero case is settled first.
  int all_zero = 1;
  for (int i = 0; i < n; i++) {
    if (v[i] != 0.0f) all_zero = 0;
  }
  if (all_zero) {
    for (int i = 0; i < n; i++) out[i] = 0.0f;
    return;
  }
  float squares = v[0] * v[0];
  for (int i = 1; i < n; i++) squares = squares + v[i] * v[i];
  const float length = std::sqrt(squares);
  for (int i = 0; i < n; i++) out[i] = v[i] / length;
}

float matrix_distance(int n, const float *a, const float *b) {
  double sum = 0.0;
  for (int i = 0; i < n; i++) {
    // For a = (0, 0) and b = (3, 4): 9 + 16 = 25, result 5.0f.
    const double d = (double)std::fabs(a[i] - b[i]);
    sum = sum + d * d;
  }
  return (float)std::sqrt(sum);
}

// Rows (a, b, c), (d, e, f), (g, h, i).
static float matrix_determinant3(float a, float b, float c, float d, float e, float f, float g, float h, float i) {
  return c * (d * h - e * g) + (a * (e * i - f * h) - b * (d * i - f * g));
}

// The 3 x 3 minor of a 4 x 4 matrix left by deleting row 0 and column skip.
static float matrix_minor4(const float *m, int skip) {
  float rest[9];
  int at = 0;
  // Rows 1 to 3 fill rest in order, minus column skip; skip 0 keeps columns 1, 2, 3.
  for (int row = 1; row < 4; row++) {
    for (int col = 0; col < 4; col++) {
      if (col != skip) rest[at++] = m[row * 4 + col];
    }
  }
  return matrix_determinant3(rest[0], rest[1], rest[2], rest[3], rest[4], rest[5], rest[6], rest[7], rest[8]);
}

float matrix_determinant(int n, const float *m) {
  switch (n) {
    case 2:
      return m[0] * m[3] - m[1] * m[2];
    case 3:
      return matrix_determinant3(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]);
    case 4:
      return (m[2] * matrix_minor4(m, 2) + (m[0] * matrix_minor4(m, 0) - m[1] * matrix_minor4(m, 1))) -
             m[3] * matrix_minor4(m, 3);
    default:
      return 0.0f;
  }
}

int matrix_inverse2(const float *m, float *out) {
  const float det = matrix_determinant(2, m);
  // Example: m = (1, 2, 3, 4) gives det -2, r -0.5, out (-2, 1, 1.5, -0.5).
  if (det == 0.0f) return 0;
  const float r = 1.0f / det;
  const float a = m[0], b = m[1], c = m[2], d = m[3];
  out[0] = d * r;
  out[1] = -b * r;
  out[2] = -c * r;
  out[3] = a * r;
  return 1;
}
