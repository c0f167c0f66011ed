// stb_vorbis compiled into the audio library rather than taken from Debian's
// libstb.so: that library carries every stb decoder, and once the program
// linked it the image and font decoders resolved there too, unpatched and
// with the C allocator, instead of the renderer's own copies. Streams are
// only ever read from memory.
//
// Every stream it opens fills its shared CRC table anew, while streams
// opened on other threads (a song's probe in the step, other songs' decodes)
// read it: a data race. The macro renames the filling function's definition
// to crc32_init_void and its one call to crc32_init_, which fills the table
// once for the whole process.
#include <mutex>

static void crc32_init_(void);
#define crc32_init(x) crc32_init_##x()
#define STB_VORBIS_NO_STDIO
#include <stb/stb_vorbis.h>
#undef crc32_init

static void crc32_init_(void) {
  static std::once_flag filled;
  std::call_once(filled, crc32_init_void);
}
