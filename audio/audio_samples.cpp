/*
 * Cleans float samples in place and rounds counts down to whole frames: 7 samples at 2 channels
 * give 6; 10 bytes in 4-byte frames give 8.
 */
#include "audio/audio_samples.h"

#include <cmath>

void audio_samples_clean(float *samples, size_t count) {
  for (size_t i = 0; i < count; i++) {
    const float s = samples[i];
    if (!std::isfinite(s)) {
      samples[i] = 0.0f;
    } else if (s > 1.0f) {
      samples[i] = 1.0f;
    } else if (s < -1.0f) {
      samples[i] = -1.0f;
    }
  }
}

size_t audio_samples_whole_frames(size_t count, uint32_t channels) {
  if (channels == 0) return 0;
  return count - count % channels;
}

size_t audio_bytes_whole_frames(size_t bytes, size_t frame_bytes) {
  if (frame_bytes == 0) return 0;
  return bytes - bytes % frame_bytes;
}
