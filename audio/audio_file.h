#pragma once
// A sound file opened once at its first play: what its first bytes say it is,
// its size, and the open handle, which the decoders and the probe read on
// (and a decoding thread takes over) instead of opening the file again. A file
// that cannot be had says why in a few words. Nothing here logs; any one
// thread at a time per file.
#include <cstddef>

#include "audio/audio_decode.h"

struct PHYSFS_File;

struct AudioFile {
  struct PHYSFS_File *handle;  // NULL once closed or taken over
  AudioFileKind kind;          // AUDIO_FILE_WAV, _OGG or _MP3 by its first bytes, else AUDIO_FILE_NONE
  size_t size;                 // bytes
};

// Opens the file at path (a virtual path): 1 with *file filled, else 0 and *why (may be
// NULL) saying what holds: "no such file", "an invalid name", "a directory", "an empty
// file", or that it cannot be looked up or opened and the file system's reason. *why
// stays valid until the calling thread's next call.
int audio_file_open(const char *path, AudioFile *file, const char **why);
void audio_file_close(AudioFile *file);
// The whole file from its start (SDL_malloc'd, file->size bytes); NULL, *why (may be
// NULL) set, when it cannot be read or held.
unsigned char *audio_file_read_all(AudioFile *file, const char **why);
// What first bytes say: AUDIO_FILE_WAV (a RIFF WAVE header), AUDIO_FILE_OGG, AUDIO_FILE_MP3
// or AUDIO_FILE_NONE.
AudioFileKind audio_file_kind_of(const unsigned char *head, size_t size);
