// Writes onto the real file system that replace a user's file: a failure
// midway (a full disk, a kill, a read-only folder) leaves the old file
// whole, and a link never carries the bytes out of the base directory.
#include "services/file_replace.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "services/fileutil.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged.h"

namespace fs = std::filesystem;

// Every fsync of this program is recorded (the inode it flushed) while a
// case listens, then done as the system does it, except that of the file a
// case makes fail with its own error (inode 0: every regular file of the
// device).
// Just before that failure another writer may act, as a second program
// would between an append's write and its flush.
static std::vector<ino_t> *fsync_record = nullptr;
static struct {
  dev_t device;
  ino_t inode;
  int error;  // 0: none fails
} fsync_failing = {0, 0, 0};
static std::function<void()> fsync_meanwhile;

extern "C" int fsync(int fd) {
  struct stat st;
  const bool known = fstat(fd, &st) == 0;
  if (known && fsync_record) fsync_record->push_back(st.st_ino);
  if (known && fsync_failing.error && st.st_dev == fsync_failing.device &&
      (fsync_failing.inode ? st.st_ino == fsync_failing.inode : S_ISREG(st.st_mode))) {
    if (fsync_meanwhile) std::exchange(fsync_meanwhile, nullptr)();
    errno = fsync_failing.error;
    return -1;
  }
  return (int)syscall(SYS_fsync, fd);
}

// The file at this path is removed just before this program's next open of
// it that is not an exclusive create, as another program would remove it
// between a create that found it there and the open that follows.
static const char *open_vanishing = nullptr;

extern "C" int open(const char *path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list rest;
    va_start(rest, flags);
    mode = (mode_t)va_arg(rest, int);
    va_end(rest);
  }
  if (open_vanishing && !(flags & O_EXCL) && strcmp(path, open_vanishing) == 0) {
    unlink(path);
    open_vanishing = nullptr;
  }
  return (int)syscall(SYS_openat, AT_FDCWD, path, flags, mode);
}

