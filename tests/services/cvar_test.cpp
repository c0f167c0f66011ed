// Cvars: parsing by type, pending values, locks, shadowing, ownership of
// string values and the registration observer.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "services/cvar.h"
#include "services/log.h"
#include "tests/services/log_capture.h"

namespace {

// The log runs at spam level and writes nowhere, so the module's own
// messages can be read back from the queue.
class CvarTest : public ::testing::Test {
 protected:
  // The log settings are set before log_init, so they wait as pending values that the log's own
  // registrations pick up. That gives spam level, no stdout and no file.
  void SetUp() override {
    ASSERT_EQ(cvar_init(), 1);
    cvar_set("log.level", "spam");
    cvar_set("log.stdout", "false");
    cvar_set("log.filename", "");
    ASSERT_EQ(log_init(), 1);
    ASSERT_EQ(log_ready(), 1);
    // Drops the log's own registration lines so each test reads back only what it caused.
    take_log();
  }
  void TearDown() override {
    cvar_quit();
    log_quit();
  }
};

// One table row: the type, the input text, and the expected result in the field for that type.
// Fields that don't apply are 0 or nullptr.
struct ParseCase {
  CvarType type;
  const char *text;
  int64_t integer;   // int, uint, bool
  double real;       // float
  const char *string;
};

// One table for every type: what a text becomes.
const ParseCase parse_cases[] = {
    {CVAR_TYPE_STRING, "hello", 0, 0, "hello"},
    {CVAR_TYPE_STRING, "", 0, 0, ""},
    {CVAR_TYPE_STRING, " spaced  ", 0, 0, " spaced  "},
    {CVAR_TYPE_INT, "42", 42, 0, nullptr},
    {CVAR_TYPE_INT, "  -7", -7, 0, nullptr},
    {CVAR_TYPE_INT, "+3", 3, 0, nullptr},
    {CVAR_TYPE_INT, "12abc", 12, 0, nullptr},
    {CVAR_TYPE_INT, "abc", 0, 0, nullptr},
    {CVAR_TYPE_INT, "", 0, 0, nullptr},
    {CVAR_TYPE_INT, "0x10", 0, 0, nullptr},            // base 10 only
    {CVAR_TYPE_INT, "4294967297", 1, 0, nullptr},      // low 32 bits
    {CVAR_TYPE_INT, "2147483648", INT32_MIN, 0, nullptr},
    {CVAR_TYPE_UINT, "42", 42, 0, nullptr},
    {CVAR_TYPE_UINT, "-1", 4294967295, 0, nullptr},
    {CVAR_TYPE_UINT, "4294967296", 0, 0, nullptr},
    {CVAR_TYPE_UINT, "7up", 7, 0, nullptr},
    {CVAR_TYPE_FLOAT, "0.1", 0, (double)0.1f, nullptr},
    {CVAR_TYPE_FLOAT, " -2.5e2x", 0, -250.0, nullptr},
    {CVAR_TYPE_FLOAT, "nope", 0, 0.0, nullptr},
    {CVAR_TYPE_BOOL, "1", 1, 0, nullptr},
    {CVAR_TYPE_BOOL, "7", 1, 0, nullptr},
    {CVAR_TYPE_BOOL, "-1", 1, 0, nullptr},
    {CVAR_TYPE_BOOL, "-3", 1, 0, nullptr},
    {CVAR_TYPE_BOOL, "true", 1, 0, nullptr},
    {CVAR_TYPE_BOOL, "True", 1, 0, nullptr},
    {CVAR_TYPE_BOOL, "TRUE", 1, 0, nullptr},
    {CVAR_TYPE_BOOL, "2x", 1, 0, nullptr},
    {CVAR_TYPE_BOOL, "yes", 0, 0, nullptr},
    {CVAR_TYPE_BOOL, "on", 0, 0, nullptr},
    {CVAR_TYPE_BOOL, "false", 0, 0, nullptr},
    {CVAR_TYPE_BOOL, "0", 0, 0, nullptr},
    {CVAR_TYPE_BOOL, "", 0, 0, nullptr},
    {CVAR_TYPE_BOOL, "abc", 0, 0, nullptr},
    {CVAR_TYPE_BOOL, " true", 0, 0, nullptr},
};

TEST_F(CvarTest, TextIsParsedByTheCvarsType) {
  int row = 0;
  for (const ParseCase &c : parse_cases) {
    SCOPED_TRACE(std::string(cvar_type_name(c.type)) + " \"" + c.text + "\"");
    // Each row gets a fresh name ("parse.0", "parse.1", ...) so no row shadows another or inherits
    // its value.
    const std::string name = "parse." + std::to_string(row++);
    // Registered with a different value first, so the set has to change it.
    const char *other = c.type == CVAR_TYPE_STRING ? "other" : "99";
    // With a nullptr variable the value lives in the record and is read back through cvar_get.
    ASSERT_EQ(cvar_register(name.c_str(), c.type, "d", nullptr, other), 1);
    ASSERT_EQ(cvar_set(name.c_str(), c.text), 1);
    CvarType type;
    void *value = cvar_get(name.c_str(), &type, nullptr);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(type, c.type);
    switch (c.type) {
      case CVAR_TYPE_STRING: EXPECT_STREQ(*(char **)value, c.string); break;
      // Int keeps the low 32 bits. "4294967297" gives 1 and "2147483648" wraps to INT32_MIN.
      case CVAR_TYPE_INT: EXPECT_EQ(*(int32_t *)value, c.integer); break;
      case CVAR_TYPE_UINT: EXPECT_EQ(*(uint32_t *)value, (uint32_t)c.integer); break;
      case CVAR_TYPE_FLOAT: EXPECT_EQ(*(float *)value, (float)c.real); break;
      // Bool is stored as a uint32_t 0 or 1. The table shows that text starting with a nonzero
      // integer, or "true" in any case, gives 1. "yes", "on", " true" with a leading space, and ""
      // give 0.
      case CVAR_TYPE_BOOL: EXPECT_EQ(*(uint32_t *)value, (uint32_t)c.integer); break;
    }
  }
}

TEST_F(CvarTest, RegistrationFunctionsFormatTheirDefaults) {
  int32_t i = 1;
  uint32_t u = 1, yes = 0, no = 1;
  char *s = nullptr;
  float f = 0;
  ASSERT_EQ(cvar_register_int("t.int", "an int", &i, -5), 1);
  ASSERT_EQ(cvar_register_uint("t.uint", "a uint", &u, 4000000000u), 1);
  // A bool default of 7 is stored as 1 and logged as "true".
  ASSERT_EQ(cvar_register_bool("t.yes", "a bool", &yes, 7), 1);
  ASSERT_EQ(cvar_register_bool("t.no", "a bool", &no, 0), 1);
  ASSERT_EQ(cvar_register_string("t.str", "a string", &s, "text"), 1);
  // The generic register takes its default as text, here "1.5" for a float.
  ASSERT_EQ(cvar_register("t.float", CVAR_TYPE_FLOAT, "a float", &f, "1.5"), 1);
  EXPECT_EQ(i, -5);
  EXPECT_EQ(u, 4000000000u);
  EXPECT_EQ(yes, 1u);
  EXPECT_EQ(no, 0u);
  EXPECT_STREQ(s, "text");
  EXPECT_EQ(f, 1.5f);

  const auto lines = take_log();
  // Each registration logs, at spam level, the name, the description and the default formatted as
  // text.
  EXPECT_TRUE(has_line(lines, LOG_SPAM, "Engine", "Registered cvar \"t.int\" (\"an int\") [default value: \"-5\"]"));
  EXPECT_TRUE(has_line(lines, LOG_SPAM, "Engine", "Registered cvar \"t.uint\" (\"a uint\") [default value: \"4000000000\"]"));
  EXPECT_TRUE(has_line(lines, LOG_SPAM, "Engine", "Registered cvar \"t.yes\" (\"a bool\") [default value: \"true\"]"));
  EXPECT_TRUE(has_line(lines, LOG_SPAM, "Engine", "Registered cvar \"t.no\" (\"a bool\") [default value: \"false\"]"));

  CvarType type;
  const char *description;
  // cvar_get returns the storage address, which here is the caller's own char* variable.
  EXPECT_EQ(cvar_get("t.str", &type, &description), &s);
  EXPECT_EQ(type, CVAR_TYPE_STRING);
  EXPECT_STREQ(description, "a string");
}

TEST_F(CvarTest, BadRegistrationsRegisterNothing) {
  int32_t untouched = 77;
  EXPECT_EQ(cvar_register(nullptr, CVAR_TYPE_INT, "d", &untouched, "1"), 0);
  EXPECT_EQ(cvar_register("t.bad", CVAR_TYPE_INT, "d", &untouched, nullptr), 0);
  EXPECT_EQ(cvar_register("t.bad", (CvarType)9, "d", &untouched, "1"), 0);
  // 0 and 9 are both outside the five type codes that CvarTypeNames shows named.
  EXPECT_EQ(cvar_register("t.bad", (CvarType)0, "d", &untouched, "1"), 0);
  // No refused registration wrote the variable.
  EXPECT_EQ(untouched, 77);
  EXPECT_EQ(cvar_get("t.bad", nullptr, nullptr), nullptr);
}

TEST_F(CvarTest, UnknownNamesReadAsNothing) {
  CvarType type = CVAR_TYPE_INT;
  const char *description = "x";
  EXPECT_EQ(cvar_get("nope", &type, &description), nullptr);
  // On a miss the out-parameters are cleared: the type to 0 and the description to nullptr.
  EXPECT_EQ(type, 0u);
  EXPECT_EQ(description, nullptr);
  type = CVAR_TYPE_INT;
  EXPECT_EQ(cvar_get(nullptr, &type, nullptr), nullptr);
  EXPECT_EQ(type, 0u);
  EXPECT_EQ(cvar_lock("nope"), 0);
  EXPECT_EQ(cvar_unlock("nope"), 0);
  EXPECT_EQ(cvar_islocked("nope"), 0);
  EXPECT_EQ(cvar_lock(nullptr), 0);
  EXPECT_EQ(cvar_set(nullptr, "1"), 0);
  EXPECT_EQ(cvar_set("nope", nullptr), 0);
}

TEST_F(CvarTest, SetBeforeRegistrationWaitsAndWins) {
  EXPECT_EQ(cvar_set("x", "5"), 1);
  // A pending value is not a cvar, so get still finds nothing.
  EXPECT_EQ(cvar_get("x", nullptr, nullptr), nullptr);
  // A second set replaces the pending text instead of adding another one.
  EXPECT_EQ(cvar_set("x", "6"), 1);

  int32_t x = 0;
  ASSERT_EQ(cvar_register_int("x", "an x", &x, 1), 1);
  // Registration takes the pending 6 over the default 1 and logs it as a pending value.
  EXPECT_EQ(x, 6);
  auto lines = take_log();
  EXPECT_TRUE(has_line(lines, LOG_SPAM, "Engine", "Registered cvar \"x\" (\"an x\") [pending value: \"6\"]"));

  // Nothing was left waiting: a shadowing registration gets its default.
  int32_t again = 0;
  ASSERT_EQ(cvar_register_int("x", "an x", &again, 1), 1);
  EXPECT_EQ(again, 1);
  lines = take_log();
  EXPECT_TRUE(has_line(lines, LOG_SPAM, "Engine", "Registered cvar \"x\" (\"an x\") [default value: \"1\"]"));
}

TEST_F(CvarTest, PendingValuesUnlinkFromAnyPlaceInTheList) {
  // Newest first: c, b, a. Take the middle, then the tail, then the head.
  ASSERT_EQ(cvar_set("a", "1"), 1);
  ASSERT_EQ(cvar_set("b", "2"), 1);
  ASSERT_EQ(cvar_set("c", "3"), 1);
  int32_t a = 0, b = 0, c = 0;
  // Registering b, then a, then c takes from the middle, then the tail, then the head of the
  // newest-first pending list c, b, a.
  ASSERT_EQ(cvar_register_int("b", "d", &b, 0), 1);
  ASSERT_EQ(cvar_register_int("a", "d", &a, 0), 1);
  ASSERT_EQ(cvar_register_int("c", "d", &c, 0), 1);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 3);
  // All three were consumed: a new pending value starts a fresh list.
  int32_t a2 = 0, d = 0;
  // a's pending value was consumed, so this registration gets its default of 9.
  ASSERT_EQ(cvar_register_int("a", "d", &a2, 9), 1);
  EXPECT_EQ(a2, 9);
  ASSERT_EQ(cvar_set("d", "4"), 1);
  ASSERT_EQ(cvar_register_int("d", "d", &d, 0), 1);
  EXPECT_EQ(d, 4);
}

