// The screenshot writer with real janitor workers: the picture is keyed,
// encoded and written on the janitor while the caller goes on, and the file
// appears whole under its name.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstring>
#include <string>
#include <vector>

#include "render/image.h"
#include "render/screenshot_writer.h"
#include "services/janitor.h"
#include "tests/support/janitor_gate.h"
#include "tests/support/temp_dir.h"

namespace {

class ScreenshotWriterTest : public VfsTest {
 protected:
  void SetUp() override {
    VfsTest::SetUp();
    ASSERT_EQ(SDL_Init(0), 0);
    ASSERT_TRUE(screenshot_writer_init());
    ASSERT_TRUE(janitor_init());
  }
  void TearDown() override {
    screenshot_writer_quit();
    janitor_quit();
    SDL_Quit();
    VfsTest::TearDown();
  }

  // w x h pixels, SDL_malloc'd as submit wants them: pure black, and one red
  // and one dark grey pixel at the start.
  static uint8_t *picture(int w, int h) {
    uint8_t *p = (uint8_t *)SDL_malloc((size_t)w * h * 4);
    for (int i = 0; i < w * h; i++) {
      p[i * 4 + 0] = p[i * 4 + 1] = p[i * 4 + 2] = 0;
      p[i * 4 + 3] = 255;
    }
    const uint8_t red[4] = {255, 0, 0, 255}, grey[4] = {3, 3, 3, 255};
    memcpy(p, red, 4);
    memcpy(p + 4, grey, 4);
    return p;
  }

  // The names in the scratch directory's folder, sorted by the directory.
  std::vector<std::string> names(const std::string &folder) {
    std::vector<std::string> out;
    if (DIR *d = opendir(dir.file(folder).c_str())) {
      while (dirent *e = readdir(d))
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) out.push_back(e->d_name);
      closedir(d);
    }
    return out;
  }
};

TEST_F(ScreenshotWriterTest, TheCallerGoesOnWhileTheJanitorWritesThePicture) {
  JanitorGate gate;
  ASSERT_TRUE(gate.hold());

  const ScreenshotKey no_key = {-1, 0, 0, 0, 0};
  ASSERT_TRUE(screenshot_writer_submit(dir.path().c_str(), "shots/a.png", picture(64, 32), 64, 32, &no_key));
  EXPECT_FALSE(dir.exists("shots/a.png")) << "written on the caller's thread";

  gate.open();
  screenshot_writer_wait();
  int w = 0, h = 0;
  uint8_t *png = load_image("shots/a.png", &w, &h);
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 32);
  EXPECT_EQ(png[0], 255);
  EXPECT_EQ(png[3], 255);
  free_image(png);
  EXPECT_EQ(names("shots"), std::vector<std::string>{"a.png"}) << "the temporary file is left behind";
}

TEST_F(ScreenshotWriterTest, TheKeyColourWithItsToleranceSetsAlpha) {
  struct Case {
    const char *name;
    ScreenshotKey key;
    uint8_t red_alpha, grey_alpha, black_alpha;
  } cases[] = {
      {"black, exact", {0, 0, 0, 0, 0}, 255, 255, 0},
      {"black within 3", {3, 0, 0, 0, 9}, 255, 9, 9},
      {"red, channels clamped", {0, 300, -4, 0, 77}, 77, 255, 255},
      {"no key colour", {-1, 0, 0, 0, 0}, 255, 255, 255},
  };
  for (const Case &c : cases) {
    const std::string path = std::string(c.name) + ".png";
    ASSERT_TRUE(screenshot_writer_submit(dir.path().c_str(), path.c_str(), picture(4, 4), 4, 4, &c.key));
    screenshot_writer_wait();
    uint8_t *png = load_image(path.c_str(), nullptr, nullptr);
    ASSERT_NE(png, nullptr) << c.name;
    EXPECT_EQ(png[3], c.red_alpha) << c.name;
    EXPECT_EQ(png[7], c.grey_alpha) << c.name;
    EXPECT_EQ(png[15 * 4 + 3], c.black_alpha) << c.name;
    free_image(png);
  }
}

// The OpenGL renderer hands over its pixels in the order its canvas keeps
// them; the key colour is a game's R, G, B all the same.
TEST_F(ScreenshotWriterTest, PixelsGivenBlueFirstArePutInOrderBeforeTheyAreKeyed) {
  const ScreenshotKey blue = {0, 0, 0, 255, 7};
  // The first pixel's bytes 255, 0, 0 read blue first are pure blue.
  ASSERT_TRUE(screenshot_writer_submit(dir.path().c_str(), "bgra.png", picture(4, 4), 4, 4, &blue, 1));
  screenshot_writer_wait();
  uint8_t *png = load_image("bgra.png", nullptr, nullptr);
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(std::vector<int>(png, png + 4), (std::vector<int>{0, 0, 255, 7}));
  EXPECT_EQ(std::vector<int>(png + 4, png + 8), (std::vector<int>{3, 3, 3, 255}));
  free_image(png);
}

// Taking one full-screen picture a second, the render thread reads each
// into the pixels of the last one, whose memory is in place already.
TEST_F(ScreenshotWriterTest, AWrittenPicturesPixelsServeTheNextOfTheSameSizeOnly) {
  const ScreenshotKey no_key = {-1, 0, 0, 0, 0};
  uint8_t *first = screenshot_writer_buffer(8, 8);
  ASSERT_NE(first, nullptr);
  SDL_memset(first, 0, 8 * 8 * 4);
  ASSERT_TRUE(screenshot_writer_submit(dir.path().c_str(), "one.png", first, 8, 8, &no_key));
  screenshot_writer_wait();

  uint8_t *other_size = screenshot_writer_buffer(4, 8);
  EXPECT_NE(other_size, first);
  SDL_free(other_size);
  uint8_t *again = screenshot_writer_buffer(8, 8);
  EXPECT_EQ(again, first);
  uint8_t *while_lent = screenshot_writer_buffer(8, 8);
  EXPECT_NE(while_lent, again) << "one buffer lent twice";
  SDL_free(again);
  SDL_free(while_lent);
}

TEST_F(ScreenshotWriterTest, AnOldPictureIsReplacedWholeAndAFailedWriteIsNoSuccess) {
  const ScreenshotKey no_key = {-1, 0, 0, 0, 0};
  dir.write("shot.png", "old");
  ASSERT_TRUE(screenshot_writer_submit(dir.path().c_str(), "shot.png", picture(8, 8), 8, 8, &no_key));
  screenshot_writer_wait();
  EXPECT_TRUE(image_size("shot.png", nullptr, nullptr));

  // Without a janitor the work is done on the caller's thread, and its failure shows.
  janitor_quit();
  dir.write("taken/.keep", "");
  EXPECT_FALSE(screenshot_writer_submit(dir.path().c_str(), "taken", picture(8, 8), 8, 8, &no_key));
  EXPECT_FALSE(screenshot_writer_submit(dir.path().c_str(), "../out.png", picture(8, 8), 8, 8, &no_key));
  // A replacing write's temporary file is hidden beside its target.
  for (const std::string &name : names(".")) EXPECT_NE(name[0], '.') << name;
  EXPECT_TRUE(screenshot_writer_submit(dir.path().c_str(), "here.png", picture(8, 8), 8, 8, &no_key));
  EXPECT_TRUE(dir.exists("here.png"));
}

}  // namespace