namespace {

const std::string kOld = "{:score=>10, :name=>\"old save\"}";

std::vector<std::string> names_in(const std::string &directory) {
  std::vector<std::string> names;
  for (const auto &entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
  return names;
}

class FileReplaceTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::string base() const { return dir.file("game"); }
  void SetUp() override { dir.write("game/game_state.txt", kOld); }

  // One writer writing "new" below the base: its result, SDL's error where
  // a reason is expected, and the file afterwards (nullptr: no file).
  struct WriteCase {
    const char *what;
    int (*writer)(const char *, const char *, const void *, size_t);
    const char *path;
    int result;
    const char *reason;
    const char *holds;
  };

  void expect_write(const WriteCase &c) const {
    SDL_ClearError();
    EXPECT_EQ(c.writer(base().c_str(), c.path, "new", 3), c.result);
    if (c.reason) {
      EXPECT_NE(std::string(SDL_GetError()).find(c.reason), std::string::npos) << SDL_GetError();
    }
    EXPECT_EQ(dir.exists(std::string("game/") + c.path), c.holds != nullptr);
    if (c.holds) {
      EXPECT_EQ(dir.read(std::string("game/") + c.path), c.holds);
    }
  }
};

TEST_F(FileReplaceTest, AFailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile) {
  const std::string big(4096, 'x');
  for (int append : {0, 1}) {
    SCOPED_TRACE(append ? "append" : "write");
    SDL_ClearError();
    {
      FileSizeLimit limit(1024);
      EXPECT_EQ(writefile_override(append, base().c_str(), "game_state.txt", big.data(), big.size()), 0);
    }
    EXPECT_EQ(dir.read("game/game_state.txt"), kOld);
    EXPECT_NE(std::string(SDL_GetError()).find("game_state.txt"), std::string::npos) << SDL_GetError();
    EXPECT_EQ(names_in(base()), std::vector<std::string>{"game_state.txt"});
  }
  // A new file that cannot be written is not left behind, as a fragment or
  // empty, and the reason says so.
  for (int append : {0, 1}) {
    SCOPED_TRACE(append ? "append of a new file" : "write of a new file");
    SDL_ClearError();
    {
      FileSizeLimit limit(1024);
      EXPECT_EQ(writefile_override(append, base().c_str(), "fresh.txt", big.data(), big.size()), 0);
    }
    EXPECT_FALSE(dir.exists("game/fresh.txt"));
    if (append) {
      EXPECT_NE(std::string(SDL_GetError()).find("the file it made was removed"), std::string::npos) << SDL_GetError();
    }
  }
}

TEST_F(FileReplaceTest, AWriteKilledBeforeItsRenameLeavesTheOldFile) {
  const std::string big(1 << 20, 'n');
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Killed by the kernel inside the write, as a kill -9 would stop it.
    struct rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    signal(SIGXFSZ, SIG_DFL);
    struct rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 64 * 1024;
    setrlimit(RLIMIT_FSIZE, &limit);
    writefile_override(0, base().c_str(), "game_state.txt", big.data(), big.size());
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the writer was meant to die midway";
  EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
  EXPECT_EQ(dir.read("game/game_state.txt"), kOld);
}

// A read-only bind mount where root may mount; elsewhere the folder and the
// file are made read-only by their modes, and the case runs as a plain user
// (root passes modes).
TEST_F(FileReplaceTest, AReadOnlyFolderFailsAndKeepsTheOldFile) {
  const std::string folder = base();
  bool mounted = false;
  if (geteuid() == 0) {
    mounted = mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0;
    if (mounted && mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
      umount(folder.c_str());
      mounted = false;
    }
  }
  if (!mounted) {
    hand_to_unprivileged(dir.path(), folder);
    chmod(dir.file("game/game_state.txt").c_str(), 0444);
    chmod(folder.c_str(), 0555);
  }
  const auto refused = [&] {
    const std::string text = "{:score=>99}";
    SDL_ClearError();
    EXPECT_EQ(storefile_write_override(folder.c_str(), "game_state.txt", text.data(), text.size()), 0);
    const std::string reason = SDL_GetError();
    EXPECT_NE(reason.find("game_state.txt"), std::string::npos) << reason;
    EXPECT_EQ(appendfile_write_override(folder.c_str(), "game_state.txt", text.data(), text.size()), 0);
    EXPECT_EQ(appendfile_sync_override(folder.c_str(), "game_state.txt", text.data(), text.size()), 0);
    EXPECT_EQ(storefile_write_override(folder.c_str(), "fresh.txt", text.data(), text.size()), 0);
  };
  if (mounted) {
    refused();
    umount(folder.c_str());
  } else {
    run_unprivileged(refused);
  }
  chmod(folder.c_str(), 0700);
  EXPECT_EQ(dir.read("game/game_state.txt"), kOld);
  EXPECT_EQ(names_in(base()), std::vector<std::string>{"game_state.txt"});
}

// A new name is on the disk only once its folder is flushed. A folder its
// user may write to but not read cannot be opened to flush: a write then
// reports that the new file is in place but not yet safe, and a waiting
// append of a new file removes the file it made; a plain append, which
// never waits for the disk, and a waiting append to a file that was there,
// which makes no new name, succeed.
TEST_F(FileReplaceTest, AFolderThatCannotBeFlushedFailsWhatMustReachTheDisk) {
  const std::string folder = base();
  hand_to_unprivileged(dir.path(), folder);
  chmod(folder.c_str(), 0300);
  run_unprivileged([&] {
    const WriteCase cases[] = {
        {"write", storefile_write_override, "game_state.txt", 0, "may not survive a power cut", "new"},
        {"write of a new file", storefile_write_override, "fresh.txt", 0, "may not survive a power cut", "new"},
        {"waiting append of a new file", appendfile_sync_override, "journal.txt", 0, "the file it made was removed",
         nullptr},
        {"waiting append", appendfile_sync_override, "game_state.txt", 1, nullptr, "newnew"},
        {"plain append of a new file", appendfile_write_override, "log.txt", 1, nullptr, "new"},
    };
    for (const auto &c : cases) {
      SCOPED_TRACE(c.what);
      expect_write(c);
    }
  });
  chmod(folder.c_str(), 0700);
}

// The folder opens but its flush answers with an error. A disk that failed
// (EIO) fails what had to reach it, also a second write of the same bytes,
// which finds the file already in place and must not call that done; a
// file system that flushes no folders (EINVAL) has nothing more to do.
TEST_F(FileReplaceTest, TheFolderFlushsOwnAnswerDecides) {
  struct stat folder;
  ASSERT_EQ(stat(base().c_str(), &folder), 0);
  const struct {
    int error;
    WriteCase write;
  } cases[] = {
      {EIO, {"write", storefile_write_override, "game_state.txt", 0, "may not survive a power cut", "new"}},
      {EIO, {"the same write again", storefile_write_override, "game_state.txt", 0, "may not survive a power cut", "new"}},
      {EIO, {"waiting append of a new file", appendfile_sync_override, "journal.txt", 0, "the file it made was removed",
             nullptr}},
      {EIO, {"waiting append", appendfile_sync_override, "game_state.txt", 1, nullptr, "newnew"}},
      {EINVAL, {"write of a new file", storefile_write_override, "fresh.txt", 1, nullptr, "new"}},
      {EINVAL, {"the same write again", storefile_write_override, "fresh.txt", 1, nullptr, "new"}},
      {EINVAL, {"waiting append of a new file", appendfile_sync_override, "journal.txt", 1, nullptr, "new"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.write.what) + (c.error == EIO ? " (EIO)" : " (EINVAL)"));
    fsync_failing = {folder.st_dev, folder.st_ino, c.error};
    expect_write(c.write);
    fsync_failing.error = 0;
  }
}

// A waiting append whose flush fails takes back its own bytes and nothing
// else, whatever another writer (a second copy of the game on the same
// file) did between its write and that flush: a line appended after ours
// stays, ours with it, as ours cannot be cut out from under it; a file
// renamed over the name is left whole.
TEST_F(FileReplaceTest, AFailedAppendTakesBackNothingAnotherWriterWrote) {
  const std::string other_line = "{:score=>7, :name=>\"second copy\"}\n";
  const auto append_other = [&](const char *name) {
    return [this, name, other_line] {
      const int fd = ::open(dir.file(std::string("game/") + name).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(write(fd, other_line.data(), other_line.size()), (ssize_t)other_line.size());
      close(fd);
    };
  };
  const auto rename_over = [&](const char *name) {
    return [this, name] {
      dir.write("game/renamed.tmp", "renamed whole");
      ASSERT_EQ(rename(dir.file("game/renamed.tmp").c_str(), dir.file(std::string("game/") + name).c_str()), 0);
    };
  };
  const struct {
    const char *what;
    const char *path;
    std::function<void()> meanwhile;
    const char *reason;
    bool kept;
    std::string holds;
  } cases[] = {
      {"nobody, a file that was there", "game_state.txt", nullptr, "; it was cut back to its old length", true, kOld},
      {"nobody, a file it made", "journal.txt", nullptr, "; the file it made was removed", false, ""},
      {"a line after ours, a file that was there", "game_state.txt", append_other("game_state.txt"),
       "; nothing was taken back, as another writer has appended to it since: the text may be in place", true,
       kOld + "new" + other_line},
      {"a line after ours, a file it made", "journal.txt", append_other("journal.txt"),
       "; the file it made was kept, as another writer has appended to it since: the text may be in place", true,
       "new" + other_line},
      {"a file renamed over one that was there", "game_state.txt", rename_over("game_state.txt"),
       "; it was cut back to its old length", true, "renamed whole"},
      {"a file renamed over one it made", "journal.txt", rename_over("journal.txt"),
       "; the file it made is empty but was not removed: its name no longer leads to it", true, "renamed whole"},
  };
  struct stat folder;
  ASSERT_EQ(stat(base().c_str(), &folder), 0);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("game/game_state.txt", kOld);
    fs::remove(dir.file("game/journal.txt"));
    SDL_ClearError();
    fsync_failing = {folder.st_dev, 0, EIO};
    fsync_meanwhile = c.meanwhile;
    EXPECT_EQ(appendfile_sync_override(base().c_str(), c.path, "new", 3), 0);
    fsync_failing.error = 0;
    fsync_meanwhile = nullptr;
    EXPECT_NE(std::string(SDL_GetError()).find(c.reason), std::string::npos) << SDL_GetError();
    EXPECT_EQ(dir.exists(std::string("game/") + c.path), c.kept);
    if (c.kept) {
      EXPECT_EQ(dir.read(std::string("game/") + c.path), c.holds);
    }
  }
}

// A file that is there for the append's exclusive create and gone for the
// open after it is made again by the append, which then knows it made it:
// its new name is flushed with the folder, and a failed flush removes it.
TEST_F(FileReplaceTest, AFileThatVanishesBeforeTheOpenIsMadeByTheAppend) {
  const std::string path = (fs::canonical(base()) / "journal.txt").string();
  struct stat folder;
  ASSERT_EQ(stat(base().c_str(), &folder), 0);

  dir.write("game/journal.txt", "gone");
  open_vanishing = path.c_str();
  std::vector<ino_t> flushed;
  fsync_record = &flushed;
  EXPECT_EQ(appendfile_sync_override(base().c_str(), "journal.txt", "new", 3), 1);
  fsync_record = nullptr;
  ASSERT_EQ(open_vanishing, nullptr) << "the file was meant to vanish before the open";
  EXPECT_EQ(dir.read("game/journal.txt"), "new");
  EXPECT_GT(std::count(flushed.begin(), flushed.end(), folder.st_ino), 0) << "the new name was not flushed";

  dir.write("game/journal.txt", "gone");
  open_vanishing = path.c_str();
  fsync_failing = {folder.st_dev, 0, EIO};
  SDL_ClearError();
  EXPECT_EQ(appendfile_sync_override(base().c_str(), "journal.txt", "new", 3), 0);
  fsync_failing.error = 0;
  ASSERT_EQ(open_vanishing, nullptr) << "the file was meant to vanish before the open";
  EXPECT_NE(std::string(SDL_GetError()).find("; the file it made was removed"), std::string::npos) << SDL_GetError();
  EXPECT_FALSE(dir.exists("game/journal.txt"));
}

// What says it reached the disk flushed the file, and its folder where it
// made a new name there; a plain append leaves the writing to the system.
TEST_F(FileReplaceTest, OnlyWhatWaitsForTheDiskFlushesIt) {
  const struct {
    const char *what;
    int (*writer)(const char *, const char *, const void *, size_t);
    const char *path;
    bool file, folder;
  } cases[] = {
      {"write", storefile_write_override, "game_state.txt", true, true},
      {"the same write again", storefile_write_override, "game_state.txt", false, true},
      {"plain append", appendfile_write_override, "game_state.txt", false, false},
      {"plain append of a new file", appendfile_write_override, "log.txt", false, false},
      {"waiting append", appendfile_sync_override, "game_state.txt", true, false},
      {"waiting append of a new file", appendfile_sync_override, "journal.txt", true, true},
  };
  struct stat folder;
  ASSERT_EQ(stat(base().c_str(), &folder), 0);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<ino_t> flushed;
    fsync_record = &flushed;
    const int result = c.writer(base().c_str(), c.path, "new", 3);
    fsync_record = nullptr;
    EXPECT_EQ(result, 1);
    struct stat file;
    ASSERT_EQ(stat(dir.file(std::string("game/") + c.path).c_str(), &file), 0);
    EXPECT_EQ(std::count(flushed.begin(), flushed.end(), file.st_ino) > 0, c.file);
    EXPECT_EQ(std::count(flushed.begin(), flushed.end(), folder.st_ino) > 0, c.folder);
  }
}

