/*
 * Implements running a case as a plain user. When the process is root, the body runs in a forked
 * child that drops to uid and gid 65534; otherwise it runs in place under the current ids.
 * hand_to_unprivileged gives files to whichever ids those are and opens each folder above them for
 * passing through.
 */
#include "tests/support/unprivileged.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

static const uid_t kNobody = 65534;

static bool running_as_root() { return geteuid() == 0; }

uid_t unprivileged_uid() { return running_as_root() ? kNobody : geteuid(); }
gid_t unprivileged_gid() { return running_as_root() ? (gid_t)kNobody : getegid(); }

// Anyone may pass through the folder, as /tmp's own folders allow.
static void open_to_pass(const fs::path &folder) {
  struct stat st;
  ASSERT_EQ(stat(folder.c_str(), &st), 0) << folder << ": " << strerror(errno);
  // Other mode bits are kept. 0711 adds owner read, write and search, plus search for group and
  // others.
  EXPECT_EQ(chmod(folder.c_str(), (st.st_mode & 07777) | 0711), 0) << folder << ": " << strerror(errno);
}

void hand_to_unprivileged(const std::string &top, const std::string &path) {
  const uid_t uid = unprivileged_uid();
  const gid_t gid = unprivileged_gid();
  // lchown changes a symbolic link itself rather than its target.
  EXPECT_EQ(lchown(path.c_str(), uid, gid), 0) << path << ": " << strerror(errno);
  if (fs::is_directory(path)) {
    for (const auto &entry : fs::recursive_directory_iterator(path)) {
      EXPECT_EQ(lchown(entry.path().c_str(), uid, gid), 0) << entry.path() << ": " << strerror(errno);
    }
  }
  fs::path above = top;
  open_to_pass(above);
  // Walks the folders between top and path's parent, top first. A "." part appears when that
  // parent is top itself, which was already opened.
  for (const fs::path &part : fs::relative(fs::path(path).parent_path(), top)) {
    if (part == ".") continue;
    above /= part;
    open_to_pass(above);
  }
}

void run_unprivileged(const std::function<void()> &body) {
  if (!running_as_root()) {
    body();
    return;
  }
  // Flushed before fork so buffered output is not written twice, once by each process.
  fflush(stdout);
  fflush(stderr);
  const pid_t child = fork();
  ASSERT_GE(child, 0) << "fork: " << strerror(errno);
  if (child == 0) {
    // setgroups and setgid come before setuid, because after setuid the process can no longer
    // change its groups or group.
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) {
      fprintf(stderr, "cannot become the unprivileged user %u: %s\n", (unsigned)kNobody, strerror(errno));
      _exit(2);
    }
    body();
    fflush(stdout);
    fflush(stderr);
    // No destructor of the parent's objects runs here (temporary folders).
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child) << strerror(errno);
  // Exit status 1 means a failed expectation in the body, 2 a failed privilege drop; a signal
  // means the child died.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the case as user " << kNobody << " "
      << (WIFEXITED(status) ? "exited with " + std::to_string(WEXITSTATUS(status))
                            : "died of signal " + std::to_string(WTERMSIG(status)));
}
