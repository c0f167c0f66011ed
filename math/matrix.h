#pragma once
// Single-precision vector and matrix arithmetic behind MatrixFunctions.
// Vectors are 2, 3 or 4 floats; matrices are n x n floats, row-major
// (m[i * n + j] is row i, column j). Every sum is evaluated in exactly the
// grouping written beside it, from index 0 upwards, so results match the
// Ruby side bit for bit; this folder is built without fused multiply-adds.
// Outputs may alias inputs: each function reads everything it needs first.

// Products.
// out[i] = ((v[0]*m[i][0] + v[1]*m[i][1]) + ...): the vector taken by the matrix's rows (M·v).
void matrix_vector_by_matrix(int n, const float *v, const float *m, float *out);
// out = a·b, element (i, j) = sum over k of a(i,k)·b(k,j).
void matrix_multiply(int n, const float *a, const float *b, float *out);
// out[i] = a[i]·b[i] for the n components.
void matrix_componentwise(int n, const float *a, const float *b, float *out);
// out[i] = a[i] + b[i] for the count floats (vectors and whole matrices alike).
void matrix_sum(int count, const float *a, const float *b, float *out);

// Vectors.
// ((a0·b0 + a1·b1) + a2·b2) + a3·b3 with the n terms there are.
float matrix_dot(int n, const float *a, const float *b);
// out = a × b for 3-vectors.
void matrix_cross(const float *a, const float *b, float *out);
// out = v divided by its length; all zeros when every component is 0.0.
void matrix_normalize(int n, const float *v, float *out);
// The distance of a and b: each |ai - bi| in single precision, squared and summed in
// double precision, its square root rounded to single precision.
float matrix_distance(int n, const float *a, const float *b);

// Matrices.
// The determinant of an n x n matrix for n 2, 3 or 4 (cofactors along row 0 for 4); 0.0 otherwise.
float matrix_determinant(int n, const float *m);
// The inverse of a 2 x 2 matrix into out: 1; 0 (out untouched) when the determinant is 0.0.
int matrix_inverse2(const float *m, float *out);
