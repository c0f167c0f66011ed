// The cvar methods Ruby reaches through FFI::Misc, and the mirror of every
// registration into `$cvars`.
#include <gtest/gtest.h>

#include <string>

#include "services/cvar.h"
#include "services/cvar_bindings.h"
#include "services/log.h"
#include "tests/services/log_capture.h"
#include "tests/services/ruby_vm.h"

namespace {

// The engine library's side of the mirror, as small as the tests need.
const char TARVIK_CVAR[] = R"(
module TARVIK
  class Cvar
    attr_reader :name, :description, :type
    def initialize(name, desc, type)
      @name = name
      @description = desc
      @type = type
    end
    def value; $misc.cvar_get(@name); end
    def value=(val); $misc.cvar_set(@name, val.to_s); end
  end
end
TARVIKCvar = TARVIK::Cvar
)";

// Each test gets fresh cvar and log modules, plus a RubyVm whose Misc class carries the cvar
// methods and a $misc instance. take_log() drops whatever came before the test.
class CvarBindingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(cvar_init(), 1);
    ASSERT_EQ(log_init(), 1);
    take_log();
    cvar_bindings_define(vm.mrb, vm.misc);
    vm.eval("$misc = Misc.new");
  }
  // cvar_quit also forgets an installed register callback (cvar_test checks this), so no mirror
  // outlives its VM.
  void TearDown() override {
    cvar_quit();
    log_quit();
  }
  // Installing the callback first replays every cvar already registered, then follows each new
  // registration.
  void install_mirror() { cvar_set_register_callback(cvar_publish_to_ruby, vm.mrb); }
  RubyVm vm;
};

TEST_F(CvarBindingsTest, RegisterGetSetFromRuby) {
  EXPECT_EQ(vm.inspect("$misc.cvar_register('r.f', 'a float', 'float', '0.1')"), "true");
  // '0.1' is stored as a 32-bit float, so Ruby sees that float widened to a double,
  // 0.10000000149011612, and not 0.1.
  EXPECT_EQ(vm.inspect("$misc.cvar_get('r.f') == 0.10000000149011612"), "true");  // the 32-bit value widened
  EXPECT_EQ(vm.inspect("$misc.cvar_register('r.s', 'a string', 'string', 'abc')"), "true");
  EXPECT_EQ(vm.inspect("$misc.cvar_register('r.i', 'an int', 'int', '-5')"), "true");
  // The uint parse of '-1' wraps to 4294967295, and Ruby gets that value.
  EXPECT_EQ(vm.inspect("$misc.cvar_register('r.u', 'a uint', 'uint', '-1')"), "true");
  EXPECT_EQ(vm.inspect("$misc.cvar_register('r.b', 'a bool', 'bool', 'TRUE')"), "true");
  EXPECT_EQ(vm.inspect("[$misc.cvar_get('r.s'), $misc.cvar_get('r.i'), $misc.cvar_get('r.u'), $misc.cvar_get('r.b')]"),
            "[\"abc\", -5, 4294967295, true]");

  // 'no' is not a true word, so the bool reads back false.
  EXPECT_EQ(vm.inspect("$misc.cvar_set('r.b', 'no')"), "true");
  EXPECT_EQ(vm.inspect("$misc.cvar_get('r.b')"), "false");
  EXPECT_EQ(vm.inspect("$misc.cvar_set('r.s', 'def')"), "true");
  EXPECT_EQ(vm.inspect("$misc.cvar_get('r.s')"), "\"def\"");

  // The value lives in the record: the native side reads the same.
  CvarType type;
  void *variable = cvar_get("r.s", &type, nullptr);
  ASSERT_NE(variable, nullptr);
  EXPECT_EQ(type, CVAR_TYPE_STRING);
  // A cvar registered from Ruby has no outside variable. Its storage is a char* held by the
  // record.
  EXPECT_STREQ(*(char **)variable, "def");
}

TEST_F(CvarBindingsTest, UnknownTypeIsRefusedWithAMessage) {
  EXPECT_EQ(vm.inspect("$misc.cvar_register('r.d', 'a double', 'double', '1')"), "false");
  // Type names match exactly and in lower case, so 'Float' is refused like 'double'.
  EXPECT_EQ(vm.inspect("$misc.cvar_register('r.d', 'a double', 'Float', '1')"), "false");  // case counts
  // A refused registration leaves no record behind, so get returns nil.
  EXPECT_EQ(vm.inspect("$misc.cvar_get('r.d')"), "nil");
  const auto lines = take_log();
  // Each refused call logs one error line. The first line is checked word for word.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].level, LOG_ERROR);
  EXPECT_EQ(lines[0].subsystem, "Engine");
  EXPECT_EQ(lines[0].text,
            "Can't register cvar 'r.d' with unknown type 'double' (try 'string', 'int', 'uint', 'float', or 'bool').");
}