TEST_F(CvarTest, SetOfANeverRegisteredNameSucceedsAndDoesNothingElse) {
  EXPECT_EQ(cvar_set("never", "1"), 1);
  EXPECT_EQ(cvar_get("never", nullptr, nullptr), nullptr);
  EXPECT_EQ(cvar_islocked("never"), 0);
  // A set that only stores a pending value logs nothing.
  EXPECT_TRUE(take_log().empty());
}

TEST_F(CvarTest, LockedCvarRefusesSetsUntilUnlocked) {
  int32_t x = 0;
  ASSERT_EQ(cvar_register_int("x", "d", &x, 5), 1);
  ASSERT_EQ(cvar_lock("x"), 1);
  EXPECT_EQ(cvar_islocked("x"), 1);
  take_log();

  // The refused set returns 0, leaves the variable at 5, and logs one error naming the cvar and
  // the refused text.
  EXPECT_EQ(cvar_set("x", "6"), 0);
  EXPECT_EQ(x, 5);
  const auto lines = take_log();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, LOG_ERROR);
  EXPECT_EQ(lines[0].subsystem, "Engine");
  EXPECT_EQ(lines[0].text, "Refusing to set locked cvar 'x' to '6'");

  ASSERT_EQ(cvar_unlock("x"), 1);
  EXPECT_EQ(cvar_islocked("x"), 0);
  EXPECT_EQ(cvar_set("x", "6"), 1);
  EXPECT_EQ(x, 6);
}

