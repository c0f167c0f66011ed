#include "services/file_stamp.h"

#include <SDL.h>
#include <physfs.h>
#include <sys/stat.h>

#include <string>

// The real file behind a virtual path whose mount is a folder; 0 when the
// mount is an archive or the file cannot be stat'ed there.
static int file_stamp_of_real_file(const char *path, FileStamp *stamp) {
  const char *mount = PHYSFS_getRealDir(path);
  struct stat st;
  if (!mount || stat(mount, &st) != 0 || !S_ISDIR(st.st_mode)) return 0;
  const std::string real = std::string(mount) + "/" + path;
  if (stat(real.c_str(), &st) != 0) return 0;
  stamp->seconds = (int64_t)st.st_mtim.tv_sec;
  stamp->nanoseconds = (int64_t)st.st_mtim.tv_nsec;
  stamp->size = (int64_t)st.st_size;
  stamp->inode = (uint64_t)st.st_ino;
  return 1;
}

int file_change_stamp(const char *path, FileStamp *stamp) {
  SDL_zerop(stamp);
  if (file_stamp_of_real_file(path, stamp)) return 1;
  PHYSFS_Stat st;
  if (!PHYSFS_stat(path, &st)) return 0;
  stamp->seconds = (int64_t)st.modtime;
  stamp->size = (int64_t)st.filesize;
  return 1;
}
