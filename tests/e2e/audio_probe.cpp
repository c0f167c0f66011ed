// Reads the final mix the program played, for the audio end-to-end cases:
//   audio_probe mix FILE STREAM FREQ [FREQ ...]
//     FILE is raw interleaved float32 stereo at 48000 Hz (SDL's disk audio
//     driver), STREAM the render stream of the same run. Prints "seconds S",
//     "nonfinite N", "quiet_tail S" (the seconds of silence at the end),
//     "quiet_tail_clock S" (the same by the records' stamps; -1 without), and
//     for each frequency one line per stretch in which it sounds: "tone FREQ
//     START LENGTH CLOCK_START CLOCK_LENGTH", in 20 ms steps: where it lies in
//     the mix, and when its first and last blocks were mixed by the host's
//     clock (the stamps of their audio records; -1 without them).
//   audio_probe records STREAM MIX
//     compares the render stream's audio records with the mix: prints
//     "audio_records N matched M bytes B offset O", where a record matches
//     when its payload equals the mix's block O places further on (the
//     blocks of silence SDL writes before the first callback).
// Exit status 0 when the files could be read, 1 otherwise.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

static bool read_file(const char *path, std::string *out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

static uint32_t u32(const std::string &bytes, size_t offset) {
  uint32_t v = 0;
  std::memcpy(&v, bytes.data() + offset, 4);
  return v;
}

static bool silent(const char *bytes, size_t length) {
  for (size_t i = 0; i < length; i++) {
    if (bytes[i]) return false;
  }
  return true;
}

// The render stream's audio records lined up with the mix: SDL writes silence
// to the device while it is still paused, before the first callback, so the
// records match the mix from some block on, found by the first record that
// is not silence.
struct Records {
  std::vector<size_t> payload;  // offsets in the stream
  std::vector<uint32_t> stamp;  // milliseconds
  size_t block = 0, offset = 0, matched = 0, bytes = 0;
};

static bool load_records(const std::string &stream, const std::string &mix, Records *r) {
  if (stream.size() < 12) return false;
  for (size_t at = 12; at + 4 <= stream.size();) {
    const uint32_t n = u32(stream, at);
    if (at + 4 + n > stream.size() || n < 8) break;
    if (u32(stream, at + 8) == 0) {
      if (r->block == 0) r->block = n - 8;
      if (n - 8 == r->block) {
        r->payload.push_back(at + 12);
        r->stamp.push_back(u32(stream, at + 4));
      }
      r->bytes += n - 8;
    }
    at += 4 + n;
  }
  const size_t block = r->block;
  for (size_t k = 0; k < r->payload.size() && block; k++) {
    const char *payload = stream.data() + r->payload[k];
    if (silent(payload, block)) continue;
    for (size_t at = 0; at + block <= mix.size(); at += block) {
      if (std::memcmp(mix.data() + at, payload, block) == 0) {
        r->offset = at / block - k;
        break;
      }
    }
    break;
  }
  for (size_t k = 0; k < r->payload.size(); k++) {
    const size_t at = (r->offset + k) * block;
    if (at + block <= mix.size() && std::memcmp(stream.data() + r->payload[k], mix.data() + at, block) == 0) {
      r->matched++;
    }
  }
  return true;
}

// The host's clock, in seconds, when the mix's frame was mixed; -1 when no record holds it.
static double clock_at(const Records &r, size_t frame) {
  if (r.block == 0) return -1.0;
  const size_t index = frame * 8 / r.block;
  if (index < r.offset || index - r.offset >= r.stamp.size()) return -1.0;
  return r.stamp[index - r.offset] / 1000.0;
}

static const int kRate = 48000;
static const size_t kWindow = 960;  // 20 ms

// The amplitude of freq in the left channel over one window.
static double goertzel(const float *frames, size_t count, double freq) {
  const double coeff = 2.0 * std::cos(2.0 * M_PI * freq / kRate);
  double s1 = 0.0, s2 = 0.0;
  for (size_t i = 0; i < count; i++) {
    const double s = frames[i * 2] + coeff * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
  return 2.0 * std::sqrt(power > 0 ? power : 0) / (double)count;
}

static int probe_mix(const char *path, const char *stream_path, int count, char **freqs) {
  std::string file, stream;
  Records records;
  if (!read_file(path, &file) || !read_file(stream_path, &stream)) {
    std::printf("missing %s\n", path);
    return 1;
  }
  load_records(stream, file, &records);
  const size_t frames = file.size() / 8;
  std::vector<float> samples(frames * 2);
  std::memcpy(samples.data(), file.data(), frames * 8);
  size_t nonfinite = 0, last_loud = 0;
  for (size_t i = 0; i < samples.size(); i++) {
    if (!std::isfinite(samples[i])) {
      nonfinite++;
    } else if (std::fabs(samples[i]) > 1e-3f) {
      last_loud = i / 2 + 1;
    }
  }
  std::printf("seconds %.3f\n", (double)frames / kRate);
  std::printf("nonfinite %zu\n", nonfinite);
  std::printf("quiet_tail %.3f\n", (double)(frames - last_loud) / kRate);
  // The same by the host's clock: a mix rendered slower than real time on a
  // busy machine holds fewer seconds of silence, never a shorter wait.
  const double loud_clock = clock_at(records, last_loud ? last_loud - 1 : 0);
  const double end_clock = frames ? clock_at(records, frames - 1) : -1.0;
  std::printf("quiet_tail_clock %.3f\n", loud_clock < 0 || end_clock < 0 ? -1.0 : end_clock - loud_clock);
  for (int f = 0; f < count; f++) {
    const double freq = std::atof(freqs[f]);
    long start = -1;
    const size_t windows = frames / kWindow;
    for (size_t w = 0; w <= windows; w++) {
      const bool on = w < windows && goertzel(samples.data() + w * kWindow * 2, kWindow, freq) > 0.05;
      if (on && start < 0) start = (long)w;
      if (!on && start >= 0) {
        const double first = clock_at(records, (size_t)start * kWindow);
        const double last = clock_at(records, w * kWindow - 1);
        std::printf("tone %s %.3f %.3f %.3f %.3f\n", freqs[f], (double)start * kWindow / kRate,
                    (double)(w - start) * kWindow / kRate, first,
                    first < 0 || last < 0 ? -1.0 : last - first + (double)records.block / 8 / kRate);
        start = -1;
      }
    }
  }
  return 0;
}

static int probe_records(const char *stream_path, const char *mix_path) {
  std::string stream, mix;
  Records r;
  if (!read_file(stream_path, &stream) || !read_file(mix_path, &mix) || !load_records(stream, mix, &r)) {
    std::printf("missing\n");
    return 1;
  }
  std::printf("audio_records %zu matched %zu bytes %zu offset %zu\n", r.payload.size(), r.matched, r.bytes, r.offset);
  return 0;
}

int main(int argc, char **argv) {
  if (argc >= 4 && std::strcmp(argv[1], "mix") == 0) return probe_mix(argv[2], argv[3], argc - 4, argv + 4);
  if (argc == 4 && std::strcmp(argv[1], "records") == 0) return probe_records(argv[2], argv[3]);
  std::fprintf(stderr, "usage: audio_probe mix FILE STREAM FREQ... | audio_probe records STREAM MIX\n");
  return 1;
}
