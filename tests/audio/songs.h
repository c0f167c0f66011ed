#pragma once
// Long sounds made from the short test tones, for the tests and benchmarks
// that need a song: MP3 frames put back to back (each copy's header tells its
// own second, so a probe has to count the frames), an Ogg stream whose audio
// pages repeat with their positions, sequence numbers and checksums made
// anew, the Ogg tone with a comment header as long as cover art makes it, and
// a plain 16-bit stereo WAV tone of any length.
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

inline std::vector<std::string> ogg_pages(const std::string &ogg) {
  std::vector<std::string> pages;
  for (size_t at = 0; at + 27 <= ogg.size() && ogg.compare(at, 4, "OggS") == 0;) {
    const size_t segments = (unsigned char)ogg[at + 26];
    size_t size = 27 + segments;
    for (size_t i = 0; i < segments; i++) size += (unsigned char)ogg[at + 27 + i];
    pages.push_back(ogg.substr(at, size));
    at += size;
  }
  return pages;
}

inline uint64_t ogg_granule(const std::string &page) {
  uint64_t g = 0;
  for (int i = 7; i >= 0; i--) g = (g << 8) | (unsigned char)page[6 + i];
  return g;
}

// Sets a page's sequence number and makes its checksum anew.
inline void ogg_renumber(std::string &page, uint32_t sequence) {
  put32(page, 18, sequence);
  put32(page, 22, 0);
  put32(page, 22, ogg_crc(page));
}

// The Ogg tone's header pages, then its audio pages copies times; "" when the tone has
// no audio pages. A header page tells position 0, or -1 when no packet ends on it.
inline std::string ogg_song(const std::string &tone, int copies) {
  const std::vector<std::string> pages = ogg_pages(tone);
  size_t first_audio = 0;
  while (first_audio < pages.size() &&
         (ogg_granule(pages[first_audio]) == 0 || ogg_granule(pages[first_audio]) == UINT64_MAX)) {
    first_audio++;
  }
  if (first_audio == 0 || first_audio == pages.size()) return "";
  const uint64_t tone_frames = ogg_granule(pages.back());
  std::string song;
  for (size_t i = 0; i < first_audio; i++) song += pages[i];
  uint32_t sequence = (uint32_t)first_audio;
  for (int copy = 0; copy < copies; copy++) {
    for (size_t i = first_audio; i < pages.size(); i++) {
      std::string page = pages[i];
      const uint64_t g = ogg_granule(page) + (uint64_t)copy * tone_frames;
      for (int b = 0; b < 8; b++) page[6 + b] = (char)(g >> (8 * b));
      const bool last = copy == copies - 1 && i == pages.size() - 1;
      page[5] = (char)(last ? (page[5] | 0x04) : (page[5] & ~0x04));
      ogg_renumber(page, sequence++);
      song += page;
    }
  }
  return song;
}

// The Ogg tone with comment_bytes more in its comment header, as embedded cover art makes
// it: the three Vorbis header packets laid anew, the first on a page of its own and the
// others on pages of at most page_bytes (an encoder's choice), each of those on which no
// packet ends telling position -1; the audio pages follow, renumbered.
inline std::string ogg_with_comment(const std::string &tone, size_t comment_bytes, size_t page_bytes) {
  const std::vector<std::string> pages = ogg_pages(tone);
  std::vector<std::string> packets(1);
  size_t first_audio = 0;
  while (first_audio < pages.size() && packets.size() <= 3) {
    const std::string &page = pages[first_audio++];
    const size_t segments = (unsigned char)page[26];
    size_t at = 27 + segments;
    for (size_t i = 0; i < segments; i++) {
      const size_t lace = (unsigned char)page[27 + i];
      packets.back() += page.substr(at, lace);
      at += lace;
      if (lace < 255) packets.emplace_back();
    }
  }
  if (packets.size() != 4) return "";
  packets.pop_back();
  // The comment header: vendor, count of comments, the comments, and its framing bit.
  std::string &comment = packets[1];
  const size_t count_at = 7 + 4 + ((unsigned char)comment[7] | (unsigned char)comment[8] << 8 |
                                   (unsigned char)comment[9] << 16 | (uint32_t)(unsigned char)comment[10] << 24);
  uint32_t count = 0;
  for (int i = 3; i >= 0; i--) count = (count << 8) | (unsigned char)comment[count_at + i];
  put32(comment, count_at, count + 1);
  std::string art = "COVERART=" + std::string(comment_bytes > 9 ? comment_bytes - 9 : 0, 'A');
  std::string length(4, '\0');
  put32(length, 0, (uint32_t)art.size());
  comment.insert(comment.size() - 1, length + art);

  const std::string &first = pages[0];
  std::string out;
  uint32_t sequence = 0;
  // One page of laces and their bytes; flags 1 when it goes on with a packet begun before.
  auto page_of = [&](const std::string &laces, const std::string &body, char flags) {
    bool ends = false;
    for (unsigned char lace : laces) ends = ends || lace < 255;
    std::string page = first.substr(0, 27);
    page[5] = flags;
    for (int b = 0; b < 8; b++) page[6 + b] = (char)(ends ? 0 : 0xFF);
    page[26] = (char)laces.size();
    page += laces + body;
    ogg_renumber(page, sequence++);
    out += page;
  };
  auto laces_of = [](size_t size) { return std::string(size / 255, '\xff') + (char)(size % 255); };
  page_of(laces_of(packets[0].size()), packets[0], 0x02);
  const std::string laces = laces_of(packets[1].size()) + laces_of(packets[2].size());
  const std::string body = packets[1] + packets[2];
  size_t lace_at = 0, body_at = 0;
  bool continued = false;
  while (lace_at < laces.size()) {
    size_t n = 0, bytes = 0;
    while (lace_at + n < laces.size() && n < 255 &&
           (n == 0 || bytes + (unsigned char)laces[lace_at + n] <= page_bytes)) {
      bytes += (unsigned char)laces[lace_at + n++];
    }
    page_of(laces.substr(lace_at, n), body.substr(body_at, bytes), continued ? 0x01 : 0x00);
    continued = (unsigned char)laces[lace_at + n - 1] == 255;
    lace_at += n;
    body_at += bytes;
  }
  for (size_t i = first_audio; i < pages.size(); i++) {
    std::string page = pages[i];
    ogg_renumber(page, sequence++);
    out += page;
  }
  return out;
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
