#include "engine/ruby_loader.h"

#include <SDL.h>
#include <physfs.h>
#include <mruby/compile.h>
#include <mruby/dump.h>
#include <mruby/irep.h>
#include <mruby/proc.h>

#include "engine/ruby_exception.h"
#include "services/fileutil.h"

// The file's code raised: write it, then let the runtime export it and
// pause the game, as it does for an exception in the game's tick. The
// pause names the file, which the runtime shows until a fix loads.
static void ruby_loader_hand_exception_to_runtime(mrb_state *mrb, mrb_value runtime, const char *path) {
  const int arena = mrb_gc_arena_save(mrb);
  mrb_value exc = ruby_exception_report(mrb);
  mrb_sym export_sym = mrb_intern_lit(mrb, "pretty_print_exception_and_export!");
  if (!mrb_nil_p(runtime) && mrb_respond_to(mrb, runtime, export_sym)) {
    ruby_call_checked(mrb, runtime, export_sym, 1, &exc);
    mrb_value pause_args[2] = {exc, mrb_str_new_cstr(mrb, path)};
    ruby_call_checked(mrb, runtime, "pause_for_error!", 2, pause_args);
  }
  mrb_gc_arena_restore(mrb, arena);
}

static int ruby_loader_finish_run(mrb_state *mrb, mrb_value runtime, const char *path) {
  if (!mrb->exc) return 1;
  // `exit` in the file's code is no error: the runtime quits with its status, as for an exit
  // from the tick; no report, no pause.
  if (ruby_exception_hand_exit(mrb, runtime, path)) return 1;
  ruby_loader_hand_exception_to_runtime(mrb, runtime, path);
  return 0;
}

// Calls the runtime's handler with the path and, when given, one more text;
// nothing when there is no runtime or it has no such handler.
static void ruby_loader_tell_runtime(mrb_state *mrb, mrb_value runtime, const char *handler, const char *path,
                                     const char *text) {
  mrb_sym method = mrb_intern_cstr(mrb, handler);
  if (mrb_nil_p(runtime) || !mrb_respond_to(mrb, runtime, method)) return;
  const int arena = mrb_gc_arena_save(mrb);
  mrb_value args[2] = {mrb_str_new_cstr(mrb, path), text ? mrb_str_new_cstr(mrb, text) : mrb_nil_value()};
  ruby_call_checked(mrb, runtime, method, text ? 2 : 1, args);
  mrb_gc_arena_restore(mrb, arena);
}

// Source that does not compile and that nothing checked before it was
// queued (an --eval or --test file) is an error like one its code raises:
// the runtime reports it, pauses and names the file.
static void ruby_loader_hand_syntax_errors_to_runtime(mrb_state *mrb, mrb_value runtime, const char *path,
                                                      const char *report) {
  ruby_loader_tell_runtime(mrb, runtime, "syntax_error_on_load!", path, report);
}

static void ruby_loader_report_syntax_errors(mrb_state *mrb, mrb_value runtime, const char *path,
                                             const struct mrb_parser_state *parser) {
  char report[RUBY_LOADER_REPORT_SIZE] = "";
  size_t used = 0;
  // nerr counts every error met, but only the first few were kept.
  const size_t max_errors = RUBY_LOADER_MAX_ERRORS;
  const size_t kept = parser->nerr < max_errors ? parser->nerr : max_errors;
  for (size_t i = 0; i < kept; i++) {
    const struct mrb_parser_message &error = parser->error_buffer[i];
    char line[RUBY_LOADER_LINE_SIZE];
    SDL_snprintf(line, sizeof(line), "line %d:%d: %s\n", (int)error.lineno, error.column,
                 error.message ? error.message : "");
    const size_t length = SDL_strlen(line);
    if (used + length >= sizeof(report)) break;
    SDL_memcpy(report + used, line, length + 1);
    used += length;
  }
  SDL_Log("* Failed to reload %s\n%s", path, report);
  ruby_loader_hand_syntax_errors_to_runtime(mrb, runtime, path, report);
}

int ruby_loader_run_source(mrb_state *mrb, mrb_value runtime, const char *path, const char *text, size_t length) {
  const int arena = mrb_gc_arena_save(mrb);
  mrbc_context *context = mrbc_context_new(mrb);
  if (!context) return 0;
  context->capture_errors = TRUE;
  mrbc_filename(mrb, context, path);
  const size_t bom = utf8_bom_length(text, length);
  struct mrb_parser_state *parser = mrb_parse_nstring(mrb, text + bom, length - bom, context);
  int ok = 0;
  if (!parser) {
    SDL_Log("* Failed to reload %s\n%s", path, "");
  } else if (parser->nerr > 0 || !parser->tree) {
    ruby_loader_report_syntax_errors(mrb, runtime, path, parser);
    mrb_parser_free(parser);
  } else {
    mrb_load_exec(mrb, parser, context);  // frees the parser
    ok = ruby_loader_finish_run(mrb, runtime, path);
  }
  mrbc_context_free(mrb, context);
  mrb_gc_arena_restore(mrb, arena);
  return ok;
}

static const char RUBY_LOADER_DAMAGED_BYTECODE[] = "the bytecode is damaged or cut short.";

// A file that is there but did not load (it cannot be read, or it is
// bytecode this VM cannot run) is an error like one its code raises: the
// runtime reports it, pauses and names the file, and a run that was only
// to run it ends as a failure. Always 0, the loader's result for it.
static int ruby_loader_not_loaded(mrb_state *mrb, mrb_value runtime, const char *path, const char *reason) {
  SDL_Log("* Failed to load %s: %s", path, reason);
  ruby_loader_tell_runtime(mrb, runtime, "file_not_loaded!", path, reason);
  return 0;
}

