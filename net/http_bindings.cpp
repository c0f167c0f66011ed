/*
 * Connects the engine's Ruby runtime to a native HTTP client and server. Each client call
 * allocates one context block: a native request and, behind it, a Ruby state Hash plus a callbacks
 * object, both held from the GC. The client's header, data and done callbacks cast the request
 * back to that block, refresh the state Hash and call the matching Ruby method through a protected
 * call. The done callback then frees the block. On the server side, http_server_step hands each
 * pending request to the runtime's new_http_request, and http_respond later answers it through the
 * handle it was given. The exception check used inside client callbacks is installed by
 * http_client_step and http_client_quit.
 */
#include "net/http_bindings.h"

#include <SDL.h>
#include <mruby/array.h>
#include <mruby/class.h>
#include <mruby/error.h>
#include <mruby/hash.h>
#include <mruby/string.h>
#include <mruby/variable.h>

#include <stdint.h>
#include <string.h>

#include "bridge/cptr.h"
#include "net/httpclient.h"
#include "net/httpserver.h"
#include "net/network_address.h"
#include "services/log.h"

// The Ruby half of a client request; the native half comes first in the same allocation.
struct HttpRubyBlock {
  mrb_state *mrb;
  mrb_value state;
  mrb_value callbacks;
};

// request must stay the first member: the callbacks receive an HttpClientRequest pointer and cast
// it straight back to the whole context.
struct HttpRubyContext {
  HttpClientRequest request;
  HttpRubyBlock ruby;
};

static HttpExceptionCheck http_check = NULL;

// With no check function installed, a pending exception is dropped, so it cannot surface in an
// unrelated later call.
static void http_report(mrb_state *mrb) {
  if (http_check) {
    http_check(mrb);
  } else if (mrb->exc) {
    mrb->exc = NULL;
  }
}

static void http_set(mrb_state *mrb, mrb_value hash, const char *key, mrb_value value) {
  mrb_hash_set(mrb, hash, mrb_symbol_value(mrb_intern_cstr(mrb, key)), value);
}

// The six native keys of the state Hash.
static void http_refresh_state(HttpRubyContext *context) {
  mrb_state *mrb = context->ruby.mrb;
  const HttpClientRequest *r = &context->request;
  const mrb_value state = context->ruby.state;
  http_set(mrb, state, "complete", mrb_bool_value(r->complete != 0));
  http_set(mrb, state, "http_response_code", mrb_int_value(mrb, r->response_code));
  http_set(mrb, state, "request_written", mrb_int_value(mrb, r->request_written));
  http_set(mrb, state, "request_total", mrb_int_value(mrb, r->request_total));
  http_set(mrb, state, "response_read", mrb_int_value(mrb, r->response_read));
  http_set(mrb, state, "response_total", mrb_int_value(mrb, r->response_total));
}

struct HttpRubyCall {
  mrb_value receiver;
  const char *method;
  mrb_int argc;
  const mrb_value *argv;
};

static mrb_value http_call_body(mrb_state *mrb, void *userdata) {
  HttpRubyCall *call = (HttpRubyCall *)userdata;
  return mrb_funcall_argv(mrb, call->receiver, mrb_intern_cstr(mrb, call->method), call->argc, call->argv);
}

// Calls into Ruby from inside libcurl: nothing may unwind through its frames. 1 for a truthy
// result; 0 for a falsy one or an exception (reported).
static int http_call_ruby(HttpRubyContext *context, const char *method, mrb_int argc, const mrb_value *argv) {
  mrb_state *mrb = context->ruby.mrb;
  HttpRubyCall call = {context->ruby.callbacks, method, argc, argv};
  mrb_bool failed = FALSE;
  // On failure the result is the exception object. It is stored back in mrb->exc so the check
  // function finds it like any other pending exception.
  mrb_value result = mrb_protect_error(mrb, http_call_body, &call, &failed);
  if (failed) {
    mrb->exc = mrb_obj_ptr(result);
    http_report(mrb);
    return 0;
  }
  // A call can also return normally with an exception left pending; that case is reported and
  // treated as falsy too.
  if (mrb->exc) {
    http_report(mrb);
    return 0;
  }
  return mrb_test(result) ? 1 : 0;
}

static int http_on_header(HttpClientRequest *request) {
  HttpRubyContext *context = (HttpRubyContext *)request;
  mrb_state *mrb = context->ruby.mrb;
  // The arena is saved and restored around each callback, so the strings made for many callbacks
  // in one tick do not accumulate as arena roots.
  const int arena = mrb_gc_arena_save(mrb);
  http_refresh_state(context);
  mrb_value args[2] = {mrb_str_new(mrb, request->key, request->key_length),
                       mrb_str_new(mrb, request->data, request->data_length)};
  // The Ruby result becomes the callback's return value to the client.
  const int go_on = http_call_ruby(context, "http_response_header", 2, args);
  mrb_gc_arena_restore(mrb, arena);
  return go_on;
}

