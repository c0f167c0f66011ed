/*
 * Runs outgoing HTTP transfers through libcurl, which is loaded at run time on first use.
 * http_request_start checks the request, loads the library once, fills in an easy handle for the
 * method and links the request into the http_running list. http_load fills the function table,
 * builds the user agent and creates the multi and share handles that every transfer uses. Each
 * http_tick drives the multi handle; for each finished transfer it sets complete and
 * response_code, frees what the transfer used and then calls on_done. While a transfer runs,
 * libcurl's callbacks pass headers, body data and progress to the request's own callbacks.
 * http_shutdown completes each running transfer as failed before tearing libcurl down, so each
 * owner still gets its on_done.
 */
#include "net/httpclient.h"

#include <SDL.h>
#include <physfs.h>
#include <string.h>

// Forms go out through the older form API on purpose: it is what the loader looks up.
#define CURL_DISABLE_DEPRECATION 1
#include <curl/curl.h>

#include "net/http_redact.h"
#include "services/cvar.h"
#include "services/log.h"

#define HTTP_SUBSYSTEM "HTTP"
// Opened with SDL_LoadObject on first use, not linked at build time.
#define HTTP_LIBRARY "libcurl.so.4"
#define HTTP_MAX_REDIRECTS 10L
#define HTTP_CONNECT_TIMEOUT_S 15L
// A transfer slower than one byte per second for this long is given up.
#define HTTP_LOW_SPEED_TIME_S 60L
// Size of the stack buffers for redacted log text; longer text is cut short.
#define HTTP_LOG_TEXT 1024

// Filled in by http_load as an array of pointer-sized slots, so field order must match
// http_curl_names exactly and each field must be a function pointer.
struct CurlFunctions {
  decltype(&curl_easy_init) easy_init;
  decltype(&curl_easy_cleanup) easy_cleanup;
  decltype(&curl_easy_setopt) easy_setopt;
  decltype(&curl_global_init) global_init;
  decltype(&curl_global_cleanup) global_cleanup;
  decltype(&curl_multi_init) multi_init;
  decltype(&curl_multi_cleanup) multi_cleanup;
  decltype(&curl_multi_perform) multi_perform;
  decltype(&curl_multi_info_read) multi_info_read;
  decltype(&curl_multi_add_handle) multi_add_handle;
  decltype(&curl_multi_remove_handle) multi_remove_handle;
  decltype(&curl_share_init) share_init;
  decltype(&curl_share_setopt) share_setopt;
  decltype(&curl_share_cleanup) share_cleanup;
  decltype(&curl_version_info) version_info;
  decltype(&curl_easy_strerror) easy_strerror;
  decltype(&curl_easy_getinfo) easy_getinfo;
  decltype(&curl_slist_free_all) slist_free_all;
  decltype(&curl_slist_append) slist_append;
  decltype(&curl_formadd) formadd;
  decltype(&curl_formfree) formfree;
};

// The names in the order they are looked up, matching CurlFunctions field by field.
static const char *const http_curl_names[] = {
    "curl_easy_init",        "curl_easy_cleanup",    "curl_easy_setopt",       "curl_global_init",
    "curl_global_cleanup",   "curl_multi_init",      "curl_multi_cleanup",     "curl_multi_perform",
    "curl_multi_info_read",  "curl_multi_add_handle", "curl_multi_remove_handle", "curl_share_init",
    "curl_share_setopt",     "curl_share_cleanup",   "curl_version_info",      "curl_easy_strerror",
    "curl_easy_getinfo",     "curl_slist_free_all",  "curl_slist_append",      "curl_formadd",
    "curl_formfree"};
// Checks only that the counts agree, not that each name sits at its field's position.
static_assert(sizeof(http_curl_names) / sizeof(http_curl_names[0]) == sizeof(CurlFunctions) / sizeof(void *),
              "one name per function");

