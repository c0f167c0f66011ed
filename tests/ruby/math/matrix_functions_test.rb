# MatrixFunctions as games reach it: Matrix.fn, MatrixFunctions.fn and the
# operators of the six value classes. Results are single precision widened
# to Float; f32 rounds a Float the same way, so expected values read as the
# arithmetic they come from.
class MatrixFunctionsTest < HvTest
  def f32(value)
    [value].pack('e').unpack('e')[0]
  end

  def m
    Matrix
  end

  def rows(matrix)
    matrix.keys.sort.map { |row| matrix[row].values }
  end

  # Equal in content with every number of the same kind (5 is not 5.0);
  # a Vec2 matches a plain Hash literal, the class is checked where it matters.
  def same?(expected, actual)
    if expected.is_a?(Hash)
      actual.is_a?(Hash) && expected.keys == actual.keys && expected.keys.all? { |k| same?(expected[k], actual[k]) }
    elsif expected.is_a?(Array)
      actual.is_a?(Array) && expected.size == actual.size &&
        expected.each_index.all? { |i| same?(expected[i], actual[i]) }
    else
      expected.class == actual.class && expected == actual
    end
  end

  def assert_same(expected, actual, name = 'value')
    assert same?(expected, actual), "#{name}: expected #{expected.inspect}, got #{actual.inspect}"
  end

  def check(cases)
    cases.each do |name, expected, actual|
      assert_same expected, actual, name
    end
  end

  def test_constructors_store_their_arguments_as_given
    s = 'text'
    v = m.vec2(1, s)
    assert_equal Vec2, v.class
    assert_same({ x: 1, y: s }, v)
    assert v[:y].equal?(s), 'the very same String'
    check [
      ['vec3', { x: 1, y: 2, z: 3 }, m.vec3(1, 2, 3)],
      ['vec4', { x: 1, y: 2, z: 3, w: nil }, m.vec4(1, 2, 3, nil)],
      ['mat2 rows', [[1, 2], [3, 4]], rows(m.mat2(1, 2, 3, 4))],
      ['mat3 rows', [[1, 2, 3], [4, 5, 6], [7, 8, 9]], rows(m.mat3(*1..9))],
      ['mat4 rows', [[1, 2, 3, 4], [5, 6, 7, 8], [9, 10, 11, 12], [13, 14, 15, 16]], rows(m.mat4(*1..16))],
      ['row classes', [Vec2, Vec2], m.mat2(1, 2, 3, 4).values.map(&:class)],
      ['row keys are Integers', [0, 1, 2], m.mat3(*1..9).keys],
      ['mat4 row class', Vec4, m.mat4(*1..16)[3].class],
      ['as a module function', { x: 1, y: 2 }, MatrixFunctions.vec2(1, 2)],
      ['as an instance method', { x: 3, y: 4 }, Object.new.extend(MatrixFunctions).vec2(3, 4)]
    ]
  end

  def test_constructor_argument_counts
    [[:vec2, 2], [:mat2, 4], [:vec3, 3], [:mat3, 9], [:vec4, 4], [:mat4, 16]].each do |name, count|
      [0, count - 1, count + 1].each do |given|
        e = assert_raises(ArgumentError) { m.send(name, *Array.new(given, 1)) }
        assert_equal "~#{name}~ must be given #{count} arguments.", e.message
      end
    end
  end

  def test_fixed_arity_functions_raise_the_interpreters_argument_error
    [
      -> { m.distance(m.vec2(0, 0)) },
      -> { m.normalize },
      -> { m.normalize!(1, 2) },
      -> { m.determinant },
      -> { m.inverse(1, 2) }
    ].each do |call|
      assert_raises(ArgumentError, 'wrong number of arguments') { call.call }
    end
  end

  def test_mul_of_numbers_and_odd_arguments
    v = m.vec2(1, 2)
    check [
      ['no arguments', nil, m.mul],
      ['nil after', nil, m.mul(v, nil)],
      ['nil before', nil, m.mul(nil, v)],
      ['two Integers', 6.0, m.mul(2, 3)],
      ['single precision', f32(f32(0.1) * 3), m.mul(0.1, 3)],
      ['one number is returned as it is', 5, m.mul(5)],
      ['one String is returned as it is', 'a', m.mul('a')],
      ['vector times a number', nil, m.mul(v, 2)],
      ['number times a vector', nil, m.mul(2, v)],
      ['matrix times a vector', nil, m.mul(m.mat2(1, 2, 3, 4), v)],
      ['mixed sizes', nil, m.mul(v, m.mat3(*1..9))],
      ['vectors of different sizes', nil, m.mul(v, m.vec3(1, 2, 3))],
      ['a plain Hash', nil, m.mul(v, { x: 1, y: 2 })]
    ]
  end

  def test_mul_of_one_value_is_a_fresh_converted_copy
    v = m.vec2(1, 2)
    copy = m.mul(v)
    assert_equal Vec2, copy.class
    assert_same({ x: 1.0, y: 2.0 }, copy)
    assert !copy.equal?(v)
    assert_same({ x: 1, y: 2 }, v)

    matrix = m.mat2(1, 2, 3, 4)
    copy = m.mul(matrix)
    assert_equal Mat2, copy.class
    assert_same [[1.0, 2.0], [3.0, 4.0]], rows(copy)
    assert !copy[0].equal?(matrix[0]), 'rows are fresh vectors'
    assert_equal Vec2, copy[1].class
    assert_same [[1, 2], [3, 4]], rows(matrix)
  end

  def test_products
    a4 = m.mat4(1, 2, 0, 0, 0, 1, 3, 0, 0, 0, 1, 4, 5, 0, 0, 1)
    b4 = m.mat4(2, 0, 0, 1, 1, 2, 0, 0, 0, 1, 2, 0, 0, 0, 1, 2)
    # B·A worked out by hand: row i of B against column j of A.
    b_a = [[7.0, 4.0, 0.0, 1.0], [1.0, 4.0, 6.0, 0.0], [0.0, 1.0, 5.0, 8.0], [10.0, 0.0, 1.0, 6.0]]
    v4 = m.vec4(1, 2, 3, 4)
    check [
      ['vec2 by mat2 (rows taken as dot products)', { x: 5.0, y: 11.0 }, m.mul(m.vec2(1, 2), m.mat2(1, 2, 3, 4))],
      ['vec3 by mat3', { x: 14.0, y: 32.0, z: 50.0 }, m.mul(m.vec3(1, 2, 3), m.mat3(*1..9))],
      ['mat2 by mat2 is A·B', [[19.0, 22.0], [43.0, 50.0]], rows(m.mul(m.mat2(1, 2, 3, 4), m.mat2(5, 6, 7, 8)))],
      ['mat3 by mat3 is A·B', [[30.0, 24.0, 18.0], [84.0, 69.0, 54.0], [138.0, 114.0, 90.0]],
       rows(m.mul(m.mat3(*1..9), m.mat3(*(1..9).to_a.reverse)))],
      ['mat4 by mat4 is B·A', b_a, rows(m.mul(a4, b4))],
      ['mat4 chaining applies the first matrix first', m.mul(v4, m.mul(a4, b4)), m.mul(v4, a4, b4)],
      ['componentwise vec2', { x: 3.0, y: 8.0 }, m.mul(m.vec2(1, 2), m.vec2(3, 4))],
      ['componentwise vec4', { x: 1.0, y: 4.0, z: 9.0, w: 16.0 }, m.mul(v4, v4)],
      ['a chain of three', { x: 15.0, y: 44.0 }, m.mul(m.vec2(1, 2), m.mat2(1, 2, 3, 4), m.vec2(3, 4))],
      ['the operator', { x: 5.0, y: 11.0 }, m.vec2(1, 2) * m.mat2(1, 2, 3, 4)],
      ['the matrix operator', [[19.0, 22.0], [43.0, 50.0]], rows(m.mat2(1, 2, 3, 4) * m.mat2(5, 6, 7, 8))]
    ]
    assert_same [[1, 2, 0, 0], [0, 1, 3, 0], [0, 0, 1, 4], [5, 0, 0, 1]], rows(a4), 'the arguments are unchanged'
  end

  def test_add
    v = m.vec2(1, 2)
    w = m.vec2(3, 4)
    assert m.add(v).equal?(v), 'one argument is returned itself'
    sum = m.add(v, w)
    check [
      ['sum', { x: 4.0, y: 6.0 }, sum],
      ['sum class', Vec2, sum.class],
      ['nils are skipped', sum, m.add(nil, v, nil, w)],
      ['arguments unchanged', [{ x: 1, y: 2 }, { x: 3, y: 4 }], [v, w]],
      ['mixed sizes', nil, m.add(v, m.vec3(1, 2, 3))],
      ['vector plus number', nil, m.add(v, 1)],
      ['Integers', 3.0, m.add(1, 2)],
      ['single precision', f32(f32(0.1) + f32(0.2)), m.add(0.1, 0.2)],
      ['no arguments', nil, m.add],
      ['only nils', nil, m.add(nil, nil)],
      ['one number', 5, m.add(nil, 5)],
      ['vec4', { x: 2.0, y: 4.0, z: 6.0, w: 8.0 }, m.add(m.vec4(1, 2, 3, 4), m.vec4(1, 2, 3, 4))],
      ['mat2', [[6.0, 8.0], [10.0, 12.0]], rows(m.add(m.mat2(1, 2, 3, 4), m.mat2(5, 6, 7, 8)))],
      ['mat3 of three', [[3.0] * 3] * 3, rows(m.add(m.mat3(*[1] * 9), m.mat3(*[1] * 9), m.mat3(*[1] * 9)))],
      ['the operator', { x: 4.0, y: 6.0 }, v + w]
    ]
    matrix = m.mat2(1, 2, 3, 4)
    total = m.add(matrix, matrix)
    assert !total[0].equal?(matrix[0]), 'a matrix sum has new rows'
    assert_equal Mat2, total.class
  end

  def test_normalize
    v = m.vec2(3, 4)
    unit = m.normalize(v)
    check [
      ['3-4-5', { x: f32(0.6), y: f32(0.8) }, unit],
      ['a new object', false, unit.equal?(v)],
      ['argument unchanged', { x: 3, y: 4 }, v],
      ['zero vector', { x: 0.0, y: 0.0 }, m.normalize(m.vec2(0, 0))],
      ['vec3', { x: 0.0, y: 1.0, z: 0.0 }, m.normalize(m.vec3(0, 5, 0))],
      ['vec4', { x: 0.5, y: 0.5, z: 0.5, w: 0.5 }, m.normalize(m.vec4(1, 1, 1, 1))],
      ['a matrix', nil, m.normalize(m.mat2(1, 2, 3, 4))],
      ['a number', nil, m.normalize(5)],
      ['a plain Hash', nil, m.normalize({ x: 3, y: 4 })]
    ]
    zero = m.vec2(0, 0)
    assert !m.normalize(zero).equal?(zero)
    assert m.normalize!(v).equal?(v), 'normalize! returns its argument'
    assert_same({ x: f32(0.6), y: f32(0.8) }, v)
    assert_nil m.normalize!(nil)
  end

  def test_dot_cross_distance
    a = m.vec3(1, 0, 0)
    check [
      ['dot', 11.0, m.dot(m.vec2(1, 2), m.vec2(3, 4))],
      ['later arguments are ignored', 11.0, m.dot(m.vec2(1, 2), m.vec2(3, 4), 7, m.vec3(1, 2, 3))],
      ['nils are skipped', 11.0, m.dot(nil, m.vec2(1, 2), nil, m.vec2(3, 4))],
      ['no arguments', nil, m.dot],
      ['only nils', nil, m.dot(nil)],
      ['mixed sizes', nil, m.dot(m.vec2(1, 2), m.vec3(1, 2, 3))],
      ['vec4', 30.0, m.dot(m.vec4(1, 2, 3, 4), m.vec4(1, 2, 3, 4))],
      ['numbers', nil, m.dot(2, 3)],
      ['cross', { x: 0.0, y: 0.0, z: 1.0 }, m.cross(a, m.vec3(0, 1, 0))],
      ['cross chain is (a × b) × c', { x: 0.0, y: 1.0, z: 0.0 }, m.cross(a, m.vec3(0, 1, 0), a)],
      ['cross skips nils', { x: 0.0, y: 0.0, z: 1.0 }, m.cross(nil, a, nil, m.vec3(0, 1, 0))],
      ['cross of vec2', nil, m.cross(m.vec2(1, 0), m.vec2(0, 1))],
      ['cross no arguments', nil, m.cross],
      ['distance', 5.0, m.distance(m.vec2(0, 0), m.vec2(3, 4))],
      ['distance vec3', 3.0, m.distance(m.vec3(1, 2, 2), m.vec3(0, 0, 0))],
      ['distance of mixed sizes', nil, m.distance(m.vec2(0, 0), m.vec3(0, 0, 0))],
      ['distance of numbers', nil, m.distance(1, 2)]
    ]
    assert m.dot(a).equal?(a), 'one argument is returned itself'
    assert m.cross(a).equal?(a), 'cross of one is that one'
    assert_equal Vec3, m.cross(a, a).class
  end

  def test_determinant_and_inverse
    check [
      ['mat2', -2.0, m.determinant(m.mat2(1, 2, 3, 4))],
      ['mat3', 6.0, m.determinant(m.mat3(2, 0, 1, 1, 3, 2, 1, 1, 2))],
      ['mat4 diagonal', 120.0, m.determinant(m.mat4(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 5))],
      ['mat4', 160.0, m.determinant(m.mat4(1, 2, 3, 4, 2, 3, 4, 1, 3, 4, 1, 2, 4, 1, 2, 3))],
      ['a number', 0.0, m.determinant(5)],
      ['a vector', 0.0, m.determinant(m.vec2(1, 2))],
      ['singular inverse', nil, m.inverse(m.mat2(1, 2, 2, 4))],
      ['inverse', [[f32(0.6), f32(-0.7)], [f32(-0.2), f32(0.4)]], rows(m.inverse(m.mat2(4, 7, 2, 6)))],
      ['inverse class', Mat2, m.inverse(m.mat2(4, 7, 2, 6)).class],
      ['inverse of a number', nil, m.inverse(5)],
      ['inverse of nil', nil, m.inverse(nil)]
    ]
    e = assert_raises(ArgumentError) { m.inverse(m.mat3(*1..9)) }
    assert_equal '~inverse~ for ~mat3~ not implemented yet.', e.message
    e = assert_raises(ArgumentError) { m.inverse(m.mat4(*1..16)) }
    assert_equal '~inverse~ for ~mat4~ not implemented yet.', e.message
  end

  def test_the_component_rule
    big = 16_777_217 # 2**24 + 1 has no single-precision value; it rounds to 2**24
    check [
      ['a String counts as 0.0', 2.0, m.dot(m.vec2('a', 1), m.vec2(5, 2))],
      ['nil, true and a Symbol count as 0.0', { x: 0.0, y: 0.0 }, m.mul(m.vec2(nil, true), m.vec2(1, 1))],
      ['a Symbol', 0.0, m.dot(m.vec2(:a, 0), m.vec2(1, 1))],
      ['a missing key', { x: 2.0, y: 0.0 }, m.mul(Vec2.new.merge!(x: 2), m.vec2(1, 1))],
      ['Integers round to single precision', 16_777_216.0, m.dot(m.vec2(big, 0), m.vec2(1, 0))],
      ['Floats narrow to single precision', f32(1.1), m.mul(m.vec2(1.1, 0))[:x]],
      ['Infinity stays', Float::INFINITY, m.dot(m.vec2(Float::INFINITY, 0), m.vec2(1, 0))]
    ]
  end

  def test_a_row_that_is_not_a_hash_reads_as_zeros
    matrix = m.mat2(1, 2, 3, 4)
    matrix[1] = 7
    check [
      ['determinant', 0.0, m.determinant(matrix)],
      ['copy', [[1.0, 2.0], [0.0, 0.0]], rows(m.mul(matrix))],
      ['product', { x: 5.0, y: 0.0 }, m.mul(m.vec2(1, 2), matrix)]
    ]
    matrix.delete(0)
    assert_equal 0.0, m.determinant(matrix)
    assert_same [[0.0, 0.0], [0.0, 0.0]], rows(m.add(matrix, m.mat2(0, 0, 0, 0)))
    odd = m.mat3(*1..9)
    odd[2] = 'row'
    assert_equal 0.0, m.determinant(odd)
  end

  def test_subclasses_count_as_their_engine_class
    sub = Class.new(Vec2)
    v = sub.new.merge!(x: 3, y: 4)
    check [
      ['dot', 25.0, m.dot(v, v)],
      ['mul keeps the class of its first argument', sub, m.mul(v).class],
      ['normalize keeps the class', sub, m.normalize(v).class],
      ['add makes the engine class', Vec2, m.add(v, m.vec2(1, 1)).class],
      ['the operator is inherited', { x: 6.0, y: 8.0 }, v + v]
    ]
  end
end
