#pragma once
// The command line as the host reads it, before the Ruby layer sees it: the
// options that set cvars, the game directory and the production switch; and
// the joined form handed to the Ruby layer. Before any of that, the
// questions answered without starting: help, version, an unknown option.
#include <stdio.h>

// The joined command line is this long, NUL tail included.
enum { COMMAND_LINE_JOINED_SIZE = 255 };

struct CommandLineOptions {
  const char *game_directory;  // the first bare word (points into argv), or NULL
  int production;              // the "production" option was given
};

// Reads arguments 1 to argc - 1: "-psn..." is skipped; the first bare word is the game
// directory; leading dashes are stripped from options: "fullscreen" / "windowed" set
// renderer.fullscreen, "no-tick" and "test" set renderer.start_headless, "production" is
// remembered, "set NAME VALUE" calls cvar_set (fewer than two following arguments end the
// reading); any other option is skipped alone. Cvar refusals are not errors.
void command_line_read(int argc, char **argv, CommandLineOptions *out);

// Joins argv[0] on, each argument followed by one space, into out (COMMAND_LINE_JOINED_SIZE
// bytes, zero-filled first). Once the running total (each argument's length plus one per
// argument before it) exceeds 253, that argument and every later one are left out, each with
// the warning "WARNING: ARGV is too long. The following argument will not be sent over: %s."
// through SDL's log. Returns the number of arguments left out.
int command_line_join(int argc, char **argv, char *out);

// Answers --help / -h (the options on out, status 0) and --version (version and git hash on
// out, status 0) wherever they stand; an option nobody knows before the game directory, and
// --eval with --test (either order), are refused on err with the usage, status 2. Options after the game directory that the engine
// does not use are the game's own ($tarvik.cli_arguments) and pass. Returns the exit status,
// or -1 when the program should start.
int command_line_answer(int argc, char **argv, FILE *out, FILE *err);

// The options, one line each.
void command_line_usage(FILE *out);
