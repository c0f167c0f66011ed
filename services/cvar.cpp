/*
 * Keeps a registry of typed settings as a list of records, newest first, beside a doubly linked
 * list of text values set by name before their cvar existed. Every value, whether a default, a
 * pending value or a later set, goes through cvar_set_from_string, which parses the text by the
 * record's type into the bound variable or the record's inline slot. Registration takes over a
 * matching pending value, links the record in, then tells the one installed observer. All of this
 * lives in unlocked file statics that cvar_quit empties.
 */
#include "services/cvar.h"

#include <SDL.h>

#include <stdlib.h>

#include "services/log.h"

static CvarRecord *cvar_registry = NULL;
static CvarPendingValue *cvar_pending = NULL;
static CvarRegisterCallback cvar_observer = NULL;
static void *cvar_observer_userdata = NULL;

// Indexed from CVAR_TYPE_STRING, which is 1: CVAR_TYPE_FLOAT (4) maps to index 3, "float".
static const char *const cvar_type_names[] = {"string", "int", "uint", "float", "bool"};

const char *cvar_type_name(CvarType type) {
  // Codes outside the enum, such as cvar_get's 0 for an unknown name, never index the table.
  if (type < CVAR_TYPE_STRING || type > CVAR_TYPE_BOOL) return NULL;
  return cvar_type_names[type - CVAR_TYPE_STRING];
}

int cvar_init(void) { return 1; }

static void cvar_free_record(CvarRecord *record) {
  if (record->type == CVAR_TYPE_STRING) {
    // Only our own copy is freed: the variable may hold a pointer its owner
    // put there (a literal before registration, or a direct write since).
    char **variable = (char **)record->storage;
    // The variable still points at our copy, so it is cleared and the owner is not left holding
    // freed text.
    if (*variable == record->owned_text) *variable = NULL;
    SDL_free(record->owned_text);
  }
  SDL_free(record->name);
  SDL_free(record->description);
  SDL_free(record);
}

static void cvar_free_pending(CvarPendingValue *pending) {
  SDL_free(pending->name);
  SDL_free(pending->value);
  SDL_free(pending);
}

void cvar_quit(void) {
  CvarRecord *record = cvar_registry;
  while (record) {
    CvarRecord *next = record->next;
    cvar_free_record(record);
    record = next;
  }
  cvar_registry = NULL;

  CvarPendingValue *pending = cvar_pending;
  while (pending) {
    CvarPendingValue *next = pending->next;
    cvar_free_pending(pending);
    pending = next;
  }
  cvar_pending = NULL;

  cvar_observer = NULL;
  cvar_observer_userdata = NULL;
}

CvarRecord *cvar_find(const char *name) {
  if (!name) return NULL;
  for (CvarRecord *record = cvar_registry; record; record = record->next) {
    // Records are newest first, so a name registered twice resolves to the later record.
    if (SDL_strcmp(record->name, name) == 0) return record;
  }
  return NULL;
}

static CvarPendingValue *cvar_find_pending(const char *name) {
  for (CvarPendingValue *pending = cvar_pending; pending; pending = pending->next) {
    if (SDL_strcmp(pending->name, name) == 0) return pending;
  }
  return NULL;
}

// The list head stands in for the first entry's predecessor's `next`, so
// every entry unlinks the same way.
static void cvar_unlink_pending(CvarPendingValue *pending) {
  CvarPendingValue **link = pending->prev ? &pending->prev->next : &cvar_pending;
  *link = pending->next;
  if (pending->next) pending->next->prev = pending->prev;
}

// 4-byte values and lock flags are written with relaxed atomic stores: the
// owners of some cvars read them on other threads (cvar.h lists them).
static void cvar_store_u32(void *variable, uint32_t value) {
  __atomic_store_n((uint32_t *)variable, value, __ATOMIC_RELAXED);
}

