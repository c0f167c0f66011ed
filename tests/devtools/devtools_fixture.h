/*
 * Gives each devtools test a fresh mruby VM whose FFI module holds FFI::MRB and FFI::Compiler,
 * closed in TearDown. ruby() evaluates source through ruby_eval and returns its text.
 */
#pragma once
// A VM with FFI::MRB and FFI::Compiler defined, as start-up defines them.
#include <mruby.h>

#include <string>

#include "devtools/ffi_compiler.h"
#include "devtools/ffi_mrb.h"
#include "tests/support/mruby_eval.h"

class DevtoolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mrb = mrb_open();
    ASSERT_NE(mrb, nullptr);
    struct RClass *ffi = mrb_define_module(mrb, "FFI");
    ffi_mrb_define(mrb, ffi);
    ffi_compiler_define(mrb, ffi);
  }
  void TearDown() override {
    if (mrb) mrb_close(mrb);
  }
  std::string ruby(const std::string &src) { return ruby_eval(mrb, src); }

  mrb_state *mrb = nullptr;
};