TEST_F(FileReplaceTest, AReplacedFileKeepsItsModeAndANewOneIsReadable) {
  chmod(dir.file("game/game_state.txt").c_str(), 0600);
  ASSERT_EQ(storefile_write_override(base().c_str(), "game_state.txt", "new", 3), 1);
  ASSERT_EQ(storefile_write_override(base().c_str(), "other.txt", "new", 3), 1);
  struct stat st;
  ASSERT_EQ(stat(dir.file("game/game_state.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(dir.file("game/other.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(dir.read("game/game_state.txt"), "new");
  EXPECT_EQ(names_in(base()).size(), 2u) << "no temporary file is left after a write either";
}

// A file that already holds the text is not written again (same file, same
// time stamp); any other text, of the same length or not, replaces it.
TEST_F(FileReplaceTest, OnlyAFileHoldingOtherBytesIsReplaced) {
  const std::string path = dir.file("game/game_state.txt");
  std::string same_length_other = kOld;
  same_length_other.back() = '!';
  const std::string slices_long(40000, 'y');  // longer than one read slice
  std::string differs_at_the_end = slices_long;
  differs_at_the_end.back() = 'z';
  const struct {
    const char *what;
    std::string before, text;
    bool rewritten;
  } cases[] = {
      {"the same text", kOld, kOld, false},
      {"an empty file, emptied", "", "", false},
      {"the same long text", slices_long, slices_long, false},
      {"the same length, one byte else", kOld, same_length_other, true},
      {"a long text, its last byte else", slices_long, differs_at_the_end, true},
      {"longer", kOld, kOld + "x", true},
      {"shorter", kOld, kOld.substr(1), true},
  };
  for (const auto &c : cases) {
    dir.write("game/game_state.txt", c.before);
    const struct timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), old_times, 0), 0);
    struct stat before;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    ASSERT_EQ(storefile_write_override(base().c_str(), "game_state.txt", c.text.data(), c.text.size()), 1) << c.what;
    struct stat after;
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(dir.read("game/game_state.txt"), c.text) << c.what;
    EXPECT_EQ(after.st_ino != before.st_ino || after.st_mtime != before.st_mtime, c.rewritten) << c.what;
    EXPECT_EQ(names_in(base()).size(), 1u) << c.what;
  }
}

