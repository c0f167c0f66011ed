/*
 * Copies queued log entries into plain values that tests can compare. take_log detaches the whole
 * list with log_get_entries, copies each entry's level, subsystem and text in list order, then
 * frees the list, so the queue is left empty. texts_of and has_line only search or reshape those
 * copies.
 */
#pragma once
// Reading what the log queued, for tests of code that logs.
#include <stdint.h>

#include <algorithm>
#include <string>
#include <vector>

#include "services/log.h"

struct CapturedLine {
  uint32_t level;
  std::string subsystem;
  std::string text;
};

// Detach the queue and copy it out, oldest first.
inline std::vector<CapturedLine> take_log() {
  std::vector<CapturedLine> lines;
  LogEntry *list = log_get_entries();
  for (const LogEntry *entry = list; entry; entry = entry->next) {
    lines.push_back({entry->level, entry->subsystem, entry->text});
  }
  // The list is freed here, so every string was copied into a std::string first.
  log_free_entries(list);
  return lines;
}

inline std::vector<std::string> texts_of(const std::vector<CapturedLine> &lines) {
  std::vector<std::string> texts;
  for (const CapturedLine &line : lines) texts.push_back(line.text);
  return texts;
}

inline bool has_line(const std::vector<CapturedLine> &lines, uint32_t level, const std::string &subsystem,
                     const std::string &text) {
  return std::any_of(lines.begin(), lines.end(), [&](const CapturedLine &line) {
    return line.level == level && line.subsystem == subsystem && line.text == text;
  });
}
