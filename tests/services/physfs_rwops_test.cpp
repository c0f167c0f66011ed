/*
 * Tests the SDL_RWops adapter over PhysicsFS files inside VfsTest's mounted scratch directory.
 * Each case opens a file, usually the ten-digit "ten.bin" written in SetUp, drives it through
 * SDL's RWops entry points, and checks both return values and SDL's error text. Read streams come
 * from PHYSFSRWOPS_openRead. open_write_stream assembles a write stream from the same exported
 * callbacks. The last case hands a stream to SDL_LoadWAV_RW, which reads, seeks and closes it
 * itself.
 */
#include "services/physfs_rwops.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <physfs.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

// The text the adapter is expected to leave in SDL's error: the fixed prefix followed by
// PhysicsFS's own message for the code.
std::string physfs_error(const char *code_text) { return std::string("PhysicsFS error: ") + code_text; }

class PhysfsRwopsTest : public VfsTest {
 protected:
  void SetUp() override {
    VfsTest::SetUp();
    // Byte i of the file is the digit i, so a read can be checked by content: reading 4 bytes from
    // offset 6 must give "6789".
    dir.write("ten.bin", "0123456789");
  }
};

TEST_F(PhysfsRwopsTest, OpeningAMissingFileFailsWithTheFileSystemsMessage) {
  // Cleared first so the message checked below can only come from this open.
  SDL_ClearError();
  EXPECT_EQ(PHYSFSRWOPS_openRead("missing.bin"), nullptr);
  EXPECT_EQ(std::string(SDL_GetError()), physfs_error(PHYSFS_getErrorByCode(PHYSFS_ERR_NOT_FOUND)));
}

TEST_F(PhysfsRwopsTest, SizeIsTheFileLength) {
  SDL_RWops *rw = PHYSFSRWOPS_openRead("ten.bin");
  ASSERT_NE(rw, nullptr);
  EXPECT_EQ(SDL_RWsize(rw), 10);
  EXPECT_EQ(SDL_RWclose(rw), 0);
}

// One seek call and its expected outcome: result is the new position or -1, and a null error means
// SDL's error text must stay empty.
struct SeekStep {
  Sint64 offset;
  int whence;
  Sint64 result;
  const char *error;  // SDL's error text after a failure
};

TEST_F(PhysfsRwopsTest, SeekMovesFromStartCurrentAndEndAndRefusesBadRequests) {
  // The steps share one stream, so each starts where the previous left it: SET 3 then CUR 2 gives
  // 5, and CUR -5 then lands on 0. Whence 3 and -1 are neither SET, CUR nor END. INT64_MAX added
  // to position 7 or to the end at 10 goes past the signed 64-bit range.
  const std::vector<SeekStep> steps = {
      {3, RW_SEEK_SET, 3, nullptr},
      {2, RW_SEEK_CUR, 5, nullptr},
      {0, RW_SEEK_CUR, 5, nullptr},  // a position query
      {-5, RW_SEEK_CUR, 0, nullptr},
      {-1, RW_SEEK_CUR, -1, "Attempt to seek past start of file."},
      {0, RW_SEEK_CUR, 0, nullptr},  // a failed seek leaves the position
      {-4, RW_SEEK_END, 6, nullptr},
      {0, RW_SEEK_END, 10, nullptr},
      {-10, RW_SEEK_END, 0, nullptr},
      {5, RW_SEEK_END, 15, nullptr},  // past the end is the file system's call: a directory allows it
      {-11, RW_SEEK_END, -1, "Attempt to seek past start of file."},
      {-1, RW_SEEK_SET, -1, "Attempt to seek past start of file."},
      {7, RW_SEEK_SET, 7, nullptr},
      {0, 3, -1, "Invalid 'whence' parameter."},
      {0, -1, -1, "Invalid 'whence' parameter."},
      {0, RW_SEEK_CUR, 7, nullptr},
      {INT64_MAX, RW_SEEK_CUR, -1, "Attempt to seek past end of file."},
      {INT64_MAX, RW_SEEK_END, -1, "Attempt to seek past end of file."},
  };
  SDL_RWops *rw = PHYSFSRWOPS_openRead("ten.bin");
  ASSERT_NE(rw, nullptr);
  for (size_t i = 0; i < steps.size(); i++) {
    const SeekStep &s = steps[i];
    SCOPED_TRACE("step " + std::to_string(i));
    // Cleared on every step so a message left by an earlier failing step cannot show up on a later
    // successful one.
    SDL_ClearError();
    EXPECT_EQ(SDL_RWseek(rw, s.offset, s.whence), s.result);
    EXPECT_EQ(std::string(SDL_GetError()), s.error ? s.error : "");
  }
  EXPECT_EQ(SDL_RWclose(rw), 0);
}

