#include "bridge/cptr.h"

#include <mruby/class.h>
#include <mruby/data.h>
#include <mruby/variable.h>

#include "tests/bridge/ffi_fixture.h"

namespace {

class CPtrTest : public FfiTest {};

TEST_F(CPtrTest, NewFromRubyCarriesNoPointerAndTakesNoArguments) {
  EXPECT_EQ(ruby("FFI::CPtr.new.class"), "FFI::CPtr");
  EXPECT_EQ(ruby("FFI::CPtr.new(1)").rfind("raised ArgumentError", 0), 0u);
  mrb_value object = mrb_obj_new(mrb, mrb_class_get_under(mrb, ctx.ffi_module, "CPtr"), 0, nullptr);
  EXPECT_TRUE(mrb_data_p(object));
  EXPECT_EQ(ffi_cptr_get(mrb, object), nullptr);
}

TEST_F(CPtrTest, NativeRecordsGoToRubyAndComeBack) {
  int record = 42;
  mrb_value wrapped = ffi_cptr_new(mrb, &record);
  ASSERT_EQ(mrb->exc, nullptr);
  EXPECT_EQ(mrb_obj_class(mrb, wrapped), mrb_class_get_under(mrb, ctx.ffi_module, "CPtr"));
  // Ruby keeps it a while, a collection runs, and native code gets it back.
  mrb_gv_set(mrb, mrb_intern_lit(mrb, "$hv_record"), wrapped);
  EXPECT_EQ(ruby("GC.start; $hv_record.class"), "FFI::CPtr");
  EXPECT_EQ(ffi_cptr_get(mrb, mrb_gv_get(mrb, mrb_intern_lit(mrb, "$hv_record"))), &record);
}

TEST_F(CPtrTest, OnlyACPtrYieldsAPointer) {
  EXPECT_EQ(ffi_cptr_get(mrb, mrb_nil_value()), nullptr);
  EXPECT_EQ(ffi_cptr_get(mrb, mrb_str_new_lit(mrb, "CPtr")), nullptr);
  // Another data object: same kind of Ruby object, different data type.
  static const mrb_data_type other_type = {"Other", nullptr};
  int value = 1;
  mrb_value other = mrb_obj_value(mrb_data_object_alloc(mrb, mrb->object_class, &value, &other_type));
  EXPECT_EQ(ffi_cptr_get(mrb, other), nullptr);
}

TEST_F(CPtrTest, CollectingTheWrapperLeavesThePointeeAlone) {
  // The record is a stack variable: freeing it would be caught by the
  // address sanitizer, and by the allocator otherwise.
  int record = 7;
  const int arena = mrb_gc_arena_save(mrb);
  for (int i = 0; i < 100; i++) ffi_cptr_new(mrb, &record);
  mrb_gc_arena_restore(mrb, arena);
  mrb_full_gc(mrb);
  EXPECT_EQ(record, 7);
}

}  // namespace
