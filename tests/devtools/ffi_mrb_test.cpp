/*
 * Tests FFI::MRB's parse and eval. parse only checks syntax, answering "Syntax OK" or up to ten
 * error lines. eval runs the source at top level, answers nil and lets exceptions through. On a
 * syntax error it writes the messages to stderr and raises SyntaxError. Both read the source up to
 * its first NUL byte, skip a byte order mark and go no further than the String's own length.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/devtools/devtools_fixture.h"

namespace {

struct RubyCase {
  const char *name;
  const char *source;
  const char *expected;
};

class FfiMrbTest : public DevtoolsTest {};

TEST_F(FfiMrbTest, ParseSaysSyntaxOkOrListsTheErrors) {
  // The substring case keeps 4 + 40 = 44 bytes, 'x = ' and the ones, so the trailing ' ((((' lies
  // just past the String's end.
  const RubyCase cases[] = {
      {"empty", "FFI::MRB.new.parse('')", "\"Syntax OK\""},
      {"warnings only", "FFI::MRB.new.parse('begin; 1; else; 2; end')", "\"Syntax OK\""},
      {"nothing runs", "$hv_ran = false; FFI::MRB.new.parse('$hv_ran = true'); $hv_ran", "false"},
      {"up to the first NUL byte", "FFI::MRB.new.parse(\"x = 1\\0 ((((\")", "\"Syntax OK\""},
      // A long substring shares its parent's bytes: no NUL after its end.
      {"a String not ending in NUL", "FFI::MRB.new.parse(('x = ' + '1' * 40 + ' ((((')[0, 44])", "\"Syntax OK\""},
      {"after a byte order mark", "FFI::MRB.new.parse(\"\\xEF\\xBB\\xBF=begin\\n=end\\n\")", "\"Syntax OK\""},
  };
  for (const RubyCase &c : cases) EXPECT_EQ(ruby(c.source), c.expected) << c.name;
}

TEST_F(FfiMrbTest, AnUnclosedParameterListReportsLineOne) {
  const std::string text = ruby("FFI::MRB.new.parse('def f(a, b')");
  EXPECT_EQ(text.rfind("\"line 1:", 0), 0u) << text;
  // The inspected text ends in an escaped newline and the closing quote.
  EXPECT_EQ(text.substr(text.size() - 3), "\\n\"") << text;
}

TEST_F(FfiMrbTest, AtMostTenErrorsAreListedWhateverTheCount) {
  // Each stray control character is an error of its own and lexing goes on.
  EXPECT_EQ(ruby("FFI::MRB.new.parse(\"x\" + \" \\x01\" * 15).lines.size"), "10");
  EXPECT_EQ(ruby("FFI::MRB.new.parse(\"x\" + \" \\x01\" * 15).lines.all? { |l| l.start_with?('line 1:') }"), "true");
}

TEST_F(FfiMrbTest, EvalRunsAtTopLevelAndReturnsNil) {
  // In the length case, '$hv_len = "' is 11 bytes and the a's add 30. The closing quote makes 42,
  // so the slice ends before '; raise'.
  const RubyCase cases[] = {
      {"value dropped", "FFI::MRB.new.eval('42')", "nil"},
      {"runs", "FFI::MRB.new.eval('$hv_evaluated = self.to_s'); $hv_evaluated", "\"main\""},
      {"methods land on Object", "FFI::MRB.new.eval('def hv_from_eval; :here; end'); [hv_from_eval, 5.send(:hv_from_eval)]",
       "[:here, :here]"},
      {"locals do not carry over",
       "m = FFI::MRB.new; m.eval('hv_local = 1'); begin; m.eval('hv_local'); rescue NameError => e; :name_error; end",
       ":name_error"},
      {"up to the first NUL byte", "FFI::MRB.new.eval(\"$hv_nul = 1\\0raise 'never'\"); $hv_nul", "1"},
      {"after a byte order mark", "FFI::MRB.new.eval(\"\\xEF\\xBB\\xBF$hv_bom = 2\"); $hv_bom", "2"},
      {"only the String's own bytes", "FFI::MRB.new.eval(('$hv_len = \"' + 'a' * 30 + '\"; raise')[0, 42]); $hv_len.size",
       "30"},
      {"exceptions pass unchanged", "FFI::MRB.new.eval(\"raise ArgumentError, 'from eval'\")",
       "raised ArgumentError: from eval"},
      {"code generation fails", "FFI::MRB.new.eval('yield')", "raised ScriptError: codegen error"},
      {"not a String", "FFI::MRB.new.eval(5)", "raised TypeError"},
  };
  for (const RubyCase &c : cases) EXPECT_EQ(ruby(c.source).rfind(c.expected, 0), 0u) << c.name << ": " << ruby(c.source);
  // No case leaves an exception pending on the VM.
  EXPECT_EQ(mrb->exc, nullptr);
}

TEST_F(FfiMrbTest, EvalOfBadSyntaxRaisesInTheCallerAfterWritingTheMessages) {
  testing::internal::CaptureStderr();
  const std::string result = ruby("FFI::MRB.new.eval('def f(')");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(result, "raised SyntaxError: syntax error");
  EXPECT_EQ(err.rfind("line 1:", 0), 0u) << err;
  // The caller rescued it: nothing stays pending and the VM goes on.
  EXPECT_EQ(mrb->exc, nullptr);
  EXPECT_EQ(ruby("FFI::MRB.new.eval('$hv_after = 2'); $hv_after"), "2");
}

}  // namespace
