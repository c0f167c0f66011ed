#pragma once
// Sample data as OpenAL may take it. openal-soft's output limiter turns one
// non-finite sample into non-finite output for the rest of the run, and a
// buffer whose length is not a whole number of frames is refused (which
// stalls a stream), so every sample that comes from a game or a float file
// passes through here first. Pure functions; any thread.
#include <cstddef>
#include <cstdint>

// Non-finite samples become 0, the others are clamped to [-1, 1]; in place.
void audio_samples_clean(float *samples, size_t count);
// The largest count of whole frames' samples in count (0 for 0 channels).
size_t audio_samples_whole_frames(size_t count, uint32_t channels);
// The same for bytes: the largest whole number of frames of frame_bytes each.
size_t audio_bytes_whole_frames(size_t bytes, size_t frame_bytes);