TEST_F(CvarBindingsTest, GetOfUnknownOrEmptyValues) {
  EXPECT_EQ(vm.inspect("$misc.cvar_get('nope')"), "nil");
  // The owner passes the address of its own char*, and registration puts its copy of "x" there.
  char *owned_elsewhere = nullptr;
  ASSERT_EQ(cvar_register_string("n.s", "d", &owned_elsewhere, "x"), 1);
  // Once the owner has nulled its variable, get reports "" rather than nil, because the cvar still
  // exists.
  owned_elsewhere = nullptr;  // the owner may write its variable directly
  EXPECT_EQ(vm.inspect("$misc.cvar_get('n.s')"), "\"\"");
}

TEST_F(CvarBindingsTest, SetAndIsLockedFollowTheLock) {
  int32_t x = 0;
  ASSERT_EQ(cvar_register_int("n.x", "d", &x, 1), 1);
  EXPECT_EQ(vm.inspect("$misc.cvar_islocked('n.x')"), "false");
  cvar_lock("n.x");
  EXPECT_EQ(vm.inspect("$misc.cvar_islocked('n.x')"), "true");
  // While locked, set returns false and the native int keeps 1.
  EXPECT_EQ(vm.inspect("$misc.cvar_set('n.x', '6')"), "false");
  EXPECT_EQ(x, 1);
  cvar_unlock("n.x");
  EXPECT_EQ(vm.inspect("$misc.cvar_set('n.x', '6')"), "true");
  EXPECT_EQ(x, 6);
  // islocked on a name never registered is false, not an error.
  EXPECT_EQ(vm.inspect("$misc.cvar_islocked('never')"), "false");
  // A set before registration waits, as natively.
  EXPECT_EQ(vm.inspect("$misc.cvar_set('later', '3')"), "true");
  // The pending '3' overrides the default '1' when the cvar is registered.
  EXPECT_EQ(vm.inspect("$misc.cvar_register('later', 'd', 'int', '1'); $misc.cvar_get('later')"), "3");
}

TEST_F(CvarBindingsTest, WrongArgumentsRaise) {
  // Wrong argument types or counts raise in Ruby. The name must be a String, set needs two
  // arguments, and the default can't be nil.
  EXPECT_EQ(vm.raised_by("$misc.cvar_get(1)"), "TypeError");
  EXPECT_EQ(vm.raised_by("$misc.cvar_set('a')"), "ArgumentError");
  EXPECT_EQ(vm.raised_by("$misc.cvar_register('a', 'b', 'int', nil)"), "TypeError");
}

TEST_F(CvarBindingsTest, MirrorReplaysThenFollowsRegistrations) {
  int32_t a = 0;
  char *b = nullptr;
  ASSERT_EQ(cvar_register_int("n.a", "native a", &a, 0), 1);
  ASSERT_EQ(cvar_register_string("n.b", nullptr, &b, ""), 1);
  // Defines TARVIK::Cvar and the TARVIKCvar constant that the mirror instantiates.
  vm.eval(TARVIK_CVAR);
  vm.eval("$cvars = {}");
  install_mirror();
  // The replay walks the registry from its newest record, so n.b enters the hash before n.a.
  EXPECT_EQ(vm.inspect("$cvars.keys"), "[\"n.b\", \"n.a\"]");  // newest first
  EXPECT_EQ(vm.inspect("c = $cvars['n.a']; [c.class, c.name, c.description, c.type]"),
            "[TARVIK::Cvar, \"n.a\", \"native a\", \"int\"]");
  // A nil description reaches Ruby as "".
  EXPECT_EQ(vm.inspect("$cvars['n.b'].description"), "\"\"");

  EXPECT_EQ(vm.inspect("$misc.cvar_register('r.f', 'from ruby', 'float', '2')"), "true");
  EXPECT_EQ(vm.inspect("c = $cvars['r.f']; [c.type, c.value]"), "[\"float\", 2.0]");
  // value= goes through cvar_set with val.to_s, so 3 becomes '3' and reads back as the float 3.0.
  EXPECT_EQ(vm.inspect("$cvars['r.f'].value = 3; $cvars['r.f'].value"), "3.0");

  // A second registration replaces the mirror under the same key.
  EXPECT_EQ(vm.inspect("$misc.cvar_register('r.f', 'again', 'bool', 'true')"), "true");
  // There are still three keys (n.a, n.b, r.f). The new object overwrote the old one under 'r.f'.
  EXPECT_EQ(vm.inspect("[$cvars.size, $cvars['r.f'].type, $cvars['r.f'].value]"), "[3, \"bool\", true]");
  cvar_set_register_callback(nullptr, nullptr);
}

