#pragma once
// The HTTP entry points the simulation step and shutdown call. Neither the
// development server nor the client is built yet: no request ever
// completes and there is nothing to stop.
#include "engine/game_context.h"

struct HttpServerRequest;  // a completed server request (none exist yet)

// The server requests completed since the last call: always NULL for now.
HttpServerRequest *httpserver_tick(void);
// Stops the server; there is none running yet.
void httpserver_quit(void);
// Would call back into Ruby for finished client transfers; there are none yet.
void http_tick(GameContext *ctx);
// Stops the client; there is none running yet.
void http_shutdown(void);
