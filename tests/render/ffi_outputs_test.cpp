// What `layer << value` stores, through the native add_dwim and resolved?,
// in a VM with a small stand-in for the engine library's output layer (its
// array_primitive? and mark_and_id! as the outputs define them): lists
// flatten, values and empty lists vanish, resolved values are kept as they
// are, one-primitive Arrays are marked once; cycles and runaway nesting are
// refused with an ArgumentError instead of overflowing the stack.
#include <gtest/gtest.h>

#include <mruby.h>
#include <mruby/compile.h>

#include <string>
#include <vector>

#include "render/ffi_outputs.h"
#include "tests/support/mruby_eval.h"

namespace {

const char kLayerStandIn[] = R"RUBY(
module ValueType; end
module TARVIK
  class OpenEntity
    def initialize(h = {}); @h = h; end
  end
  class OutputsArray < Array
    attr_accessor :marked
    def mark_and_id!(o)
      $marks << o
      o.define_singleton_method(:primitive_marker) { :solid }
      nil
    end
    def array_primitive?(os)
      return true if os.any? { |v| v.is_a?(ValueType) || v.is_a?(Numeric) || v.is_a?(String) || v.is_a?(Symbol) }
      return false if os.empty?
      second = os[1]
      return true if second.is_a?(Array) && second.length == 3 && second.all? { |v| v.is_a?(Numeric) }
      first = os[0]
      first.is_a?(Array) && first.length == 2 && first.all? { |v| v.is_a?(Numeric) }
    end
  end
end
class Object
  def primitive_marker; nil; end
end
class Marked
  def initialize(marker); @marker = marker; end
  def primitive_marker; @marker; end
end
class Drawn
  def draw_override(ffi); end
end
class Bag
  include Enumerable
  def initialize(*items); @items = items; end
  def each(&block); @items.each(&block); self; end
end
class SelfBag
  include Enumerable
  def each; yield self; end
end
Point = Struct.new(:x, :y)
$marks = []
def layer; $marks = []; TARVIK::OutputsArray.new; end
)RUBY";

class Outputs : public ::testing::Test {
 protected:
  void SetUp() override {
    mrb = mrb_open();
    ASSERT_NE(mrb, nullptr);
    mrb_load_string(mrb, kLayerStandIn);
    ASSERT_EQ(mrb->exc, nullptr);
    ASSERT_EQ(ffi_init_outputs(mrb), 1);
  }
  void TearDown() override { mrb_close(mrb); }
  std::string eval(const std::string &code) { return ruby_eval(mrb, code); }
  mrb_state *mrb = nullptr;
};

struct DwimCase {
  const char *ruby;    // evaluated after `l = layer`
  const char *result;  // inspect of the expression
};

TEST_F(Outputs, AddDwimStoresWhatAGamePushes) {
  const std::vector<DwimCase> cases = {
      // Nested lists flatten to their primitives; nil is dropped.
      {"l.add_dwim([[1, 2, 3, 4], nil, [[5, 6, 7, 8]]]); [l, $marks.size, l.map(&:primitive_marker)]",
       "[[[1, 2, 3, 4], [5, 6, 7, 8]], 2, [:solid, :solid]]"},
      {"l.add_dwim(5); l.add_dwim([]); l.add_dwim(nil); l.add_dwim('s'); l.add_dwim(:s); l.add_dwim(true); "
       "l.add_dwim(false); l.add_dwim(1.5); l",
       "[]"},
      {"h = { x: 1 }; l.add_dwim(h); [l, l[0].equal?(h)]", "[[{:x=>1}], true]"},
      {"l.add_dwim(Point.new(1, 2)); l", "[#<struct Point x=1, y=2>]"},
      // A list of resolved values is appended element by element, without marking.
      {"l.add_dwim([{ a: 1 }, { b: 2 }]); [l, $marks]", "[[{:a=>1}, {:b=>2}], []]"},
      {"l.add_dwim([{ a: 1 }, [0, 0, 1, 1]]); [l, $marks.size, $marks[0].equal?(l[1])]",
       "[[{:a=>1}, [0, 0, 1, 1]], 1, true]"},
      // A point first or a colour second makes the whole Array one primitive.
      {"l.add_dwim([[1, 2], [3, 4]]); [l.size, $marks.size]", "[1, 1]"},
      {"l.add_dwim([[0, 0, 5, 5], [255, 0, 0]]); [l.size, $marks.size]", "[1, 1]"},
      // An Enumerable that is no Array is converted; what it yields is added.
      {"l.add_dwim(Bag.new({ a: 1 }, { b: 2 })); l", "[{:a=>1}, {:b=>2}]"},
      {"l.add_dwim(Bag.new); l", "[]"},
      {"l.add_dwim(Bag.new([1, 2, 3, 4], [5, 6, 7, 8])); [l, $marks.size]", "[[[1, 2, 3, 4], [5, 6, 7, 8]], 2]"},
      // Already marked: appended as given.
      {"a = [1, 2, 3, 4]; a.define_singleton_method(:primitive_marker) { :sprite }; l.add_dwim(a); "
       "[l, $marks]",
       "[[[1, 2, 3, 4]], []]"},
      {"l.add_dwim(Marked.new(:label)); l.add_dwim(Drawn.new); l.add_dwim(TARVIK::OpenEntity.new); l.map(&:class)",
       "[Marked, Drawn, TARVIK::OpenEntity]"},
      // Other objects are stored as they are; drawing them is the layer's concern.
      {"l.add_dwim(Object); l", "[Object]"},
      {"l.add_dwim(1).equal?(l)", "true"},
      {"deep = (0...60).reduce([1, 2, 3, 4]) { |inner, _| [inner] }; l.add_dwim(deep); l",
       "[[1, 2, 3, 4]]"},
  };
  for (const DwimCase &c : cases) EXPECT_EQ(eval(std::string("l = layer\n") + c.ruby), c.result) << c.ruby;
}

