#pragma once
// Shared libraries loaded from the virtual file system. A library in a real
// directory is loaded in place; one inside an archive is copied to the write
// directory, loaded and unlinked at once, so no copy is left behind. Handles
// are never released: a library stays loaded for the life of the process.
// Called on the thread that runs the Ruby VM (native extensions); nothing here
// logs: a failure returns NULL with SDL's error text set.

// The platform folder and suffix of this build ("native/linux/NAME.so").
#define SHARED_OBJECT_PLATFORM "linux"
#define SHARED_OBJECT_SUFFIX "so"

struct SharedObjectHandle {
  void *library;  // from SDL_LoadObject
  SharedObjectHandle *next;  // every handle stays listed: libraries are never unloaded
};

// Loads path + "." SHARED_OBJECT_SUFFIX (a virtual path); NULL on failure.
SharedObjectHandle *dlopenfile(const char *path);
// The symbol, or NULL when handle is NULL or the symbol is missing.
void *dlsymfile(SharedObjectHandle *handle, const char *name);
// Loads directory + "/" + relative_path from disk (the real path); with
// delete_after the file is unlinked right after loading. NULL on failure.
SharedObjectHandle *load_shared_object(const char *directory, const char *relative_path, int delete_after);
