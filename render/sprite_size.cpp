#include "render/sprite_size.h"

#include <SDL.h>
#include <physfs.h>

#include <string>

#include "render/image.h"

namespace {

struct KeptSize {
  std::string key;  // the mount the file came from, a NUL, then its path
  int64_t modtime;
  int64_t length;
  int width, height, decoded;
};

// Enough for the images a game measures before drawing them; past that the
// oldest answer goes and that file is decoded again when next measured.
enum { SPRITE_SIZE_KEPT = 64 };
KeptSize sprite_size_kept[SPRITE_SIZE_KEPT];
int sprite_size_next;
SDL_SpinLock sprite_size_lock;

int sprite_size_fallback(int *width, int *height) {
  *width = *height = FALLBACK_TEXTURE_SIZE;
  return 0;
}

}  // namespace

int sprite_size_of_file(const char *path, int *width, int *height) {
  PHYSFS_Stat stat;
  if (!path || !PHYSFS_stat(path, &stat) || stat.filetype == PHYSFS_FILETYPE_DIRECTORY) {
    return sprite_size_fallback(width, height);
  }
  const char *mount = PHYSFS_getRealDir(path);
  std::string key = mount ? mount : "";
  key.push_back('\0');
  key += path;

  SDL_AtomicLock(&sprite_size_lock);
  for (const KeptSize &kept : sprite_size_kept) {
    if (kept.key == key && kept.modtime == stat.modtime && kept.length == stat.filesize) {
      *width = kept.width;
      *height = kept.height;
      const int decoded = kept.decoded;
      SDL_AtomicUnlock(&sprite_size_lock);
      return decoded;
    }
  }
  SDL_AtomicUnlock(&sprite_size_lock);

  int w = 0, h = 0;
  uint8_t *pixels = load_image(path, &w, &h);
  const int decoded = pixels != NULL;
  free_image(pixels);
  if (!decoded) sprite_size_fallback(&w, &h);

  SDL_AtomicLock(&sprite_size_lock);
  KeptSize &slot = sprite_size_kept[sprite_size_next];
  sprite_size_next = (sprite_size_next + 1) % SPRITE_SIZE_KEPT;
  slot.key.swap(key);
  slot.modtime = stat.modtime;
  slot.length = stat.filesize;
  slot.width = w;
  slot.height = h;
  slot.decoded = decoded;
  SDL_AtomicUnlock(&sprite_size_lock);
  *width = w;
  *height = h;
  return decoded;
}
