#include "engine/game_context.h"

// Zero-initialised: no VM, no runtime, every key slot idle.
GameContext game_context;
