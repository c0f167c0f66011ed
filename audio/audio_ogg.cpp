// Ogg Vorbis through Debian's stb_vorbis.h (compiled in stb_vorbis_impl.cpp),
// decoded whole from memory into interleaved 16-bit samples, or probed:
// opening a stream reads only its headers, and its length is the position the
// last page gives. A long file is probed from its two ends only.
#include <SDL.h>
#include <physfs.h>

#include <climits>
#include <cstdint>

#include "audio/audio_decode.h"

#define STB_VORBIS_HEADER_ONLY
#define STB_VORBIS_NO_STDIO
#include <stb/stb_vorbis.h>

// The stream in bytes when it has a format a buffer takes, else NULL.
static stb_vorbis *ogg_open(const unsigned char *bytes, size_t size, stb_vorbis_info *info) {
  if (!bytes || size == 0 || size > (size_t)INT_MAX) return NULL;
  int error = 0;
  stb_vorbis *vorbis = stb_vorbis_open_memory(bytes, (int)size, &error, NULL);
  if (!vorbis) return NULL;
  *info = stb_vorbis_get_info(vorbis);
  if ((info->channels != 1 && info->channels != 2) || info->sample_rate == 0 ||
      info->sample_rate > (unsigned)INT32_MAX) {
    stb_vorbis_close(vorbis);
    return NULL;
  }
  return vorbis;
}

int audio_probe_ogg(const unsigned char *bytes, size_t size, AudioProbe *out) {
  stb_vorbis_info info;
  stb_vorbis *vorbis = ogg_open(bytes, size, &info);
  if (!vorbis) return 0;
  // A stream whose end tells no position still opens; it is measured once decoded.
  const unsigned int frames = stb_vorbis_stream_length_in_samples(vorbis);
  stb_vorbis_close(vorbis);
  *out = {AUDIO_FILE_OGG, 16, (uint32_t)info.channels, info.sample_rate, frames};
  return 1;
}

// The probe of a long file reads its header pages, which must lie within its first
// OGG_PROBE_HEAD bytes, and its last OGG_PROBE_TAIL bytes: stb_vorbis looks for the last
// page from that far before the end.
#define OGG_PROBE_HEAD (64u * 1024u)
#define OGG_PROBE_TAIL (64u * 1024u)

// Whether the header pages end, whole, within head: the first page with a position
// (an audio page) starts there. A header page tells position 0, or -1 when no packet
// ends on it (a comment header, with its cover art, spread over several pages).
static int ogg_headers_within(const unsigned char *head, size_t size) {
  size_t at = 0;
  while (at + 27 <= size && SDL_memcmp(head + at, "OggS", 4) == 0) {
    const size_t segments = head[at + 26];
    if (at + 27 + segments > size) return 0;
    size_t length = 27 + segments;
    for (size_t i = 0; i < segments; i++) length += head[at + 27 + i];
    uint64_t granule = 0;
    for (int i = 7; i >= 0; i--) granule = (granule << 8) | head[at + 6 + i];
    if (granule != 0 && granule != UINT64_MAX) return 1;
    at += length;
  }
  return 0;
}

int audio_probe_ogg_ends(PHYSFS_File *file, size_t size, AudioProbe *out) {
  if (!file || size <= OGG_PROBE_HEAD + OGG_PROBE_TAIL) return -1;
  unsigned char *ends = (unsigned char *)SDL_malloc(OGG_PROBE_HEAD + OGG_PROBE_TAIL);
  if (!ends) return -1;
  int probed = -1;
  if (PHYSFS_seek(file, 0) && PHYSFS_readBytes(file, ends, OGG_PROBE_HEAD) == (PHYSFS_sint64)OGG_PROBE_HEAD &&
      ogg_headers_within(ends, OGG_PROBE_HEAD) && PHYSFS_seek(file, size - OGG_PROBE_TAIL) &&
      PHYSFS_readBytes(file, ends + OGG_PROBE_HEAD, OGG_PROBE_TAIL) == (PHYSFS_sint64)OGG_PROBE_TAIL) {
    // The tail follows the headers as it ends the file, and the search for the last page
    // starts, as in the whole file, at the tail's first byte.
    // What the two ends do not tell, the whole file may: it is read whole then.
    if (audio_probe_ogg(ends, OGG_PROBE_HEAD + OGG_PROBE_TAIL, out)) probed = 1;
  }
  SDL_free(ends);
  return probed;
}

int audio_decode_ogg(const unsigned char *bytes, size_t size, AudioDecoded *out) {
  stb_vorbis_info info;
  stb_vorbis *vorbis = ogg_open(bytes, size, &info);
  if (!vorbis) return 0;
  const int channels = info.channels;
  size_t capacity = (size_t)channels * 4096;  // samples
  size_t used = 0;
  short *samples = (short *)SDL_malloc(capacity * sizeof(short));
  while (samples && !audio_decode_stopped()) {
    if (capacity - used < (size_t)channels * 4096) {
      if (capacity > (size_t)INT32_MAX / sizeof(short)) break;  // would pass the buffer limit anyway
      short *grown = (short *)SDL_realloc(samples, capacity * 2 * sizeof(short));
      if (!grown) break;
      samples = grown;
      capacity *= 2;
    }
    const size_t room = capacity - used;
    const int frames = stb_vorbis_get_frame_short_interleaved(vorbis, channels, samples + used,
                                                              room > (size_t)INT_MAX ? INT_MAX : (int)room);
    if (frames <= 0) break;
    used += (size_t)frames * (size_t)channels;
  }
  stb_vorbis_close(vorbis);
  AudioDecoded decoded = {samples, used * sizeof(short), 16, (uint32_t)channels, info.sample_rate, AUDIO_FILE_OGG, 0};
  if (!samples || used == 0 || audio_decode_stopped() || !audio_decoded_finish(&decoded)) {
    SDL_free(samples);
    return 0;
  }
  *out = decoded;
  return 1;
}