// Links that lead out of the game are refused whichever way they are met;
// links that stay inside are followed, and stay links.
TEST_F(FileReplaceTest, LinksAreFollowedOnlyWhileTheyStayInsideTheBase) {
  dir.write("outside/victim.rb", "keep me");
  dir.write("game/app/real.rb", "inside");
  fs::create_directories(dir.file("game/lib"));
  fs::create_symlink(dir.file("outside/victim.rb"), dir.file("game/app/victim.rb"));
  fs::create_symlink(dir.file("outside"), dir.file("game/linked"));
  fs::create_symlink("../../outside/victim.rb", dir.file("game/app/relative.rb"));
  fs::create_symlink(dir.file("outside/missing.rb"), dir.file("game/app/dangling.rb"));
  fs::create_symlink("real.rb", dir.file("game/app/alias.rb"));
  fs::create_symlink(dir.file("game/lib"), dir.file("game/app/lib"));
  // A sibling whose name begins with the game's own: below it by a bare
  // prefix of the path, but outside.
  dir.write("game-other/victim.rb", "keep me");
  fs::create_symlink("../game-other", dir.file("game/sibling"));
  fs::create_symlink("../../game-other/victim.rb", dir.file("game/app/sibling.rb"));

  struct Case {
    const char *path;
    bool written;
    const char *lands;  // where the bytes are read back, below the scratch directory
  };
  const Case cases[] = {
      {"app/victim.rb", false, nullptr},
      {"app/relative.rb", false, nullptr},
      {"app/dangling.rb", false, nullptr},
      {"linked/victim.rb", false, nullptr},
      {"linked/new/deeper.rb", false, nullptr},
      {"sibling/victim.rb", false, nullptr},
      {"sibling/new.rb", false, nullptr},
      {"app/sibling.rb", false, nullptr},
      {"app/alias.rb", true, "game/app/real.rb"},
      {"app/lib/util.rb", true, "game/lib/util.rb"},
  };
  for (const Case &c : cases) {
    for (int append : {0, 1}) {
      SCOPED_TRACE(std::string(c.path) + (append ? " (append)" : " (write)"));
      SDL_ClearError();
      const int result = writefile_override(append, base().c_str(), c.path, "OWNED", 5);
      EXPECT_EQ(result, c.written ? 1 : 0);
      if (c.written) {
        EXPECT_EQ(dir.read(c.lands), append ? "OWNEDOWNED" : "OWNED");
      } else {
        EXPECT_NE(std::string(SDL_GetError()).find("Refusing to write"), std::string::npos) << SDL_GetError();
      }
    }
  }
  EXPECT_EQ(dir.read("outside/victim.rb"), "keep me");
  EXPECT_EQ(dir.read("game-other/victim.rb"), "keep me");
  EXPECT_FALSE(dir.exists("game-other/new.rb"));
  EXPECT_FALSE(dir.exists("outside/missing.rb"));
  EXPECT_FALSE(dir.exists("outside/new")) << "no directory is made outside either";
  EXPECT_TRUE(fs::is_symlink(dir.file("game/app/alias.rb"))) << "a link inside stays a link";
}

}  // namespace