TEST_F(CvarTest, LockedStringKeepsItsText) {
  char *s = nullptr;
  ASSERT_EQ(cvar_register_string("s", "d", &s, "kept"), 1);
  cvar_lock("s");
  // The lock covers string cvars too: "kept" is neither replaced nor freed.
  EXPECT_EQ(cvar_set("s", "lost"), 0);
  EXPECT_STREQ(s, "kept");
}

TEST_F(CvarTest, SecondRegistrationShadowsTheFirst) {
  char *older = nullptr, *newer = nullptr;
  ASSERT_EQ(cvar_register_string("s", "old", &older, "a"), 1);
  ASSERT_EQ(cvar_register_string("s", "new", &newer, "b"), 1);

  const char *description;
  // Lookup finds the newest record, so the description is "new".
  EXPECT_EQ(cvar_get("s", nullptr, &description), &newer);
  EXPECT_STREQ(description, "new");
  EXPECT_EQ(cvar_set("s", "c"), 1);
  EXPECT_STREQ(newer, "c");
  // older still holds "a", because the set reached only the newer record.
  EXPECT_STREQ(older, "a");

  // The lock reaches the newer record only; the older one stays behind it.
  cvar_lock("s");
  EXPECT_EQ(cvar_islocked("s"), 1);
  // cvar_find returns the newest record, and its next is the record it shadows.
  CvarRecord *record = cvar_find("s");
  ASSERT_NE(record->next, nullptr);
  EXPECT_EQ(record->next->storage, (void *)&older);
  EXPECT_EQ(record->next->locked, 0u);

  // Both records go at quit, and both variables are cleared.
  cvar_quit();
  EXPECT_EQ(older, nullptr);
  EXPECT_EQ(newer, nullptr);
}

