/*
 * Exercises the file helpers. loadfile reads through the virtual file system, and writefile_physfs
 * writes into its write directory. The *_override functions write, append, list and remove on the
 * real file system below a base directory and refuse paths that leave it. lastmodtime and
 * path_exists query files, and current_datetime splits the local time. Tests on the virtual file
 * system use the VfsTest fixture and its dir. WritefileOverrideTest uses only a TempDir, so the
 * override functions are shown to work without the virtual file system.
 */
#include "services/fileutil.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <physfs.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Deleter for buffers from loadfile, which the tests release with SDL_free.
struct FreeBuffer {
  void operator()(char *p) const { SDL_free(p); }
};
using Buffer = std::unique_ptr<char, FreeBuffer>;

using LoadfileTest = VfsTest;

TEST_F(LoadfileTest, ReturnsTheWholeFileWithANulAfterIt) {
  // Thirteen bytes with an embedded NUL and a 0xFF byte, so the length is passed explicitly. The
  // C-string constructor would stop at the NUL.
  const std::string content("bin\0ary\xFF data", 13);
  dir.write("data/blob.bin", content);
  // Preset to 99 so the check proves loadfile overwrote it.
  size_t len = 99;
  Buffer buf(loadfile("data/blob.bin", &len));
  ASSERT_NE(buf, nullptr);
  EXPECT_EQ(len, content.size());
  EXPECT_EQ(std::string(buf.get(), len), content);
  // The buffer has one byte beyond len, holding NUL, so it can also be read as a C string.
  EXPECT_EQ(buf.get()[len], '\0');

  // The length out-pointer may be null.
  Buffer without_length(loadfile("data/blob.bin", nullptr));
  EXPECT_NE(without_length, nullptr);
}

TEST_F(LoadfileTest, EmptyFileGivesAOneByteBufferHoldingNul) {
  dir.write("empty.txt", "");
  size_t len = 99;
  Buffer buf(loadfile("empty.txt", &len));
  ASSERT_NE(buf, nullptr);
  EXPECT_EQ(len, 0u);
  EXPECT_EQ(buf.get()[0], '\0');
}

TEST_F(LoadfileTest, MissingFileOrDirectoryGivesNullAndLengthZero) {
  fs::create_directories(dir.file("app"));
  // "app" exists as a directory, yet loadfile treats it like a missing file: null and length 0.
  for (const char *path : {"missing.txt", "app/missing.rb", "app"}) {
    SCOPED_TRACE(path);
    size_t len = 99;
    EXPECT_EQ(loadfile(path, &len), nullptr);
    EXPECT_EQ(len, 0u);
  }
}

using WritefilePhysfsTest = VfsTest;

TEST_F(WritefilePhysfsTest, CreatesParentDirectoriesInTheWriteDirectory) {
  // The first argument 0 writes, truncating the file; 1 appends, as the next test shows.
  EXPECT_EQ(writefile_physfs(0, "logs/deep/er/out.txt", "hello", 5), 1);
  EXPECT_TRUE(fs::is_directory(dir.file("logs/deep/er")));
  EXPECT_EQ(dir.read("logs/deep/er/out.txt"), "hello");

  EXPECT_EQ(writefile_physfs(0, "top.txt", "x", 1), 1);  // no directory part
  EXPECT_EQ(dir.read("top.txt"), "x");
}

TEST_F(WritefilePhysfsTest, WriteTruncatesAndAppendAppends) {
  ASSERT_EQ(writefile_physfs(0, "f/a.txt", "first line\n", 11), 1);
  ASSERT_EQ(writefile_physfs(1, "f/a.txt", "second\n", 7), 1);
  EXPECT_EQ(dir.read("f/a.txt"), "first line\nsecond\n");
  ASSERT_EQ(writefile_physfs(0, "f/a.txt", "new", 3), 1);
  EXPECT_EQ(dir.read("f/a.txt"), "new");

  ASSERT_EQ(writefile_physfs(1, "f/fresh.txt", "appended", 8), 1);  // append creates
  EXPECT_EQ(dir.read("f/fresh.txt"), "appended");
}

