#pragma once
// Whole-file reading and writing through the virtual file system, writing
// onto the real file system below a given directory, file queries and the
// local date. Buffers come from SDL's allocator; free them with SDL_free.
// Failures are reported by the result only (and SDL's error text where
// noted); nothing here logs.
//
// The text helpers (sprintf_alloc, utf8codepoint) and the frame counter
// (FpsCounter, fps_iteration) live in their own headers, included here so
// that one include gives every shared helper.
#include <cstddef>
#include <cstdint>

#include "services/fps.h"
#include "services/text.h"

// Reading (virtual paths)
// The whole file with a NUL after it, *out_len (may be NULL) set to its
// length; NULL and length 0 when it is missing, unreadable or short.
char *loadfile(const char *path, size_t *out_len);
// 1 when the file holds exactly the len bytes of data (read and compared a
// slice at a time, only when the size matches), else 0.
int file_holds_physfs(const char *path, const void *data, size_t len);

// Writing into the write directory (virtual paths)
// Creates the parent directory, then writes (truncating) or appends; 1 when
// every byte was written and the file closed cleanly, else 0.
int writefile_physfs(int append, const char *path, const void *data, size_t len);

// Writing onto the real file system below a base directory
// Writes or appends base + "/" + path, creating missing directories with
// mode 0700. A write replaces the file through a temporary file renamed over
// it and returns 1 once every byte and the new name reached the disk; a
// failure (0, SDL's error set) leaves the old file whole, except a failed
// flush of the folder after the rename, which leaves the new file in place
// and says so. An append returns 1 once every byte is handed to the system,
// without waiting for the disk (logs append a line at a time): it survives a
// crash of the program, not a power cut; a failed append is cut back to the
// old length, or the file removed when the append made it, unless another
// writer's bytes would go with it (file_append). 0 too when path
// is absolute, has a ".." component, or really lies outside base through a
// link: nothing is written outside base.
int writefile_override(int append, const char *base, const char *path, const void *data, size_t len);
// Calls fn(userdata, name) for every entry of the directory base + "/" + path
// except "." and ".."; 1 when the directory could be read, else 0 with SDL's
// error set (also for a path that escapes base, as above).
int listdir_override(const char *base, const char *path, void (*fn)(void *userdata, const char *name), void *userdata);
// Deletes the file base + "/" + path; 1 when it is gone, else 0 with SDL's
// error set. A directory, an absolute path or a ".." component is refused.
int removefile_override(const char *base, const char *path);
// Replaces base + "/" + path as a whole: the data goes to a new file beside
// it, which is then renamed over it, so no reader ever sees a part of it and a
// failed write leaves the old file as it was. Checks and result as above.
int storefile_write_override(const char *base, const char *path, const void *data, size_t len);
// writefile_override, appending.
int appendfile_write_override(const char *base, const char *path, const void *data, size_t len);
// Appends as above, but returns 1 only once the bytes, and the name of a
// file it made, reached the disk: for the rare append a power cut must not
// undo.
int appendfile_sync_override(const char *base, const char *path, const void *data, size_t len);

// Queries (virtual paths)
// The modification time in seconds as the virtual file system reports it;
// -1 when the path does not exist.
int64_t lastmodtime(const char *path);
// 1 when some mount holds the path (file or directory), else 0.
int path_exists(const char *path);
// The length in bytes of the file at path; -1 when it is missing or not a file.
int64_t filesize(const char *path);

// Clock
// The local date and time: full year, month 1-12, day 1-31, hour, minute,
// second (a leap second reads as 59); every pointer may be NULL.
void current_datetime(int *year, int *month, int *day, int *hour, int *minute, int *second);