TEST_F(CvarTest, ShadowingRecordsBoundToOneVariableFreeEachCopyOnce) {
  char *shared = nullptr;
  ASSERT_EQ(cvar_register_string("s", "d", &shared, "first"), 1);
  // The second registration puts its own copy into shared, over the first one's.
  ASSERT_EQ(cvar_register_string("s", "d", &shared, "second"), 1);
  ASSERT_EQ(cvar_set("s", "third"), 1);
  EXPECT_STREQ(shared, "third");
  // One variable, two records: each of the three copies is freed once, either when replaced or at
  // quit.
  cvar_quit();  // under the sanitizer: no double free, no leak
  EXPECT_EQ(shared, nullptr);
}

TEST_F(CvarTest, StringStorageNeverFreesTextTheModuleDidNotAllocate) {
  // The owner's variable starts out pointing at a literal and at a buffer
  // on the stack; freeing either would be caught by the sanitizer build.
  char *from_literal = (char *)"owner's literal";
  char stack_text[] = "owner's stack buffer";
  char *from_stack = stack_text;
  // Registration overwrites each variable without freeing what it pointed to, because that text
  // was not the module's copy.
  ASSERT_EQ(cvar_register_string("lit", "d", &from_literal, "a"), 1);
  ASSERT_EQ(cvar_register_string("stack", "d", &from_stack, "b"), 1);
  EXPECT_STREQ(from_literal, "a");
  EXPECT_STREQ(from_stack, "b");
  EXPECT_STREQ(stack_text, "owner's stack buffer");

  // Sets replace (and free) only the module's own copies.
  ASSERT_EQ(cvar_set("lit", "a2"), 1);
  // This set replaces "a2", a copy the module made itself.
  ASSERT_EQ(cvar_set("lit", "a3"), 1);
  EXPECT_STREQ(from_literal, "a3");

  // The owner writes its variable directly; the next set must leave that
  // text alone too, and so must quit.
  from_stack = stack_text;
  // The module replaces the owner's pointer but leaves the stack buffer untouched.
  ASSERT_EQ(cvar_set("stack", "b2"), 1);
  EXPECT_STREQ(from_stack, "b2");
  from_stack = stack_text;
  cvar_quit();
  // Quit leaves a pointer it did not allocate in place, but frees the module's own "a3" and nulls
  // that variable.
  EXPECT_EQ(from_stack, stack_text);
  EXPECT_EQ(from_literal, nullptr);
}

