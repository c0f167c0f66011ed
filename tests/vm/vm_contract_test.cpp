// The VM the engine is built on: Integer / Integer yields a Float, Floats
// keep every bit of a double, Strings count characters, a raise unwinds
// C++ frames, and the embedded library is bytecode of this very VM.
#include <gtest/gtest.h>

#include <mruby.h>
#include <mruby/compile.h>
#include <mruby/dump.h>
#include <mruby/irep.h>
#include <mruby/numeric.h>
#include <mruby/string.h>
#include <mruby/variable.h>

#include <cmath>
#include <cstring>
#include <string>

#include "pelk/image.h"

namespace {

class Vm : public ::testing::Test {
 protected:
  void SetUp() override { mrb = mrb_open(); ASSERT_NE(mrb, nullptr); }
  void TearDown() override { mrb_close(mrb); }

  mrb_value eval(const char *code) {
    mrb_value v = mrb_load_string(mrb, code);
    if (mrb->exc) {
      mrb_value msg = mrb_inspect(mrb, mrb_obj_value(mrb->exc));
      ADD_FAILURE() << code << " raised " << RSTRING_PTR(msg);
      mrb->exc = nullptr;
    }
    return v;
  }
  double eval_float(const char *code) {
    mrb_value v = eval(code);
    EXPECT_TRUE(mrb_float_p(v)) << code << " is not a Float";
    return mrb_float_p(v) ? mrb_float(v) : NAN;
  }
  // Same class and value: a Float where an Integer was meant shows.
  void expect_eql(const char *value, const char *expected) {
    std::string code = std::string("(") + value + ").eql?(" + expected + ")";
    EXPECT_TRUE(mrb_true_p(eval(code.c_str()))) << value << " is not " << expected;
  }
  mrb_int eval_int(const char *code) {
    mrb_value v = eval(code);
    EXPECT_TRUE(mrb_integer_p(v)) << code << " is not an Integer";
    return mrb_integer_p(v) ? mrb_integer(v) : 0;
  }

