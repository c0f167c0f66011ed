// MP3 through libmpg123, fed the whole file from memory, decoded into
// interleaved float samples. libmpg123 searches for frames anywhere in what
// it is fed and finds false ones in damaged Ogg files and in some WAV files,
// which would then play as noise; so a file counts as MP3 only when a frame
// header opens it (after an ID3v2 tag), and at least one frame decodes.
//
// Damage inside a file (junk of any length, false frames in it) is played
// past, as players do: the search for the next frame goes on to the end of the
// data, and a frame of another layer, rate or channel count than the stream's
// first frame is skipped (noise holds false headers of every kind). The
// decode then says the file was damaged.
//
// A probe reads the file through a seekable reader and walks its frame
// headers, nothing decoded, counting the frames the decode keeps; it reads
// through a small buffer, never the whole file into memory. Encoder delay and
// padding (from a LAME tag) are cut here, by the probe and the decode alike:
// libmpg123's own cutting finds the end by counting frames, false ones
// included, which a probe cannot foresee.
#include <SDL.h>
#include <mpg123.h>
#include <physfs.h>

#include <climits>
#include <cstdint>

#include "audio/audio_decode.h"

// A header: 11 sync bits, a version and layer that exist, a bitrate index
// that is not 15 ("bad") and a sampling-rate index that is not 3 (reserved).
static int mp3_frame_header(const unsigned char *p) {
  if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return 0;
  if (((p[1] >> 3) & 3) == 1) return 0;  // reserved version
  if (((p[1] >> 1) & 3) == 0) return 0;  // reserved layer
  if ((p[2] >> 4) == 15) return 0;
  if (((p[2] >> 2) & 3) == 3) return 0;
  return 1;
}

// Where the first frame header must be, from the file's first bytes (head, at
// least 10 of them when there are): after an ID3v2 tag when one opens the file;
// SIZE_MAX when the tag's size is not one.
static size_t mp3_frame_offset(const unsigned char *head, size_t size) {
  if (size < 10 || head[0] != 'I' || head[1] != 'D' || head[2] != '3') return 0;
  if ((head[6] | head[7] | head[8] | head[9]) & 0x80) return SIZE_MAX;  // not a syncsafe size
  const size_t tag = ((size_t)head[6] << 21) | ((size_t)head[7] << 14) | ((size_t)head[8] << 7) | head[9];
  return 10 + tag + ((head[5] & 0x10) ? 10 : 0);
}

int audio_mp3_starts_with_frame(const unsigned char *bytes, size_t size) {
  const size_t at = mp3_frame_offset(bytes, size);
  return at <= size && size - at >= 4 && mp3_frame_header(bytes + at);
}

// A handle that gives only float samples, the way a buffer takes them; NULL when none.
static mpg123_handle *mp3_new(void) {
  int error = MPG123_OK;
  mpg123_handle *mh = mpg123_new(NULL, &error);
  if (!mh) return NULL;
  mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  mpg123_param(mh, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0.0);
  // Past junk of any length (by default it gives up after 1 KiB).
  mpg123_param(mh, MPG123_RESYNC_LIMIT, -1, 0.0);
  mpg123_format_none(mh);
  const long *rates = NULL;
  size_t rate_count = 0;
  mpg123_rates(&rates, &rate_count);
  for (size_t i = 0; i < rate_count; i++) mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
  return mh;
}

// Whether a frame belongs to the stream that first opened: the same layer, rate and
// channel count.
static int mp3_same_stream(const mpg123_frameinfo2 *frame, const mpg123_frameinfo2 *first) {
  return frame->layer == first->layer && frame->rate == first->rate &&
         (frame->mode == MPG123_M_MONO) == (first->mode == MPG123_M_MONO);
}

// Frames per channel to cut from the front and the back: the encoder's delay and
// padding as the stream's LAME tag tells, shifted by the decoder's own delay. None
// without a tag.
struct Mp3Trim {
  uint64_t front, back;
};

