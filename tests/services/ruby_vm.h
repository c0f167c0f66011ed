#pragma once
// A bare Ruby VM for binding tests: one class to define methods on and an
// instance of it in `$misc`.
#include <gtest/gtest.h>

#include <mruby.h>
#include <mruby/compile.h>
#include <mruby/string.h>

#include <string>

class RubyVm {
 public:
  RubyVm() {
    mrb = mrb_open();
    misc = mrb_define_class(mrb, "Misc", mrb->object_class);
  }
  ~RubyVm() { mrb_close(mrb); }
  RubyVm(const RubyVm &) = delete;
  RubyVm &operator=(const RubyVm &) = delete;

  // Run code that must not raise.
  mrb_value eval(const std::string &code) {
    mrb_value result = mrb_load_string(mrb, code.c_str());
    if (mrb->exc) {
      struct RObject *exception = mrb->exc;
      mrb->exc = nullptr;
      ADD_FAILURE() << code << "\nraised " << text_of(mrb_obj_value(exception));
    }
    return result;
  }
  // Run code that must raise; the exception's class name ("" when it did not).
  std::string raised_by(const std::string &code) {
    mrb_load_string(mrb, code.c_str());
    if (!mrb->exc) return "";
    std::string name = mrb_obj_classname(mrb, mrb_obj_value(mrb->exc));
    mrb->exc = nullptr;
    return name;
  }
  // The `inspect` text of a Ruby expression's value.
  std::string inspect(const std::string &code) {
    return text_of(eval(code));
  }

  mrb_state *mrb;
  struct RClass *misc;

 private:
  std::string text_of(mrb_value value) {
    mrb_value text = mrb_inspect(mrb, value);
    return std::string(RSTRING_PTR(text), RSTRING_LEN(text));
  }
};
