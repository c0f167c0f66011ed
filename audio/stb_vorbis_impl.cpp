// stb_vorbis compiled into the audio library rather than taken from Debian's
// libstb.so: that library carries every stb decoder, and once the program
// linked it the image and font decoders resolved there too, unpatched and
// with the C allocator, instead of the renderer's own copies. Streams are
// only ever read from memory.
#define STB_VORBIS_NO_STDIO
#include <stb/stb_vorbis.h>