float cvar_read_f32(const float *variable) {
  // Loaded as the 32-bit pattern the setter stores, then copied into a float, since the atomic
  // builtin works on the integer.
  const uint32_t bits = __atomic_load_n((const uint32_t *)(const void *)variable, __ATOMIC_RELAXED);
  float value;
  SDL_memcpy(&value, &bits, sizeof(value));
  return value;
}

int cvar_set_from_string(CvarRecord *record, const char *text) {
  // Checked before parsing, so a refused set changes nothing; calloc leaves a new record unlocked,
  // so registration is never refused.
  if (__atomic_load_n(&record->locked, __ATOMIC_RELAXED)) {
    log_error("Engine", "Refusing to set locked cvar '%s' to '%s'", record->name, text);
    return 0;
  }

  switch (record->type) {
    case CVAR_TYPE_STRING: {
      // The new copy is made before the old one is freed, so a failed strdup keeps the previous
      // value.
      char *copy = SDL_strdup(text);
      if (!copy) {
        SDL_OutOfMemory();
        return 0;
      }
      SDL_free(record->owned_text);
      record->owned_text = copy;
      *(char **)record->storage = copy;
      break;
    }
    case CVAR_TYPE_INT:
      // No end pointer is checked: text that is not a number, such as "abc", stores 0.
      cvar_store_u32(record->storage, (uint32_t)strtol(text, NULL, 10));
      break;
    case CVAR_TYPE_UINT:
      cvar_store_u32(record->storage, (uint32_t)strtoul(text, NULL, 10));
      break;
    case CVAR_TYPE_FLOAT: {
      const float value = (float)strtod(text, NULL);
      uint32_t bits;
      SDL_memcpy(&bits, &value, sizeof(bits));
      cvar_store_u32(record->storage, bits);
      break;
    }
    case CVAR_TYPE_BOOL:
      // "true" in any letter case gives 1, as does text that starts with a non-zero number ("2",
      // "-1", "3x"); "false", "yes", "0" and "" give 0.
      cvar_store_u32(record->storage, (strtol(text, NULL, 10) != 0 || SDL_strcasecmp(text, "true") == 0) ? 1 : 0);
      break;
    default:
      return 0;
  }
  return 1;
}

int cvar_register(const char *name, CvarType type, const char *description, void *storage, const char *default_text) {
  // A NULL description becomes an empty string below; a NULL name or default is refused.
  if (!name || !default_text) return 0;

  CvarRecord *record = (CvarRecord *)SDL_calloc(1, sizeof(CvarRecord));
  if (record) {
    record->name = SDL_strdup(name);
    record->description = SDL_strdup(description ? description : "");
  }
  if (!record || !record->name || !record->description) {
    if (record) {
      SDL_free(record->name);
      SDL_free(record->description);
      SDL_free(record);
    }
    SDL_OutOfMemory();
    return 0;
  }
  record->type = type;
  // With no variable, the value sits in the record's zeroed inline slot, and the pointer cvar_get
  // returns lives until cvar_quit frees the record.
  record->storage = storage ? storage : (void *)&record->inline_slot;

  CvarPendingValue *pending = cvar_find_pending(name);
  // A pending value wins: cvar_set("x", "7") before cvar_register_int("x", ..., 3) leaves the
  // variable at 7.
  const char *applied = pending ? pending->value : default_text;
  if (!cvar_set_from_string(record, applied)) {
    // Type was bad or the copy failed: the variable was not touched, so
    // there is nothing of ours in it to undo.
    SDL_free(record->owned_text);
    SDL_free(record->name);
    SDL_free(record->description);
    SDL_free(record);
    return 0;
  }

  // Pushed at the head, which keeps the registry newest first for cvar_find and the observer
  // replay.
  record->next = cvar_registry;
  cvar_registry = record;

  log_spam("Engine", "Registered cvar \"%s\" (\"%s\") [%s value: \"%s\"]", record->name, record->description,
           pending ? "pending" : "default", applied);

  // The pending value goes before the observer runs: the observer may call
  // back into this module, and nothing can reach the pending value any more
  // now that the record answers for its name.
  if (pending) {
    cvar_unlink_pending(pending);
    cvar_free_pending(pending);
  }

  if (cvar_observer) cvar_observer(cvar_observer_userdata, record->name, record->description, record->type);
  return 1;
}

