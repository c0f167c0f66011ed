#pragma once
// Images that cannot be loaded, told in the log once per path. A sprite whose
// file is missing is looked up again every frame and drawn as the fallback
// picture: telling that every frame would bury the log, telling it never
// leaves the developer guessing at a checkerboard. So a path is told once,
// with the reason, and told again only after it has loaded since: a file that
// appears, loads and is later replaced by a damaged one is told anew.
//
// It is told by whoever stands something in for the image: the texture map
// (the fallback picture), the cursor map (the default cursor) and the window
// icon, which share what was told, so an image drawn and made a cursor is
// told once. The game's own load_image and extensions get nil or NULL and
// decide for themselves; measuring tells nothing (render/sprite_size.h).
//
// The paths told are kept as 64-bit hashes, at most IMAGE_REPORT_PATHS of
// them, so a game asking for ever new missing paths costs no more memory than
// that. Past that many, one line says so and further new paths are not told
// until one of those kept loads (two paths of the same hash are one to this
// module; for a new path against a full set the odds are one in 10^16).
//
// Any thread, though every teller above runs on the main thread today: the
// hashes have a lock of their own, held only to find, add or drop one; the
// log line is written outside it.
#include <cstdint>

#define IMAGE_REPORT_PATHS 1024

void image_report_quit(void);  // forgets every path told: each is told again at its next failure

// Loading
// load_image (render/image.h) of path, told as image_report_result tells it.
// NULL with SDL's error set on failure.
uint8_t *image_report_load(const char *path, int *width, int *height);
// The outcome of loading path, for loads that go on past decoding (a texture
// or cursor made of the pixels). loaded 0: logs at warn level under "Render"
// "Image '%s' can't be loaded: %s." with path and SDL's error as the reason,
// unless path was told since it last loaded. loaded 1: forgets that path was
// told, so that its next failure is told again.
void image_report_result(const char *path, int loaded);
