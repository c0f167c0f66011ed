#pragma once
// The end of every simulation step: the log queued since the last step goes
// to the runtime (`new_log_entry`, which feeds the console) and then to the
// last janitor worker, which writes it.
#include "engine/game_context.h"

// Detaches the log queue, hands each entry to the runtime (exception check after each),
// then queues the list for writing; writes it on this thread when the janitor refuses.
void log_drain(GameContext *ctx);