static int http_on_data(HttpClientRequest *request) {
  HttpRubyContext *context = (HttpRubyContext *)request;
  mrb_state *mrb = context->ruby.mrb;
  const int arena = mrb_gc_arena_save(mrb);
  http_refresh_state(context);
  mrb_value chunk = mrb_str_new(mrb, request->data, request->data_length);
  const int go_on = http_call_ruby(context, "http_response_data", 1, &chunk);
  mrb_gc_arena_restore(mrb, arena);
  return go_on;
}

static void http_context_free(HttpRubyContext *context) {
  mrb_state *mrb = context->ruby.mrb;
  // Unregistering leaves Ruby's own references as the only ones, so the state Hash returned
  // earlier stays usable from Ruby after the block is freed.
  mrb_gc_unregister(mrb, context->ruby.state);
  mrb_gc_unregister(mrb, context->ruby.callbacks);
  SDL_free(context);
}

static int http_on_done(HttpClientRequest *request) {
  HttpRubyContext *context = (HttpRubyContext *)request;
  mrb_state *mrb = context->ruby.mrb;
  const int arena = mrb_gc_arena_save(mrb);
  http_refresh_state(context);
  // The result is ignored: the transfer is over, and the block is freed next whatever Ruby did.
  http_call_ruby(context, "http_done", 0, NULL);
  mrb_gc_arena_restore(mrb, arena);
  http_context_free(context);
  return 1;
}

static HttpRubyContext *http_context_new(mrb_state *mrb, mrb_value callbacks) {
  // calloc leaves every request field not set below zeroed. Returning NULL here happens before any
  // GC registration, so the caller has nothing to undo.
  HttpRubyContext *context = (HttpRubyContext *)SDL_calloc(1, sizeof(HttpRubyContext));
  if (!context) return NULL;
  context->request.user = &context->ruby;
  context->request.on_header = http_on_header;
  context->request.on_data = http_on_data;
  context->request.on_done = http_on_done;
  context->ruby.mrb = mrb;
  context->ruby.state = mrb_hash_new(mrb);
  context->ruby.callbacks = callbacks;
  // The only references to these two objects live in C memory between ticks, so without
  // registration the GC could collect them mid-transfer.
  mrb_gc_register(mrb, context->ruby.state);
  mrb_gc_register(mrb, callbacks);
  http_refresh_state(context);
  return context;
}

// Ruby Strings as a NULL-terminated C array. Every element is checked before anything is
// allocated, so a raise leaves nothing behind: a non-String raises TypeError, a NUL (and, for
// header lines, a CR or LF) ArgumentError. NULL for no array; *failed on no memory.
static const char **http_cstr_array(mrb_state *mrb, const mrb_value *items, mrb_int count, int header_lines,
                                    int *failed) {
  *failed = 0;
  // For a nil array, mrb_get_args's a! gives a NULL pointer and a count of 0, so no headers or
  // fields means NULL.
  if (!items) return NULL;
  for (mrb_int i = 0; i < count; i++) {
    if (!mrb_string_p(items[i])) {
      mrb_raisef(mrb, E_TYPE_ERROR, "expected String, got %C", mrb_obj_class(mrb, items[i]));
    }
    const char *text = RSTRING_PTR(items[i]);
    const size_t length = (size_t)RSTRING_LEN(items[i]);
    if (memchr(text, '\0', length)) mrb_raise(mrb, E_ARGUMENT_ERROR, "string contains null byte");
    if (header_lines && (memchr(text, '\r', length) || memchr(text, '\n', length))) {
      mrb_raise(mrb, E_ARGUMENT_ERROR, "an HTTP header may not hold a line break");
    }
  }
  // count + 1 zeroed slots leave the last entry NULL as the terminator.
  const char **array = (const char **)SDL_calloc((size_t)count + 1, sizeof(char *));
  if (!array) {
    *failed = 1;
    return NULL;
  }
  for (mrb_int i = 0; i < count; i++) array[i] = mrb_string_cstr(mrb, items[i]);
  return array;
}

struct HttpStart {
  mrb_value callbacks;
  const char *url;
  const mrb_value *headers;
  mrb_int header_count;
};