TEST_F(Outputs, CyclesAndRunawayNestingAreRefused) {
  const std::vector<std::pair<const char *, const char *>> cases = {
      {"a = [nil]; a[0] = a; layer.add_dwim(a)", "contains itself"},
      {"a = [[nil]]; a[0][0] = a; layer.add_dwim([a])", "contains itself"},
      {"l = layer; l.push(nil); l.add_dwim(l)", "contains itself"},
      {"deep = (0...200).reduce([1, 2, 3, 4]) { |inner, _| [inner] }; layer.add_dwim(deep)",
       "nested more than 64 deep"},
      // A different Array every level, so only the depth can stop it.
      {"layer.add_dwim(SelfBag.new)", "nested more than 64 deep"},
  };
  for (const auto &c : cases) {
    const std::string outcome = eval(c.first);
    EXPECT_EQ(outcome.rfind("raised ArgumentError:", 0), 0u) << c.first << " -> " << outcome;
    EXPECT_NE(outcome.find(c.second), std::string::npos) << c.first << " -> " << outcome;
    EXPECT_EQ(mrb->exc, nullptr);
  }
}

TEST_F(Outputs, ExceptionsFromTheLayerReachTheCaller) {
  EXPECT_EQ(eval("l = layer; def l.mark_and_id!(o); raise IndexError, 'no mark'; end; l.add_dwim([1, 2, 3])"),
            "raised IndexError: no mark");
  EXPECT_EQ(eval("layer.add_dwim(Marked.new(nil).tap { |m| def m.primitive_marker; raise 'bad marker'; end })"),
            "raised RuntimeError: bad marker");
}

TEST_F(Outputs, ResolvedTellsWhatNeedsNoClassification) {
  const std::vector<DwimCase> cases = {
      {"layer.resolved?({})", "true"},
      {"layer.resolved?(TARVIK::OpenEntity.new)", "true"},
      {"layer.resolved?(Point.new(1, 2))", "true"},
      {"layer.resolved?(Drawn.new)", "true"},
      {"layer.resolved?(Marked.new(:border))", "true"},
      {"layer.resolved?(Marked.new(:pending))", "false"},
      {"layer.resolved?(Marked.new(nil))", "false"},
      {"layer.resolved?([1, 2, 3, 4])", "false"},
      {"layer.resolved?(nil)", "false"},
      {"layer.resolved?(BasicObject.new)", "false"},
      {"layer.resolved?", "raised ArgumentError: wrong number of arguments (given 0, expected 1)"},
      {"layer.resolved?(1, 2)", "raised ArgumentError: wrong number of arguments (given 2, expected 1)"},
  };
  for (const DwimCase &c : cases) EXPECT_EQ(eval(c.ruby), c.result) << c.ruby;
}

TEST(OutputsWithoutLibrary, NothingIsDefinedWithoutTheLayerClass) {
  mrb_state *mrb = mrb_open();
  EXPECT_EQ(ffi_init_outputs(mrb), 0);
  EXPECT_EQ(mrb->exc, nullptr);
  mrb_close(mrb);
}

}  // namespace
