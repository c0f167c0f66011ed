/*
 * Checks that file_change_stamp tells apart two saves that land in the same whole second, which
 * lastmodtime cannot. Each stamp holds seconds, nanoseconds, size and inode, and same() compares
 * all four. The tests pin the modification time with utimensat, so only the nanoseconds, the
 * length or the inode can differ between stamps. The second test checks the reported values, and
 * that a missing file returns 0 and clears the stamp.
 */
#include "services/file_stamp.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "services/fileutil.h"
#include "tests/support/temp_dir.h"

namespace {

using FileStampTest = VfsTest;

// Sets the file's modification time to the second and nanoseconds given.
void set_mtime(const std::string &file, time_t seconds, long nanoseconds) {
  // The first entry is the access time and the second the modification time; both get the same
  // value. Flag 0 follows a symbolic link to its target.
  const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0) << file;
}

// EXPECT_EQ is used rather than ASSERT_EQ because ASSERT_* only compiles in functions returning
// void. A failed call is recorded and the test carries on.
FileStamp stamp_of(const char *path) {
  FileStamp stamp;
  EXPECT_EQ(file_change_stamp(path, &stamp), 1) << path;
  return stamp;
}

bool same(const FileStamp &a, const FileStamp &b) {
  // A change in any one of the four fields makes the stamps differ.
  return a.seconds == b.seconds && a.nanoseconds == b.nanoseconds && a.size == b.size && a.inode == b.inode;
}

// Each pair of saves lands in the same whole second, where `mtime` cannot
// tell them apart; the stamp must.
TEST_F(FileStampTest, TwoSavesWithinOneSecondGiveTwoStamps) {
  struct Save {
    const char *what;
    const char *first_text;
    long first_ns;
    const char *second_text;
    long second_ns;
    bool by_rename;
  };
  // Case one differs only in nanoseconds (100000000 against 900000000, both texts two bytes long).
  // Case two has equal times but lengths 2 and 3. Case three has equal time and length, and both
  // files exist at once before the rename, so only the inode can tell them apart.
  const Save saves[] = {
      {"written in place, same length", "v1", 100000000, "v2", 900000000, false},
      {"written in place, same time to the nanosecond", "v1", 5, "v22", 5, false},
      {"renamed over, same time and length", "v1", 5, "v2", 5, true},
  };
  for (const Save &save : saves) {
    const std::string file = dir.file("app/main.rb");
    dir.write("app/main.rb", save.first_text);
    // Set after the write, because the write itself moves the time to now.
    set_mtime(file, 1700000000, save.first_ns);
    const FileStamp before = stamp_of("app/main.rb");
    if (save.by_rename) {
      dir.write("app/main.rb.new", save.second_text);
      set_mtime(dir.file("app/main.rb.new"), 1700000000, save.second_ns);
      ASSERT_EQ(std::rename(dir.file("app/main.rb.new").c_str(), file.c_str()), 0);
    } else {
      dir.write("app/main.rb", save.second_text);
      set_mtime(file, 1700000000, save.second_ns);
    }
    // Every case keeps the whole second at 1700000000, so lastmodtime alone would see no change.
    EXPECT_EQ(lastmodtime("app/main.rb"), 1700000000) << save.what;
    EXPECT_FALSE(same(before, stamp_of("app/main.rb"))) << save.what;
    // Guards against a stamp that differs on every call, which would pass the check above for the
    // wrong reason.
    EXPECT_TRUE(same(stamp_of("app/main.rb"), stamp_of("app/main.rb"))) << save.what << ": a file left alone";
  }
}

TEST_F(FileStampTest, GivesTheRealFilesTimeAndLengthOrNothingWhenMissing) {
  dir.write("app/main.rb", "12345");
  set_mtime(dir.file("app/main.rb"), 1700000000, 123456789);
  const FileStamp stamp = stamp_of("app/main.rb");
  EXPECT_EQ(stamp.seconds, 1700000000);
  EXPECT_EQ(stamp.nanoseconds, 123456789);
  EXPECT_EQ(stamp.size, 5);

  FileStamp missing;
  // Preset to a nonzero value so the check proves the failed call reset it to 0.
  missing.size = 7;
  EXPECT_EQ(file_change_stamp("app/missing.rb", &missing), 0);
  EXPECT_EQ(missing.size, 0);
}

}  // namespace