static Mp3Trim mp3_trim(mpg123_handle *mh) {
  long delay = -1, padding = -1, decoder = -1;
  double unused = 0.0;
  if (mpg123_getstate(mh, MPG123_ENC_DELAY, &delay, &unused) != MPG123_OK ||
      mpg123_getstate(mh, MPG123_ENC_PADDING, &padding, &unused) != MPG123_OK ||
      mpg123_getstate(mh, MPG123_DEC_DELAY, &decoder, &unused) != MPG123_OK || delay < 0 || padding < 0 ||
      decoder < 0) {
    return {0, 0};
  }
  return {(uint64_t)(delay + decoder), padding > decoder ? (uint64_t)(padding - decoder) : 0};
}

// The probe's reader: a file of the virtual file system, read through a buffer.
static mpg123_ssize_t mp3_file_read(void *handle, void *buffer, size_t count) {
  const PHYSFS_sint64 got = PHYSFS_readBytes((PHYSFS_File *)handle, buffer, (PHYSFS_uint64)count);
  return got < 0 ? -1 : (mpg123_ssize_t)got;
}

static off_t mp3_file_seek(void *handle, off_t offset, int whence) {
  PHYSFS_File *file = (PHYSFS_File *)handle;
  const PHYSFS_sint64 base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? PHYSFS_tell(file) : PHYSFS_fileLength(file);
  if (base < 0 || (offset < 0 && -offset > base)) return -1;
  const PHYSFS_uint64 target = (PHYSFS_uint64)(base + offset);
  return PHYSFS_seek(file, target) ? (off_t)target : -1;
}

// Whether the file's first frame header is where the decoder wants it.
static int mp3_file_starts_with_frame(PHYSFS_File *file) {
  unsigned char head[10];
  const PHYSFS_sint64 got = PHYSFS_readBytes(file, head, sizeof(head));
  if (got < 4) return 0;
  const size_t at = mp3_frame_offset(head, (size_t)got);
  unsigned char header[4];
  return at != SIZE_MAX && PHYSFS_seek(file, at) && PHYSFS_readBytes(file, header, 4) == 4 &&
         mp3_frame_header(header) && PHYSFS_seek(file, 0);
}

// The frames per channel the decode will give: those of every frame in the stream
// of the first one (just read), cut as the decode cuts. A header may tell a length,
// but not one that damage has changed.
static uint64_t mp3_count_frames(mpg123_handle *mh) {
  mpg123_frameinfo2 first = {}, frame = {};
  const int samples = mpg123_spf(mh);
  if (mpg123_info2(mh, &first) != MPG123_OK || samples <= 0) return 0;
  const Mp3Trim trim = mp3_trim(mh);
  uint64_t frames = (uint64_t)samples;
  for (;;) {
    const int result = mpg123_framebyframe_next(mh);
    if (result != MPG123_OK && result != MPG123_NEW_FORMAT) break;
    const int spf = mpg123_spf(mh);
    if (mpg123_info2(mh, &frame) == MPG123_OK && mp3_same_stream(&frame, &first) && spf > 0) frames += (uint64_t)spf;
  }
  return frames > trim.front + trim.back ? frames - trim.front - trim.back : 0;
}

int audio_probe_mp3_handle(PHYSFS_File *file, AudioProbe *out) {
  if (!file || !PHYSFS_seek(file, 0)) return 0;
  // The walk reads frame by frame: a buffer turns that into a few large reads.
  PHYSFS_setBuffer(file, 64 * 1024);
  mpg123_handle *mh = mp3_file_starts_with_frame(file) ? mp3_new() : NULL;
  long rate = 0;
  int channels = 0, encoding = 0;
  const int opened = mh && mpg123_replace_reader_handle(mh, mp3_file_read, mp3_file_seek, NULL) == MPG123_OK &&
                     mpg123_open_handle(mh, file) == MPG123_OK &&
                     mpg123_getformat(mh, &rate, &channels, &encoding) == MPG123_OK &&
                     encoding == MPG123_ENC_FLOAT_32 && (channels == 1 || channels == 2) && rate > 0 &&
                     rate <= INT32_MAX;
  const uint64_t frames = opened ? mp3_count_frames(mh) : 0;
  if (mh) mpg123_delete(mh);
  // Whoever reads on reads the file whole: no copy through the buffer.
  PHYSFS_setBuffer(file, 0);
  if (!opened) return 0;
  *out = {AUDIO_FILE_MP3, 32, (uint32_t)channels, (uint32_t)rate, frames};
  return 1;
}