TEST_F(CvarBindingsTest, MirrorDoesNothingWithoutItsRubySide) {
  // A cvar with no variable, so each replay below has something to publish.
  ASSERT_EQ(cvar_register("n.a", CVAR_TYPE_INT, "d", nullptr, "1"), 1);
  struct {
    const char *setup;
    const char *cvars_after;
  } cases[] = {
      {"", "nil"},                                               // neither $cvars nor TARVIKCvar
      {"$cvars = {}", "{}"},                                     // no TARVIKCvar
      {"$cvars = 'not a hash'", "\"not a hash\""},
      {"TARVIKCvar = 5; $cvars = {}", "{}"},                     // not a class
  };
  // Each case gets its own VM so one case's globals can't leak into the next.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.setup);
    RubyVm fresh;
    cvar_bindings_define(fresh.mrb, fresh.misc);
    fresh.eval(c.setup);
    // Replaying n.a against a missing or unusable Ruby side must leave no exception pending.
    cvar_set_register_callback(cvar_publish_to_ruby, fresh.mrb);  // replays n.a
    EXPECT_EQ(fresh.mrb->exc, nullptr);
    // From inside a Ruby method as well: the call returns normally.
    EXPECT_EQ(fresh.inspect("Misc.new.cvar_register('r.x', 'd', 'int', '2')"), "true");
    // $cvars is exactly what the setup left: nil when undefined, the string, or an empty hash.
    EXPECT_EQ(fresh.inspect("$cvars"), c.cvars_after);
    cvar_set_register_callback(nullptr, nullptr);
  }

  // A $cvars without the class: the constant alone is not enough either.
  RubyVm fresh;
  fresh.eval(TARVIK_CVAR);
  cvar_set_register_callback(cvar_publish_to_ruby, fresh.mrb);
  EXPECT_EQ(fresh.mrb->exc, nullptr);
  EXPECT_EQ(fresh.inspect("$cvars"), "nil");
  // Type code 9 has no name, so nothing is published, even once $cvars exists.
  cvar_publish_to_ruby(fresh.mrb, "odd", "d", (CvarType)9);  // no type name: nothing
  fresh.eval("$cvars = {}");
  cvar_publish_to_ruby(fresh.mrb, "odd", "d", (CvarType)9);
  EXPECT_EQ(fresh.inspect("$cvars"), "{}");
  cvar_set_register_callback(nullptr, nullptr);
}

TEST_F(CvarBindingsTest, ExceptionFromTheMirrorIsClearedNotRaised) {
  vm.eval(R"(
    class BrokenCvar
      def initialize(*args)
        raise ArgumentError, "broken"
      end
    end
    TARVIKCvar = BrokenCvar
    $cvars = {}
  )");
  // Drops any log lines from defining the broken class.
  take_log();
  // From native code: nothing left pending in the VM.
  ASSERT_EQ(cvar_register("n.a", CVAR_TYPE_INT, "d", nullptr, "1"), 1);
  install_mirror();
  // The constructor raised during the replay of n.a, yet no exception is left pending in the VM.
  EXPECT_EQ(vm.mrb->exc, nullptr);
  // From Ruby: the method returns and the code after it runs.
  EXPECT_EQ(vm.inspect("r = $misc.cvar_register('r.x', 'd', 'int', '2'); [r, $cvars, :after]"), "[true, {}, :after]");
  // Only the mirror failed. The cvar record itself was registered and holds its value.
  EXPECT_EQ(vm.inspect("$misc.cvar_get('r.x')"), "2");  // the registration itself stands

  const auto lines = take_log();
  // One error per failed mirror, giving the cvar's name, the exception's message and its class.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].level, LOG_ERROR);
  EXPECT_EQ(lines[0].text, "Can't mirror cvar 'n.a' into $cvars: broken (ArgumentError)");
  EXPECT_EQ(lines[1].text, "Can't mirror cvar 'r.x' into $cvars: broken (ArgumentError)");
  cvar_set_register_callback(nullptr, nullptr);
}

// Storing into a frozen hash raises. That exception is cleared like any other, and $cvars stays
// empty.
TEST_F(CvarBindingsTest, FrozenCvarsHashIsClearedToo) {
  vm.eval(TARVIK_CVAR);
  vm.eval("$cvars = {}.freeze");
  install_mirror();
  EXPECT_EQ(vm.inspect("$misc.cvar_register('r.x', 'd', 'int', '2')"), "true");
  EXPECT_EQ(vm.mrb->exc, nullptr);
  EXPECT_EQ(vm.inspect("$cvars"), "{}");
  cvar_set_register_callback(nullptr, nullptr);
}

}  // namespace
