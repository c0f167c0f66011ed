// Images that cannot be loaded are told in the log once per path with the
// reason, however often and in however many ways they are asked for, and told
// again only after they have loaded since; the fallback picture is drawn
// meanwhile. What is told is bounded and safe to tell from several threads.
#include "render/image_report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "render/measure.h"
#include "tests/render/resource_fixture.h"
#include "tests/services/log_capture.h"

namespace {

const char kNotAnImage[] = "Image not of any known type, or corrupt";

std::string told_line(const std::string &path, const std::string &reason) {
  return "Image '" + path + "' can't be loaded: " + reason + ".";
}

class ImageReportTest : public ResourceTest {
 protected:
  void SetUp() override {
    ResourceTest::SetUp();
    ASSERT_EQ(log_init(), 1);
    take_log();
    png = make_png(coordinate_pixels(4, 3), 4, 3);
  }

  void TearDown() override {
    log_quit();
    ResourceTest::TearDown();
  }

  // The texts logged since the last call, each checked to be a warning of the renderer.
  std::vector<std::string> told() {
    std::vector<std::string> texts;
    for (const CapturedLine &line : take_log()) {
      EXPECT_EQ(line.level, (uint32_t)LOG_WARN) << line.text;
      EXPECT_EQ(line.subsystem, "Render") << line.text;
      texts.push_back(line.text);
    }
    return texts;
  }

  // Looks path up as drawing does, frames times; 1 when every lookup drew the fallback picture.
  bool draw_frames(const char *path, int frames) {
    bool fallback = true;
    for (int i = 0; i < frames; i++) fallback = lookup_texture_locked(rc, path) == rc->fallback_texture && fallback;
    return fallback;
  }

  // What unloading a sprite does: the next lookup loads the file again.
  void unload(const char *path) {
    texture_map_entry *entry = lookup_texture_no_fallback(rc, path);
    ASSERT_NE(entry, nullptr);
    if (entry->texture) SDL_DestroyTexture(entry->texture);
    entry->texture = nullptr;
  }

