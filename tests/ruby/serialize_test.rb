eval(File.read(File.join(File.dirname(__FILE__), "support", "runtime_fixture.rb")))

class SerializeSample
  include TARVIK::Serialize

  class Inner
    def serialize
      { inner: true }
    end
  end

  def initialize
    @text = "t"
    @count = 2
    @ratio = 0.5
    @flag = true
    @off = false
    @none = nil
    @list = [1, 2]
    @table = { a: 1 }
    @range = (1..3)
    @inner = Inner.new
  end
end

class SerializeTest < HvTest
  def test_instance_variables_as_a_hash
    sample = SerializeSample.new
    expected = { text: "t", count: 2, ratio: 0.5, flag: true, list: [1, 2], table: [[:a, 1]], range: [1, 2, 3],
                 inner: { inner: true } }
    assert_equal expected, sample.serialize
    # The text form reads back as that Hash (its key order is the VM's).
    assert_equal expected, eval(sample.inspect)
  end
end