// Set only after every load step has succeeded.
static int http_loaded = 0;
static void *http_library = NULL;
static CurlFunctions curl;
// Built once per load from the game metadata cvars and the platform; freed by http_shutdown.
static char *http_user_agent = NULL;
// Tracks whether curl_global_cleanup is owed, so a load that failed before global_init does not
// call it.
static int http_global_ready = 0;
static CURLM *http_multi = NULL;
static CURLSH *http_share = NULL;
// Transfers added to the multi handle and not yet finished, newest first, linked through
// next_running.
static HttpClientRequest *http_running = NULL;

// Indexed by the HTTP_METHOD_ value and used only to name the method in the log.
static const char *const http_method_names[] = {"GET", "POST", "POST (with body)", "PUT", "HEAD"};

// Walks the whole list on each call.
uint32_t http_running_count(void) {
  uint32_t n = 0;
  for (HttpClientRequest *r = http_running; r; r = r->next_running) n++;
  return n;
}

// Gives "" for a missing cvar, a cvar that is not a string, or a NULL value, so strlen and "%s"
// always get a string.
static const char *http_string_cvar(const char *name) {
  CvarType type;
  char **value = (char **)cvar_get(name, &type, NULL);
  return value && type == CVAR_TYPE_STRING && *value ? *value : "";
}

static void http_release_transfer(HttpClientRequest *r);

void http_shutdown(void) {
  // Nothing is left behind: each running transfer completes as failed, so its owner frees it.
  while (http_running) {
    HttpClientRequest *r = http_running;
    // Releasing unlinks r from http_running, so the loop moves on; on_done runs after that and may
    // free r.
    http_release_transfer(r);
    r->complete = 1;
    r->response_code = -1;
    // data and key point into buffers that are gone now, so on_done sees them NULL.
    r->data = NULL;
    r->key = NULL;
    log_info(HTTP_SUBSYSTEM, "[%p] Response abandoned at shutdown (response code: -1)", (void *)r);
    if (r->on_done) r->on_done(r);
  }
  if (http_share) curl.share_cleanup(http_share);
  if (http_multi) curl.multi_cleanup(http_multi);
  if (http_global_ready) curl.global_cleanup();
  http_share = NULL;
  http_multi = NULL;
  http_global_ready = 0;
  // The library is unloaded only after every libcurl call above.
  if (http_library) SDL_UnloadObject(http_library);
  http_library = NULL;
  memset(&curl, 0, sizeof(curl));
  SDL_free(http_user_agent);
  http_user_agent = NULL;
  // With http_loaded 0 the next request start loads the library again.
  http_loaded = 0;
}

void http_quit(void) { http_shutdown(); }

