/*
 * HTTP entry points that do nothing; the server never yields a request.
 */
#include "engine/http_standin.h"

#include <cstddef>

HttpServerRequest *httpserver_tick(void) { return NULL; }

void httpserver_quit(void) {}

void http_tick(GameContext *ctx) { (void)ctx; }

void http_shutdown(void) {}