TEST_F(PhysfsRwopsTest, SeekThenReadReadsFromThere) {
  SDL_RWops *rw = PHYSFSRWOPS_openRead("ten.bin");
  ASSERT_NE(rw, nullptr);
  char buf[8] = {};
  ASSERT_EQ(SDL_RWseek(rw, -4, RW_SEEK_END), 6);
  EXPECT_EQ(SDL_RWread(rw, buf, 1, 4), 4u);
  EXPECT_EQ(std::string(buf, 4), "6789");
  ASSERT_EQ(SDL_RWseek(rw, 2, RW_SEEK_SET), 2);
  // One object of two bytes is read, "23", leaving the position at 2 + 2 = 4.
  EXPECT_EQ(SDL_RWread(rw, buf, 2, 1), 1u);
  EXPECT_EQ(std::string(buf, 2), "23");
  EXPECT_EQ(SDL_RWtell(rw), 4);
  EXPECT_EQ(SDL_RWclose(rw), 0);
}

TEST_F(PhysfsRwopsTest, ReadCountsWholeObjectsAndAShortReadAtTheEndIsNoError) {
  SDL_RWops *rw = PHYSFSRWOPS_openRead("ten.bin");
  ASSERT_NE(rw, nullptr);
  char buf[16] = {};
  SDL_ClearError();
  // Two 4-byte objects take 8 bytes; the result counts objects, not bytes.
  EXPECT_EQ(SDL_RWread(rw, buf, 4, 2), 2u);
  EXPECT_EQ(std::string(buf, 8), "01234567");
  EXPECT_EQ(SDL_RWread(rw, buf, 4, 2), 0u);  // only "89" was left: no whole object
  EXPECT_EQ(std::string(buf, 2), "89");
  EXPECT_EQ(SDL_RWread(rw, buf, 1, 5), 0u);  // at the end
  // Neither the partial object nor the read at the end set an error.
  EXPECT_STREQ(SDL_GetError(), "");

  ASSERT_EQ(SDL_RWseek(rw, 7, RW_SEEK_SET), 7);
  // Sixteen 1-byte objects are asked for at position 7, and only the 3 remaining come back.
  EXPECT_EQ(SDL_RWread(rw, buf, 1, 16), 3u);
  EXPECT_EQ(std::string(buf, 3), "789");
  ASSERT_EQ(SDL_RWseek(rw, 0, RW_SEEK_SET), 0);
  EXPECT_EQ(SDL_RWread(rw, buf, 0, 4), 0u);  // size 0 reads nothing
  EXPECT_EQ(SDL_RWtell(rw), 0);
  EXPECT_EQ(SDL_RWclose(rw), 0);
}

TEST_F(PhysfsRwopsTest, WriteToAReadStreamWritesNoObject) {
  SDL_RWops *rw = PHYSFSRWOPS_openRead("ten.bin");
  ASSERT_NE(rw, nullptr);
  SDL_ClearError();
  // The file system reports -1 bytes here; as a count of objects that must
  // not turn into a huge number.
  EXPECT_EQ(SDL_RWwrite(rw, "abcd", 1, 4), 0u);
  // The failure carries PhysicsFS's reason for refusing a write on a handle opened for reading.
  EXPECT_EQ(std::string(SDL_GetError()), physfs_error(PHYSFS_getErrorByCode(PHYSFS_ERR_OPEN_FOR_READING)));
  EXPECT_EQ(SDL_RWwrite(rw, "abcd", 2, 2), 0u);
  EXPECT_EQ(SDL_RWclose(rw), 0);
  // The file on disk is unchanged by either attempt.
  EXPECT_EQ(dir.read("ten.bin"), "0123456789");
}