// Common end of the five client bindings: start the transfer or give everything back.
static mrb_value http_start(mrb_state *mrb, HttpStart *start, uint32_t method, const void *data, uint64_t length,
                            const char **fields) {
  int failed = 0;
  // For POST the headers have already passed this check, and for other methods fields is NULL, so
  // a raise here cannot strand an allocated fields array.
  const char **headers = http_cstr_array(mrb, start->headers, start->header_count, 1, &failed);
  if (failed) {
    SDL_free(fields);
    return mrb_nil_value();
  }
  HttpRubyContext *context = http_context_new(mrb, start->callbacks);
  if (!context) {
    SDL_free(headers);
    SDL_free(fields);
    return mrb_nil_value();
  }
  // A method outside the five cases leaves started at 0, and the context is freed below.
  int started = 0;
  switch (method) {
    case HTTP_METHOD_GET:
      started = http_get(start->url, headers, &context->request);
      break;
    case HTTP_METHOD_HEAD:
      started = http_head(start->url, headers, &context->request);
      break;
    case HTTP_METHOD_POST_FORM:
      started = http_post(start->url, headers, fields, &context->request);
      break;
    case HTTP_METHOD_POST_BODY:
      started = http_post_body(start->url, headers, (const char *)data, length, &context->request);
      break;
    case HTTP_METHOD_PUT:
      started = http_put(start->url, headers, (const char *)data, &context->request);
      break;
  }
  // Both arrays are released on the success and failure paths alike, once the start call has
  // returned.
  SDL_free(headers);
  SDL_free(fields);
  if (!started) {
    http_context_free(context);
    return mrb_nil_value();
  }
  // From here the block belongs to the transfer, and http_on_done frees it. Ruby polls the
  // returned Hash for progress.
  return context->ruby.state;
}

// GET and HEAD take the same arguments.
static mrb_value http_bodyless(mrb_state *mrb, uint32_t method) {
  HttpStart start;
  // The headers may be nil. The URL must be a String without NUL bytes, because z converts it to a
  // C string.
  mrb_get_args(mrb, "oza!", &start.callbacks, &start.url, &start.headers, &start.header_count);
  return http_start(mrb, &start, method, NULL, 0, NULL);
}

static mrb_value http_get_binding(mrb_state *mrb, mrb_value) { return http_bodyless(mrb, HTTP_METHOD_GET); }

static mrb_value http_head_binding(mrb_state *mrb, mrb_value) { return http_bodyless(mrb, HTTP_METHOD_HEAD); }

static mrb_value http_post_binding(mrb_state *mrb, mrb_value) {
  HttpStart start;
  const mrb_value *items = NULL;
  mrb_int count = 0;
  mrb_get_args(mrb, "oza!a!", &start.callbacks, &start.url, &start.headers, &start.header_count, &items, &count);
  // Headers are checked before the fields are copied, so neither check can strand the other's copy.
  int failed = 0;
  SDL_free(http_cstr_array(mrb, start.headers, start.header_count, 1, &failed));
  const char **fields = http_cstr_array(mrb, items, count, 0, &failed);
  if (failed) return mrb_nil_value();
  return http_start(mrb, &start, HTTP_METHOD_POST_FORM, NULL, 0, fields);
}

static mrb_value http_post_body_binding(mrb_state *mrb, mrb_value) {
  HttpStart start;
  const char *body = NULL;
  mrb_int length = 0;
  mrb_get_args(mrb, "oza!s", &start.callbacks, &start.url, &start.headers, &start.header_count, &body, &length);
  return http_start(mrb, &start, HTTP_METHOD_POST_BODY, body, (uint64_t)length, NULL);
}

static mrb_value http_put_binding(mrb_state *mrb, mrb_value) {
  HttpStart start;
  const char *path = NULL;
  mrb_get_args(mrb, "oza!z", &start.callbacks, &start.url, &start.headers, &start.header_count, &path);
  // The path travels in the data argument; the length argument goes unused for PUT.
  return http_start(mrb, &start, HTTP_METHOD_PUT, path, 0, NULL);
}

static mrb_value http_respond_binding(mrb_state *mrb, mrb_value) {
  mrb_value pointer;
  mrb_int code = 0;
  const char *body = NULL;
  mrb_int body_length = 0;
  const mrb_value *items = NULL;
  mrb_int count = 0;
  mrb_get_args(mrb, "ois!a!", &pointer, &code, &body, &body_length, &items, &count);
  // The cptr carries a request handle made in http_server_step rather than a real pointer. Handle
  // 0 is treated as no request.
  const uint64_t handle = (uint64_t)(uintptr_t)ffi_cptr_get(mrb, pointer);
  HttpServerRequest *request = handle ? httpserver_find_request(handle) : NULL;
  if (!request) mrb_raise(mrb, E_ARGUMENT_ERROR, "this HTTP request was already answered, or never existed");
  if (body_length > (mrb_int)UINT32_MAX) mrb_raise(mrb, E_ARGUMENT_ERROR, "the answer is too long");
  int failed = 0;
  const char **headers = http_cstr_array(mrb, items, count, 1, &failed);
  // Codes outside int32 become 500. A code such as 200 passes through unchanged.
  if (code < INT32_MIN || code > INT32_MAX) code = 500;
  // When the header copy ran out of memory, headers is NULL and the answer goes out with no
  // headers at all.
  httpserver_respond(request, (int)code, headers, failed ? 0 : (uint32_t)count, body, (uint32_t)body_length);
  SDL_free(headers);
  return mrb_nil_value();
}

