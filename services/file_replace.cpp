#include "services/file_replace.h"

#include <SDL.h>
#include <fcntl.h>
#include <physfs.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

// The virtual file system's error code nearest to errno, so that callers
// read one "last error" whichever layer failed.
static PHYSFS_ErrorCode file_physfs_code(int err) {
  switch (err) {
    case EEXIST: return PHYSFS_ERR_DUPLICATE;
    case ENOENT: return PHYSFS_ERR_NOT_FOUND;
    case EACCES:
    case EPERM: return PHYSFS_ERR_PERMISSION;
    case ENOSPC: return PHYSFS_ERR_NO_SPACE;
    case EROFS: return PHYSFS_ERR_READ_ONLY;
    case ENOMEM: return PHYSFS_ERR_OUT_OF_MEMORY;
    case ENAMETOOLONG:
    case ENOTDIR: return PHYSFS_ERR_BAD_FILENAME;
    default: return PHYSFS_ERR_OS_ERROR;
  }
}

// mkdir whose failure (an existing directory included) is left as the
// virtual file system's last error code, as its own directory creation does.
static void file_make_directory(const char *path) {
  // Recording the error needs a running file system (it allocates).
  if (mkdir(path, 0700) != 0 && PHYSFS_isInit()) PHYSFS_setErrorCode(file_physfs_code(errno));
}

static bool file_is_below(const std::string &real_base, const std::string &real) {
  if (real == real_base) return true;
  if (real_base == "/") return true;
  return real.size() > real_base.size() && real.compare(0, real_base.size(), real_base) == 0 &&
         real[real_base.size()] == '/';
}

// The real path of a link or directory that must stay below real_base.
static bool file_follow(const std::string &real_base, const std::string &path, const char *shown, std::string *out) {
  char *real = realpath(path.c_str(), nullptr);
  if (!real) {
    SDL_SetError("Refusing to write through '%s': the link cannot be resolved (%s)", shown, strerror(errno));
    return false;
  }
  *out = real;
  free(real);  // realpath allocates with the C library
  if (!file_is_below(real_base, *out)) {
    SDL_SetError("Refusing to write outside the base directory: '%s' is a link to '%s'", shown, out->c_str());
    return false;
  }
  return true;
}

char *file_resolve_below(const char *base, const char *path, int create_dirs) {
  if (create_dirs) {
    // The base itself is the engine's own choice: make it as it is named.
    std::string on_the_way(base);
    for (size_t i = 1; i < on_the_way.size(); i++) {
      if (on_the_way[i] != '/') continue;
      file_make_directory(on_the_way.substr(0, i).c_str());
    }
    file_make_directory(base);
  }
  char *real = realpath(base, nullptr);
  if (!real) {
    SDL_SetError("Cannot find the directory '%s': %s", base, strerror(errno));
    return nullptr;
  }
  const std::string real_base(real);
  free(real);

  std::string current = real_base;
  const char *component = path;
  for (;;) {
    const char *slash = strchr(component, '/');
    const std::string name = slash ? std::string(component, (size_t)(slash - component)) : std::string(component);
    const std::string shown(path, (size_t)((slash ? slash : component + name.size()) - path));
    if (!slash) {
      if (name.empty() || name == ".") {
        SDL_SetError("'%s' names a directory, not a file", path);
        return nullptr;
      }
      std::string target = (current == "/" ? "" : current) + "/" + name;
      struct stat st;
      // A link as the file itself is written where it leads, when that is inside.
      if (lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && !file_follow(real_base, target, shown.c_str(), &target)) {
        return nullptr;
      }
      char *result = SDL_strdup(target.c_str());
      if (!result) SDL_OutOfMemory();
      return result;
    }
    component = slash + 1;
    if (name.empty() || name == ".") continue;

    const std::string next = (current == "/" ? "" : current) + "/" + name;
    if (create_dirs) file_make_directory(next.c_str());
    struct stat st;
    if (lstat(next.c_str(), &st) != 0) {
      SDL_SetError("Cannot reach the directory '%s': %s", shown.c_str(), strerror(errno));
      return nullptr;
    }
    if (S_ISLNK(st.st_mode)) {
      if (!file_follow(real_base, next, shown.c_str(), &current)) return nullptr;
      if (stat(current.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        SDL_SetError("'%s' is not a directory", shown.c_str());
        return nullptr;
      }
    } else if (S_ISDIR(st.st_mode)) {
      current = next;
    } else {
      SDL_SetError("'%s' is not a directory", shown.c_str());
      return nullptr;
    }
  }
}

// Where an append's bytes landed. O_APPEND puts each piece at the end the
// file has at that moment, so another writer's bytes may come before ours,
// after them or between two pieces; only the offset each write left says
// where ours went.
struct FileAppendSpan {
  off_t start;     // where the first piece began
  off_t end;       // where the last piece ended
  size_t written;  // bytes written in all
  bool known;      // every offset could be read
};

// Writes every byte, going on after short writes and interruptions; with a
// span, records where the pieces went.
static bool file_write_all(int fd, const void *data, size_t len, FileAppendSpan *span = nullptr) {
  const char *p = (const char *)data;
  while (len > 0) {
    const ssize_t n = write(fd, p, len);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;
      return false;
    }
    if (span) {
      const off_t end = lseek(fd, 0, SEEK_CUR);
      if (end < 0) span->known = false;
      else if (span->written == 0) span->start = end - n;
      span->end = end;
      span->written += (size_t)n;
    }
    p += n;
    len -= (size_t)n;
  }
  return true;
}

