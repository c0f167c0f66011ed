#include "engine/main_loop.h"

#include <physfs.h>

#include <cstdlib>

#include "audio/audio.h"
#include "bridge/ffi.h"
#include "bridge/window_requests.h"
#include "engine/engine_state.h"
#include "engine/game_context.h"
#include "engine/interrupt.h"
#include "engine/ruby_exception.h"
#include "engine/simulation.h"
#include "engine/startup.h"
#include "input/event_dispatch.h"
#include "net/http_bindings.h"
#include "net/httpserver.h"
#include "render/draw_warmup.h"
#include "render/render_context.h"
#include "render/renderstream.h"
#include "services/cvar.h"
#include "services/janitor.h"
#include "services/log.h"

enum { SIMULATION_STACK_SIZE = 0x800000 };

// The runtime may end a run as a failure (an --eval or --test file it
// cannot read); read before the VM is left behind.
static int main_loop_exit_status = 0;

static void main_loop_read_exit_status(GameContext *ctx) {
  mrb_sym exit_status = mrb_intern_lit(ctx->ruby, "exit_status");
  if (!mrb_respond_to(ctx->ruby, ctx->runtime, exit_status)) return;
  mrb_value status = ruby_call_checked(ctx->ruby, ctx->runtime, exit_status, 0, NULL);
  if (!mrb_integer_p(status)) return;
  const mrb_int value = mrb_integer(status);
  main_loop_exit_status = value < 0 || value > 255 ? 1 : (int)value;
}

// One render iteration, then what the simulation thread asked of the window.
static void main_loop_iteration(RenderContext *rc) {
  draw_iteration(rc);
  window_requests_serve(rc ? rc->window : NULL);
}

// The start-up scene shows at once: waiting for a vertical blank (simulated
// where the display has none) would only hold back the simulation thread,
// which starts after this frame. Later frames wait as the renderer was made.
static void main_loop_first_iteration(RenderContext *rc) {
  SDL_RendererInfo info;
  const int vsync = rc && SDL_GetRendererInfo(rc->renderer, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC);
  if (vsync) SDL_RenderSetVSync(rc->renderer, 0);
  main_loop_iteration(rc);
  if (vsync) SDL_RenderSetVSync(rc->renderer, 1);
}

void engine_main_loop(void) {
  RenderContext *rc = engine_render_context();
  SDL_AtomicSet(&wake_occurred_flag, 0);
  SDL_AtomicSet(&sleep_occurred_flag, 0);
  engine_set_quit_flag(0);
  if (!interrupt_init()) log_warn("Engine", "Ctrl+C only asks the game to quit: %s", SDL_GetError());

  main_loop_first_iteration(rc);
  SDL_Thread *thread = SDL_CreateThreadWithStackSize(simulation_thread, "simulation", SIMULATION_STACK_SIZE, rc);
  if (!thread) startup_failure("Couldn't create simulation thread: %s", SDL_GetError());
  // A development run shows the console button in every frame, so its first
  // frame draws a sprite whatever the game does; the warm-up is drawn while
  // the simulation thread takes its first steps. A production run's first
  // frame is the game's own, which may draw nothing.
  if (!game_context.production) draw_warmup(rc);
  while (!engine_quit_flag()) main_loop_iteration(rc);
  SDL_WaitThread(thread, NULL);

  // The last frame shows what the game left; waiting for a vertical blank
  // (simulated where the display has none) would only delay the quit.
  if (rc) SDL_RenderSetVSync(rc->renderer, 0);
  main_loop_iteration(rc);
  if (rc) {
    renderstream_queue_scene(rc->shown_scene);
    rc->shown_scene = NULL;
  }
  engine_shutdown();
  std::exit(main_loop_exit_status);
}

void engine_shutdown(void) {
  GameContext *ctx = &game_context;
  // From here Ctrl+C ends the process as it does any program.
  interrupt_quit();
  http_client_quit(ruby_exception_check);
  if (ctx->ruby) {
    mrb_funcall_argv(ctx->ruby, ctx->runtime, mrb_intern_lit(ctx->ruby, "quit!"), 0, NULL);
    ruby_exception_check(ctx->ruby);
    main_loop_read_exit_status(ctx);
  }
  audio_quit();
  ffi_quit();
  render_context_delete(engine_render_context());
  engine_set_render_context(NULL);
  httpserver_quit();
  input_quit();
  janitor_quit();
  renderstream_quit();
  threadstream_quit();
  cvar_quit();
  log_quit();
  SDL_Quit();
  if (PHYSFS_isInit()) PHYSFS_deinit();
}
