#pragma once
// Configuration variables: named, typed settings. The subsystem that owns a
// cvar registers it bound to one of its own variables and reads that
// variable directly; everybody else changes it by name with a text value.
// A value set before its cvar exists waits as a pending value and wins over
// the default at registration. No lock: registrations and sets happen on the
// main thread during start-up and on the thread that runs the Ruby VM (the
// simulation thread) afterwards.
//
// Cvars read by another thread than the one that sets them: a set stores a
// 4-byte value (int, uint, float, bool) and the lock flag with a relaxed
// atomic write, and such a reader reads the variable with cvar_read_u32 and
// its kin, never directly. Read by other threads today:
//   renderer.background_sleep  the main thread, every render iteration
//   log.stdout, log.timing, log.level_char, log.subsystem, log.stdout_color
//                              copied with each batch of log entries by the
//                              thread that detaches it (the simulation step);
//                              the janitor worker that writes the batch reads
//                              only that copy
//   renderstream.filename      its lock flag, set by the recorder's first job on
//                              a janitor worker; the text itself is read there
//                              once, and a game must set it before the first
//                              scene is recorded
// Every other cvar is read on the thread that sets it, or at start-up before
// the other threads exist.
#include <stdint.h>

enum CvarType : uint32_t {
  CVAR_TYPE_STRING = 1,  // char *, a copy the module made (see owned_text)
  CVAR_TYPE_INT,         // int32_t
  CVAR_TYPE_UINT,        // uint32_t
  CVAR_TYPE_FLOAT,       // float
  CVAR_TYPE_BOOL         // uint32_t, 0 or 1
};

// One registered cvar; the registry is a list of these, newest first.
struct CvarRecord {
  char *name;         // owned copy
  char *description;  // owned copy
  void *storage;      // the owner's variable, or &inline_slot
  CvarType type;
  union {
    char *text;
    int32_t i32;
    uint32_t u32;
    float f32;
    uint64_t raw;
  } inline_slot;       // storage of cvars registered without a variable (from Ruby)
  uint32_t locked;     // sets are refused while non-zero
  char *owned_text;    // string cvars: the last copy this record stored; the only text it ever frees
  CvarRecord *next;
};

// A value set by name before its cvar was registered; a list, newest first.
struct CvarPendingValue {
  char *name;   // owned copy
  char *value;  // owned copy of the text
  CvarPendingValue *prev;
  CvarPendingValue *next;
};

typedef void (*CvarRegisterCallback)(void *userdata, const char *name, const char *description, CvarType type);

// Start and stop.
int cvar_init(void);   // always 1
void cvar_quit(void);  // free every record (string variables set to NULL), every pending value, forget the observer

// Registration; 1 registered, 0 on a NULL name/default, bad type or no memory (nothing registered then).
// storage may be NULL: the value then lives in the record's inline slot.
int cvar_register(const char *name, CvarType type, const char *description, void *storage, const char *default_text);
int cvar_register_string(const char *name, const char *description, char **storage, const char *default_text);
int cvar_register_int(const char *name, const char *description, int32_t *storage, int32_t deflt);     // "%d"
int cvar_register_uint(const char *name, const char *description, uint32_t *storage, uint32_t deflt);  // "%u"
int cvar_register_bool(const char *name, const char *description, uint32_t *storage, int deflt);       // "true"/"false"

// Values by name.
int cvar_set(const char *name, const char *text);  // 1 set (or kept pending), 0 refused (locked), bad text pointer or no memory
void *cvar_get(const char *name, CvarType *out_type, const char **out_description);  // the bound variable; NULL (type 0) when unknown

// Locks; 1 done (or locked for cvar_islocked), 0 when the name is not registered.
int cvar_lock(const char *name);
int cvar_unlock(const char *name);
int cvar_islocked(const char *name);

// Observer of registrations; installing it replays every registered cvar, newest first. NULL uninstalls.
void cvar_set_register_callback(CvarRegisterCallback fn, void *userdata);

// Reads of a bound 4-byte variable that another thread may set (see above); relaxed atomics.
static inline uint32_t cvar_read_u32(const uint32_t *variable) { return __atomic_load_n(variable, __ATOMIC_RELAXED); }
static inline int32_t cvar_read_i32(const int32_t *variable) { return __atomic_load_n(variable, __ATOMIC_RELAXED); }
float cvar_read_f32(const float *variable);

// Lower level, for the module's callers that already hold a record.
CvarRecord *cvar_find(const char *name);                          // first (newest) record of that name, or NULL
int cvar_set_from_string(CvarRecord *record, const char *text);   // parse the text by the record's type; 0 when locked, unknown type or no memory
const char *cvar_type_name(CvarType type);                        // "string", "int", "uint", "float", "bool"; NULL for other codes
