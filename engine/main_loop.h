#pragma once
// The main thread once start-up is done: render iterations back to back
// while the simulation thread runs the game, then the orderly shutdown.

// Renders until the simulation thread sets the quit flag, joins it, shuts down and exits
// with status 0, or with the runtime's `exit_status` when it ended the run as a failure
// (1 for a value outside 0 to 255). A simulation thread that cannot start ends in the
// start-up report.
[[noreturn]] void engine_main_loop(void);
// Stops every subsystem in order (HTTP client, the runtime's quit!, audio, the render
// context, HTTP server, controllers, janitors, render stream, stream pool, cvars, log,
// SDL, file system). The Ruby VM is left open: the process exits right after.
void engine_shutdown(void);
