#pragma once
// What tells one save of a file from the next, for the hot-reload watch.
// A modification time in whole seconds cannot: an editor that saves twice
// within a second (formatting on save, or the developer being quick) leaves
// the same time, and the second text would never load.
#include <cstdint>

struct FileStamp {
  int64_t seconds;      // modification time
  int64_t nanoseconds;  // its fraction, where the file system keeps one
  int64_t size;         // the length in bytes
  uint64_t inode;       // an editor that saves by renaming a new file over the old one gives a new one
};

// The stamp of the file at the virtual path. Where the mount holding it is a
// real folder, from the real file (times to the nanosecond and its inode);
// elsewhere (an archive) what the virtual file system tells: the time in
// seconds and the length. 1, or 0 with *stamp zeroed when the path does not
// exist.
int file_change_stamp(const char *path, FileStamp *stamp);