// The stream's functions over a file opened for writing: a stream built by
// hand the way PHYSFSRWOPS_openRead builds one.
SDL_RWops *open_write_stream(const char *path) {
  // Opened relative to the write directory VfsTest set, which is the scratch directory.
  PHYSFS_File *file = PHYSFS_openWrite(path);
  if (!file) return nullptr;
  SDL_RWops *rw = SDL_AllocRW();
  rw->size = PHYSFSRWOPS_size;
  rw->seek = PHYSFSRWOPS_seek;
  rw->read = PHYSFSRWOPS_read;
  rw->write = PHYSFSRWOPS_write;
  rw->close = PHYSFSRWOPS_close;
  rw->type = SDL_RWOPS_UNKNOWN;
  // The callbacks find the PhysicsFS handle through data1.
  rw->hidden.unknown.data1 = file;
  return rw;
}

TEST_F(PhysfsRwopsTest, WriteReturnsTheNumberOfObjectsWritten) {
  SDL_RWops *rw = open_write_stream("out.bin");
  ASSERT_NE(rw, nullptr);
  // 4 × 2 writes "abcdefgh". The next call writes 3 × 3 = 9 bytes, so the file below is 17 bytes.
  EXPECT_EQ(SDL_RWwrite(rw, "abcdefgh", 4, 2), 2u);
  EXPECT_EQ(SDL_RWwrite(rw, "ABCDEFGHI", 3, 3), 3u);
  EXPECT_EQ(SDL_RWwrite(rw, "zz", 0, 2), 0u);  // size 0: nothing, and no division by it
  // A count of 0 writes nothing either.
  EXPECT_EQ(SDL_RWwrite(rw, "zz", 2, 0), 0u);
  EXPECT_EQ(SDL_RWclose(rw), 0);
  EXPECT_EQ(dir.read("out.bin"), "abcdefghABCDEFGHI");
}

// A mono 16-bit WAV of four samples, loaded by SDL through the stream: the
// way the audio engine consumes it (read, seek, close by SDL).
TEST_F(PhysfsRwopsTest, SdlLoadsAWavThroughTheStream) {
  // Both encoders write least significant byte first, as RIFF fields are stored.
  auto u32 = [](uint32_t v) { return std::string{(char)(v & 0xFF), (char)((v >> 8) & 0xFF), (char)((v >> 16) & 0xFF), (char)(v >> 24)}; };
  auto u16 = [](uint16_t v) { return std::string{(char)(v & 0xFF), (char)(v >> 8)}; };
  const std::string samples = u16(1) + u16(2) + u16(0xFFFF) + u16(0x8000);
  // Format 1 (PCM), 1 channel, 8000 Hz, byte rate 8000 × 2 = 16000, block align 2, 16 bits per
  // sample.
  std::string fmt = u16(1) + u16(1) + u32(8000) + u32(16000) + u16(2) + u16(16);
  std::string wav = "WAVE" + std::string("fmt ") + u32((uint32_t)fmt.size()) + fmt + "data" +
                    u32((uint32_t)samples.size()) + samples;
  // The RIFF size counts everything after its own field, so it is computed only once the rest is
  // assembled.
  wav = "RIFF" + u32((uint32_t)wav.size()) + wav;
  dir.write("sounds/tiny.wav", wav);

  SDL_RWops *rw = PHYSFSRWOPS_openRead("sounds/tiny.wav");
  ASSERT_NE(rw, nullptr);
  SDL_AudioSpec audio;
  Uint8 *buf = nullptr;
  Uint32 len = 0;
  // freesrc 1 gives the stream to SDL to close, so this case never calls SDL_RWclose.
  ASSERT_NE(SDL_LoadWAV_RW(rw, 1, &audio, &buf, &len), nullptr) << SDL_GetError();
  EXPECT_EQ(audio.freq, 8000);
  EXPECT_EQ(audio.channels, 1);
  EXPECT_EQ(audio.format, AUDIO_S16LSB);
  // Four 16-bit samples are 8 bytes.
  ASSERT_EQ(len, samples.size());
  EXPECT_EQ(std::string((const char *)buf, len), samples);
  SDL_FreeWAV(buf);
}

}  // namespace
