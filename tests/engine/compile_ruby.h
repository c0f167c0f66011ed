#pragma once
// Bytecode of this VM for a piece of Ruby source, as mrbc and FFI::Compiler write it.
#include <gtest/gtest.h>

#include <mruby.h>
#include <mruby/compile.h>
#include <mruby/dump.h>
#include <mruby/proc.h>

#include <string>

inline std::string compile_ruby(mrb_state *mrb, const std::string &source) {
  mrbc_context *context = mrbc_context_new(mrb);
  mrbc_filename(mrb, context, "compiled.rb");
  struct mrb_parser_state *parser = mrb_parse_nstring(mrb, source.data(), source.size(), context);
  EXPECT_EQ(parser->nerr, 0u) << source;
  struct RProc *proc = mrb_generate_code(mrb, parser);
  mrb_parser_free(parser);
  mrbc_context_free(mrb, context);
  uint8_t *bin = nullptr;
  size_t size = 0;
  EXPECT_EQ(mrb_dump_irep(mrb, proc->body.irep, MRB_DUMP_DEBUG_INFO, &bin, &size), MRB_DUMP_OK);
  std::string image(reinterpret_cast<char *>(bin), size);
  mrb_free(mrb, bin);
  return image;
}
