/*
 * Checks FFI::File as Ruby sees it over the scratch file system that FfiTest mounts. Reads give
 * bytes or nil, and writes land below the game or base folder. Paths and links that lead out are
 * refused with one warning each. Stat-style calls give -1 or nil for missing paths, and images
 * decode to one integer per pixel. Each case runs Ruby source through ruby() and compares the
 * inspected text, where an exception shows as "raised" followed by its class.
 */
#include <SDL.h>
#include <physfs.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bridge/ffi_file.h"
#include "tests/bridge/ffi_fixture.h"
#include "tests/render/resource_fixture.h"
#include "tests/services/log_capture.h"

namespace {

// Ruby source paired with the exact inspect text that ruby() must return for it.
struct RubyCase {
  const char *source;
  const char *expected;
};

class FfiFileTest : public FfiTest {};

TEST_F(FfiFileTest, ReadGivesTheBytesOrNil) {
  dir.write("empty.txt", "");
  // Three bytes with a NUL in the middle, so a read has to keep the full length and give [97, 0,
  // 98] rather than stop at the NUL.
  dir.write("bin.dat", std::string("a\0b", 3));
  dir.write("app/main.rb", "def tick args; end\n");
  const RubyCase cases[] = {
      {"FFI::File.new.read('missing.txt')", "nil"},
      {"FFI::File.new.read('empty.txt')", "\"\""},
      {"FFI::File.new.read('bin.dat').bytes", "[97, 0, 98]"},
      {"FFI::File.new.read('app/main.rb')", "\"def tick args; end\\n\""},
      {"FFI::File.new.read('app')", "nil"},  // a directory is not a file
  };
  for (const RubyCase &c : cases) EXPECT_EQ(ruby(c.source), c.expected) << c.source;
}

TEST_F(FfiFileTest, WriteCreatesParentsAndAppendAddsToTheEnd) {
  // The write path is relative to the game folder, so 'a/b/c.txt' lands at game/a/b/c.txt on disk
  // and both missing parents get created.
  EXPECT_EQ(ruby("FFI::File.new.write('a/b/c.txt', 'x')"), "true");
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("game/a")));
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("game/a/b")));
  EXPECT_EQ(dir.read("game/a/b/c.txt"), "x");
  EXPECT_EQ(ruby("FFI::File.new.append('a/b/c.txt', 'y')"), "true");
  EXPECT_EQ(dir.read("game/a/b/c.txt"), "xy");
  // Written through the real file system, read back through the mount.
  EXPECT_EQ(ruby("FFI::File.new.read('game/a/b/c.txt')"), "\"xy\"");
  // The whole String goes out, NUL bytes included, and a write truncates.
  EXPECT_EQ(ruby("FFI::File.new.write('a/b/c.txt', \"1\\x002\")"), "true");
  // The literal is split so that "\0" followed by "2" is not read as the single octal escape
  // "\02".
  EXPECT_EQ(dir.read("game/a/b/c.txt"), std::string("1\0" "2", 3));
}

TEST_F(FfiFileTest, RootWritersGoBelowTheBaseDirectory) {
  EXPECT_EQ(ruby("FFI::File.new.write_root('logs/x.txt', 'r')"), "true");
  EXPECT_EQ(ruby("FFI::File.new.append_root('logs/x.txt', 's')"), "true");
  // Root writers resolve against the base folder, so nothing may appear under game/.
  EXPECT_EQ(dir.read("base/logs/x.txt"), "rs");
  EXPECT_FALSE(dir.exists("game/logs"));
}

