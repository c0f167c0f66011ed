#pragma once
// Long sounds made from the short test tones, for the tests and benchmarks
// that need a song: MP3 frames put back to back (each copy's header tells its
// own second, so a probe has to count the frames), an Ogg stream whose audio
// pages repeat with their positions, sequence numbers and checksums made
// anew, and a plain 16-bit stereo WAV tone of any length.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace audio_songs {

inline void put32(std::string &bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; i++) bytes[at + i] = (char)(value >> (8 * i));
}

// The MP3 tone's frames, copies times.
inline std::string mp3_song(const std::string &tone, int copies) {
  std::string song;
  for (int i = 0; i < copies; i++) song += tone;
  return song;
}

inline uint32_t ogg_crc(const std::string &page) {
  uint32_t crc = 0;
  for (unsigned char byte : page) {
    crc ^= (uint32_t)byte << 24;
    for (int bit = 0; bit < 8; bit++) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
  }
  return crc;
}

// The Ogg tone's header pages, then its audio pages copies times; "" when the tone has
// no audio pages.
inline std::string ogg_song(const std::string &tone, int copies) {
  std::vector<std::string> pages;
  for (size_t at = 0; at + 27 <= tone.size() && tone.compare(at, 4, "OggS") == 0;) {
    const size_t segments = (unsigned char)tone[at + 26];
    size_t size = 27 + segments;
    for (size_t i = 0; i < segments; i++) size += (unsigned char)tone[at + 27 + i];
    pages.push_back(tone.substr(at, size));
    at += size;
  }
  auto granule = [](const std::string &page) {
    uint64_t g = 0;
    for (int i = 7; i >= 0; i--) g = (g << 8) | (unsigned char)page[6 + i];
    return g;
  };
  size_t first_audio = 0;
  while (first_audio < pages.size() && granule(pages[first_audio]) == 0) first_audio++;
  if (first_audio == 0 || first_audio == pages.size()) return "";
  const uint64_t tone_frames = granule(pages.back());
  std::string song;
  for (size_t i = 0; i < first_audio; i++) song += pages[i];
  uint32_t sequence = (uint32_t)first_audio;
  for (int copy = 0; copy < copies; copy++) {
    for (size_t i = first_audio; i < pages.size(); i++) {
      std::string page = pages[i];
      const uint64_t g = granule(page) + (uint64_t)copy * tone_frames;
      for (int b = 0; b < 8; b++) page[6 + b] = (char)(g >> (8 * b));
      const bool last = copy == copies - 1 && i == pages.size() - 1;
      page[5] = (char)(last ? (page[5] | 0x04) : (page[5] & ~0x04));
      put32(page, 18, sequence++);
      put32(page, 22, 0);
      put32(page, 22, ogg_crc(page));
      song += page;
    }
  }
  return song;
}

// A 16-bit stereo WAV of a sine at freq, a quarter of full scale.
inline std::string wav_tone(double seconds, int rate, double freq) {
  const uint32_t frames = (uint32_t)(seconds * rate);
  std::string body(frames * 4, '\0');
  for (uint32_t i = 0; i < frames; i++) {
    const int16_t v = (int16_t)(8000.0 * std::sin(2.0 * M_PI * freq * i / rate));
    for (int c = 0; c < 2; c++) {
      body[i * 4 + c * 2] = (char)(v & 0xFF);
      body[i * 4 + c * 2 + 1] = (char)((v >> 8) & 0xFF);
    }
  }
  std::string header = "RIFF....WAVEfmt ....";
  put32(header, 4, (uint32_t)(36 + body.size()));
  put32(header, 16, 16);
  std::string fmt(16, '\0');
  fmt[0] = 1;  // integer PCM
  fmt[2] = 2;  // channels
  put32(fmt, 4, (uint32_t)rate);
  put32(fmt, 8, (uint32_t)rate * 4);
  fmt[12] = 4;   // bytes per frame
  fmt[14] = 16;  // bits
  std::string data = "data....";
  put32(data, 4, (uint32_t)body.size());
  return header + fmt + data + body;
}

}  // namespace audio_songs
