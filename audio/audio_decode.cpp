/*
 * Turns sound file bytes into samples OpenAL can take: SDL's WAV reader is tried first, then Ogg,
 * then MP3, which is only tried when float32 buffers exist. Each decode result goes through
 * audio_decoded_finish, which checks its format and cuts it to whole frames. A per-thread stop
 * flag, set through audio_decode_watch_stop, makes decodes give up early, and the WAV refusal text
 * is kept per thread too. Probes read headers where they can and hand back the whole file's bytes
 * only when an Ogg probe had to read them.
 */
#include "audio/audio_decode.h"

#include <SDL.h>
#include <physfs.h>

#include <climits>

#include "audio/audio_file.h"
#include "audio/audio_samples.h"

// Per thread, so the flag one decoding thread watches never stops another; NULL means the decode
// is never told to stop.
static thread_local const SDL_atomic_t *decode_stop = NULL;

// What SDL's WAV reader said when it last refused data on this thread; "" when it took it.
static thread_local char wav_refusal[160];

void audio_decode_watch_stop(const void *stop) { decode_stop = (const SDL_atomic_t *)stop; }

int audio_decode_stopped(void) { return decode_stop && SDL_AtomicGet((SDL_atomic_t *)decode_stop); }

void audio_decoded_free(AudioDecoded *decoded) {
  if (!decoded) return;
  SDL_free(decoded->data);
  decoded->data = NULL;
  decoded->size = 0;
}

// Refuses any channel count, bit depth, frequency or size OpenAL cannot take, then cuts off a
// trailing partial frame. For example, at 16-bit stereo (4 bytes a frame) 1003 bytes become 1000.
// Float samples then go through audio_samples_clean.
int audio_decoded_finish(AudioDecoded *decoded) {
  if (decoded->channels != 1 && decoded->channels != 2) return 0;
  if (decoded->bits != 8 && decoded->bits != 16 && decoded->bits != 32) return 0;
  if (decoded->frequency == 0 || decoded->frequency > (uint32_t)INT32_MAX) return 0;
  if (decoded->size > (size_t)INT32_MAX) return 0;
  decoded->size = audio_bytes_whole_frames(decoded->size, (size_t)(decoded->bits / 8) * decoded->channels);
  if (decoded->bits == 32) audio_samples_clean((float *)decoded->data, decoded->size / sizeof(float));
  return 1;
}

int audio_decode_wav(const unsigned char *bytes, size_t size, int float32, AudioDecoded *out) {
  wav_refusal[0] = '\0';
  if (audio_decode_stopped()) return 0;
  int cut = 0;
  // Sizes over INT_MAX never reach SDL's reader; cut comes back set when the data chunk runs past
  // the file's end and is kept as damaged.
  SDL_RWops *rw = bytes && size <= (size_t)INT_MAX ? audio_wav_reader(bytes, size, &cut) : NULL;
  if (!rw) return 0;
  SDL_AudioSpec spec;
  Uint8 *data = NULL;
  Uint32 length = 0;
  if (!SDL_LoadWAV_RW(rw, 1, &spec, &data, &length)) {
    SDL_snprintf(wav_refusal, sizeof(wav_refusal), "the WAV reader refuses it (%s)", SDL_GetError());
    return 0;
  }
  // Any other sample format, and float when float32 is off, leaves bits at 0, so the data is
  // refused and freed with SDL_FreeWAV.
  uint32_t bits = 0;
  if (spec.format == AUDIO_U8) {
    bits = 8;
  } else if (spec.format == AUDIO_S16LSB) {
    bits = 16;
  } else if (spec.format == AUDIO_F32LSB && float32) {
    bits = 32;
  }
  // A data chunk that claims more than the file holds: the file was cut short.
  AudioDecoded decoded = {data, (size_t)length, bits, (uint32_t)spec.channels, (uint32_t)(spec.freq > 0 ? spec.freq : 0),
                          AUDIO_FILE_WAV, (uint32_t)cut};
  if (bits == 0 || !audio_decoded_finish(&decoded)) {
    SDL_FreeWAV(data);
    return 0;
  }
  *out = decoded;
  return 1;
}

int audio_decode_compressed(const unsigned char *bytes, size_t size, int float32, AudioDecoded *out) {
  if (!bytes) return 0;
  return audio_decode_ogg(bytes, size, out) || (float32 && audio_decode_mp3(bytes, size, out));
}

int audio_decode_bytes(const unsigned char *bytes, size_t size, AudioFileKind kind, int float32, AudioDecoded *out) {
  // Every kind is tried as a WAV first.
  if (audio_decode_wav(bytes, size, float32, out)) return 1;
  // Data no compressed decoder knows by its first bytes is only ever a WAV.
  return kind != AUDIO_FILE_NONE && kind != AUDIO_FILE_WAV && audio_decode_compressed(bytes, size, float32, out);
}

int audio_decode_opened(AudioFile *file, int float32, AudioDecoded *out, const char **why) {
  unsigned char *bytes = audio_file_read_all(file, why);
  if (!bytes) return 0;
  const int decoded = audio_decode_bytes(bytes, file->size, file->kind, float32, out);
  SDL_free(bytes);
  // A file that tells it is a WAV is refused for what the WAV reader found wrong.
  if (!decoded && why) *why = file->kind == AUDIO_FILE_WAV && wav_refusal[0] ? wav_refusal : AUDIO_DECODE_NO_DECODER;
  return decoded;
}

int audio_decode_file(const char *path, int float32, AudioDecoded *out, const char **why) {
  AudioFile file;
  if (!audio_file_open(path, &file, why)) return 0;
  const int decoded = audio_decode_opened(&file, float32, out, why);
  audio_file_close(&file);
  return decoded;
}

int audio_probe_opened(AudioFile *file, int float32, AudioProbe *out, unsigned char **bytes) {
  *bytes = NULL;
  switch (file->kind) {
    case AUDIO_FILE_OGG: {
      // A result of 0 or more is final; a negative one means the whole file is read and probed,
      // and its bytes are kept for the decode.
      const int ends = audio_probe_ogg_ends(file->handle, file->size, out);
      if (ends >= 0) return ends;
      *bytes = audio_file_read_all(file, NULL);
      if (*bytes && audio_probe_ogg(*bytes, file->size, out)) return 1;
      SDL_free(*bytes);
      *bytes = NULL;
      return 0;
    }
    case AUDIO_FILE_MP3: return float32 && audio_probe_mp3_handle(file->handle, out);
    case AUDIO_FILE_WAV: return audio_probe_wav_handle(file->handle, float32, out);
    default: return 0;
  }
}