TEST_F(CvarTest, CvarsWithoutAVariableLiveInTheirRecord) {
  ASSERT_EQ(cvar_register("ruby.s", CVAR_TYPE_STRING, "d", nullptr, "abc"), 1);
  ASSERT_EQ(cvar_register("ruby.f", CVAR_TYPE_FLOAT, "d", nullptr, "0.25"), 1);
  CvarRecord *s = cvar_find("ruby.s");
  ASSERT_NE(s, nullptr);
  // With no variable, storage points at the record's inline_slot, whose text member holds the
  // string.
  EXPECT_EQ(s->storage, (void *)&s->inline_slot);
  EXPECT_STREQ(s->inline_slot.text, "abc");
  ASSERT_EQ(cvar_set("ruby.s", "def"), 1);
  EXPECT_STREQ(*(char **)cvar_get("ruby.s", nullptr, nullptr), "def");
  EXPECT_EQ(*(float *)cvar_get("ruby.f", nullptr, nullptr), 0.25f);
}

// Records every observer call in order, in three parallel vectors.
struct Observed {
  std::vector<std::string> names;
  std::vector<std::string> descriptions;
  std::vector<CvarType> types;
};

void observe(void *userdata, const char *name, const char *description, CvarType type) {
  Observed *seen = (Observed *)userdata;
  seen->names.push_back(name);
  seen->descriptions.push_back(description);
  seen->types.push_back(type);
}