static mrb_value http_local_ip_binding(mrb_state *mrb, mrb_value) {
  char address[64];
  // A failed lookup yields nil; otherwise the address text is written into the 64-byte buffer.
  if (!network_get_local_address(address, sizeof(address))) return mrb_nil_value();
  return mrb_str_new_cstr(mrb, address);
}

static mrb_value http_server_init_binding(mrb_state *mrb, mrb_value) {
  mrb_int port = 0;
  mrb_get_args(mrb, "i", &port);
  // Port 0 would mean any free port natively; from Ruby it is as wrong as 70000.
  if (port <= 0 || port > 65535) {
    log_error("HTTPServer", "Refusing to listen on port %lld.", (long long)port);
    return mrb_nil_value();
  }
  httpserver_init((uint32_t)port);
  return mrb_nil_value();
}

void http_bindings_define(mrb_state *mrb, struct RClass *misc) {
  mrb_define_method(mrb, misc, "http_get", http_get_binding, MRB_ARGS_REQ(3));
  mrb_define_method(mrb, misc, "http_head", http_head_binding, MRB_ARGS_REQ(3));
  mrb_define_method(mrb, misc, "http_post", http_post_binding, MRB_ARGS_REQ(4));
  mrb_define_method(mrb, misc, "http_post_body", http_post_body_binding, MRB_ARGS_REQ(4));
  mrb_define_method(mrb, misc, "http_put", http_put_binding, MRB_ARGS_REQ(4));
  mrb_define_method(mrb, misc, "http_respond", http_respond_binding, MRB_ARGS_REQ(4));
  mrb_define_method(mrb, misc, "get_local_ip_address", http_local_ip_binding, MRB_ARGS_NONE());
  mrb_define_method(mrb, misc, "httpserver_init", http_server_init_binding, MRB_ARGS_REQ(1));
}

// One header line into the Hash: split at the first ':', blanks after it skipped.
static void http_add_request_header(mrb_state *mrb, mrb_value hash, const char *line) {
  // For example, "Accept: \ttext/html" yields "Accept" => "text/html". A repeated name overwrites
  // the earlier value in the Hash.
  const char *colon = strchr(line, ':');
  if (!colon) {
    // A line with no colon becomes a key with an empty value.
    mrb_hash_set(mrb, hash, mrb_str_new_cstr(mrb, line), mrb_str_new_lit(mrb, ""));
    return;
  }
  const char *value = colon + 1;
  while (*value == ' ' || *value == '\t') value++;
  mrb_hash_set(mrb, hash, mrb_str_new(mrb, line, (size_t)(colon - line)), mrb_str_new_cstr(mrb, value));
}

// A missing field becomes an empty String, so Ruby always receives six values.
static mrb_value http_text(mrb_state *mrb, const char *text) { return mrb_str_new_cstr(mrb, text ? text : ""); }

void http_server_step(mrb_state *mrb, mrb_value runtime, HttpExceptionCheck check) {
  const mrb_sym method = mrb_intern_lit(mrb, "new_http_request");
  // The requests pending this tick come as a list linked through next.
  for (HttpServerRequest *r = httpserver_tick(); r; r = r->next) {
    const int arena = mrb_gc_arena_save(mrb);
    mrb_value headers = mrb_hash_new(mrb);
    for (uint32_t i = 0; i < r->header_count; i++) http_add_request_header(mrb, headers, r->headers[i]);
    mrb_value args[6] = {http_text(mrb, r->peer),
                         http_text(mrb, r->method),
                         http_text(mrb, r->uri),
                         headers,
                         mrb_str_new(mrb, r->body, r->body_len),
                         ffi_cptr_new(mrb, (void *)(uintptr_t)r->handle)};
    // If building the arguments left an exception pending, the Ruby call is skipped and only the
    // check runs. Either way the arena is restored for each request.
    if (mrb->exc) {
      if (check) check(mrb);
    } else {
      mrb_funcall_argv(mrb, runtime, method, 6, args);
      if (check) check(mrb);
    }
    mrb_gc_arena_restore(mrb, arena);
  }
}

void http_client_step(HttpExceptionCheck check) {
  // Callbacks fire inside http_tick, so the check must be installed before it runs.
  http_check = check;
  http_tick();
}

void http_client_quit(HttpExceptionCheck check) {
  http_check = check;
  http_quit();
  // Cleared afterwards, so callbacks outside a step or quit only drop exceptions.
  http_check = NULL;
}
