#pragma once
// Decoding whole sound files into sample data for one OpenAL buffer, tried in
// the order WAV, Ogg Vorbis, MP3. Every result is whole frames, 1 or 2
// channels, a nonzero frequency and at most INT32_MAX bytes; float data is
// finite and within [-1, 1]. Files are read through the virtual file system.
// Nothing here touches OpenAL or logs; any one thread at a time.
//
// Files are opened once (audio/audio_file.h); what is read is handed on.
//
// A file can also be probed: its headers (for MP3 its frame headers, for Ogg
// also its last page) tell whether a decoder takes it and how long it is, at a
// small part of the cost of decoding it.
#include <cstddef>
#include <cstdint>

enum AudioFileKind : uint32_t { AUDIO_FILE_NONE = 0, AUDIO_FILE_WAV, AUDIO_FILE_OGG, AUDIO_FILE_MP3 };

struct AudioFile;
struct PHYSFS_File;

struct AudioDecoded {
  void *data;          // SDL_malloc'd; free with audio_decoded_free
  size_t size;         // bytes
  uint32_t bits;       // 8 (unsigned), 16 (signed) or 32 (float)
  uint32_t channels;   // 1 or 2
  uint32_t frequency;  // samples per second per channel
  AudioFileKind kind;  // the decoder that accepted the file
  uint32_t damaged;    // 1 when parts of the file did not decode and were skipped, or a WAV file
                       // holds less than its data chunk claims (for the caller to tell)
};

// What a probed file will decode to.
struct AudioProbe {
  AudioFileKind kind;  // AUDIO_FILE_WAV, AUDIO_FILE_OGG or AUDIO_FILE_MP3
  uint32_t bits;       // as AudioDecoded
  uint32_t channels;
  uint32_t frequency;
  uint64_t frames;     // per channel; 0 when the file does not tell
};

// The file at path (a virtual path); float32: whether float results may be made (the
// WAV float format and MP3 need it). 1 with *out filled, 0 when no decoder accepts it,
// *why (may be NULL) then saying what is wrong in a few words ("no such file", as
// audio_file_open tells, AUDIO_DECODE_NO_DECODER, or for a WAV file what SDL's reader
// refuses in it: "the WAV reader refuses it (Invalid block alignment)"; valid until the
// calling thread's next call).
int audio_decode_file(const char *path, int float32, AudioDecoded *out, const char **why);
// The same for a file already open, read whole once.
int audio_decode_opened(AudioFile *file, int float32, AudioDecoded *out, const char **why);
// Data already read, of the kind its first bytes told: WAV first, then the compressed
// decoders unless the kind is AUDIO_FILE_NONE or AUDIO_FILE_WAV.
int audio_decode_bytes(const unsigned char *bytes, size_t size, AudioFileKind kind, int float32, AudioDecoded *out);
// Ogg Vorbis or MP3 data already read; 1 with *out filled, else 0.
int audio_decode_compressed(const unsigned char *bytes, size_t size, int float32, AudioDecoded *out);
void audio_decoded_free(AudioDecoded *decoded);
// Why audio_decode_compressed refused data.
#define AUDIO_DECODE_NO_DECODER "no decoder reads it"

// Probing
// Whether the WAV reader, the Ogg or the MP3 decoder (the latter only with float32) opens the file,
// already open (audio/audio_file.h), of the kind its first bytes told; 1 with *out
// filled, else 0 (always for AUDIO_FILE_NONE). A WAV file is probed by its chunk
// headers (only the formats SDL hands over as they are: 8- and 16-bit integers and
// 32-bit float with float32). A long Ogg file is read at its two ends; a short one (or
// one whose headers are long) is read whole, and *bytes (SDL_malloc'd, file->size long;
// the caller's to free) then holds it when the probe succeeded, so that it is not read
// twice; an MP3 file is read through a small buffer. *bytes is NULL but for that whole
// read. The file stays open.
int audio_probe_opened(AudioFile *file, int float32, AudioProbe *out, unsigned char **bytes);
int audio_probe_ogg(const unsigned char *bytes, size_t size, AudioProbe *out);
// A long Ogg file from its two ends (its header pages and its last 64 KiB), as the whole
// file would probe; -1 when it cannot be told that way (a short file, headers longer than
// 64 KiB, a read that fails, ends that do not open as a stream), and the file is then to
// be read whole.
int audio_probe_ogg_ends(struct PHYSFS_File *file, size_t size, AudioProbe *out);
// Walks the RIFF chunks to the format and the data chunk's length; the file is left open.
// 0 too for a format chunk SDL's reader would refuse (a block alignment it does not take,
// an extensible chunk cut short or of a GUID it does not know, ...).
int audio_probe_wav_handle(struct PHYSFS_File *file, int float32, AudioProbe *out);
// A WAV file in memory for SDL's reader (closed with it), its data chunk's length told as
// no more than what bytes hold (the reader allocates what the chunk claims); *cut is 1
// when it claimed more. NULL when none can be made.
struct SDL_RWops *audio_wav_reader(const unsigned char *bytes, size_t size, int *cut);
// Counting the frames walks their headers through a small buffer; nothing is decoded.
// The file is left open, read to some place.
int audio_probe_mp3_handle(struct PHYSFS_File *file, AudioProbe *out);

// The decoders, each on its own; 1 with *out filled, else 0 with *out untouched.
int audio_decode_wav(const unsigned char *bytes, size_t size, int float32, AudioDecoded *out);
int audio_decode_ogg(const unsigned char *bytes, size_t size, AudioDecoded *out);
int audio_decode_mp3(const unsigned char *bytes, size_t size, AudioDecoded *out);
// Whether an MPEG audio frame header opens bytes, after an ID3v2 tag when there is one.
int audio_mp3_starts_with_frame(const unsigned char *bytes, size_t size);

// Giving up: the calling thread's decodes watch *stop (an SDL_atomic_t; NULL for none)
// and, once it is set, stop at the next frame as if nothing decoded, so that a decode
// no longer wanted (the program ends) does not hold its thread for the whole file.
void audio_decode_watch_stop(const void *stop);
// 1 when the calling thread's decode is to stop.
int audio_decode_stopped(void);

// Checks shape and limits of a decoded result, trims it to whole frames and cleans float
// samples; 0 when it cannot go into a buffer (the data is then still the caller's).
int audio_decoded_finish(AudioDecoded *decoded);
