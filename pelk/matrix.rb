# Vectors and square matrices for games: plain Hashes of their own classes,
# so they print, copy and serialize like any Hash. Every operation is native
# (module MatrixFunctions, filled by the host at start-up) and computes in
# single precision. A matrix holds its rows under the Integer keys 0, 1, ...
# each a vector of the same size.

# Filled natively with vec2 .. mat4, mul, add, normalize, normalize!, dot,
# cross, distance, determinant and inverse.
module MatrixFunctions
end

# The same functions as class methods: Matrix.mul(a, b).
class Matrix
  extend MatrixFunctions
end

class Vec2 < Hash
  def +(other)
    Matrix.add(self, other)
  end

  def *(other)
    Matrix.mul(self, other)
  end
end

class Vec3 < Hash
  def +(other)
    Matrix.add(self, other)
  end

  def *(other)
    Matrix.mul(self, other)
  end
end

class Vec4 < Hash
  def +(other)
    Matrix.add(self, other)
  end

  def *(other)
    Matrix.mul(self, other)
  end
end

class Mat2 < Hash
  def +(other)
    Matrix.add(self, other)
  end

  def *(other)
    Matrix.mul(self, other)
  end
end

class Mat3 < Hash
  def +(other)
    Matrix.add(self, other)
  end

  def *(other)
    Matrix.mul(self, other)
  end
end

class Mat4 < Hash
  def +(other)
    Matrix.add(self, other)
  end

  def *(other)
    Matrix.mul(self, other)
  end
end
