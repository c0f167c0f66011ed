#pragma once
// The Ruby face of the HTTP server and client: the FFI::Misc bindings, the
// request contexts that carry client callbacks into Ruby, and the per-step
// hand-over of completed server requests to the runtime. Everything runs on
// the simulation thread, which owns the VM (http_client_quit on the main
// thread after it has ended, while the VM still exists).
//
// A client request context holds the state Hash the game polls and the
// callback object; both stay registered with the garbage collector from the
// binding call until the transfer's on_done. A server request reaches Ruby
// as an FFI::CPtr carrying the request's handle (never its address), so a
// stale or repeated answer is recognised and refused instead of touching
// freed memory.
#include <mruby.h>

typedef int (*HttpExceptionCheck)(mrb_state *mrb);

// Defines FFI::Misc#http_get, #http_head, #http_post, #http_post_body, #http_put,
// #http_respond, #get_local_ip_address and #httpserver_init on misc.
void http_bindings_define(mrb_state *mrb, struct RClass *misc);

// Simulation step: every request httpserver_tick completed becomes a new_http_request call
// on runtime, each followed by check.
void http_server_step(mrb_state *mrb, mrb_value runtime, HttpExceptionCheck check);
// Simulation step: drives the client; the callbacks into Ruby report exceptions with check.
void http_client_step(HttpExceptionCheck check);
// Shutdown: ends the running transfers (their Ruby callbacks see them fail) and unloads libcurl.
void http_client_quit(HttpExceptionCheck check);