TEST_F(FfiFileTest, WritesOutsideTheirDirectoryAreRefusedAndLogged) {
  // Each case leaves its directory a different way: a leading "..", a climb past the start through
  // "a/../..", ".." as the whole name, or an absolute path.
  const char *refused[] = {
      "FFI::File.new.write('../escape.txt', 'x')",
      "FFI::File.new.append('a/../../escape.txt', 'x')",
      "FFI::File.new.write_root('../escape.txt', 'x')",
      "FFI::File.new.append_root('..', 'x')",
      "FFI::File.new.write('/tmp/hv_ffi_absolute.txt', 'x')",
  };
  for (const char *source : refused) {
    EXPECT_EQ(ruby(source), "false") << source;
    // take_log drains the captured lines, so each refusal must add exactly one warning of its own.
    const std::vector<CapturedLine> lines = take_log();
    ASSERT_EQ(lines.size(), 1u) << source;
    EXPECT_EQ(lines[0].level, (uint32_t)LOG_WARN);
    EXPECT_NE(lines[0].text.find("Refusing to write outside the base directory"), std::string::npos) << lines[0].text;
  }
  EXPECT_FALSE(dir.exists("escape.txt"));
  EXPECT_FALSE(std::filesystem::exists("/tmp/hv_ffi_absolute.txt"));
}

// The editor's update and the hot-load client write through these: a link
// in the game that leads out of it is refused as a ".." is.
TEST_F(FfiFileTest, WritesThroughLinksOutOfTheGameAreRefusedAndLogged) {
  dir.write("outside/victim.rb", "keep me");
  dir.write("game/app/main.rb", "def tick args; end");
  // One link points at a file outside and one at a folder outside, so the cases cover overwriting
  // and appending through a file link and writing an existing or new file through a folder link.
  std::filesystem::create_symlink(dir.file("outside/victim.rb"), dir.file("game/app/victim.rb"));
  std::filesystem::create_symlink(dir.file("outside"), dir.file("game/linked"));
  // Clears what the setup logged, so the first case counts only its own line.
  take_log();
  for (const char *source : {"FFI::File.new.write('app/victim.rb', 'owned')", "FFI::File.new.append('app/victim.rb', 'owned')",
                             "FFI::File.new.write('linked/victim.rb', 'owned')", "FFI::File.new.write('linked/new.rb', 'owned')"}) {
    EXPECT_EQ(ruby(source), "false") << source;
    const std::vector<CapturedLine> lines = take_log();
    ASSERT_EQ(lines.size(), 1u) << source;
    EXPECT_NE(lines[0].text.find("Refusing to write outside the base directory"), std::string::npos) << lines[0].text;
  }
  // The outside file keeps its text, which shows that no bytes were written before the refusal.
  EXPECT_EQ(dir.read("outside/victim.rb"), "keep me");
  EXPECT_FALSE(dir.exists("outside/new.rb"));
}

TEST_F(FfiFileTest, MtimePathExistsAndSize) {
  dir.write("app/main.rb", "");
  dir.write("replay.txt", "0123456789");
  PHYSFS_Stat st;
  // The stamp is read through PhysicsFS itself, so the mtime check below compares against the same
  // clock the binding uses.
  ASSERT_NE(PHYSFS_stat("app/main.rb", &st), 0);
  const RubyCase cases[] = {
      {"FFI::File.new.mtime('missing.txt')", "-1"},
      {"FFI::File.new.path_exists('app')", "true"},  // a directory counts
      {"FFI::File.new.path_exists('app/main.rb')", "true"},
      {"FFI::File.new.path_exists('missing.txt')", "false"},
      {"FFI::File.new.size('replay.txt')", "10"},
      {"FFI::File.new.size('app/main.rb')", "0"},
      {"FFI::File.new.size('app')", "nil"},  // a directory has no length
      {"FFI::File.new.size('missing.txt')", "nil"},
      {"FFI::File.new.change_stamp('missing.txt')", "nil"},
      {"FFI::File.new.change_stamp('replay.txt')[2]", "10"},
      {"FFI::File.new.change_stamp('app/main.rb') == FFI::File.new.change_stamp('app/main.rb')", "true"},
      {"FFI::File.new.change_stamp('app/main.rb') == FFI::File.new.change_stamp('replay.txt')", "false"},
  };
  for (const RubyCase &c : cases) EXPECT_EQ(ruby(c.source), c.expected) << c.source;
  EXPECT_EQ(ruby("FFI::File.new.mtime('app/main.rb')"), std::to_string(st.modtime));
}

