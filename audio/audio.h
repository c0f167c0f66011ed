#pragma once
// The audio engine's entry points. Playback is not built yet: starting and
// stopping succeed and do nothing, so the rest of the engine runs silent.

// Start and stop.
int audio_init(void);   // opens no device yet; always 1
void audio_quit(void);  // nothing to close yet
