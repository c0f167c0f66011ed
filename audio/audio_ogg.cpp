// Ogg Vorbis through Debian's stb_vorbis.h (compiled in stb_vorbis_impl.cpp),
// decoded whole from memory into interleaved 16-bit samples, or probed:
// opening a stream reads only its headers, and its length is the position the
// last page gives.
#include <SDL.h>

#include <climits>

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
