// The render-stream recorder with real janitor workers writing into a
// scratch write directory: the file's layout, when recording is decided,
// and what happens to streams when nothing can be written.
#include <gtest/gtest.h>

#include <physfs.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstring>
#include <string>

#include "render/renderstream.h"
#include "services/cvar.h"
#include "services/janitor.h"
#include "tests/support/temp_dir.h"

namespace {

// Each test starts the janitor's workers itself, except the one about refused jobs, which runs
// with none; SetUp brings up SDL, cvars, the stream pool and the recorder in that order, and
// TearDown takes them down in reverse.
class RenderStreamTest : public VfsTest {
 protected:
  void SetUp() override {
    VfsTest::SetUp();
    ASSERT_EQ(SDL_Init(0), 0);
    cvar_init();
    ASSERT_TRUE(threadstream_init());
    ASSERT_TRUE(renderstream_init());
  }
  void TearDown() override {
    // Quitting the janitor first lets its queued write jobs finish, as drain relies on, before the
    // recorder and the stream pool are shut down.
    janitor_quit();
    renderstream_quit();
    threadstream_quit();
    cvar_quit();
    SDL_Quit();
    VfsTest::TearDown();
  }

  // A scene carrying one marker word after its header.
  static threadstream *scene(uint32_t marker) {
    threadstream *ts = threadstream_allocate();
    threadstream_pack_scene_header(ts);
    threadstream_pack_int(ts, marker);
    return ts;
  }
  // Lets the writer finish every job queued so far.
  void drain() {
    janitor_quit();
    ASSERT_TRUE(janitor_init());
  }

  // memcpy reads the four bytes in host order without needing an aligned address.
  static uint32_t u32(const std::string &bytes, size_t offset) {
    uint32_t v = 0;
    memcpy(&v, bytes.data() + offset, 4);
    return v;
  }
};

TEST_F(RenderStreamTest, WithoutAFileNameNothingIsWrittenAndScenesGoBackToThePool) {
  ASSERT_TRUE(janitor_init());
  threadstream *first = scene(1);
  renderstream_queue_scene(first);
  drain();
  EXPECT_EQ(renderstream_recording(), 0);
  EXPECT_TRUE(cvar_islocked("renderstream.filename"));

  // Decided: later scenes skip the writer and are pooled at once.
  threadstream *second = scene(2);
  renderstream_queue_scene(second);
  // The pool hands back the stream it received last, so getting second here shows it went back to
  // the pool at once.
  threadstream *again = threadstream_allocate();
  EXPECT_EQ(again, second);
  threadstream_free(again);
  // A null scene is also accepted.
  renderstream_queue_scene(nullptr);
}

// The file holds 8 magic bytes, a u32 at offset 8, then records, each a u32 length n followed by n
// bytes of stamp, kind and payload; the records here start at 12, 28 (12 + 4 + 12) and 8232 (28 +
// 4 + 8200), so the file ends at 8248.
TEST_F(RenderStreamTest, ScenesAndAudioMixesAreRecordedInArrivalOrderUpToTheFilesEnd) {
  ASSERT_TRUE(cvar_set("renderstream.filename", "capture.hvr"));
  ASSERT_TRUE(janitor_init());
  threadstream *a = scene(0xA);
  threadstream_stamp_scene(a, 5);
  renderstream_queue_scene(a);
  float mix[2048];
  for (int i = 0; i < 2048; i++) mix[i] = (float)i / 2048.0f;
  // The length is in bytes: 2048 floats give 8192 bytes, so this record's length is 8 + 8192.
  final_audio_mix(nullptr, mix, sizeof(mix));
  renderstream_queue_scene(scene(0xB));
  drain();
  EXPECT_EQ(renderstream_recording(), 1);
  // Closing the recorder here makes the file complete before it is read; TearDown calls
  // renderstream_quit again.
  renderstream_quit();

  const std::string file = dir.read("capture.hvr");
  ASSERT_GE(file.size(), 12u);
  EXPECT_EQ(file.substr(0, 8), "HVRENDER");
  EXPECT_EQ(u32(file, 8), 3u);

  struct Record {
    uint32_t length, stamp, kind;
  };
  std::vector<Record> records;
  size_t at = 12;
  while (at + 4 <= file.size()) {
    const uint32_t n = u32(file, at);
    ASSERT_LE(at + 4 + n, file.size());
    records.push_back({n, u32(file, at + 4), u32(file, at + 8)});
    if (n == 12) {
      // records.size() is 1 only for the record pushed just above, the first scene.
      EXPECT_EQ(u32(file, at + 12), records.size() == 1 ? 0xAu : 0xBu);
    }
    if (n == 8 + sizeof(mix)) {
      EXPECT_EQ(memcmp(file.data() + at + 12, mix, sizeof(mix)), 0);
    }
    at += 4 + n;
  }
  EXPECT_EQ(at, file.size()) << "the last record ends exactly at the end of the file";
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].length, 12u);
  EXPECT_EQ(records[0].stamp, 5u);
  EXPECT_EQ(records[0].kind, 1u);
  EXPECT_EQ(records[1].length, 8u + sizeof(mix));
  EXPECT_EQ(records[1].kind, 0u);
  EXPECT_EQ(records[2].kind, 1u);
}