  mrb_state *mrb = nullptr;
};

TEST_F(Vm, IntegerDivisionYieldsFloatInEveryForm) {
  // Literal operands (compile-time folding), variables (the division
  // instruction), a method call (Integer#/) and compound assignment.
  EXPECT_EQ(eval_float("1 / 4"), 0.25);
  EXPECT_EQ(eval_float("a = 1; b = 4; a / b"), 0.25);
  EXPECT_EQ(eval_float("1.send(:/, 4)"), 0.25);
  EXPECT_EQ(eval_float("x = 10; x /= 4; x"), 2.5);
  EXPECT_EQ(eval_float("-7 / 2"), -3.5);
  EXPECT_EQ(eval_float("6 / 3"), 2.0);
}

TEST_F(Vm, DivisionByZeroIsInfinityOrNaN) {
  EXPECT_EQ(eval_float("5 / 0"), INFINITY);
  EXPECT_EQ(eval_float("a = -5; a / 0"), -INFINITY);
  EXPECT_TRUE(std::isnan(eval_float("a = 0; a / 0")));
  EXPECT_TRUE(std::isnan(eval_float("0.send(:/, 0)")));
}

TEST_F(Vm, IntegerOnlyDivisionStaysInteger) {
  EXPECT_EQ(eval_int("7.div(2)"), 3);
  EXPECT_EQ(eval_int("7 % 2"), 1);
  EXPECT_EQ(eval_int("q, r = 7.divmod(2); q * 10 + r"), 31);
  // The VM's own library still centres and pads with whole counts.
  mrb_value s = eval("'hello'.center(20, '123')");
  ASSERT_TRUE(mrb_string_p(s));
  EXPECT_EQ(std::string(RSTRING_PTR(s), RSTRING_LEN(s)), "1231231hello12312312");
  EXPECT_EQ(eval_int("[5, 3, 1, 4, 2, 9, 7].sort.last"), 9);
  EXPECT_EQ(eval_int("(1..100).to_a.bsearch { |x| x >= 37 }"), 37);
}

TEST_F(Vm, FloatsKeepEveryBitOfADouble) {
  double sum = eval_float("0.1 + 0.2");
  volatile double a = 0.1, b = 0.2;
  EXPECT_EQ(std::memcmp(&sum, &(const double &)(a + b), sizeof sum), 0);
  EXPECT_EQ(eval_float("0.1 + 0.2"), 0.30000000000000004);
  EXPECT_EQ(eval_int("2 ** 62"), (mrb_int)1 << 62);  // 64-bit Integers
}

TEST_F(Vm, DecimalsReadAsTheNearestDouble) {
  // Source literals and String#to_f both: every three-digit fraction, and
  // values whose binary form is exact.
  mrb_value bad = eval(
      "(1..999).reject { |i| s = '0.%03d' % i; s.to_f == i / 1000.0 }.size + "
      "[0.75 == 3 / 4.0, 0.015625 == 1 / 64.0, 1.5e3 == 1500.0, 2.5e-3 == 25 / 10000.0].count(false)");
  ASSERT_TRUE(mrb_integer_p(bad));
  EXPECT_EQ(mrb_integer(bad), 0);
  EXPECT_EQ(eval_float("0.1"), 0.1);
  EXPECT_EQ(eval_float("'1_000.25'.to_f"), 1000.25);
  // Only decimal syntax counts as a number.
  EXPECT_EQ(eval_float("'0x10'.to_f"), 0.0);
  EXPECT_EQ(eval_float("'inf'.to_f"), 0.0);
  EXPECT_EQ(eval_float("'  -12.5e1xyz'.to_f"), -125.0);
}

TEST_F(Vm, OnlyLiteralsPastADoubleAreOutOfRange) {
  // Subnormal values are doubles like any other: no warning for them.
  const struct { const char *code; size_t warnings; } cases[] = {
      {"x = 4.9e-324", 0}, {"x = 2.2e-308", 0}, {"x = 1.7976931348623157e308", 0},
      {"x = 1e400", 1},    {"x = 1e-400", 1},
  };
  for (const auto &c : cases) {
    mrbc_context *cxt = mrbc_context_new(mrb);
    cxt->capture_errors = TRUE;
    mrb_parser_state *p = mrb_parse_string(mrb, c.code, cxt);
    ASSERT_NE(p, nullptr) << c.code;
    EXPECT_EQ(p->nwarn, c.warnings) << c.code;
    mrb_parser_free(p);
    mrbc_context_free(mrb, cxt);
  }
  EXPECT_EQ(eval_float("4.9e-324"), 4.9406564584124654e-324);
}

TEST_F(Vm, FloatsAreWrittenWithTheCLibrarysDigits) {
  // The VM's own Float#to_s (the engine replaces it with the same text) and
  // the formatter under it, which once wrote commas and asterisks for 1e60.
  const struct { const char *code, *text; } cases[] = {
      {"1e60.to_s", "1.0e+60"},       {"-1e200.to_s", "-1.0e+200"},
      {"(1.0 / 3).to_s", "0.333333333333333"}, {"1.5e-7.to_s", "1.5e-07"},
      {"-0.0.to_s", "-0.0"},          {"1e15.to_s", "1.0e+15"},
      {"1.7976931348623157e308.to_s", "1.79769313486232e+308"},
      {"(0.0 / 0).to_s", "NaN"},      {"format('%.20f', 1.0 / 3)", "0.33333333333333331483"},
  };
  for (const auto &c : cases) {
    mrb_value v = eval(c.code);
    ASSERT_TRUE(mrb_string_p(v)) << c.code;
    EXPECT_EQ(std::string(RSTRING_PTR(v), RSTRING_LEN(v)), c.text) << c.code;
  }
  char buf[32];
  EXPECT_EQ(mrb_format_float(1e60, buf, sizeof buf, 'e', 3, '+'), 10);
  EXPECT_STREQ(buf, "+1.000e+60");
  EXPECT_EQ(mrb_format_float(2.0, buf, sizeof buf, (char)('g' | 0x80), -1, ' '), 8);
  EXPECT_STREQ(buf, " 2.00000");
  // Text that does not fit is cut, and the length says what was written.
  EXPECT_EQ(mrb_format_float(1e60, buf, 8, 'f', 0, '\0'), 7);
  EXPECT_STREQ(buf, "9999999");
}

TEST_F(Vm, FloatRoundScalesByTheValuesMagnitude) {
  // Scales past 10**17 and 10**-17 round too: a large value keeps its
  // leading digits, a tiny one goes to zero. A value too large for an
  // Integer stays a Float.
  const struct { const char *rounded, *expected; } cases[] = {
      {"1e20.round(-18)", "1e20"},          {"1e60.round(-59)", "1e60"},
      {"5e18.round(-18)", "5000000000000000000"}, {"1e22.round(-21)", "1e22"},
      {"1.7e308.round(-309)", "0"},          {"1.7e308.round(-4000)", "0"},
      {"1e-20.round(18)", "0.0"},            {"1.5e-300.round(300)", "2e-300"},
      {"0.1.round(20)", "0.1"},              {"1e300.round(2)", "1e300"},
      {"42.0.round(307)", "42.0"},           {"4.9e-324.round(4000)", "4.9e-324"},
      {"12345.67.round(-1)", "12350"},       {"3.423456789.round(3)", "3.423"},
      {"1e17.round", "100000000000000000"}, {"-2.5.round", "-3"},
  };
  for (const auto &c : cases) expect_eql(c.rounded, c.expected);
  EXPECT_TRUE(std::signbit(eval_float("-1e-20.round(18)")));
}

TEST_F(Vm, WholeNumbersOfFloatsNeverWrap) {
  // A whole number no Integer holds stays a Float, as Float#round and
  // #divmod keep it (the conversion gave -9223372036854775808); Float#div
  // divides by the divisor as it is, not cut to an Integer.
  const struct { const char *value, *expected; } cases[] = {
      {"1e20.floor", "1e20"},           {"(-1e20).ceil", "-1e20"},
      {"1e20.truncate", "1e20"},        {"1e20.floor(-18)", "1e20"},
      {"9.2e18.floor", "9200000000000000000"}, {"-3.7.truncate", "-3"},
      {"3.7.ceil", "4"},                {"(2 ** 62).divmod(0.25)[0]", "18446744073709551616.0"},
      {"7.divmod(2.5)", "[2, 2.0]"},    {"7.5.div(0.5)", "15"},
      {"-7.5.div(1)", "-8"},            {"7.5.div(-2)", "-4"},
      {"1e20.div(4)", "2.5e19"},        {"7.0.div(2)", "3"},
  };
  for (const auto &c : cases) expect_eql(c.value, c.expected);
  // Float#to_i answers for an Integer, so it raises as Integer() does.
  const struct { const char *code, *message; } errors[] = {
      {"1e20.to_i", "number (1.0e+20) too big for integer"},
      {"-9.3e18.to_i", "number (-9.3e+18) too big for integer"},
      {"1.5.div(0.0)", "divided by 0"},
  };
  for (const auto &e : errors) {
    std::string code = std::string("begin; ") + e.code + "; rescue RangeError, ZeroDivisionError => e; e.message; end";
    mrb_value msg = eval(code.c_str());
    ASSERT_TRUE(mrb_string_p(msg)) << e.code << " did not raise";
    EXPECT_EQ(std::string(RSTRING_PTR(msg), RSTRING_LEN(msg)), e.message) << e.code;
  }
  EXPECT_EQ(eval_int("9.2e18.to_i"), (mrb_int)9200000000000000000);
}

TEST_F(Vm, TheOneOverflowingQuotientRaisesInsteadOfTrapping) {
  mrb_value msg = eval("begin; (-(2 ** 62) * 2).div(-1); rescue RangeError => e; e.message; end");
  ASSERT_TRUE(mrb_string_p(msg));
  EXPECT_EQ(std::string(RSTRING_PTR(msg), RSTRING_LEN(msg)), "integer overflow in division");
}

TEST_F(Vm, StringsCountCharacters) {
  EXPECT_EQ(eval_int("\"h\xc3\xa9llo\".length"), 5);
  EXPECT_EQ(eval_int("\"h\xc3\xa9llo\".bytesize"), 6);
}

struct Sentinel {
  bool *flag;
  ~Sentinel() { *flag = true; }
};
bool sentinel_destroyed = false;

mrb_value raise_from_native(mrb_state *mrb, mrb_value) {
  Sentinel guard{&sentinel_destroyed};
  mrb_raise(mrb, E_RUNTIME_ERROR, "raised from native code");
  return mrb_nil_value();
}

TEST_F(Vm, RaiseInsideNativeBindingRunsDestructors) {
  sentinel_destroyed = false;
  mrb_define_method(mrb, mrb->kernel_module, "raise_from_native", raise_from_native, MRB_ARGS_NONE());
  mrb_value msg = eval("begin; raise_from_native; rescue => e; e.message; end");
  ASSERT_TRUE(mrb_string_p(msg));
  EXPECT_EQ(std::string(RSTRING_PTR(msg)), "raised from native code");
  EXPECT_TRUE(sentinel_destroyed);
}

TEST_F(Vm, EmbeddedLibraryIsThisVmsBytecode) {
  const char want[] = RITE_BINARY_IDENT RITE_BINARY_MAJOR_VER RITE_BINARY_MINOR_VER;
  ASSERT_GT(hv_pelk_image_size, sizeof(want));
  EXPECT_EQ(std::memcmp(hv_pelk_image, want, sizeof(want) - 1), 0);
  // The header's size field (big-endian, after ident and version) is the image's length.
  const uint8_t *size = hv_pelk_image + 8;
  uint32_t declared = (uint32_t)size[0] << 24 | (uint32_t)size[1] << 16 | (uint32_t)size[2] << 8 | size[3];
  EXPECT_EQ(declared, hv_pelk_image_size);

  mrb_load_irep_buf(mrb, hv_pelk_image, hv_pelk_image_size);
  ASSERT_EQ(mrb->exc, nullptr);
  EXPECT_TRUE(mrb_const_defined(mrb, mrb_obj_value(mrb->object_class), mrb_intern_lit(mrb, "TARVIK")));
}

}  // namespace
