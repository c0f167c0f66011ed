#pragma once
// The native half of source loading: one queued file at a time, read
// through the virtual file system and run at top level. ".rbc" (any case)
// is the VM's bytecode, read within the file's length; anything else is
// Ruby source, compiled with its syntax errors collected instead of printed.
//
// Reports go through SDL's log: "* Failed to reload %s\n%s" with up to ten
// "line %d:%d: %s\n" lines for source that does not compile, and a line
// naming the file and why for bytecode of another VM version, damaged
// bytecode, and a file that is there but cannot be read (a folder, a
// socket or pipe, a read that fails). Those files did not load: the runtime
// is told (`file_not_loaded!` with the path and the reason) and treats it
// as an error. A path that is not there at all is skipped without a log
// line; the runtime is told (`file_gone_on_load!` with the path) and decides. The compile report is handed to the runtime as well
// (`syntax_error_on_load!` with the path and the report), which reports and
// pauses for a file nothing checked before it was queued.
// An exception raised by the file's code is written and cleared, then
// handed to the runtime (`pretty_print_exception_and_export!`, then
// `pause_for_error!` with the exception and the path) so the game stops as
// it does for an exception in its tick, and the load does not count as clean.
// A SystemExit (the file called `exit`) is no error: it goes to the
// runtime's `system_exit!` with the path, which quits with its status.
#include <mruby.h>

#include <cstddef>
#include <cstdint>

enum {
  RUBY_LOADER_REPORT_SIZE = 3000,  // the compile report is cut here
  RUBY_LOADER_LINE_SIZE = 255,     // and each of its lines here
  RUBY_LOADER_MAX_ERRORS = 10      // the compiler keeps no more messages than this
};

// Loads a virtual path. 1 when its code ran without an exception or ended with `exit`; 0 when the file is not
// there (silently), cannot be read, does not compile, is unusable bytecode, or raised.
// runtime may be nil.
int ruby_loader_load(mrb_state *mrb, mrb_value runtime, const char *path);
// The same for source already in memory (length given: no NUL needed); path names it in
// backtraces and reports.
int ruby_loader_run_source(mrb_state *mrb, mrb_value runtime, const char *path, const char *text, size_t length);
// The same for bytecode in memory; never reads past length. The buffer may be freed after.
int ruby_loader_run_bytecode(mrb_state *mrb, mrb_value runtime, const char *path, const uint8_t *data, size_t length);
// 1 when the path ends in ".rbc", ignoring case.
int ruby_loader_is_bytecode_path(const char *path);