TEST_F(RenderStreamTest, TheFileNameCannotChangeOnceTheFirstSceneLeftTheScreen) {
  ASSERT_TRUE(janitor_init());
  renderstream_queue_scene(scene(1));
  drain();
  // The first drained scene locked the cvar, so the set is refused and nothing is written under
  // the new name.
  EXPECT_FALSE(cvar_set("renderstream.filename", "late.hvr"));
  renderstream_queue_scene(scene(2));
  drain();
  EXPECT_FALSE(dir.exists("late.hvr"));
}

// Without janitor_init no job is accepted, so each stream must come straight back to the pool.
TEST_F(RenderStreamTest, AJobTheJanitorRefusesGivesItsStreamBack) {
  // No worker runs: neither a scene nor an audio block may be lost from the pool.
  ASSERT_TRUE(cvar_set("renderstream.filename", "never.hvr"));
  threadstream *s = scene(1);
  renderstream_queue_scene(s);
  EXPECT_EQ(threadstream_allocate(), s);
  threadstream_free(s);
  const float block[4] = {0, 0, 0, 0};
  final_audio_mix(nullptr, block, sizeof(block));
  EXPECT_EQ(threadstream_allocate(), s) << "the audio block's stream came back too";
  threadstream_free(s);
  EXPECT_FALSE(dir.exists("never.hvr"));
}

TEST_F(RenderStreamTest, AFailedWriteDeletesTheFileAndStopsRecording) {
  // A file-size limit stands in for a full disk: writes past it fail.
  signal(SIGXFSZ, SIG_IGN);
  struct rlimit before;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  struct rlimit limit = {4096, before.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  ASSERT_TRUE(cvar_set("renderstream.filename", "full.hvr"));
  ASSERT_TRUE(janitor_init());
  // Six records of over a thousand bytes each cannot all fit under 4096 bytes, so one of the
  // writes fails.
  for (int i = 0; i < 6; i++) {
    threadstream *big = scene(i);
    std::string filler(1000, 'x');
    threadstream_pack_bytes(big, filler.data(), filler.size());
    renderstream_queue_scene(big);
  }
  drain();
  // The limit is restored before the checks, so a failing ASSERT cannot leave it in place for
  // later tests.
  setrlimit(RLIMIT_FSIZE, &before);
  EXPECT_EQ(renderstream_recording(), 0);
  EXPECT_FALSE(dir.exists("full.hvr"));
  threadstream *after = scene(9);
  renderstream_queue_scene(after);
  EXPECT_EQ(threadstream_allocate(), after) << "recycled at once";
  threadstream_free(after);
}

TEST(RenderStreamOrigin, IsFixedOnceAcrossThreadsAndNeverZero) {
  // Several threads race for the first use; all see the same origin.
  static uint32_t seen[4];
  SDL_Thread *threads[4];
  for (int i = 0; i < 4; i++) {
    threads[i] = SDL_CreateThread(
        [](void *slot) -> int {
          *(uint32_t *)slot = renderstream_tick_offset();
          return 0;
        },
        "origin", &seen[i]);
  }
  for (SDL_Thread *t : threads) SDL_WaitThread(t, nullptr);
  EXPECT_NE(seen[0], 0u);
  for (uint32_t v : seen) EXPECT_EQ(v, seen[0]);
  // After two milliseconds the tick count has moved on, so an equal result shows the offset was
  // fixed once, not read again.
  SDL_Delay(2);
  EXPECT_EQ(renderstream_tick_offset(), seen[0]);
}

}  // namespace
