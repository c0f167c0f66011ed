/*
 * Runs once per step: the detached log entries go one by one to the runtime's new_log_entry, then
 * the list is queued for a janitor to write, or written on this thread if queueing fails.
 */
#include "engine/log_drain.h"

#include "engine/ruby_exception.h"
#include "services/log.h"

// The counter log_limited uses to bound how often the refusal is reported.
static uint32_t log_drain_refusals = 0;

void log_drain(GameContext *ctx) {
  LogEntry *entries = log_get_entries();
  if (!entries) return;
  mrb_state *mrb = ctx->ruby;
  // Without a VM, the entries skip the runtime but are still written.
  if (mrb) {
    mrb_sym new_log_entry = mrb_intern_lit(mrb, "new_log_entry");
    for (const LogEntry *entry = entries; entry; entry = entry->next) {
      const int arena = mrb_gc_arena_save(mrb);
      mrb_value args[4] = {
          mrb_int_value(mrb, (mrb_int)entry->level),
          mrb_int_value(mrb, (mrb_int)entry->ticks),
          mrb_str_new_cstr(mrb, entry->subsystem ? entry->subsystem : ""),
          mrb_str_new_cstr(mrb, entry->text ? entry->text : ""),
      };
      ruby_call_checked(mrb, ctx->runtime, new_log_entry, 4, args);
      mrb_gc_arena_restore(mrb, arena);
    }
  }
  if (log_publish_later(entries)) return;
  log_limited(&log_drain_refusals, "Engine", LOG_ERROR,
              "Failed to start janitor job to publish logs, have to do it immediately on the simulation thread...");
  log_publish(entries);
  log_free_entries(entries);
}