  std::string png;
};

TEST_F(ImageReportTest, AnImageDrawnEveryFrameIsToldOnceWithItsReason) {
  dir.write("sprites/broken.png", "This text is no image.");
  dir.write("sprites/good.png", png);
  for (int frame = 0; frame < 100; frame++) {
    ASSERT_TRUE(draw_frames("sprites/missing.png", 1));
    ASSERT_TRUE(draw_frames("sprites/broken.png", 1));
    ASSERT_FALSE(draw_frames("sprites/good.png", 1));
  }
  EXPECT_EQ(told(), (std::vector<std::string>{told_line("sprites/missing.png", "no such file"),
                                              told_line("sprites/broken.png", kNotAnImage)}));
}

// The file appears, loads, is damaged and reloaded, loads again and goes:
// each failure after a load is told, no failure in a row twice.
TEST_F(ImageReportTest, AnImageIsToldAgainOnlyAfterItHasLoaded) {
  const char *path = "sprites/late.png";
  EXPECT_TRUE(draw_frames(path, 3));
  EXPECT_EQ(told(), std::vector<std::string>{told_line(path, "no such file")});
  dir.write(path, "not yet an image");  // another reason, but no load in between
  EXPECT_TRUE(draw_frames(path, 3));
  EXPECT_TRUE(told().empty());

  dir.write(path, png);
  EXPECT_FALSE(draw_frames(path, 3));
  dir.write(path, "damaged");  // the texture stays until the sprite is unloaded
  EXPECT_FALSE(draw_frames(path, 3));
  EXPECT_TRUE(told().empty());
  unload(path);
  EXPECT_TRUE(draw_frames(path, 3));
  EXPECT_EQ(told(), std::vector<std::string>{told_line(path, kNotAnImage)});

  dir.write(path, png);
  EXPECT_FALSE(draw_frames(path, 3));
  unload(path);
  ASSERT_EQ(std::remove(dir.file(path).c_str()), 0);
  EXPECT_TRUE(draw_frames(path, 3));
  EXPECT_EQ(told(), std::vector<std::string>{told_line(path, "no such file")});
}

// Measuring tells nothing: a name measured may be a pixel array or render
// target the main thread has not made yet. Drawing and the window icon
// (image_report_load) tell one line between them, and a load by either
// counts for both.
TEST_F(ImageReportTest, MeasuringTellsNothingAndTheTellersShareWhatWasTold) {
  dir.write("broken.png", "no image");
  for (const char *path : {"missing.png", "broken.png", "dots"}) {
    int w = 0, h = 0;
    for (int i = 0; i < 5; i++) EXPECT_EQ(measure_sprite(rc, path, &w, &h), 1) << path;
    EXPECT_EQ(w, FALLBACK_TEXTURE_SIZE) << path;
  }
  EXPECT_TRUE(told().empty());
  for (int i = 0; i < 5; i++) {
    int w = -1, h = -1;
    EXPECT_EQ(image_report_load("missing.png", &w, &h), nullptr);
    EXPECT_EQ(w, 0);
    EXPECT_STREQ(SDL_GetError(), "no such file");  // left for the caller, as load_image leaves it
    EXPECT_TRUE(draw_frames("missing.png", 1));
    EXPECT_TRUE(draw_frames("broken.png", 1));
    EXPECT_EQ(image_report_load("broken.png", nullptr, nullptr), nullptr);
  }
  EXPECT_EQ(told(), (std::vector<std::string>{told_line("missing.png", "no such file"),
                                              told_line("broken.png", kNotAnImage)}));
  dir.write("broken.png", png);
  uint8_t *pixels = image_report_load("broken.png", nullptr, nullptr);
  EXPECT_NE(pixels, nullptr);
  free_image(pixels);
  dir.write("broken.png", "no image again");
  EXPECT_TRUE(draw_frames("broken.png", 2));
  EXPECT_EQ(told(), std::vector<std::string>{told_line("broken.png", kNotAnImage)});
}

// A game asking for ever new missing paths: the first IMAGE_REPORT_PATHS are
// told and kept, then one line says the rest are not, until one loads.
TEST_F(ImageReportTest, ThePathsKeptAreCapped) {
  auto gone = [](int i) { return "gone/" + std::to_string(i) + ".png"; };
  const std::string full =
      "More than " + std::to_string(IMAGE_REPORT_PATHS) +
      " images can't be loaded: further ones are not told until one of those loads.";
  for (int round = 0; round < 2; round++) {
    for (int i = 0; i < IMAGE_REPORT_PATHS + 50; i++) EXPECT_EQ(image_report_load(gone(i).c_str(), nullptr, nullptr), nullptr);
    const std::vector<std::string> lines = told();
    if (round == 0) {
      ASSERT_EQ(lines.size(), (size_t)IMAGE_REPORT_PATHS + 1);
      EXPECT_EQ(lines.front(), told_line(gone(0), "no such file"));
      EXPECT_EQ(lines[IMAGE_REPORT_PATHS - 1], told_line(gone(IMAGE_REPORT_PATHS - 1), "no such file"));
      EXPECT_EQ(lines.back(), full);
    } else {
      EXPECT_TRUE(lines.empty()) << lines.size() << " lines, the first: " << lines.front();
    }
  }
  dir.write(gone(7), png);
  uint8_t *pixels = image_report_load(gone(7).c_str(), nullptr, nullptr);
  ASSERT_NE(pixels, nullptr);
  free_image(pixels);
  for (int i = IMAGE_REPORT_PATHS; i < IMAGE_REPORT_PATHS + 2; i++) image_report_load(gone(i).c_str(), nullptr, nullptr);
  EXPECT_EQ(told(), std::vector<std::string>{told_line(gone(IMAGE_REPORT_PATHS), "no such file")});
}

// Told from several threads at once, each path is still told once: the
// threads start together and tell the same paths in a tight loop.
TEST_F(ImageReportTest, ThreadsTellingAtOnceTellEachPathOnce) {
  const int kPaths = 64, kThreads = 4;
  std::vector<std::string> paths;
  for (int p = 0; p < kPaths; p++) paths.push_back("threads/" + std::to_string(p) + ".png");
  struct Shared {
    SDL_atomic_t waiting;
    const std::vector<std::string> *paths;
  } shared;
  SDL_AtomicSet(&shared.waiting, kThreads);
  shared.paths = &paths;
  // SDL's threads, since SDL frees a thread's error text only for its own.
  auto tell = [](void *data) -> int {
    Shared *shared = static_cast<Shared *>(data);
    SDL_SetError("gone");  // each thread has its own
    SDL_AtomicAdd(&shared->waiting, -1);
    while (SDL_AtomicGet(&shared->waiting) > 0) {
    }
    for (int round = 0; round < 2000; round++) {
      for (const std::string &path : *shared->paths) image_report_result(path.c_str(), 0);
    }
    return 0;
  };
  std::vector<SDL_Thread *> threads;
  for (int t = 0; t < kThreads; t++) {
    SDL_Thread *thread = SDL_CreateThread(tell, "teller", &shared);
    if (!thread) {
      SDL_AtomicSet(&shared.waiting, 0);  // the ones started go on
      for (SDL_Thread *started : threads) SDL_WaitThread(started, NULL);
      FAIL() << "no thread: " << SDL_GetError();
    }
    threads.push_back(thread);
  }
  for (SDL_Thread *thread : threads) SDL_WaitThread(thread, NULL);
  const std::vector<std::string> lines = told();
  std::set<std::string> expected;
  for (const std::string &path : paths) expected.insert(told_line(path, "gone"));
  EXPECT_EQ(lines.size(), (size_t)kPaths);
  EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()), expected);
}

}  // namespace
