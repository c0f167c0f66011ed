// Reads what the program wrote, for the rendering end-to-end cases:
//   render_probe stream FILE
//     checks the render-stream layout ("HVRENDER", version 3, length-prefixed
//     records ending exactly at the end of the file) and prints one line per
//     fact: "records N scenes S audio A", "end exact" or "end overrun", and
//     "last scene HEX" (the newest scene's bytes after its time stamp).
//   render_probe png FILE x y [x y ...]
//     prints "size W H", then "pixel X Y R G B A" for each point (rows from the top).
//   render_probe texts FILE TEXT [TEXT ...]
//     prints one line per scene of the render stream, in order: one "1" or
//     "0" per TEXT, whether the scene's draw commands hold it (a label's text
//     is written into the scene as it is).
//   render_probe since FILE OFFSET TEXT [TEXT ...]
//     for a driver that polls a stream still being written: walks the records
//     from OFFSET (0: the start of the file, else a "next" printed before)
//     reading only their lengths, and prints "next N" (where the last whole
//     record ends), "scenes K" (the scene records walked) and, when K is not
//     0, "newest" and one "1" or "0" per TEXT for the newest of them, as texts
//     does. A file not yet there holds no record.
//   render_probe count FILE x0 y0 x1 y1 R G B A
//     prints "count N": the pixels of exactly that colour in [x0, x1) x [y0, y1).
//   render_probe compare EXPECTED ACTUAL TOLERANCE
//     prints "same" when both have one size and every channel differs by at most
//     TOLERANCE, else "differ N" (pixels beyond it) and the first such pixel.
// Exit status 0 when the files could be read, 1 otherwise.
#include <lodepng.h>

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

struct Record {
  size_t at, length;  // the record's bytes after its length field: time stamp, kind, content
  bool scene;
};

// The records of a render-stream file in order: 1, or, after saying why,
// -1 when the file is missing and 0 when its header is not the stream's.
// *end is where the walk stopped: the file's size when the last record
// ends it exactly.
static int read_records(const char *path, std::string *file, std::vector<Record> *records, size_t *end) {
  if (!read_file(path, file)) {
    std::printf("missing %s\n", path);
    return -1;
  }
  if (file->size() < 12 || file->compare(0, 8, "HVRENDER") != 0 || u32(*file, 8) != 3) {
    std::printf("bad header\n");
    return 0;
  }
  size_t at = 12;
  while (at + 4 <= file->size()) {
    const uint32_t n = u32(*file, at);
    if (at + 4 + n > file->size() || n < 8) break;
    records->push_back({at + 4, n, u32(*file, at + 8) == 1});
    at += 4 + n;
  }
  *end = at;
  return 1;
}

static int probe_stream(const char *path) {
  std::string file;
  std::vector<Record> records;
  size_t end = 0;
  const int read = read_records(path, &file, &records, &end);
  if (read <= 0) return read < 0 ? 1 : 0;
  size_t scenes = 0;
  const Record *last_scene = nullptr;
  for (const Record &record : records) {
    if (!record.scene) continue;
    scenes++;
    last_scene = &record;
  }
  std::printf("records %zu scenes %zu audio %zu\n", records.size(), scenes, records.size() - scenes);
  std::printf("end %s\n", end == file.size() ? "exact" : "overrun");
  if (last_scene) {
    std::printf("last scene ");
    for (size_t i = last_scene->at + 4; i < last_scene->at + last_scene->length; i++)
      std::printf("%02x", (unsigned char)file[i]);
    std::printf("\n");
  }
  return 0;
}

static int probe_texts(const char *path, int count, char **texts) {
  std::string file;
  std::vector<Record> records;
  size_t end = 0;
  if (read_records(path, &file, &records, &end) <= 0) return 1;
  for (const Record &record : records) {
    if (!record.scene) continue;
    const std::string scene = file.substr(record.at, record.length);
    for (int i = 0; i < count; i++) std::printf("%d", scene.find(texts[i]) != std::string::npos ? 1 : 0);
    std::printf("\n");
  }
  return 0;
}

