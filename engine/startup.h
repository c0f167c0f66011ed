#pragma once
// Process start-up: every subsystem brought up in one fixed order on the
// main thread, ending with the runtime object created and the first scene
// queued; only the VM and the engine library load on a thread of their own
// meanwhile (engine/engine_library.h). Any failure ends the process through
// one report.
#include <SDL.h>

// Runs the start-up sequence; returns only when everything is up.
void engine_startup(int argc, char **argv);

// The fatal start-up report: "\n\nStartup failure!:\n<message>\n\n" on standard error (the
// message cut at 255 bytes), a message box unless the run is unattended (no display, or
// renderer.start_headless), then the file system and SDL shut down and exit status 1.
[[noreturn]] void startup_failure(SDL_PRINTF_FORMAT_STRING const char *fmt, ...) SDL_PRINTF_VARARG_FUNC(1);
// 1 when nobody could answer a message box: renderer.start_headless is set, or there is no
// display (no video driver up with a real display, or no DISPLAY / WAYLAND_DISPLAY before video starts).
int startup_unattended(void);