TEST_F(WritefilePhysfsTest, ZeroLengthLeavesAnEmptyFile) {
  dir.write("z.txt", "old");
  // A null data pointer with length 0 is accepted and truncates the old contents.
  EXPECT_EQ(writefile_physfs(0, "z.txt", nullptr, 0), 1);
  EXPECT_TRUE(dir.exists("z.txt"));
  EXPECT_EQ(dir.read("z.txt"), "");
}

TEST_F(WritefilePhysfsTest, PathsTheFileSystemRefusesFail) {
  dir.write("blocker", "a file where a directory is wanted");
  EXPECT_EQ(writefile_physfs(0, "blocker/x.txt", "x", 1), 0);
  // A path climbing out of the write directory fails. The next check confirms nothing appeared
  // beside it.
  EXPECT_EQ(writefile_physfs(0, "../escape.txt", "x", 1), 0);
  EXPECT_FALSE(fs::exists(fs::path(dir.path()).parent_path() / "escape.txt"));
}

// base() names "b" inside the temp dir, which does not exist until the first successful write
// creates it.
class WritefileOverrideTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::string base() const { return dir.file("b"); }
};

TEST_F(WritefileOverrideTest, CreatesEveryDirectoryOnTheWayThenWritesAndAppends) {
  ASSERT_EQ(writefile_override(0, base().c_str(), "x/y/z.txt", "one", 3), 1);
  EXPECT_EQ(dir.read("b/x/y/z.txt"), "one");
  for (const char *d : {"b", "b/x", "b/x/y"}) {
    SCOPED_TRACE(d);
    struct stat st;
    ASSERT_EQ(stat(dir.file(d).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // Each directory the write creates gets permission bits 0700 exactly.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
  EXPECT_FALSE(fs::is_directory(dir.file("b/x/y/z.txt")));

  ASSERT_EQ(writefile_override(1, base().c_str(), "x/y/z.txt", "+two", 4), 1);
  EXPECT_EQ(dir.read("b/x/y/z.txt"), "one+two");
  // appendfile_write_override appends like writefile_override(1, ...), and
  // storefile_write_override replaces like writefile_override(0, ...).
  ASSERT_EQ(appendfile_write_override(base().c_str(), "x/y/z.txt", "+3", 2), 1);
  EXPECT_EQ(dir.read("b/x/y/z.txt"), "one+two+3");
  ASSERT_EQ(storefile_write_override(base().c_str(), "x/y/z.txt", "reset", 5), 1);
  EXPECT_EQ(dir.read("b/x/y/z.txt"), "reset");
}

TEST_F(WritefileOverrideTest, ZeroLengthCreatesAnEmptyFile) {
  ASSERT_EQ(storefile_write_override(base().c_str(), "empty.txt", nullptr, 0), 1);
  EXPECT_TRUE(dir.exists("b/empty.txt"));
  EXPECT_EQ(dir.read("b/empty.txt"), "");
}

TEST_F(WritefileOverrideTest, RefusesPathsThatLeaveTheBaseDirectory) {
  const std::string outside = dir.file("outside.txt");
  // Absolute paths are refused, even one that points inside the temp dir. Any ".." component is
  // refused as well, even where it would resolve back inside the base, as in "a/../b.txt".
  const std::vector<std::string> refused = {
      outside,  // absolute
      "/tmp/hv-never-written.txt",
      "..",
      "../outside.txt",
      "a/../b.txt",
      "a/..",
      "x/../../outside.txt",
      "x/y/../../../outside.txt",
  };
  for (const std::string &path : refused) {
    for (int append : {0, 1}) {
      SCOPED_TRACE(path + (append ? " (append)" : " (write)"));
      SDL_ClearError();
      EXPECT_EQ(writefile_override(append, base().c_str(), path.c_str(), "bad", 3), 0);
      // The message quotes the path exactly as given and is the same for write and append.
      EXPECT_EQ(std::string(SDL_GetError()), "Refusing to write outside the base directory: '" + path + "'");
    }
  }
  EXPECT_FALSE(dir.exists("outside.txt"));
  EXPECT_FALSE(fs::exists("/tmp/hv-never-written.txt"));
  // The check on the path comes before any directory is made, so even the base stays absent.
  EXPECT_FALSE(dir.exists("b")) << "a refused write creates no directory either";
}

TEST_F(WritefileOverrideTest, NamesThatOnlyLookLikeDotDotAreWritten) {
  // These names contain dots, but no component is exactly "..". A "." component is accepted too.
  for (const char *path : {"..hidden", "a/..b/c.txt", "x../y.txt", "./here.txt", "d/.../e.txt"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(storefile_write_override(base().c_str(), path, "ok", 2), 1);
    EXPECT_EQ(dir.read(std::string("b/") + path), "ok");
  }
}

TEST_F(WritefileOverrideTest, UnwritableTargetFails) {
  dir.write("b/file", "not a directory");
  // Fails because b/file is a regular file and cannot hold inner.txt.
  EXPECT_EQ(storefile_write_override(base().c_str(), "file/inner.txt", "x", 1), 0);
  fs::create_directories(dir.file("b/adir"));
  // Fails because the target is a directory.
  EXPECT_EQ(storefile_write_override(base().c_str(), "adir", "x", 1), 0);
  // The replacement written beside a target it could not take is gone again.
  std::vector<std::string> left;
  // Only the two entries made above may remain.
  for (const auto &entry : fs::directory_iterator(base())) left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"adir", "file"}));
}

TEST_F(WritefileOverrideTest, StoringReplacesTheFileWholeWhereAReaderHoldsTheOldOne) {
  ASSERT_EQ(storefile_write_override(base().c_str(), "save.txt", "old contents", 12), 1);
  // The reader opens the file before the second store. After the store it must still see the old
  // bytes, so the store puts a new file in place rather than truncating this one.
  std::ifstream reader(dir.file("b/save.txt"));
  ASSERT_TRUE(reader.good());
  ASSERT_EQ(storefile_write_override(base().c_str(), "save.txt", "new", 3), 1);
  // A file written in place would have been cut under the reader.
  std::string seen((std::istreambuf_iterator<char>(reader)), std::istreambuf_iterator<char>());
  EXPECT_EQ(seen, "old contents");
  EXPECT_EQ(dir.read("b/save.txt"), "new");
}

// Matches the listdir_override callback, which gets the userdata pointer and one entry name per
// call.
void collect_name(void *userdata, const char *name) { static_cast<std::vector<std::string> *>(userdata)->push_back(name); }

TEST_F(WritefileOverrideTest, ListsAndDeletesBelowTheBaseDirectoryOnly) {
  for (const char *path : {"arch/a_1.rb", "arch/a_2.rb", "arch/sub/x.txt"}) dir.write(std::string("b/") + path, "x");
  dir.write("outside.txt", "keep");
  std::vector<std::string> names;
  ASSERT_EQ(listdir_override(base().c_str(), "arch", collect_name, &names), 1);
  std::sort(names.begin(), names.end());
  // Entries are bare names, and a subdirectory is listed like a file.
  EXPECT_EQ(names, (std::vector<std::string>{"a_1.rb", "a_2.rb", "sub"})) << "no . or .., directories by name";

  ASSERT_EQ(removefile_override(base().c_str(), "arch/a_1.rb"), 1);
  EXPECT_FALSE(dir.exists("b/arch/a_1.rb"));
  EXPECT_TRUE(dir.exists("b/arch/a_2.rb"));
  // A second removal of the same file fails.
  EXPECT_EQ(removefile_override(base().c_str(), "arch/a_1.rb"), 0) << "already gone";
  EXPECT_EQ(removefile_override(base().c_str(), "arch/sub"), 0) << "a directory is not a file";
  EXPECT_TRUE(dir.exists("b/arch/sub/x.txt"));

  // A relative climb, an absolute path and a climb through "arch". Removal and listing share a
  // message, which differs from the one for writes.
  for (const std::string &path : {std::string("../outside.txt"), dir.file("outside.txt"), std::string("arch/../../outside.txt")}) {
    SCOPED_TRACE(path);
    SDL_ClearError();
    EXPECT_EQ(removefile_override(base().c_str(), path.c_str()), 0);
    EXPECT_EQ(std::string(SDL_GetError()), "Refusing a path outside the base directory: '" + path + "'");
    names.clear();
    EXPECT_EQ(listdir_override(base().c_str(), path.c_str(), collect_name, &names), 0);
    EXPECT_TRUE(names.empty());
  }
  EXPECT_EQ(dir.read("outside.txt"), "keep");
  // Listing a directory that does not exist fails.
  EXPECT_EQ(listdir_override(base().c_str(), "missing", collect_name, &names), 0);
}

// WritefileOverrideTest runs without the virtual file system: writing onto
// the real file system must not need it. With it running, a directory
// that could not be made is left as its last error code.
using WritefileOverrideWithVfsTest = VfsTest;

TEST_F(WritefileOverrideWithVfsTest, ExistingDirectoriesLeaveTheLastErrorCode) {
  const std::string base = dir.file("game");
  ASSERT_EQ(storefile_write_override(base.c_str(), "sub/a.txt", "a", 1), 1);
  // Reading the last error code also clears it, so the next check sees only what the second store
  // left.
  PHYSFS_getLastErrorCode();  // clear
  ASSERT_EQ(storefile_write_override(base.c_str(), "sub/b.txt", "b", 1), 1);
  // "sub" already exists on the second store. Making it leaves PHYSFS_ERR_DUPLICATE as the last
  // error, yet the store still succeeds.
  EXPECT_EQ(PHYSFS_getLastErrorCode(), PHYSFS_ERR_DUPLICATE);
  EXPECT_EQ(dir.read("game/sub/b.txt"), "b");
}

using FileQueryTest = VfsTest;

TEST_F(FileQueryTest, LastmodtimeReportsTheFilesTimeOrMinusOne) {
  dir.write("app/main.rb", "def tick args; end");
  // Access time then modification time, both set to the same second.
  struct utimbuf times = {1234567890, 1234567890};
  ASSERT_EQ(utime(dir.file("app/main.rb").c_str(), &times), 0);
  EXPECT_EQ(lastmodtime("app/main.rb"), 1234567890);
  EXPECT_EQ(lastmodtime("app/missing.rb"), -1);
}

TEST_F(FileQueryTest, PathExistsForFilesAndDirectoriesInAnyMount) {
  dir.write("app/main.rb", "");
  TempDir other;
  other.write("metadata/game_metadata.txt", "gameid=x\n");
  // Appends the second directory to the search path at its root; path_exists must find entries in
  // either mount.
  ASSERT_NE(PHYSFS_mount(other.path().c_str(), nullptr, 1), 0);

  EXPECT_EQ(path_exists("app/main.rb"), 1);
  EXPECT_EQ(path_exists("app"), 1);
  EXPECT_EQ(path_exists("metadata/game_metadata.txt"), 1);
  EXPECT_EQ(path_exists("metadata"), 1);
  EXPECT_EQ(path_exists("app/other.rb"), 0);
  EXPECT_EQ(path_exists("nothing"), 0);
}

TEST(CurrentDatetimeTest, ReportsTheLocalTime) {
  // Retries until time() reads the same second before and after the call. That way the expected
  // fields and current_datetime describe the same second.
  for (;;) {
    const time_t before = time(nullptr);
    int y = 0, mo = 0, d = 0, h = -1, mi = -1, s = -1;
    current_datetime(&y, &mo, &d, &h, &mi, &s);
    if (time(nullptr) != before) continue;  // the second turned over: ask again

    struct tm expect;
    ASSERT_NE(localtime_r(&before, &expect), nullptr);
    EXPECT_EQ(y, expect.tm_year + 1900);
    EXPECT_EQ(mo, expect.tm_mon + 1);
    EXPECT_EQ(d, expect.tm_mday);
    EXPECT_EQ(h, expect.tm_hour);
    EXPECT_EQ(mi, expect.tm_min);
    // tm_sec can be 60 during a leap second, and current_datetime is expected to report 59 then.
    EXPECT_EQ(s, expect.tm_sec > 59 ? 59 : expect.tm_sec);
    break;
  }
}

TEST(CurrentDatetimeTest, EveryOutputMayBeNull) {
  int year = 0;
  current_datetime(&year, nullptr, nullptr, nullptr, nullptr, nullptr);
  // The single non-null output is filled; 2020 is only a sanity floor.
  EXPECT_GE(year, 2020);
  // With every output null the call must simply return.
  current_datetime(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace
