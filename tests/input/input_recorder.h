#pragma once
// Stands in for the runtime: every call the input code makes is written
// down as one line, "method(arg, arg)", with true/false and quoted texts,
// and the log lines queued meanwhile can be read back.
#include <SDL.h>

#include <string>
#include <vector>

#include "input/input_runtime.h"
#include "services/cvar.h"
#include "services/log.h"

class InputRecorder {
 public:
  InputRecorder() {
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    log_init();
    cvar_init();
    input_set_runtime_call(&InputRecorder::record, this);
  }
  ~InputRecorder() {
    input_set_runtime_call(nullptr, nullptr);
    cvar_quit();
    log_free_entries(log_get_entries());
    log_quit();
    log_free_entries(log_get_entries());
  }
  InputRecorder(const InputRecorder &) = delete;
  InputRecorder &operator=(const InputRecorder &) = delete;

  // The calls since the last take, and forgets them.
  std::vector<std::string> take() {
    std::vector<std::string> out;
    out.swap(calls_);
    return out;
  }
  // The log texts queued since the last call, oldest first.
  std::vector<std::string> log_lines() {
    std::vector<std::string> out;
    LogEntry *list = log_get_entries();
    for (LogEntry *e = list; e; e = e->next) out.push_back(e->text);
    log_free_entries(list);
    return out;
  }
  static void set_config_ui(const char *value) {
    if (!cvar_find("controller.config_ui")) cvar_register("controller.config_ui", CVAR_TYPE_INT, "", nullptr, "0");
    cvar_set("controller.config_ui", value);
  }

 private:
  static void record(void *self, const char *method, int argc, const InputValue *argv) {
    std::string line = std::string(method) + "(";
    for (int i = 0; i < argc; i++) {
      if (i) line += ", ";
      switch (argv[i].kind) {
        case INPUT_VALUE_BOOL: line += argv[i].number ? "true" : "false"; break;
        case INPUT_VALUE_TEXT: line += "\"" + std::string(argv[i].text ? argv[i].text : "") + "\""; break;
        default: line += std::to_string(argv[i].number); break;
      }
    }
    static_cast<InputRecorder *>(self)->calls_.push_back(line + ")");
  }
  std::vector<std::string> calls_;
};