// Each failure path calls http_shutdown, which undoes only what was set up thanks to the NULL
// checks and http_global_ready.
static int http_load(void) {
  http_library = SDL_LoadObject(HTTP_LIBRARY);
  if (!http_library) {
    log_error(HTTP_SUBSYSTEM, "Loading library '%s' failed: %s", HTTP_LIBRARY, SDL_GetError());
    return 0;
  }
  // Writes the table slot by slot through a void * view of the struct.
  void **slots = (void **)&curl;
  for (size_t i = 0; i < sizeof(http_curl_names) / sizeof(http_curl_names[0]); i++) {
    slots[i] = SDL_LoadFunction(http_library, http_curl_names[i]);
    if (!slots[i]) {
      log_error(HTTP_SUBSYSTEM, "Failed to load libcurl symbol '%s', giving up.", http_curl_names[i]);
      http_shutdown();
      return 0;
    }
  }
  const char *platform = SDL_GetPlatform();
  // The 14 fixed bytes of the format, NUL included, fit within the 32 extra bytes.
  const size_t size = strlen(http_string_cvar("game_metadata.devid")) + strlen(http_string_cvar("game_metadata.gameid")) +
                      strlen(http_string_cvar("game_metadata.version")) + strlen(platform) + 32;
  http_user_agent = (char *)SDL_malloc(size);
  if (!http_user_agent) {
    log_error(HTTP_SUBSYSTEM, "Out of memory!");
    http_shutdown();
    return 0;
  }
  SDL_snprintf(http_user_agent, size, "Halvane-%s-%s/%s (%s)", http_string_cvar("game_metadata.devid"),
               http_string_cvar("game_metadata.gameid"), http_string_cvar("game_metadata.version"), platform);
  log_debug(HTTP_SUBSYSTEM, "User agent: '%s'", http_user_agent);
  // Done once per load; a failure leaves http_global_ready 0 so no cleanup is owed.
  const CURLcode global = curl.global_init(CURL_GLOBAL_ALL);
  if (global != CURLE_OK) {
    log_error(HTTP_SUBSYSTEM, "Failed to initialize libcurl at all! (%d)", (int)global);
    http_shutdown();
    return 0;
  }
  http_global_ready = 1;
  http_multi = curl.multi_init();
  if (!http_multi) {
    log_error(HTTP_SUBSYSTEM, "Failed to initialize libcurl multi handle!");
    http_shutdown();
    return 0;
  }
  http_share = curl.share_init();
  if (!http_share) {
    log_error(HTTP_SUBSYSTEM, "Failed to initialize libcurl share handle!");
    http_shutdown();
    return 0;
  }
  // All transfers share cookies, the DNS cache and TLS sessions through http_share.
  curl.share_setopt(http_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
  curl.share_setopt(http_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  curl.share_setopt(http_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  log_debug(HTTP_SUBSYSTEM, "Compiled against libcurl %s", LIBCURL_VERSION);
  const curl_version_info_data *info = curl.version_info(CURLVERSION_NOW);
  log_debug(HTTP_SUBSYSTEM, "Linked against libcurl %s", info && info->version ? info->version : "?");
  // Set last, so a partly loaded library never counts as loaded.
  http_loaded = 1;
  return 1;
}

// Trims blanks (space, tab, CR, LF) from both ends of [*start, *start + *length).
static void http_trim(const char **start, size_t *length) {
  while (*length > 0 && strchr(" \t\r\n", (*start)[0])) {
    (*start)++;
    (*length)--;
  }
  while (*length > 0 && strchr(" \t\r\n", (*start)[*length - 1])) (*length)--;
}

// libcurl hands over one header line at a time, size * count bytes without a NUL, the status line
// and the final blank line included.
static size_t http_header_callback(char *buffer, size_t size, size_t count, void *userdata) {
  HttpClientRequest *r = (HttpClientRequest *)userdata;
  const size_t total = size * count;
  // The code is read only while response_code is still 0.
  if (r->response_code == 0) {
    long code = 0;
    curl.easy_getinfo(r->easy, CURLINFO_RESPONSE_CODE, &code);
    r->response_code = (int32_t)code;
    log_spam(HTTP_SUBSYSTEM, "[%p] Set http response code to %d", (void *)r, (int)r->response_code);
  }
  // A copy, so the line can be NUL-terminated and cut into key and value in place.
  char *line = (char *)SDL_malloc(total + 1);
  // Returning a count other than total makes libcurl abort the transfer.
  if (!line) return 0;
  memcpy(line, buffer, total);
  line[total] = '\0';
  const char *text = line;
  size_t length = total;
  http_trim(&text, &length);
  // The key's first character may be a colon; the split is at the first one after it.
  const char *colon = length > 1 ? (const char *)memchr(text + 1, ':', length - 1) : NULL;
  // Without a colon the whole line is the key: the status line "HTTP/1.1 200 OK" becomes a key
  // with an empty value.
  size_t key_length = colon ? (size_t)(colon - text) : length;
  while (key_length > 0 && (text[key_length - 1] == ' ' || text[key_length - 1] == '\t')) key_length--;
  const char *value = colon ? colon + 1 : text + length;
  size_t value_length = colon ? length - (size_t)(value - text) : 0;
  while (value_length > 0 && (value[0] == ' ' || value[0] == '\t')) {
    value++;
    value_length--;
  }
  ((char *)text)[key_length] = '\0';
  ((char *)value)[value_length] = '\0';
  size_t result = total;
  // The blank line that ends the headers trims to nothing and reaches no callback.
  if (key_length > 0 || value_length > 0) {
    char shown[HTTP_LOG_TEXT];
    char pair[HTTP_LOG_TEXT];
    // The pair is rebuilt as "key: value" so http_redact_line can hide secret values before
    // logging.
    SDL_snprintf(pair, sizeof(pair), "%s: %s", text, value);
    http_redact_line(pair, strlen(pair), shown, sizeof(shown));
    log_debug(HTTP_SUBSYSTEM, "[%p] Response header: '%s'", (void *)r, shown);
    // key and data point into line, valid only during on_header and cleared before line is freed.
    r->key = text;
    r->key_length = (uint32_t)key_length;
    r->data = value;
    r->data_length = (uint32_t)value_length;
    // A zero return from on_header aborts the transfer.
    if (r->on_header && !r->on_header(r)) {
      log_error(HTTP_SUBSYSTEM, "[%p] Callback abort!", (void *)r);
      result = 0;
    }
    r->key = NULL;
    r->data = NULL;
  }
  SDL_free(line);
  return result;
}

// buffer belongs to libcurl and is valid only during this call, so data is cleared again
// afterwards.
static size_t http_write_callback(char *buffer, size_t size, size_t count, void *userdata) {
  HttpClientRequest *r = (HttpClientRequest *)userdata;
  const size_t total = size * count;
  r->key = NULL;
  r->key_length = 0;
  r->data = buffer;
  r->data_length = (uint32_t)total;
  log_spam(HTTP_SUBSYSTEM, "[%p] Response data, %d bytes more", (void *)r, (int)total);
  // With no on_data the bytes are thrown away and the transfer goes on.
  const int go_on = !r->on_data || r->on_data(r);
  r->data = NULL;
  if (!go_on) {
    log_error(HTTP_SUBSYSTEM, "[%p] Callback abort!", (void *)r);
    return 0;
  }
  return total;
}

// Only records libcurl's latest counts for the owner to poll; returning 0 lets the transfer
// continue.
static int http_progress_callback(void *userdata, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
                                  curl_off_t ulnow) {
  HttpClientRequest *r = (HttpClientRequest *)userdata;
  log_spam(HTTP_SUBSYSTEM, "[%p] PROGRESS: ul=%lld/%lld dl=%lld/%lld", (void *)r, (long long)ulnow,
           (long long)ultotal, (long long)dlnow, (long long)dltotal);
  r->request_written = (uint32_t)ulnow;
  r->request_total = (uint32_t)ultotal;
  r->response_read = (uint32_t)dlnow;
  r->response_total = (uint32_t)dltotal;
  return 0;
}

// Reads the PUT body from the PhysicsFS file; a 0 return at end of file ends the upload.
static size_t http_read_callback(char *buffer, size_t size, size_t count, void *userdata) {
  HttpClientRequest *r = (HttpClientRequest *)userdata;
  const PHYSFS_sint64 n = PHYSFS_readBytes((PHYSFS_File *)r->upload_file, buffer, (PHYSFS_uint64)(size * count));
  if (n < 0) {
    log_error(HTTP_SUBSYSTEM, "[%p] file read error on upload: %s", (void *)r,
              PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode()));
    // A read error aborts the transfer instead of sending a short body.
    return CURL_READFUNC_ABORT;
  }
  return (size_t)n;
}

// Logs a block of traffic line by line, with secrets taken out.
static void http_log_traffic(void *r, const char *type, const char *data, size_t size) {
  size_t start = 0;
  while (start < size) {
    const char *end = (const char *)memchr(data + start, '\n', size - start);
    size_t length = end ? (size_t)(end - (data + start)) : size - start;
    const char *line = data + start;
    // Steps past the "\n", or to the end when the last line has none.
    start += length + (end ? 1 : 0);
    while (length > 0 && strchr(" \t\r", line[length - 1])) length--;
    char shown[HTTP_LOG_TEXT];
    http_redact_line(line, length, shown, sizeof(shown));
    // A line that redacts to nothing, such as an empty one, is logged without quotes.
    if (shown[0]) {
      log_spam(HTTP_SUBSYSTEM, "[%p] CURLINFO_%s: '%s'", r, type, shown);
    } else {
      log_spam(HTTP_SUBSYSTEM, "[%p] CURLINFO_%s", r, type);
    }
  }
}

// Finds the request through CURLINFO_PRIVATE, set when the transfer starts.
static int http_debug_callback(CURL *handle, curl_infotype type, char *data, size_t size, void *) {
  void *r = NULL;
  curl.easy_getinfo(handle, CURLINFO_PRIVATE, (char **)&r);
  static const char *const names[] = {"TEXT",     "HEADER_IN",   "HEADER_OUT",  "DATA_IN",
                                      "DATA_OUT", "SSL_DATA_IN", "SSL_DATA_OUT"};
  const char *name = (size_t)type < sizeof(names) / sizeof(names[0]) ? names[type] : "???";
  // Only informational text and headers are logged in full, with redaction; bodies and TLS data
  // are logged by size, so none of their content reaches the log.
  if (type == CURLINFO_TEXT || type == CURLINFO_HEADER_IN || type == CURLINFO_HEADER_OUT) {
    if (size == 0) {
      log_spam(HTTP_SUBSYSTEM, "[%p] CURLINFO_%s", r, name);
    } else {
      http_log_traffic(r, name, data, size);
    }
  } else {
    log_spam(HTTP_SUBSYSTEM, "[%p] CURLINFO_%s: (%lld bytes)", r, name, (long long)size);
  }
  return 0;
}

// Walks the links by address so the head and inner nodes unlink alike; a request not in the list
// is left as is.
static void http_unlink_running(HttpClientRequest *r) {
  for (HttpClientRequest **link = &http_running; *link; link = &(*link)->next_running) {
    if (*link == r) {
      *link = r->next_running;
      break;
    }
  }
  r->next_running = NULL;
}

// Gives back everything the client made for the transfer.
static void http_release_transfer(HttpClientRequest *r) {
  // Unlinked first, so the request is never left in http_running after it is freed.
  http_unlink_running(r);
  if (r->easy) {
    // The handle leaves the multi handle before being cleaned up.
    curl.multi_remove_handle(http_multi, (CURL *)r->easy);
    curl.easy_cleanup((CURL *)r->easy);
  }
  if (r->header_list) curl.slist_free_all((struct curl_slist *)r->header_list);
  if (r->form) curl.formfree((struct curl_httppost *)r->form);
  if (r->upload_file) PHYSFS_close((PHYSFS_File *)r->upload_file);
  SDL_free(r->body_copy);
  // With every pointer NULL and the list entry gone, a second release does nothing.
  r->easy = NULL;
  r->header_list = NULL;
  r->form = NULL;
  r->upload_file = NULL;
  r->body_copy = NULL;
  r->body_length = 0;
}

// Common failure path for a started request: frees what it made, marks it complete with -1 and
// returns 0 as the start's result.
static int http_fail_start(HttpClientRequest *r) {
  http_release_transfer(r);
  r->complete = 1;
  r->response_code = -1;
  return 0;
}

// On failure libcurl leaves the old list intact and header_list keeps it, so release still frees
// it.
static int http_append_header(HttpClientRequest *r, const char *line) {
  struct curl_slist *list = curl.slist_append((struct curl_slist *)r->header_list, line);
  if (!list) return 0;
  r->header_list = list;
  return 1;
}

// fields are name/value pairs ending with a NULL name; a NULL value is sent as "" and ends the
// list after that pair. Example: {"a", "1", "b", NULL} sends a=1 and b="".
static int http_add_form(HttpClientRequest *r, const char *const *fields) {
  struct curl_httppost *last = NULL;
  struct curl_httppost *form = NULL;
  for (size_t i = 0; fields && fields[i]; i += 2) {
    const char *value = fields[i + 1] ? fields[i + 1] : "";
    // The COPY options make libcurl keep its own copies, so the caller's strings need not outlive
    // this call.
    if (curl.formadd(&form, &last, CURLFORM_COPYNAME, fields[i], CURLFORM_COPYCONTENTS, value, CURLFORM_END) != 0) {
      // A partly built form is freed here and r->form stays NULL.
      if (form) curl.formfree(form);
      return 0;
    }
    if (!fields[i + 1]) break;
  }
  r->form = form;
  // The form stays owned by r until http_release_transfer frees it.
  curl.easy_setopt((CURL *)r->easy, CURLOPT_HTTPPOST, form);
  return 1;
}

int http_request_start(uint32_t method_id, const char *method_name, const char *url, const char *const *headers,
                       const void *data, uint64_t data_length, HttpClientRequest *r) {
  char shown_url[HTTP_LOG_TEXT];
  http_redact_url(url, shown_url, sizeof(shown_url));
  log_info(HTTP_SUBSYSTEM, "[%p] Starting HTTP %s for '%s'", (void *)r, method_name, shown_url);
  // A NULL request gets no fields written and no load attempt.
  if (!r) {
    log_error(HTTP_SUBSYSTEM, "[%p] callback struct is NULL.", (void *)r);
    return 0;
  }
  // A missing URL or unknown method fails before the library is loaded.
  if (!url || method_id > HTTP_METHOD_HEAD) {
    log_error(HTTP_SUBSYSTEM, "[%p] Bogus URL requested.", (void *)r);
    r->complete = 1;
    r->response_code = -1;
    return 0;
  }
  // Every field the release path reads is reset, so a failure below frees only what this start
  // made; the on_* callbacks are left as the caller set them.
  r->complete = 0;
  r->response_code = 0;
  r->request_written = r->request_total = r->response_read = r->response_total = 0;
  r->data = NULL;
  r->data_length = 0;
  r->key = NULL;
  r->key_length = 0;
  r->method_id = method_id;
  r->upload_file = r->easy = r->header_list = r->form = NULL;
  r->body_copy = NULL;
  r->body_length = 0;
  r->next_running = NULL;
  // A CR or LF would let one entry add header lines of its own, so such a request is refused
  // before libcurl sees it.
  for (size_t i = 0; headers && headers[i]; i++) {
    if (strpbrk(headers[i], "\r\n")) {
      log_error(HTTP_SUBSYSTEM, "[%p] A request header holds a line break; not sending.", (void *)r);
      r->complete = 1;
      r->response_code = -1;
      return 0;
    }
  }
  // The library loads on the first request; a failed load is tried again on the next one.
  if (!http_loaded && !http_load()) {
    r->complete = 1;
    r->response_code = -1;
    return 0;
  }

  // A form POST keeps libcurl's own multipart type, which carries the boundary.
  const char *default_type = method_id == HTTP_METHOD_POST_FORM ? NULL : "application/octet-stream";
  const char *caller_type = NULL;
  for (size_t i = 0; headers && headers[i]; i++) {
    char shown[HTTP_LOG_TEXT];
    http_redact_line(headers[i], strlen(headers[i]), shown, sizeof(shown));
    log_debug(HTTP_SUBSYSTEM, "[%p] Request header: '%s'", (void *)r, shown);
    // The caller's Content-Type wins over the default; this pointer is used only for the log line.
    if (SDL_strncasecmp(headers[i], "Content-Type:", 13) == 0) caller_type = headers[i] + 13;
  }
  log_debug(HTTP_SUBSYSTEM, "[%p] Request mimetype: '%s'", (void *)r,
            caller_type ? caller_type : default_type ? default_type : "multipart/form-data");
  if (caller_type) default_type = NULL;

  CURL *easy = curl.easy_init();
  if (!easy) {
    log_error(HTTP_SUBSYSTEM, "[%p] curl_easy_init() failed! Out of memory?", (void *)r);
    r->complete = 1;
    r->response_code = -1;
    return 0;
  }
  r->easy = easy;
  // Verbose output goes to http_debug_callback, which logs it redacted.
  curl.easy_setopt(easy, CURLOPT_VERBOSE, 1L);
  curl.easy_setopt(easy, CURLOPT_DEBUGFUNCTION, http_debug_callback);
  curl.easy_setopt(easy, CURLOPT_SHARE, http_share);
  curl.easy_setopt(easy, CURLOPT_URL, url);
  // Limits the first URL and every redirect to http and https; a libcurl without these options
  // refuses the request.
  if (curl.easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") != CURLE_OK ||
      curl.easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") != CURLE_OK) {
    log_error(HTTP_SUBSYSTEM, "[%p] This libcurl cannot be limited to http and https; not sending.", (void *)r);
    return http_fail_start(r);
  }

  // The caller's headers go first, then the default Content-Type when the caller gave none.
  for (size_t i = 0; headers && headers[i]; i++) {
    if (!http_append_header(r, headers[i])) return http_fail_start(r);
  }
  if (default_type) {
    char line[64];
    SDL_snprintf(line, sizeof(line), "Content-Type: %s", default_type);
    if (!http_append_header(r, line)) return http_fail_start(r);
  }

  switch (method_id) {
    case HTTP_METHOD_GET:
      curl.easy_setopt(easy, CURLOPT_HTTPGET, 1L);
      break;
    case HTTP_METHOD_POST_FORM:
      // An empty "Expect:" removes libcurl's own Expect header, so the body is sent without
      // waiting for a 100 Continue.
      if (!http_append_header(r, "Expect:") || !http_add_form(r, (const char *const *)data)) {
        return http_fail_start(r);
      }
      break;
    case HTTP_METHOD_POST_BODY:
      if (!http_append_header(r, "Expect:")) return http_fail_start(r);
      // The body is copied, so the caller's buffer may go once this returns; a zero length still
      // gets one byte so the pointer is not NULL.
      r->body_copy = (char *)SDL_malloc(data_length ? (size_t)data_length : 1);
      if (!r->body_copy) {
        log_error(HTTP_SUBSYSTEM, "Out of memory!");
        return http_fail_start(r);
      }
      if (data_length) memcpy(r->body_copy, data, (size_t)data_length);
      r->body_length = data_length;
      curl.easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "POST");
      curl.easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t)data_length);
      curl.easy_setopt(easy, CURLOPT_POSTFIELDS, r->body_copy);
      break;
    case HTTP_METHOD_PUT: {
      // For PUT, data is a PhysicsFS path, not body bytes.
      const char *path = (const char *)data;
      PHYSFS_File *file = path ? PHYSFS_openRead(path) : NULL;
      if (!file) {
        log_error(HTTP_SUBSYSTEM, "[%p] Failed to open '%s' for read: %s", (void *)r, path ? path : "(null)",
                  PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode()));
        return http_fail_start(r);
      }
      r->upload_file = file;
      curl.easy_setopt(easy, CURLOPT_UPLOAD, 1L);
      curl.easy_setopt(easy, CURLOPT_READFUNCTION, http_read_callback);
      curl.easy_setopt(easy, CURLOPT_READDATA, r);
      curl.easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, (curl_off_t)PHYSFS_fileLength(file));
      break;
    }
    case HTTP_METHOD_HEAD:
      curl.easy_setopt(easy, CURLOPT_NOBODY, 1L);
      break;
  }

  curl.easy_setopt(easy, CURLOPT_HTTPHEADER, r->header_list);
  curl.easy_setopt(easy, CURLOPT_WRITEFUNCTION, http_write_callback);
  curl.easy_setopt(easy, CURLOPT_WRITEDATA, r);
  curl.easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, http_progress_callback);
  curl.easy_setopt(easy, CURLOPT_XFERINFODATA, r);
  // The progress callback is called only with NOPROGRESS off.
  curl.easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl.easy_setopt(easy, CURLOPT_HEADERFUNCTION, http_header_callback);
  curl.easy_setopt(easy, CURLOPT_HEADERDATA, r);
  curl.easy_setopt(easy, CURLOPT_USERAGENT, http_user_agent);
  curl.easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl.easy_setopt(easy, CURLOPT_MAXREDIRS, HTTP_MAX_REDIRECTS);
  curl.easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, HTTP_CONNECT_TIMEOUT_S);
  curl.easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl.easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, HTTP_LOW_SPEED_TIME_S);
  // Keeps libcurl from using signals for timeouts.
  curl.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  // Checks the server's certificate and that it names the host asked for.
  curl.easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl.easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  // Lets http_tick and http_debug_callback find r from the handle.
  curl.easy_setopt(easy, CURLOPT_PRIVATE, r);
  // The easy handle, lists, form, file and body copy made so far are freed by the failure path.
  if (curl.multi_add_handle(http_multi, easy) != CURLM_OK) {
    log_error(HTTP_SUBSYSTEM, "[%p] The transfer could not be added.", (void *)r);
    return http_fail_start(r);
  }
  // Linked only once the transfer is really running.
  r->next_running = http_running;
  http_running = r;
  return 1;
}

