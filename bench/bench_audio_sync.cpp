// The cost of sound per simulation step: 256 live `args.audio` entries (8
// generators, 124 files, 124 sample arrays), every one changed by the game
// every step, reconciled by audio_sync_sources; and the cost of mixing them
// on the loopback device, as a share of one core while it plays in real time.
#include <SDL.h>
#include <mruby.h>
#include <mruby/compile.h>
#include <mruby/variable.h>
#include <physfs.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "audio/audio_output.h"
#include "audio/audio_sync.h"
#include "bridge/cptr.h"
#include "services/log.h"

namespace {

const char *kGame = R"RUBY(
class BenchRuntime
  attr_accessor :audio
end
$rt = BenchRuntime.new
$rt.audio = {}
# The generators hand out ready blocks: what is measured is the engine's
# work (calling them, converting and queueing the samples), not the game's.
CHUNK = (0...1024).map { |k| 0.05 * Math.sin(k * 0.0576) }
def generated
  CHUNK
end
256.times do |i|
  input = if i < 8
            [1, 48000, -> { generated }]
          elsif i % 2 == 1
            ['tone_s16_mono.wav', 'tone_mono.ogg', 'tone_u8_mono.wav', 'tone_f32_mono.wav'][i % 4]
          else
            [1, 48000, (0...4800).map { |k| 0.02 * Math.sin(k * 0.0576) }]
          end
  $rt.audio[:"sound_#{i}"] = { input: input, looping: true, gain: 0.1 }
end
def game_tick(t)
  $rt.audio.each_value do |entry|
    entry[:x] = Math.sin(t * 0.01)
    entry[:gain] = 0.05 + 0.05 * Math.cos(t * 0.02)
    entry[:pitch] = 1.0 + 0.1 * Math.sin(t * 0.03)
  end
  nil
end
)RUBY";

double now_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// The time this thread ran: on a machine shared with other work, the wall clock also
// counts the time the thread waited for a core.
double cpu_ms() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

int no_exception(mrb_state *mrb) {
  if (!mrb->exc) return 0;
  std::fprintf(stderr, "exception during the sync\n");
  mrb->exc = nullptr;
  return 1;
}

}  // namespace

int main() {
  log_init();
  PHYSFS_init(nullptr);
  const char *source = SDL_getenv("HV_SOURCE_DIR");
  const std::string fixtures = std::string(source ? source : HV_DEFAULT_SOURCE_DIR) + "/tests/audio/fixtures";
  if (!PHYSFS_mount(fixtures.c_str(), "/", 1) || !audio_init_without_device()) {
    std::fprintf(stderr, "no fixtures or no loopback device\n");
    return 1;
  }
  mrb_state *mrb = mrb_open();
  ffi_cptr_define(mrb, mrb_define_module(mrb, "FFI"));
  mrb_load_string(mrb, kGame);
  if (mrb->exc) {
    mrb_print_error(mrb);
    std::fprintf(stderr, "the bench game failed to load\n");
    return 1;
  }
  const mrb_value runtime = mrb_gv_get(mrb, mrb_intern_lit(mrb, "$rt"));
  const mrb_sym game_tick = mrb_intern_lit(mrb, "game_tick");

  const int steps = 600;
  // The device's callback takes blocks of 1024 frames, 46.875 a second: render whole
  // blocks as the 800 frames of each step come due.
  const int frames_per_step = AUDIO_OUTPUT_RATE / 60;
  int frames_due = 0;
  long frames_rendered = 0;
  std::vector<float> block(AUDIO_OUTPUT_FRAMES * 2);
  std::vector<double> sync_ms, sync_cpu_ms;
  double mix_ms = 0.0, mix_cpu_ms = 0.0;
  for (int t = 0; t < steps; t++) {
    mrb_value tick = mrb_int_value(mrb, t);
    mrb_funcall_argv(mrb, mrb_top_self(mrb), game_tick, 1, &tick);
    const double a = now_ms(), a_cpu = cpu_ms();
    audio_sync_sources(mrb, runtime, no_exception);
    const double b = now_ms(), b_cpu = cpu_ms();
    for (frames_due += frames_per_step; frames_due >= AUDIO_OUTPUT_FRAMES; frames_due -= AUDIO_OUTPUT_FRAMES) {
      audio_output_render(block.data(), AUDIO_OUTPUT_FRAMES);
      frames_rendered += AUDIO_OUTPUT_FRAMES;
    }
    mix_ms += now_ms() - b;
    mix_cpu_ms += cpu_ms() - b_cpu;
    sync_ms.push_back(b - a);
    sync_cpu_ms.push_back(b_cpu - a_cpu);
  }
  const size_t live = audio_live_count();
  const double first_ms = sync_ms.front();
  std::sort(sync_ms.begin(), sync_ms.end());
  std::sort(sync_cpu_ms.begin(), sync_cpu_ms.end());
  const double played_ms = frames_rendered * 1000.0 / AUDIO_OUTPUT_RATE;
  std::printf("audio_sync_sources, %zu live entries (8 generators), each changed every step:\n", live);
  std::printf("  median %.3f ms (cpu %.3f ms), 95th percentile %.3f ms (cpu %.3f ms); the first step, starting "
              "them all, %.3f ms\n",
              sync_ms[sync_ms.size() / 2], sync_cpu_ms[sync_cpu_ms.size() / 2], sync_ms[sync_ms.size() * 95 / 100],
              sync_cpu_ms[sync_cpu_ms.size() * 95 / 100], first_ms);
  std::printf("mixing %zu sources on the loopback device: %.2f%% of a core by cpu time (%.1f ms for %.0f ms of sound; "
              "%.2f%% by the wall clock)\n",
              live, 100.0 * mix_cpu_ms / played_ms, mix_cpu_ms, played_ms, 100.0 * mix_ms / played_ms);
  audio_quit();
  mrb_close(mrb);
  PHYSFS_deinit();
  return live == 256 ? 0 : 1;
}