// A new name (a rename, a new file) is on the disk only once its directory
// is: without this a power cut could bring back the old name after the call
// said it was done. False with errno set when the directory cannot be
// opened or flushed.
static bool file_sync_directory(const std::string &directory) {
  const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // A file system that flushes no folders (EINVAL) has nothing more to do.
  const bool synced = fsync(fd) == 0 || errno == EINVAL;
  const int err = errno;
  close(fd);
  errno = err;
  return synced;
}

// The directory part of a real path ("." for a bare name).
static std::string file_directory_of(const std::string &path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

// Drops the temporary file and names the step that failed.
static int file_replace_failed(const std::string &temporary, const char *step, const char *target, int err) {
  unlink(temporary.c_str());
  SDL_SetError("Cannot %s '%s': %s; the old file was kept", step, target, strerror(err));
  return 0;
}

// Whether target is a regular file of exactly these bytes. Read in slices,
// so a large file costs no large buffer; a file that cannot be read counts
// as different.
static bool file_holds(const char *target, const void *data, size_t len) {
  struct stat st;
  if (stat(target, &st) != 0 || !S_ISREG(st.st_mode) || (uint64_t)st.st_size != (uint64_t)len) return false;
  const int fd = open(target, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char slice[16384];
  const char *expected = (const char *)data;
  size_t done = 0;
  bool same = true;
  while (same && done < len) {
    const ssize_t n = read(fd, slice, SDL_min(sizeof(slice), len - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) same = false;
    else if (memcmp(slice, expected + done, (size_t)n) != 0) same = false;
    else done += (size_t)n;
  }
  close(fd);
  return same;
}

// The rename is done; the new name still has to reach the disk.
static int file_replace_flush_folder(const std::string &directory, const char *target) {
  if (file_sync_directory(directory)) return 1;
  // Too late to keep the old file: the caller learns that the new one is
  // there but not yet safe.
  SDL_SetError("Cannot flush the folder of '%s' to the disk: %s; the new file is in place but may not survive a power cut",
               target, strerror(errno));
  return 0;
}

int file_replace(const char *target, const void *data, size_t len) {
  const std::string path(target);
  const std::string directory = file_directory_of(path);
  // A text the file already holds needs no new copy: the engine rewrites the
  // same pages, hints and backups at every start, and each replacement
  // costs two flushes to the disk on the thread that asked for it. The
  // folder is flushed all the same: the file may be the one an earlier
  // write left in place when its folder could not be flushed.
  if (file_holds(target, data, len)) return file_replace_flush_folder(directory, target);
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);

  std::string temporary = directory + "/." + name + ".XXXXXX";
  const int fd = mkostemp(&temporary[0], O_CLOEXEC);
  if (fd < 0) {
    SDL_SetError("Cannot write beside '%s': %s", target, strerror(errno));
    return 0;
  }
  struct stat old;
  const mode_t mode = stat(target, &old) == 0 && S_ISREG(old.st_mode) ? (old.st_mode & 07777) : 0644;

  const char *step = nullptr;
  if (fchmod(fd, mode) != 0) step = "set the mode of";
  else if (len != 0 && !file_write_all(fd, data, len)) step = "write";
  else if (fsync(fd) != 0) step = "flush";
  if (step) {
    const int err = errno;
    close(fd);
    return file_replace_failed(temporary, step, target, err);
  }
  if (close(fd) != 0) return file_replace_failed(temporary, "close", target, errno);
  if (rename(temporary.c_str(), target) != 0) return file_replace_failed(temporary, "replace", target, errno);
  return file_replace_flush_folder(directory, target);
}

// What a failed append says it did to the file, after the reason it failed.
static const char *const kAppendLeftAsItWas = "it was left as it was";
static const char *const kAppendCutBack = "it was cut back to its old length";
static const char *const kAppendNotCutBack = "it could not be cut back to its old length: ";
static const char *const kAppendNothingTaken = "nothing was taken back";
static const char *const kAppendMadeKept = "the file it made was kept";
static const char *const kAppendOthersAfterOurs = ", as another writer has appended to it since: the text may be in place";
static const char *const kAppendWhereUnknown = ", as where its bytes went is unknown: the text may be in place";
static const char *const kAppendMadeShared = ", as another writer has written to it";
static const char *const kAppendMadeRemoved = "the file it made was removed";
static const char *const kAppendMadeRenamed = "the file it made is empty but was not removed: its name no longer leads to it";
static const char *const kAppendMadeNotRemoved = "the file it made is empty but could not be removed: ";
static const char *const kAppendUnknown = "what it holds now is unknown: ";

// Takes back a failed append through its own descriptor, still open: by now
// the name may lead to another file (one renamed over it), and another
// writer (a second copy of the game on the same log) may have appended to
// this one. Our bytes are cut off only while they are the last in the file;
// with other bytes after them they stay, since cutting there would take the
// other writer's too. A file made here is removed only while it holds
// nothing and its name still leads to it. Each check stands right before
// the step it allows; a writer acting between the two calls is not kept
// out, as a lock would bind only the writers that take it. The words say
// what was done.
static std::string file_append_undo(int fd, const char *target, const FileAppendSpan &span, bool made) {
  const std::string left = made ? kAppendMadeKept : kAppendNothingTaken;
  struct stat now;
  if (fstat(fd, &now) != 0) return std::string(kAppendUnknown) + strerror(errno);
  off_t kept = now.st_size;
  if (span.written > 0) {
    if (!span.known) return left + kAppendWhereUnknown;
    const bool ours_last = span.end - span.start == (off_t)span.written && now.st_size == span.end;
    if (!ours_last) return left + kAppendOthersAfterOurs;
    if (ftruncate(fd, span.start) != 0) return std::string(kAppendNotCutBack) + strerror(errno);
    kept = span.start;
  }
  if (!made) return span.written > 0 ? kAppendCutBack : kAppendLeftAsItWas;
  const std::string shared = left + kAppendMadeShared;
  if (kept > 0) return span.written > 0 ? std::string(kAppendCutBack) + "; " + shared : shared;
  struct stat named;
  if (lstat(target, &named) != 0 || named.st_dev != now.st_dev || named.st_ino != now.st_ino) return kAppendMadeRenamed;
  if (fstat(fd, &now) != 0 || now.st_size != 0) return shared;
  if (unlink(target) != 0) return std::string(kAppendMadeNotRemoved) + strerror(errno);
  return kAppendMadeRemoved;
}

// How often a name that is there for the exclusive create and gone for the
// open after it is tried again before the append gives up.
static const int kAppendOpenRounds = 8;

// Opens target to append; *made says whether this open made the file. Only
// the exclusive create can tell, so a file that vanishes between the create
// that found it and the open of it is made again exclusively, never by a
// plain create that would leave it unmarked (not taken back on failure, its
// name not flushed with its folder).
static int file_append_open(const char *target, bool *made) {
  for (int round = 0; round < kAppendOpenRounds; round++) {
    int fd = open(target, O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    *made = fd >= 0;
    if (fd >= 0 || errno != EEXIST) return fd;
    fd = open(target, O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd >= 0 || errno != ENOENT) return fd;
  }
  return -1;  // errno: ENOENT from the last open
}

int file_append(const char *target, const void *data, size_t len, int sync) {
  bool made = false;
  int fd = file_append_open(target, &made);
  if (fd < 0) {
    SDL_SetError("Cannot open '%s' to append: %s", target, strerror(errno));
    return 0;
  }
  struct stat before;
  const bool stated = fstat(fd, &before) == 0;
  if (!stated || !S_ISREG(before.st_mode)) {
    const int err = errno;
    close(fd);
    SDL_SetError("Cannot append to '%s': %s", target, stated ? "not a file" : strerror(err));
    return 0;
  }
  FileAppendSpan span = {before.st_size, before.st_size, 0, true};
  const char *step = nullptr;
  if (len != 0 && !file_write_all(fd, data, len, &span)) step = "append to";
  else if (sync && fsync(fd) != 0) step = "flush";
  // A file made here has its name on the disk only with its folder.
  else if (sync && made && !file_sync_directory(file_directory_of(target))) step = "flush the folder of";
  int err = errno;
  if (!step) {
    // A close can report a late write error (network file systems); a
    // second handle keeps the file to take the bytes back through.
    const int spare = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    const int spare_err = errno;
    if (close(fd) == 0) {
      if (spare >= 0) close(spare);
      return 1;
    }
    step = "close";
    err = errno;
    fd = spare;
    if (fd < 0) {
      SDL_SetError("Cannot %s '%s': %s; %s%s", step, target, strerror(err), kAppendUnknown, strerror(spare_err));
      return 0;
    }
  }
  // A part of the bytes is worse than none.
  const std::string undone = file_append_undo(fd, target, span, made);
  close(fd);
  SDL_SetError("Cannot %s '%s': %s; %s", step, target, strerror(err), undone.c_str());
  return 0;
}
