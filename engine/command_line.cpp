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

#ifndef HALVANE_VERSION
#define HALVANE_VERSION "unknown"
#endif
#ifndef HALVANE_GIT_HASH
#define HALVANE_GIT_HASH "unknown"
#endif

// Every option the host or the Ruby layer reads, leading dashes stripped, and how many
// arguments after it are its own. A Ruby-side value is taken only when it is no "--" option,
// so "--speed -3" keeps its value and "--replay --speed 2" reads the default file.
struct CommandLineKnown {
  const char *name;
  int values;
};
static const CommandLineKnown command_line_known[] = {
    {"fullscreen", 0},     {"windowed", 0},          {"production", 0},        {"set", 2},
    {"no-tick", 0},        {"record", 0},            {"test", 1},              {"eval", 1},
    {"replay", 1},         {"speed", 1},             {"seed", 1},              {"window_scale", 1},
    {"window-scale", 1},   {"window_position_x", 1}, {"window-position-x", 1}, {"window_position_y", 1},
    {"window-position-y", 1},
};

static const CommandLineKnown *command_line_find(const char *name) {
  for (const CommandLineKnown &known : command_line_known) {
    if (SDL_strcmp(known.name, name) == 0) return &known;
  }
  return NULL;
}

void command_line_usage(FILE *out) {
  fputs("Usage: halvane [OPTIONS] [GAME_DIR] [GAME OPTIONS]\n"
        "Runs the game in GAME_DIR (a folder holding app/main.rb); without one, the bundled mygame/.\n"
        "  -h, --help               print these options and exit\n"
        "  --version                print the engine's version and git hash and exit\n"
        "  --set NAME VALUE         set a configuration variable (log.level, httpserver.port, ...)\n"
        "  --fullscreen             start in fullscreen\n"
        "  --windowed               start in a window\n"
        "  --production             run as a production build\n"
        "Game options, after GAME_DIR:\n"
        "  --window_scale N         scale the window by N\n"
        "  --speed N                run the game's tick N times per frame\n"
        "  --record [--seed N]      record input until the program ends (seed 100 unless given)\n"
        "  --replay [FILE]          replay a recording (last_replay.txt unless given)\n"
        "  --eval FILE [--no-tick]  load FILE before the first tick; with --no-tick, never tick the\n"
        "                           game and quit once FILE and its scheduled callbacks ran\n"
        "  --test FILE              run the tests in FILE without a window, then exit (1 when one failed)\n"
        "Files are looked for in the game folder; other options after GAME_DIR are the game's own\n"
        "($tarvik.cli_arguments).\n",
        out);
}

int command_line_answer(int argc, char **argv, FILE *out, FILE *err) {
  // Help and version are answered wherever they stand, before anything else is judged.
  for (int i = 1; i < argc; i++) {
    const char *arg = argv[i];
    if (SDL_strcmp(arg, "-h") == 0 || SDL_strcmp(arg, "--help") == 0 || SDL_strcmp(arg, "-help") == 0) {
      command_line_usage(out);
      return 0;
    }
    if (SDL_strcmp(arg, "--version") == 0 || SDL_strcmp(arg, "-version") == 0) {
      fprintf(out, "halvane %s (git %s)\n", HALVANE_VERSION, HALVANE_GIT_HASH);
      return 0;
    }
  }
  int game_directory_seen = 0;
  int eval_seen = 0, test_seen = 0;
  for (int i = 1; i < argc; i++) {
    const char *arg = argv[i];
    if (SDL_strncmp(arg, "-psn", 4) == 0) continue;
    // The Ruby layer would run the --eval file and never the tests, and a
    // failing test would end the run with status 0: a CI must not pass so.
    eval_seen |= SDL_strcmp(arg, "--eval") == 0;
    test_seen |= SDL_strcmp(arg, "--test") == 0;
    if (eval_seen && test_seen) {
      fputs("halvane: --eval and --test cannot be used together: run the tests and the script in two runs\n", err);
      command_line_usage(err);
      return 2;
    }
    if (arg[0] != '-') {
      game_directory_seen = 1;
      continue;
    }
    const char *name = arg;
    while (*name == '-') name++;
    // A lone dash is ignored, as the reading does.
    if (*name == '\0') continue;
    const CommandLineKnown *known = command_line_find(name);
    if (!known) {
      if (game_directory_seen) continue;
      fprintf(err, "halvane: unknown option '%s'\n", arg);
      command_line_usage(err);
      return 2;
    }
    if (known->values == 2) {
      // As the reading itself: "set" takes the next two, whatever they look like.
      i += 2;
    } else if (known->values == 1 && i + 1 < argc && SDL_strncmp(argv[i + 1], "--", 2) != 0) {
      // The value of an option the host skips alone is its bare word, the game directory when
      // none came before (so "--speed 2 game" mounts "2"); that stays the host's to report.
      if (argv[i + 1][0] != '-') game_directory_seen = 1;
      i++;
    }
  }
  return -1;
}