static int probe_since(const char *path, long long offset, int count, char **texts) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::printf("next %lld\nscenes 0\n", offset);
    return 0;
  }
  in.seekg(0, std::ios::end);
  const long long size = in.tellg();
  long long at = offset;
  if (at == 0) {
    char header[12];
    if (size < 12) {
      std::printf("next 0\nscenes 0\n");
      return 0;
    }
    in.seekg(0);
    in.read(header, 12);
    uint32_t version = 0;
    std::memcpy(&version, header + 8, 4);
    if (std::memcmp(header, "HVRENDER", 8) != 0 || version != 3) {
      std::printf("bad header\n");
      return 1;
    }
    at = 12;
  }
  size_t scenes = 0;
  long long newest = -1, newest_length = 0;
  // A record is whole once its length and all its bytes are in the file.
  while (at + 12 <= size) {
    char head[12];
    in.seekg(at);
    if (!in.read(head, 12)) break;
    uint32_t n = 0, kind = 0;
    std::memcpy(&n, head, 4);
    std::memcpy(&kind, head + 8, 4);
    if (n < 8 || at + 4 + (long long)n > size) break;
    if (kind == 1) {
      scenes++;
      newest = at + 4;
      newest_length = n;
    }
    at += 4 + n;
  }
  std::printf("next %lld\nscenes %zu\n", at, scenes);
  if (newest >= 0) {
    std::string scene((size_t)newest_length, '\0');
    in.clear();
    in.seekg(newest);
    if (!in.read(&scene[0], newest_length)) return 1;
    std::printf("newest ");
    for (int i = 0; i < count; i++) std::printf("%d", scene.find(texts[i]) != std::string::npos ? 1 : 0);
    std::printf("\n");
  }
  return 0;
}

struct Image {
  std::vector<unsigned char> pixels;
  unsigned w = 0, h = 0;
  const unsigned char *at(unsigned x, unsigned y) const { return &pixels[((size_t)y * w + x) * 4]; }
};

static bool load_png(const char *path, Image *image) {
  if (lodepng::decode(image->pixels, image->w, image->h, path) != 0) {
    std::printf("unreadable %s\n", path);
    return false;
  }
  return true;
}

int main(int argc, char **argv) {
  if (argc >= 3 && std::strcmp(argv[1], "stream") == 0) return probe_stream(argv[2]);
  if (argc >= 4 && std::strcmp(argv[1], "texts") == 0) return probe_texts(argv[2], argc - 3, argv + 3);
  if (argc >= 5 && std::strcmp(argv[1], "since") == 0)
    return probe_since(argv[2], std::atoll(argv[3]), argc - 4, argv + 4);
  if (argc >= 3 && std::strcmp(argv[1], "png") == 0) {
    Image image;
    if (!load_png(argv[2], &image)) return 1;
    std::printf("size %u %u\n", image.w, image.h);
    for (int i = 3; i + 1 < argc; i += 2) {
      const unsigned x = (unsigned)std::atoi(argv[i]), y = (unsigned)std::atoi(argv[i + 1]);
      if (x >= image.w || y >= image.h) {
        std::printf("pixel %u %u outside\n", x, y);
        continue;
      }
      const unsigned char *p = image.at(x, y);
      std::printf("pixel %u %u %u %u %u %u\n", x, y, p[0], p[1], p[2], p[3]);
    }
    return 0;
  }
  if (argc == 11 && std::strcmp(argv[1], "count") == 0) {
    Image image;
    if (!load_png(argv[2], &image)) return 1;
    int v[8];
    for (int i = 0; i < 8; i++) v[i] = std::atoi(argv[3 + i]);
    size_t count = 0;
    for (int y = v[1]; y < v[3] && y < (int)image.h; y++)
      for (int x = v[0]; x < v[2] && x < (int)image.w; x++) {
        const unsigned char *p = image.at((unsigned)x, (unsigned)y);
        if (p[0] == v[4] && p[1] == v[5] && p[2] == v[6] && p[3] == v[7]) count++;
      }
    std::printf("count %zu\n", count);
    return 0;
  }
  if (argc == 5 && std::strcmp(argv[1], "compare") == 0) {
    Image expected, actual;
    if (!load_png(argv[2], &expected) || !load_png(argv[3], &actual)) return 1;
    if (expected.w != actual.w || expected.h != actual.h) {
      std::printf("differ size %u %u vs %u %u\n", expected.w, expected.h, actual.w, actual.h);
      return 0;
    }
    const int tolerance = std::atoi(argv[4]);
    size_t differ = 0;
    unsigned first_x = 0, first_y = 0;
    for (unsigned y = 0; y < expected.h; y++)
      for (unsigned x = 0; x < expected.w; x++) {
        const unsigned char *e = expected.at(x, y), *a = actual.at(x, y);
        for (int c = 0; c < 4; c++) {
          if (std::abs((int)e[c] - (int)a[c]) > tolerance) {
            if (differ == 0) first_x = x, first_y = y;
            differ++;
            break;
          }
        }
      }
    if (differ == 0) {
      std::printf("same\n");
    } else {
      std::printf("differ %zu first %u %u\n", differ, first_x, first_y);
    }
    return 0;
  }
  std::printf("usage: render_probe stream FILE | texts FILE TEXT... | since FILE OFFSET TEXT... | png FILE x y... | count FILE x0 y0 x1 y1 r g b a | compare A B TOL\n");
  return 1;
}
