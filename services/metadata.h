#pragma once
// The game's description of itself, "metadata/game_metadata.txt", read once
// at start-up into the ten game_metadata.* cvars, which stay locked for the
// rest of the run.

// Register the ten game_metadata.* cvars with their defaults, each locked
// at once; 1 when all were registered, 0 at the first failure.
int register_metadata_cvars(void);

// Reset the cvars to their defaults and apply the file at a virtual path
// (key=value lines); 1 when it was read, held the five required keys and
// the package id could be set, else 0. A missing file changes nothing.
int load_metadata(const char *path);

// The production switch of start-up, after load_metadata: production when
// "metadata/HALVANE_PRODUCTION_BUILD" exists with a modification time of at
// least 1 or production_option is non-zero; game_metadata.deployment then
// becomes true (unlocked, set, locked again). Logs the metadata summary.
// 1 for a production build, else 0.
int metadata_apply_production(int production_option);
