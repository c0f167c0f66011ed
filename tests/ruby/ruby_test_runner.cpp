// Runs Ruby-level tests inside the engine's own VM: loads the embedded engine
// library, the harness, then every file named on the command line in order,
// and runs the HvTest cases they define. Exit status 0 only when every case
// passed and every file loaded.
#include <mruby.h>
#include <mruby/compile.h>
#include <mruby/irep.h>
#include <mruby/string.h>

#include <cstdio>
#include <cstring>

#include "pelk/image.h"

static int report_exception(mrb_state *mrb, const char *what) {
  if (!mrb->exc) return 0;
  mrb_value exc = mrb_obj_value(mrb->exc);
  mrb->exc = nullptr;
  mrb_value text = mrb_inspect(mrb, exc);
  std::fprintf(stdout, "error while loading %s: %s\n", what, RSTRING_PTR(text));
  mrb_value bt = mrb_funcall(mrb, exc, "backtrace", 0);
  mrb_value lines = mrb_funcall(mrb, bt, "join", 1, mrb_str_new_lit(mrb, "\n    "));
  if (mrb_string_p(lines)) std::fprintf(stdout, "    %s\n", RSTRING_PTR(lines));
  mrb->exc = nullptr;
  return 1;
}

static int load_file(mrb_state *mrb, const char *path) {
  FILE *f = std::fopen(path, "rb");
  if (!f) {
    std::fprintf(stdout, "error: cannot open %s\n", path);
    return 1;
  }
  mrbc_context *cxt = mrbc_context_new(mrb);
  mrbc_filename(mrb, cxt, path);
  mrb_load_file_cxt(mrb, f, cxt);
  mrbc_context_free(mrb, cxt);
  std::fclose(f);
  return report_exception(mrb, path);
}

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s HARNESS.rb FILE.rb...\n", argv[0]);
    return 2;
  }
  mrb_state *mrb = mrb_open();
  if (!mrb) return 2;
  int errors = 0;
  mrb_load_irep_buf(mrb, hv_pelk_image, hv_pelk_image_size);
  errors += report_exception(mrb, "the engine library");
  for (int i = 1; i < argc && !errors; i++) errors += load_file(mrb, argv[i]);

  int failed = 1;
  if (!errors) {
    mrb_value cls = mrb_obj_value(mrb_class_get(mrb, "HvTest"));
    mrb_value result = mrb_funcall(mrb, cls, "run_all", 0);
    errors += report_exception(mrb, "the test run");
    if (mrb_integer_p(result)) failed = (int)mrb_integer(result);
  } else {
    std::fprintf(stdout, "0 passed, 1 failed\n");
  }
  mrb_close(mrb);
  return (errors || failed) ? 1 : 0;
}
