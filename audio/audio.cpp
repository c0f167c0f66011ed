#include "audio/audio.h"

int audio_init(void) { return 1; }

void audio_quit(void) {}