int cvar_register_string(const char *name, const char *description, char **storage, const char *default_text) {
  return cvar_register(name, CVAR_TYPE_STRING, description, storage, default_text);
}

int cvar_register_int(const char *name, const char *description, int32_t *storage, int32_t deflt) {
  char text[64];
  // The default goes through text, so it is parsed by the same code as a pending value.
  SDL_snprintf(text, sizeof(text), "%d", (int)deflt);
  return cvar_register(name, CVAR_TYPE_INT, description, storage, text);
}

int cvar_register_uint(const char *name, const char *description, uint32_t *storage, uint32_t deflt) {
  char text[64];
  SDL_snprintf(text, sizeof(text), "%u", (unsigned int)deflt);
  return cvar_register(name, CVAR_TYPE_UINT, description, storage, text);
}

int cvar_register_bool(const char *name, const char *description, uint32_t *storage, int deflt) {
  return cvar_register(name, CVAR_TYPE_BOOL, description, storage, deflt ? "true" : "false");
}

int cvar_set(const char *name, const char *text) {
  if (!name || !text) return 0;

  CvarRecord *record = cvar_find(name);
  // A registered name is parsed now; an unknown one keeps its text unparsed until registration
  // gives it a type.
  if (record) return cvar_set_from_string(record, text);

  CvarPendingValue *pending = cvar_find_pending(name);
  // A repeat set before registration replaces the text; the old text is freed only after the copy
  // succeeds.
  if (pending) {
    char *copy = SDL_strdup(text);
    if (!copy) {
      SDL_OutOfMemory();
      return 0;
    }
    SDL_free(pending->value);
    pending->value = copy;
    return 1;
  }

  pending = (CvarPendingValue *)SDL_calloc(1, sizeof(CvarPendingValue));
  if (pending) {
    pending->name = SDL_strdup(name);
    pending->value = SDL_strdup(text);
  }
  if (!pending || !pending->name || !pending->value) {
    if (pending) cvar_free_pending(pending);
    SDL_OutOfMemory();
    return 0;
  }
  pending->next = cvar_pending;
  if (cvar_pending) cvar_pending->prev = pending;
  cvar_pending = pending;
  return 1;
}

void *cvar_get(const char *name, CvarType *out_type, const char **out_description) {
  CvarRecord *record = cvar_find(name);
  if (out_type) *out_type = record ? record->type : (CvarType)0;
  if (out_description) *out_description = record ? record->description : NULL;
  return record ? record->storage : NULL;
}

int cvar_lock(const char *name) {
  CvarRecord *record = cvar_find(name);
  if (!record) return 0;
  // Stored atomically because another thread may read the flag; only a registered name can be
  // locked.
  cvar_store_u32(&record->locked, 1);
  return 1;
}

int cvar_unlock(const char *name) {
  CvarRecord *record = cvar_find(name);
  if (!record) return 0;
  cvar_store_u32(&record->locked, 0);
  return 1;
}

int cvar_islocked(const char *name) {
  CvarRecord *record = cvar_find(name);
  return record ? (int)__atomic_load_n(&record->locked, __ATOMIC_RELAXED) : 0;
}

void cvar_set_register_callback(CvarRegisterCallback fn, void *userdata) {
  cvar_observer = fn;
  // Userdata is dropped together with the observer; a new observer is called at once for each
  // record already registered.
  cvar_observer_userdata = fn ? userdata : NULL;
  if (!fn) return;
  for (CvarRecord *record = cvar_registry; record; record = record->next) {
    fn(userdata, record->name, record->description, record->type);
  }
}