int audio_decode_mp3(const unsigned char *bytes, size_t size, AudioDecoded *out) {
  if (!bytes || !audio_mp3_starts_with_frame(bytes, size) || size > (size_t)LONG_MAX) return 0;
  mpg123_handle *mh = mp3_new();
  if (!mh) return 0;

  unsigned char *samples = NULL;
  size_t used = 0, capacity = 0;
  long rate = 0;
  int channels = 0, encoding = 0, failed = 0;
  mpg123_frameinfo2 first = {}, frame = {};
  size_t frame_bytes = 0;  // of one sample frame; 0 until the stream's first frame
  size_t front = 0;        // bytes still to cut from the front
  Mp3Trim trim = {0, 0};
  off_t next_at = -1;  // where the frame after the last one starts
  uint32_t damaged = 0;
  if (mpg123_open_feed(mh) != MPG123_OK || mpg123_feed(mh, bytes, size) != MPG123_OK) failed = 1;
  while (!failed && !audio_decode_stopped()) {
    off_t number = 0;
    unsigned char *audio = NULL;
    size_t length = 0;
    const int result = mpg123_decode_frame(mh, &number, &audio, &length);
    if (result == MPG123_NEW_FORMAT) continue;  // each frame's format is looked at below
    if (result != MPG123_OK) break;             // the end, or data that no longer decodes
    if (mpg123_info2(mh, &frame) != MPG123_OK) break;
    // A frame that does not start where the last one ended: junk was searched past.
    const off_t at = mpg123_framepos(mh);
    if (next_at >= 0 && at != next_at) damaged = 1;
    next_at = at + frame.framesize;
    if (frame_bytes == 0) {
      if (mpg123_getformat(mh, &rate, &channels, &encoding) != MPG123_OK || encoding != MPG123_ENC_FLOAT_32 ||
          (channels != 1 && channels != 2)) {
        failed = 1;
        break;
      }
      first = frame;
      frame_bytes = (size_t)channels * sizeof(float);
      trim = mp3_trim(mh);
      front = (size_t)trim.front * frame_bytes;
    } else if (!mp3_same_stream(&frame, &first)) {
      damaged = 1;
      continue;
    }
    const size_t cut = front < length ? front : length;
    audio += cut;
    length -= cut;
    front -= cut;
    if (length == 0) continue;
    if (length > capacity - used) {
      size_t grown_capacity = capacity ? capacity * 2 : 65536;
      while (grown_capacity - used < length) grown_capacity *= 2;
      if (grown_capacity > (size_t)INT32_MAX + 65536) break;  // past what one buffer may hold
      unsigned char *grown = (unsigned char *)SDL_realloc(samples, grown_capacity);
      if (!grown) break;
      samples = grown;
      capacity = grown_capacity;
    }
    SDL_memcpy(samples + used, audio, length);
    used += length;
  }
  mpg123_delete(mh);
  const size_t back = (size_t)trim.back * frame_bytes;
  used = used > back ? used - back : 0;
  AudioDecoded decoded = {samples, used, 32, (uint32_t)(channels > 0 ? channels : 0),
                          (uint32_t)(rate > 0 && rate <= INT32_MAX ? rate : 0), AUDIO_FILE_MP3, damaged};
  if (failed || audio_decode_stopped() || used == 0 || !audio_decoded_finish(&decoded)) {
    SDL_free(samples);
    return 0;
  }
  *out = decoded;
  return 1;
}
