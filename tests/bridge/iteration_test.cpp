/*
 * Tests the Ruby iteration helpers (Fn.each, Fn.map, Fn.each_with_index, their _send forms, and
 * Array's a_each, a_map and value) by evaluating source in the FfiTest VM and comparing its text.
 * Cases sit in RubyCase tables, run by expect_all for exact results or by prefix loops where an
 * exception message follows. They cover block and direct-call forms, arrays that grow or shrink
 * inside the callback, exceptions mid-walk, garbage collection during a map and argument checks.
 */
#include <string>

#include "tests/bridge/ffi_fixture.h"

namespace {

// name labels a failing case in the test output; expected is the full text ruby() must give for
// source.
struct RubyCase {
  const char *name;
  const char *source;
  const char *expected;
};

class IterationTest : public FfiTest {
 protected:
  void expect_all(const RubyCase *cases, size_t count) {
    for (size_t i = 0; i < count; i++) EXPECT_EQ(ruby(cases[i].source), cases[i].expected) << cases[i].name;
  }
};

// Records every call made on it, with its arguments.
const char *const kRecorder =
    "class HvRecorder; attr_reader :calls; def initialize; @calls = []; end;"
    " def m(*args, &block); @calls << [args, block.nil?]; :ignored; end;"
    " private def secret(x); @calls << x; end; end;";

// HvRecorder logs each call as [args, block.nil?]. So [[:a, 0], true] means the element and index
// arrived as two arguments with no block. The :ignored return is dropped, and the send forms
// answer nil.
TEST_F(IterationTest, SendFormsCallTheMethodDirectlyWithoutABlock) {
  ASSERT_EQ(ruby(std::string(kRecorder) + " :defined"), ":defined");
  const RubyCase cases[] = {
      {"each_with_index_send", "o = HvRecorder.new; [Fn.each_with_index_send([:a, :b], o, :m), o.calls]",
       "[nil, [[[:a, 0], true], [[:b, 1], true]]]"},
      {"each_send", "o = HvRecorder.new; [Fn.each_send([1, 2], o, :m), o.calls]", "[nil, [[[1], true], [[2], true]]]"},
      {"nil array", "o = HvRecorder.new; [Fn.each_send(nil, o, :m), o.calls]", "[nil, []]"},
      {"private method", "o = HvRecorder.new; Fn.each_send([7], o, :secret); o.calls", "[7]"},
      {"empty array", "o = HvRecorder.new; [Fn.each_with_index_send([], o, :m), o.calls]", "[nil, []]"},
  };
  expect_all(cases, sizeof(cases) / sizeof(cases[0]));
}

TEST_F(IterationTest, BlockFormsAndTheirResults) {
  const RubyCase cases[] = {
      {"Fn.map", "Fn.map([1, 2, 3]) { |x| x * 2 }", "[2, 4, 6]"},
      {"a_map", "[1, 2, 3].a_map { |x| x + 1 }", "[2, 3, 4]"},
      {"Fn.map empty", "Fn.map([]) { |x| x }", "[]"},
      {"a_map empty", "[].a_map { |x| x }", "[]"},
      {"a_each result", "[1, 2].a_each { |x| }", "nil"},
      {"Fn.each", "seen = []; [Fn.each([3, 4]) { |x| seen << x }, seen]", "[nil, [3, 4]]"},
      {"Fn.each_with_index", "seen = []; Fn.each_with_index([:a, :b]) { |x, i| seen << [x, i] }; seen",
       "[[:a, 0], [:b, 1]]"},
      {"a lambda as the block", "f = ->(x) { x.to_s }; [5, 6].a_map(&f)", "[\"5\", \"6\"]"},
  };
  expect_all(cases, sizeof(cases) / sizeof(cases[0]));
}

// The walk stops at the smaller of the starting length and the current length, reading each
// element at its index when reached. In the pop case, x=1 leaves [1, 2] and x=2 leaves [1]. Index
// 2 is then past the end, so the third result slot stays nil.
TEST_F(IterationTest, ACallbackThatChangesTheArray) {
  const RubyCase cases[] = {
      {"grows: only the elements there at the start",
       "a = [1, 2, 3]; seen = []; a.a_each { |x| seen << x; a << x * 10 }; [seen, a]",
       "[[1, 2, 3], [1, 2, 3, 10, 20, 30]]"},
      {"grows past its storage: every element still read afresh",
       "a = [1, 2, 3]; seen = []; a.a_each { |x| seen << x; a.concat(Array.new(1000, 0)) }; seen", "[1, 2, 3]"},
      {"replaced elements are read as they are now", "a = [1, 2, 3]; a.a_map { |x| a[2] = :new if x == 1; x }",
       "[1, 2, :new]"},
      {"shrinks: the walk stops at the current end", "a = [1, 2, 3, 4]; seen = []; a.a_each { |x| seen << x; a.clear if x == 2 }; seen",
       "[1, 2]"},
      {"shrinks during a map: as many results, nil where the walk stopped", "a = [1, 2, 3]; a.a_map { |x| a.pop; x }",
       "[1, 2, nil]"},
  };
  expect_all(cases, sizeof(cases) / sizeof(cases[0]));
}

TEST_F(IterationTest, ExceptionsLeaveTheWalkAtOnce) {
  EXPECT_EQ(ruby("seen = []; begin; [1, 2, 3].a_each { |x| seen << x; raise 'boom' if x == 2 }; rescue => e;"
                 " [seen, e.message]; end"),
            "[[1, 2], \"boom\"]");
  EXPECT_EQ(ruby("Fn.map([1, 2]) { |x| raise ArgumentError, 'bad' }"), "raised ArgumentError: bad");
  EXPECT_EQ(ruby("Fn.each_send([1], Object.new, :no_such_method)").rfind("raised NoMethodError", 0), 0u);
  // Nothing is left pending after a walk that raised, and the next walk works.
  EXPECT_EQ(mrb->exc, nullptr);
  EXPECT_EQ(ruby("[1].a_map { |x| x }"), "[1]");
}

TEST_F(IterationTest, ResultsSurviveCollectionsDuringTheWalk) {
  // Every result is a fresh object and a full collection runs now and then:
  // a result not yet reachable from the Array would be freed and read back as garbage.
  EXPECT_EQ(ruby("r = (1..3000).to_a.a_map { |x| GC.start if x % 500 == 0; \"s#{x}\" };"
                 " [r.size, r.first, r.last, r.all? { |s| s.is_a?(String) && s.start_with?('s') }]"),
            "[3000, \"s1\", \"s3000\", true]");
  // Each result is [x], so the sum of the firsts is 1 + ... + 3000 = 3000 * 3001 / 2 = 4501500.
  EXPECT_EQ(ruby("r = Fn.map((1..3000).to_a) { |x| GC.start if x % 700 == 0; [x] }; r.map(&:first).inject(:+)"),
            "4501500");
}

TEST_F(IterationTest, ArgumentsAreChecked) {
  const RubyCase cases[] = {
      {"no block", "Fn.each([1])", "raised ArgumentError"},
      {"a_map without block", "[1].a_map", "raised ArgumentError"},
      {"not an Array", "Fn.each(5) { }", "raised TypeError"},
      {"nil is only for each_send", "Fn.map(nil) { }", "raised TypeError"},
      {"each_send of a non-Array", "Fn.each_send(5, Object.new, :to_s)", "raised TypeError"},
  };
  // A prefix match, since the exception message follows the class name.
  for (const RubyCase &c : cases) {
    EXPECT_EQ(ruby(c.source).rfind(c.expected, 0), 0u) << c.name << ": " << ruby(c.source);
  }
}

// On three elements, -1 reads index 2 and -4 falls before the start. 1.9 is truncated to index 1.
// The HvOwnIndex case shows the element is read without calling the overridden [].
TEST_F(IterationTest, ValueReadsTheElementDirectly) {
  const RubyCase cases[] = {
      {"last", "[1, 2, 3].value(-1)", "3"},
      {"past the end", "[1, 2, 3].value(3)", "nil"},
      {"empty", "[].value(0)", "nil"},
      {"before the start", "[1, 2, 3].value(-4)", "nil"},
      {"a Float index is truncated", "[1, 2, 3].value(1.9)", "2"},
      {"[] is not called", "class HvOwnIndex < Array; def [](i); :overridden; end; end; a = HvOwnIndex.new; a << 5; a.value(0)",
       "5"},
      {"a non-number index", "[1].value('0')", "raised TypeError"},
  };
  for (const RubyCase &c : cases) EXPECT_EQ(ruby(c.source).rfind(c.expected, 0), 0u) << c.name << ": " << ruby(c.source);
}

}  // namespace