int http_get(const char *url, const char *const *headers, HttpClientRequest *r) {
  return http_request_start(HTTP_METHOD_GET, http_method_names[HTTP_METHOD_GET], url, headers, NULL, 0, r);
}

int http_head(const char *url, const char *const *headers, HttpClientRequest *r) {
  return http_request_start(HTTP_METHOD_HEAD, http_method_names[HTTP_METHOD_HEAD], url, headers, NULL, 0, r);
}

// fields follow http_add_form's rules: name/value pairs ending with a NULL name.
int http_post(const char *url, const char *const *headers, const char *const *fields, HttpClientRequest *r) {
  return http_request_start(HTTP_METHOD_POST_FORM, http_method_names[HTTP_METHOD_POST_FORM], url, headers, fields, 0,
                            r);
}

int http_post_body(const char *url, const char *const *headers, const char *body, uint64_t length,
                   HttpClientRequest *r) {
  return http_request_start(HTTP_METHOD_POST_BODY, http_method_names[HTTP_METHOD_POST_BODY], url, headers, body,
                            length, r);
}

// path names a PhysicsFS file that is read while uploading.
int http_put(const char *url, const char *const *headers, const char *path, HttpClientRequest *r) {
  return http_request_start(HTTP_METHOD_PUT, http_method_names[HTTP_METHOD_PUT], url, headers, path, 0, r);
}