TEST_F(CvarTest, ObserverReplaysNewestFirstThenSeesEachRegistration) {
  // Quitting drops the log's cvars registered in SetUp, so the replay lists only the four
  // registrations below.
  cvar_quit();  // start without the log's cvars
  int32_t a = 0;
  uint32_t b = 0;
  char *c = nullptr;
  ASSERT_EQ(cvar_register_int("a", "da", &a, 0), 1);
  ASSERT_EQ(cvar_register_bool("b", "db", &b, 0), 1);
  ASSERT_EQ(cvar_register_string("c", "dc", &c, ""), 1);
  ASSERT_EQ(cvar_register_int("a", "da2", &a, 0), 1);  // shadowing: replayed twice

  Observed seen;
  cvar_set_register_callback(observe, &seen);
  // The replay goes newest first and includes shadowed records: a with "da2", c, b, then the older
  // a with "da".
  EXPECT_EQ(seen.names, (std::vector<std::string>{"a", "c", "b", "a"}));
  EXPECT_EQ(seen.descriptions, (std::vector<std::string>{"da2", "dc", "db", "da"}));
  EXPECT_EQ(seen.types, (std::vector<CvarType>{CVAR_TYPE_INT, CVAR_TYPE_STRING, CVAR_TYPE_BOOL, CVAR_TYPE_INT}));

  seen = Observed();
  ASSERT_EQ(cvar_register("f", CVAR_TYPE_FLOAT, "df", nullptr, "1"), 1);
  // After the replay, each successful registration is reported once, as it happens.
  EXPECT_EQ(seen.names, (std::vector<std::string>{"f"}));
  EXPECT_EQ(seen.types, (std::vector<CvarType>{CVAR_TYPE_FLOAT}));

  // A failed registration is not announced.
  EXPECT_EQ(cvar_register("g", (CvarType)7, "d", nullptr, "1"), 0);
  EXPECT_EQ(seen.names.size(), 1u);

  // A null callback turns observing off even when userdata is passed.
  cvar_set_register_callback(nullptr, &seen);
  ASSERT_EQ(cvar_register("h", CVAR_TYPE_FLOAT, "d", nullptr, "1"), 1);
  EXPECT_EQ(seen.names.size(), 1u);

  // Quit forgets an installed observer.
  cvar_set_register_callback(observe, &seen);
  cvar_quit();
  seen = Observed();
  ASSERT_EQ(cvar_register("i", CVAR_TYPE_FLOAT, "d", nullptr, "1"), 1);
  EXPECT_TRUE(seen.names.empty());
}

void set_from_observer(void *userdata, const char *name, const char *, CvarType) {
  // An observer that uses the cvar it was told about, the way the Ruby
  // mirror can.
  *(int *)userdata = cvar_set(name, "42");
}

TEST_F(CvarTest, ObserverMayUseTheCvarItIsToldAbout) {
  int result = -1;
  // The pending 7 is applied at registration. The observer's 42 then wins, so the callback runs
  // once the record is installed and can be set.
  cvar_set("p", "7");
  cvar_set_register_callback(set_from_observer, &result);
  int32_t p = 0;
  ASSERT_EQ(cvar_register_int("p", "d", &p, 0), 1);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(p, 42);
  cvar_set_register_callback(nullptr, nullptr);
}

// Each of the five type codes maps to its lower-case name. Other codes, here 0 and 6, map to
// nullptr.
TEST(CvarTypeNames, FollowTheTypeCodes) {
  EXPECT_STREQ(cvar_type_name(CVAR_TYPE_STRING), "string");
  EXPECT_STREQ(cvar_type_name(CVAR_TYPE_INT), "int");
  EXPECT_STREQ(cvar_type_name(CVAR_TYPE_UINT), "uint");
  EXPECT_STREQ(cvar_type_name(CVAR_TYPE_FLOAT), "float");
  EXPECT_STREQ(cvar_type_name(CVAR_TYPE_BOOL), "bool");
  EXPECT_EQ(cvar_type_name((CvarType)0), nullptr);
  EXPECT_EQ(cvar_type_name((CvarType)6), nullptr);
}

}  // namespace
