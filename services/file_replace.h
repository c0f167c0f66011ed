#pragma once
// Writing a user's file on the real file system so that a failure never
// costs the copy that was there: a new text goes to a temporary file beside
// the target, is flushed to the disk and then renamed over it, so the target
// holds either the old bytes or the new ones, whatever happens in between
// (a full disk, a kill, a power cut). An append that fails is taken back
// through its own handle, as far as that takes nothing another writer wrote:
// cut to the length the file had, or the file removed when it made it; an
// append reaches the disk only when its caller
// asks for that, since logs append a line at a time. Where the bytes land is
// checked first: a path whose real location (links resolved) leaves its base
// directory is refused.
// Every function runs on any thread and keeps no state; failures are
// reported by the result with SDL's error text set, nothing here logs.
#include <cstddef>

// Locations
// The real path of base + "/" + path with every link resolved, NULL with
// SDL's error set when it leaves the real base directory, a link cannot be
// resolved or a directory on the way cannot be made. With create_dirs the
// missing directories on the way are made (mode 0700), each only after its
// parent was found inside base; the last component may be missing (the path
// then names where it would be). The path is taken as relative; the caller
// refuses absolute paths and ".." first. Free the result with SDL_free.
char *file_resolve_below(const char *base, const char *path, int create_dirs);

// Writing (real paths, as file_resolve_below returns them)
// Replaces the file with data: temporary file in the same directory,
// written, flushed, renamed over the target, and the directory flushed so
// that the new name is on the disk too. 1 when all of it succeeded; 0 leaves
// the old file as it was and no temporary file behind, except when only the
// last step, the flush of the directory, failed: the new file is then in
// place but a power cut could still bring back the old one, and SDL's error
// says so. A new file gets mode 0644, a replaced one keeps its mode. A file
// that already holds exactly data is left as it is (its time stamps too);
// its directory is still flushed, with the same result as above.
int file_replace(const char *target, const void *data, size_t len);
// Appends data, creating the file (mode 0644) when missing. With sync the
// bytes, and the name of a file made here, are flushed to the disk before 1
// is returned; without, they are handed to the system, which writes them out
// in its own time: they survive a crash of the program, not a power cut.
// 0 after cutting the file back to its old length, or removing it when this
// call made it; SDL's error says which, and whether that worked. Only the
// bytes of this call are taken back: while another writer's bytes follow
// them in the file they are left in place, a file made here is removed only
// while it is empty and its name still leads to it, and a file renamed over
// the name meanwhile is not touched.
int file_append(const char *target, const void *data, size_t len, int sync);