void http_tick(void) {
  // Nothing runs before the first request has loaded the library.
  if (!http_loaded) return;
  int running = 0;
  // Does whatever work is ready on all transfers and returns without waiting.
  curl.multi_perform(http_multi, &running);
  int queued = 0;
  CURLMsg *message;
  while ((message = curl.multi_info_read(http_multi, &queued)) != NULL) {
    // Only finished transfers are handled; other messages are passed over.
    if (message->msg != CURLMSG_DONE) continue;
    CURL *easy = message->easy_handle;
    const CURLcode result = message->data.result;
    HttpClientRequest *r = NULL;
    curl.easy_getinfo(easy, CURLINFO_PRIVATE, (char **)&r);
    // A handle without a request pointer is skipped.
    if (!r) continue;
    log_spam(HTTP_SUBSYSTEM, "[%p] Curl handle is done! (%s)", (void *)r, curl.easy_strerror(result));
    r->complete = 1;
    r->data = NULL;
    r->key = NULL;
    // Only a transfer that ended well reports the server's code; any libcurl error reports -1,
    // even after a response began.
    if (result == CURLE_OK) {
      long code = 0;
      curl.easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
      r->response_code = (int32_t)code;
    } else {
      r->response_code = -1;
    }
    // Released before on_done, so on_done may free r; r is out of http_running from here on.
    http_release_transfer(r);
    log_info(HTTP_SUBSYSTEM, "[%p] Response complete! (response code: %d)", (void *)r, (int)r->response_code);
    if (r->on_done) r->on_done(r);
  }
}
