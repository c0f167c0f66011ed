/*
 * Wraps the OpenAL calls the engine makes and checks each one for errors. It finds the float32
 * formats once the output is open, maps a sample width and channel count to a format, makes
 * sources and buffers, and fills buffers after checking the size and rate. The three format fields
 * are set by audio_al_init_formats and zeroed by audio_al_clear_formats, so 32-bit requests get
 * format 0 outside that span. Each checked call first drains old errors so that alGetError reports
 * only that call.
 */
#include "audio/audio_al.h"

#include <climits>

#include "audio/audio_log.h"

static int al_float32 = 0;
static ALenum al_mono_float32 = 0;
static ALenum al_stereo_float32 = 0;
// Per thread, so that a thread can tell what it alone handed over.
static thread_local uint64_t bytes_handed_here = 0;

int audio_al_init_formats(void) {
  // Zeroed first so that a failed detection leaves format 0 rather than the values from an earlier
  // output.
  audio_al_clear_formats();
  if (!alIsExtensionPresent("AL_EXT_FLOAT32")) return 0;
  al_mono_float32 = alGetEnumValue("AL_FORMAT_MONO_FLOAT32");
  al_stereo_float32 = alGetEnumValue("AL_FORMAT_STEREO_FLOAT32");
  // Both enums are required; alGetEnumValue gives 0 for a name it does not know.
  al_float32 = al_mono_float32 != 0 && al_stereo_float32 != 0;
  // Drains any error left by the lookups so that the next checked call does not pick it up.
  audio_al_clear_error();
  return al_float32;
}

void audio_al_clear_formats(void) {
  al_float32 = 0;
  al_mono_float32 = 0;
  al_stereo_float32 = 0;
}

int audio_al_float32(void) { return al_float32; }

ALenum audio_al_format(uint32_t bits, uint32_t channels) {
  if (channels != 1 && channels != 2) return 0;
  switch (bits) {
    case 8: return channels == 1 ? AL_FORMAT_MONO8 : AL_FORMAT_STEREO8;
    case 16: return channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    case 32:
      if (!al_float32) return 0;
      return channels == 1 ? al_mono_float32 : al_stereo_float32;
    default: return 0;
  }
}

void audio_al_clear_error(void) {
  // Loops until AL_NO_ERROR.
  while (alGetError() != AL_NO_ERROR) {
  }
}

int audio_al_gen_source(ALuint *source) {
  *source = 0;
  audio_al_clear_error();
  ALuint id = 0;
  alGenSources(1, &id);
  const ALenum error = alGetError();
  if (error != AL_NO_ERROR || id == 0) {
    AUDIO_LOG(LOG_ERROR, "Failed to generate AL source! (%s)", alGetString(error) ? alGetString(error) : "?");
    return 0;
  }
  *source = id;
  return 1;
}

int audio_al_gen_buffers(ALsizei count, ALuint *buffers) {
  for (ALsizei i = 0; i < count; i++) buffers[i] = 0;
  audio_al_clear_error();
  ALuint ids[2] = {0, 0};
  // ids holds at most two; the output slots are already zeroed, so a refused count leaves them 0.
  if (count < 1 || count > 2) return 0;
  alGenBuffers(count, ids);
  const ALenum error = alGetError();
  if (error != AL_NO_ERROR || ids[0] == 0 || (count == 2 && ids[1] == 0)) {
    AUDIO_LOG(LOG_ERROR, "Failed to generate AL buffer! (%s)", alGetString(error) ? alGetString(error) : "?");
    return 0;
  }
  for (ALsizei i = 0; i < count; i++) buffers[i] = ids[i];
  return 1;
}

int audio_al_fill_buffer(ALuint buffer, ALenum format, const void *data, size_t size, uint32_t frequency,
                         ALenum *error) {
  *error = AL_NO_ERROR;
  // Sizes and rates are cast to ALsizei. A size above INT32_MAX, for example 3 GB, is refused with
  // *error still AL_NO_ERROR, which audio_al_buffer_data logs as a refusal.
  if (format == 0 || size > (size_t)INT32_MAX || frequency == 0 || frequency > (uint32_t)INT32_MAX) return 0;
  audio_al_clear_error();
  alBufferData(buffer, format, data, (ALsizei)size, (ALsizei)frequency);
  // Counted once the checks pass, even if alBufferData then fails.
  bytes_handed_here += size;
  *error = alGetError();
  return *error == AL_NO_ERROR;
}

int audio_al_buffer_data(ALuint buffer, ALenum format, const void *data, size_t size, uint32_t frequency) {
  ALenum error = AL_NO_ERROR;
  if (audio_al_fill_buffer(buffer, format, data, size, frequency, &error)) return 1;
  // No AL error means the argument checks refused the data.
  if (error == AL_NO_ERROR) {
    AUDIO_LOG(LOG_ERROR, "Refusing buffer data: %zu bytes at %u Hz", size, (unsigned)frequency);
  } else {
    AUDIO_LOG(LOG_ERROR, "Filling an AL buffer failed (%s)", alGetString(error) ? alGetString(error) : "?");
  }
  return 0;
}

uint64_t audio_al_bytes_handed_here(void) { return bytes_handed_here; }
