/*
 * Swaps SDL's log output function for collect on construction, saving the previous function and
 * its data, and puts both back on destruction; collect appends every message to lines_, storing a
 * null message as an empty string.
 */
#pragma once
// Collects what goes through SDL's log while the object lives, for tests of
// code that reports that way.
#include <SDL.h>

#include <string>
#include <vector>

class SdlLogCapture {
 public:
  SdlLogCapture() {
    SDL_LogGetOutputFunction(&previous_, &previous_data_);
    SDL_LogSetOutputFunction(&SdlLogCapture::collect, this);
  }
  ~SdlLogCapture() { SDL_LogSetOutputFunction(previous_, previous_data_); }
  // Copies are deleted because SDL holds this object's address as the data passed to collect.
  SdlLogCapture(const SdlLogCapture &) = delete;
  SdlLogCapture &operator=(const SdlLogCapture &) = delete;

  const std::vector<std::string> &lines() const { return lines_; }
  std::string all() const {
    std::string joined;
    for (const std::string &line : lines_) joined += line + "\n";
    return joined;
  }

 private:
  static void collect(void *self, int, SDL_LogPriority, const char *message) {
    static_cast<SdlLogCapture *>(self)->lines_.push_back(message ? message : "");
  }
  std::vector<std::string> lines_;
  SDL_LogOutputFunction previous_ = nullptr;
  void *previous_data_ = nullptr;
};