// Why the path cannot be loaded although it is there, or NULL: a folder,
// or a socket, pipe or device (a pipe would hold the open until something
// writes to it, so nothing tries).
static const char *ruby_loader_not_a_file(const char *path) {
  PHYSFS_Stat st;
  if (!PHYSFS_stat(path, &st)) return NULL;
  if (st.filetype == PHYSFS_FILETYPE_DIRECTORY) return "it is a folder, not a file.";
  if (st.filetype != PHYSFS_FILETYPE_REGULAR) return "it is not a regular file (a socket, a pipe or a device).";
  return NULL;
}

// "RITE", then the format version the image was written with.
static int ruby_loader_is_foreign_version(const uint8_t *data, size_t length) {
  const struct rite_binary_header *header = (const struct rite_binary_header *)data;
  if (length < sizeof(*header) || SDL_memcmp(header->binary_ident, RITE_BINARY_IDENT, 4) != 0) return 0;
  return SDL_memcmp(header->major_version, RITE_BINARY_MAJOR_VER, 2) != 0 ||
         SDL_memcmp(header->minor_version, RITE_BINARY_MINOR_VER, 2) > 0;
}

static size_t ruby_loader_header_size(const struct rite_binary_header *header) {
  const uint8_t *size = header->binary_size;
  return ((size_t)size[0] << 24) | ((size_t)size[1] << 16) | ((size_t)size[2] << 8) | (size_t)size[3];
}

int ruby_loader_run_bytecode(mrb_state *mrb, mrb_value runtime, const char *path, const uint8_t *data, size_t length) {
  if (ruby_loader_is_foreign_version(data, length)) {
    char reason[96];
    SDL_snprintf(reason, sizeof(reason), "it is bytecode of VM version %.4s, this engine runs %s.",
                 (const char *)data + 4, "RITE" RITE_BINARY_FORMAT_VER);
    return ruby_loader_not_loaded(mrb, runtime, path, reason);
  }
  // The VM's reader trusts the size the header states once it fits the
  // buffer; one smaller than the header itself would send it past the end.
  const struct rite_binary_header *header = (const struct rite_binary_header *)data;
  if (length < sizeof(*header) || SDL_memcmp(header->binary_ident, RITE_BINARY_IDENT, 4) != 0 ||
      ruby_loader_header_size(header) < sizeof(*header) || ruby_loader_header_size(header) > length) {
    return ruby_loader_not_loaded(mrb, runtime, path, RUBY_LOADER_DAMAGED_BYTECODE);
  }
  const int arena = mrb_gc_arena_save(mrb);
  mrbc_context *context = mrbc_context_new(mrb);
  if (!context) return 0;
  // Read first, run second, so that damaged bytecode is told apart from
  // code that raises.
  context->no_exec = TRUE;
  mrb_value proc = mrb_load_irep_buf_cxt(mrb, data, length, context);
  mrbc_context_free(mrb, context);
  int ok = 0;
  if (mrb->exc || !mrb_proc_p(proc)) {
    ruby_exception_take(mrb);
    ruby_loader_not_loaded(mrb, runtime, path, RUBY_LOADER_DAMAGED_BYTECODE);
  } else {
    mrb_top_run(mrb, mrb_proc_ptr(proc), mrb_top_self(mrb), 0);
    ok = ruby_loader_finish_run(mrb, runtime, path);
  }
  mrb_gc_arena_restore(mrb, arena);
  return ok;
}

int ruby_loader_is_bytecode_path(const char *path) {
  const char *dot = SDL_strrchr(path, '.');
  return dot && SDL_strcasecmp(dot, ".rbc") == 0;
}

// A path that went away since it was queued is skipped without a log line,
// but the runtime is told (`file_gone_on_load!`): a file the run was started
// for did not load, and the runtime says so. Always 0.
static int ruby_loader_gone(mrb_state *mrb, mrb_value runtime, const char *path) {
  ruby_loader_tell_runtime(mrb, runtime, "file_gone_on_load!", path, NULL);
  return 0;
}

// loadfile gave nothing for the path: say why, unless the path went away
// since it was queued.
static int ruby_loader_report_unreadable(mrb_state *mrb, mrb_value runtime, const char *path, PHYSFS_ErrorCode error) {
  if (!path_exists(path)) return ruby_loader_gone(mrb, runtime, path);
  char reason[160];
  if (error == PHYSFS_ERR_OK) {
    SDL_strlcpy(reason, "it cannot be read.", sizeof(reason));
  } else {
    SDL_snprintf(reason, sizeof(reason), "it cannot be read (%s).", PHYSFS_getErrorByCode(error));
  }
  return ruby_loader_not_loaded(mrb, runtime, path, reason);
}

int ruby_loader_load(mrb_state *mrb, mrb_value runtime, const char *path) {
  const char *not_a_file = ruby_loader_not_a_file(path);
  if (not_a_file) return ruby_loader_not_loaded(mrb, runtime, path, not_a_file);
  PHYSFS_getLastErrorCode();  // forget an older error, so the one after the read is its own
  size_t length = 0;
  char *contents = loadfile(path, &length);
  if (!contents) return ruby_loader_report_unreadable(mrb, runtime, path, PHYSFS_getLastErrorCode());
  // The VM copies what it reads, so the buffer can go in every case.
  const int ok = ruby_loader_is_bytecode_path(path)
                     ? ruby_loader_run_bytecode(mrb, runtime, path, (const uint8_t *)contents, length)
                     : ruby_loader_run_source(mrb, runtime, path, contents, length);
  SDL_free(contents);
  return ok;
}
