#include "services/fps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Rhythm {
  const char *name;
  uint32_t start_ms;     // the millisecond clock at the first frame
  uint32_t frame_ms;     // constant time between frames
  uint32_t settled_fps;  // the figure once eight windows have closed
};

// The first call sees the whole time since the clock began as one closed
// window; after eight further windows that slot is gone and the figure is
// the rhythm's rate. No window is shorter than 125 ms, so 8 * 125 ms plus
// one frame covers the eight windows at any rhythm below 125 ms.
TEST(FpsIterationTest, SettlesAtTheRateOfAConstantRhythm) {
  const std::vector<Rhythm> rhythms = {
      {"16 ms (62.5 rounds up)", 5000, 16, 63},
      {"10 ms", 5000, 10, 100},
      {"33 ms", 5000, 33, 30},
      {"50 ms", 0, 50, 20},
      {"500 ms, one frame per window", 5000, 500, 2},
      {"16 ms across the clock's wrap", 0xFFFFFFFFu - 700, 16, 63},
  };
  for (const Rhythm &r : rhythms) {
    SCOPED_TRACE(r.name);
    FpsCounter c{};
    const uint32_t settle_after_ms = 8 * (r.frame_ms > 125 ? r.frame_ms : 125 + r.frame_ms) + r.frame_ms;
    for (uint32_t i = 0; i < 400; i++) {
      const uint32_t now = r.start_ms + i * r.frame_ms;
      const uint32_t fps = fps_iteration_at(&c, now);
      if (i * r.frame_ms >= settle_after_ms) {
        ASSERT_EQ(fps, r.settled_fps) << "frame " << i;
      }
    }
  }
}

TEST(FpsIterationTest, FirstFrameCountsTheTimeSinceTheClockBegan) {
  FpsCounter c{};
  EXPECT_EQ(fps_iteration_at(&c, 5000), 0u);  // 1 frame in 5 s rounds to 0
  FpsCounter d{};
  EXPECT_EQ(fps_iteration_at(&d, 400), 3u);   // 1 frame in 0.4 s is 2.5
}

TEST(FpsIterationTest, NoTimePassedGivesZero) {
  FpsCounter c{};
  EXPECT_EQ(fps_iteration_at(&c, 0), 0u);
  EXPECT_EQ(fps_iteration_at(&c, 0), 0u);
}

TEST(FpsIterationTest, FollowsAChangeOfRhythmWithinAboutOneSecond) {
  FpsCounter c{};
  uint32_t now = 1000;
  for (int i = 0; i < 200; i++) fps_iteration_at(&c, now += 16);
  EXPECT_EQ(fps_iteration_at(&c, now += 16), 63u);
  // Half the rate: the figure falls while old windows remain, then holds.
  uint32_t fps = 0;
  for (int i = 0; i < 100; i++) fps = fps_iteration_at(&c, now += 32);
  EXPECT_EQ(fps, 31u);  // 31.25
}

TEST(FpsIterationTest, ClosedWindowsFillTheEightSlotsInTurn) {
  FpsCounter c{};
  uint32_t now = 0;
  for (int i = 0; i < 9 * 8; i++) fps_iteration_at(&c, now += 16);
  // Nine windows of 8 frames in 128 ms closed (the first from clock 0):
  // every slot holds one, the index has wrapped once.
  EXPECT_EQ(c.index, 1);
  for (int s = 0; s < 8; s++) {
    EXPECT_EQ(c.ms[s], 128u) << s;
    EXPECT_EQ(c.frames[s], 8u) << s;
  }
  EXPECT_EQ(c.ms_sum, 8u * 128u);
  EXPECT_EQ(c.frames_sum, 64u);
  EXPECT_EQ(c.window_frames, 0u);
}

}  // namespace
