/*
 * Tests FFI::Compiler#dump_codegen. It prints the parse tree and each compiled procedure's listing
 * to stdout without running the code, and prints only parser messages to stderr on a syntax error.
 * It raises on failed code generation and on a non-String or NUL-containing source.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/devtools/devtools_fixture.h"

namespace {

class FfiCompilerTest : public DevtoolsTest {
 protected:
  // What dump_codegen(source) returned, printing into out and err.
  std::string dump(const std::string &call, std::string *out, std::string *err) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const std::string result = ruby(call);
    *out = testing::internal::GetCapturedStdout();
    *err = testing::internal::GetCapturedStderr();
    return result;
  }
};

size_t count_of(const std::string &text, const std::string &word) {
  size_t count = 0;
  // Searching again from at + 1 also counts overlapping matches.
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) count++;
  return count;
}

TEST_F(FfiCompilerTest, PrintsTheTreeAndEveryProcedureWithoutRunning) {
  std::string out, err;
  // $hv_ran staying false shows neither the method nor its call ran.
  EXPECT_EQ(dump("$hv_ran = false; FFI::Compiler.new.dump_codegen('def hv_f; $hv_ran = true; end; hv_f'); $hv_ran", &out,
                 &err),
            "false");
  EXPECT_NE(out.find("NODE_SCOPE"), std::string::npos) << out;
  EXPECT_NE(out.find("NODE_DEF"), std::string::npos) << out;
  // The top-level procedure and the method's, each with its listing.
  EXPECT_EQ(count_of(out, "irep 0x"), 2u) << out;
  EXPECT_NE(out.find("SETGV\t\t$hv_ran"), std::string::npos) << out;  // the method's body
  EXPECT_EQ(err, "");
}

TEST_F(FfiCompilerTest, ASyntaxErrorPrintsOnlyTheParsersMessages) {
  std::string out, err;
  EXPECT_EQ(dump("FFI::Compiler.new.dump_codegen('def f(a, b')", &out, &err), "nil");
  EXPECT_EQ(out, "");
  EXPECT_EQ(err.rfind("line 1:", 0), 0u) << err;
  EXPECT_EQ(mrb->exc, nullptr);
}

// A top-level yield fails code generation, and no listing is printed.
TEST_F(FfiCompilerTest, FailedCodeGenerationRaisesInsteadOfDumpingNothing) {
  std::string out, err;
  EXPECT_EQ(dump("FFI::Compiler.new.dump_codegen('yield')", &out, &err), "raised ScriptError: codegen error");
  EXPECT_EQ(out.find("irep 0x"), std::string::npos) << out;
  EXPECT_EQ(mrb->exc, nullptr);
}

TEST_F(FfiCompilerTest, TheSourceMustBeAStringWithoutNul) {
  std::string out, err;
  // An embedded NUL raises ArgumentError, and a non-String raises TypeError.
  EXPECT_EQ(dump("FFI::Compiler.new.dump_codegen(\"1\\0 2\")", &out, &err).rfind("raised ArgumentError", 0), 0u);
  EXPECT_EQ(dump("FFI::Compiler.new.dump_codegen(5)", &out, &err).rfind("raised TypeError", 0), 0u);
  EXPECT_EQ(out, "");
}

}  // namespace