TEST_F(FfiFileTest, DirectoriesIgnoreArguments) {
  // inspect wraps the path String in double quotes, so the expectations add them.
  const std::string game = "\"" + dir.file("game") + "\"";
  EXPECT_EQ(ruby("FFI::File.new.get_game_dir"), game);
  EXPECT_EQ(ruby("FFI::File.new.get_game_dir(1)"), game);
  EXPECT_EQ(ruby("FFI::File.new.get_base_dir(:a, 2)"), "\"" + dir.file("base") + "\"");
}

TEST_F(FfiFileTest, WithoutDirectoriesWritesFailAndDirectoriesAreNil) {
  SDL_free(ctx.game_directory);
  SDL_free(ctx.base_directory);
  // Nulled after freeing, so the SDL_free calls in TearDown get null pointers instead of freeing
  // these twice.
  ctx.game_directory = ctx.base_directory = nullptr;
  EXPECT_EQ(ruby("FFI::File.new.get_game_dir"), "nil");
  EXPECT_EQ(ruby("FFI::File.new.write('x.txt', 'x')"), "false");
  EXPECT_EQ(ruby("FFI::File.new.append_root('x.txt', 'x')"), "false");
}

TEST_F(FfiFileTest, ArgumentsAreChecked) {
  const RubyCase cases[] = {
      {"FFI::File.new.read(nil)", "raised TypeError"},
      {"FFI::File.new.read(\"a\\0b\")", "raised ArgumentError"},
      {"FFI::File.new.write('x.txt')", "raised ArgumentError"},
      {"FFI::File.new.write('x.txt', 5)", "raised TypeError"},
      {"FFI::File.new.mtime", "raised ArgumentError"},
  };
  // rfind(expected, 0) == 0 is a prefix test, which checks the exception class while the message
  // after it may vary.
  for (const RubyCase &c : cases) EXPECT_EQ(ruby(c.source).rfind(c.expected, 0), 0u) << c.source << " gave " << ruby(c.source);
}

TEST_F(FfiFileTest, LoadImageDecodesThroughTheVirtualFileSystem) {
  // 2 x 1: opaque red, then R1 G2 B3 A4.
  dir.write("sprites/a.png", make_png({255, 0, 0, 255, 1, 2, 3, 4}, 2, 1));
  dir.write("sprites/broken.png", "not really");
  // Each pixel's four bytes are read as one 32-bit integer. Opaque red (255, 0, 0, 255) is
  // 0xFF0000FF = 4278190335 in either order, while (1, 2, 3, 4) is 0x04030201 = 67305985 on
  // little-endian machines and 0x01020304 = 16909060 on big-endian ones.
  const std::string red = SDL_BYTEORDER == SDL_LIL_ENDIAN ? "[[4278190335, 67305985], 2, 1]"
                                                          : "[[4278190335, 16909060], 2, 1]";
  const RubyCase cases[] = {
      {"FFI::File.new.load_image('sprites/a.png')", red.c_str()},
      {"FFI::File.new.load_image('sprites/broken.png')", "nil"},
      {"FFI::File.new.load_image('sprites/missing.png')", "nil"},
  };
  for (const RubyCase &c : cases) EXPECT_EQ(ruby(c.source), c.expected) << c.source;
  // take_log must be empty because a broken or missing image only yields nil.
  EXPECT_TRUE(take_log().empty());  // a missing or broken image is no news for the log
  EXPECT_EQ(ruby("FFI::File.new.load_image(:sym)").rfind("raised TypeError", 0), 0u);
}

TEST_F(FfiFileTest, PixelsBecomeOneIntegerPerPixelInMachineByteOrder) {
  const uint8_t pixels[] = {255, 0, 0, 255, 1, 2, 3, 4};  // opaque red, then R1 G2 B3 A4
  // Calls the converter directly on raw pixels, so this test checks the packing without any PNG
  // decode in between.
  mrb_value image = ffi_file_image_to_ruby(mrb, pixels, 2, 1);
  mrb_value text = mrb_inspect(mrb, image);
  if (SDL_BYTEORDER == SDL_LIL_ENDIAN) {
    EXPECT_EQ(std::string(RSTRING_PTR(text)), "[[4278190335, 67305985], 2, 1]");
  } else {
    EXPECT_EQ(std::string(RSTRING_PTR(text)), "[[4278190335, 16909060], 2, 1]");
  }
}

}  // namespace
