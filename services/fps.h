#pragma once
// A frames-per-second figure over the last eight closed windows of at least
// 125 ms each plus the window still open (about one second). Each counter
// belongs to one thread; zero-initialise it before the first frame.
#include <cstdint>

struct FpsCounter {
  uint32_t ms_sum;         // milliseconds of the eight closed windows
  uint32_t frames_sum;     // frames of the eight closed windows
  uint32_t window_start;   // millisecond clock when the open window began
  uint32_t window_frames;  // frames counted in the open window
  uint32_t ms[8];          // length of each closed window
  uint32_t frames[8];      // frames of each closed window
  int32_t index;           // the slot the next closed window replaces (0 to 7)
};

// Counts one frame at SDL's millisecond clock; the current rate, rounded
// to the nearest whole frame (0 while no time has passed).
uint32_t fps_iteration(FpsCounter *c);
// The same at the given millisecond clock value: the clock that
// fps_iteration reads, passed in (tests drive it with a fixed rhythm).
uint32_t fps_iteration_at(FpsCounter *c, uint32_t now_ms);
