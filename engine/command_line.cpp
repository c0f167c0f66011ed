#include "engine/command_line.h"

#include <SDL.h>

#include "services/cvar.h"

// The running total of arguments and spaces may reach this and no further.
enum { COMMAND_LINE_JOINED_LIMIT = 253 };

void command_line_read(int argc, char **argv, CommandLineOptions *out) {
  out->game_directory = NULL;
  out->production = 0;
  for (int i = 1; i < argc; i++) {
    const char *arg = argv[i];
    // A process serial number the operating system may add.
    if (SDL_strncmp(arg, "-psn", 4) == 0) continue;
    if (arg[0] != '-') {
      if (!out->game_directory) out->game_directory = arg;
      continue;
    }
    while (*arg == '-') arg++;
    if (SDL_strcmp(arg, "fullscreen") == 0) {
      cvar_set("renderer.fullscreen", "true");
    } else if (SDL_strcmp(arg, "windowed") == 0) {
      cvar_set("renderer.fullscreen", "false");
    } else if (SDL_strcmp(arg, "no-tick") == 0 || SDL_strcmp(arg, "test") == 0) {
      cvar_set("renderer.start_headless", "true");
    } else if (SDL_strcmp(arg, "production") == 0) {
      out->production = 1;
    } else if (SDL_strcmp(arg, "set") == 0) {
      if (i + 2 >= argc) return;
      cvar_set(argv[i + 1], argv[i + 2]);
      i += 2;
    }
  }
}

int command_line_join(int argc, char **argv, char *out) {
  SDL_memset(out, 0, COMMAND_LINE_JOINED_SIZE);
  size_t total = 0;
  size_t used = 0;
  int dropped = 0;
  for (int i = 0; i < argc; i++) {
    const char *arg = argv[i] ? argv[i] : "";
    const size_t length = SDL_strlen(arg);
    total += length;
    if (total > COMMAND_LINE_JOINED_LIMIT) {
      SDL_Log("WARNING: ARGV is too long. The following argument will not be sent over: %s.", arg);
      dropped++;
    } else {
      // total <= 253 guarantees room for the argument, its space and a NUL.
      SDL_memcpy(out + used, arg, length);
      used += length;
      out[used++] = ' ';
    }
    total += 1;
  }
  return dropped;
}
