/*
 * Holds the game's self-description in ten game_metadata.* cvars backed by the statics below.
 * register_metadata_cvars registers them with the table's defaults and locks them; load_metadata
 * unlocks them, resets them to the defaults, applies the file's key=value lines, checks the
 * required keys, derives a missing package id and locks them again. metadata_apply_production may
 * then turn deployment on and logs a summary. A row's index in the table doubles as its bit in the
 * required-key mask.
 */
#include "services/metadata.h"

#include <SDL.h>

#include "services/cvar.h"
#include "services/fileutil.h"
#include "services/log.h"

static const char PRODUCTION_MARKER[] = "metadata/HALVANE_PRODUCTION_BUILD";

static char *metadata_devid = NULL;
static char *metadata_devtitle = NULL;
static char *metadata_gameid = NULL;
static char *metadata_gametitle = NULL;
static char *metadata_version = NULL;
static char *metadata_icon = NULL;
static uint32_t metadata_deployment = 0;
static uint32_t metadata_compile_ruby = 0;
static char *metadata_packageid = NULL;
static int32_t metadata_vrmode = 0;

struct MetadataCvar {
  const char *name;
  CvarType type;
  const char *description;
  const char *default_text;
  const char *key;  // in the file; NULL when the file cannot set it
  // A row's index is its bit in an unsigned mask, so required rows must stay among the first 32.
  int required;
  void *storage;
};

// The required keys are rows 0 to 4, mask 0x1F; deployment has no key, so the file cannot set it.
static const MetadataCvar metadata_cvars[] = {
    {"game_metadata.devid", CVAR_TYPE_STRING, "Developer ID (simple identifier)", "halvane", "devid", 1,
     &metadata_devid},
    {"game_metadata.devtitle", CVAR_TYPE_STRING, "Actual developer name", "Halvane LLC", "devtitle", 1,
     &metadata_devtitle},
    {"game_metadata.gameid", CVAR_TYPE_STRING, "Game ID (simple identifier)", "hello-SDL", "gameid", 1,
     &metadata_gameid},
    {"game_metadata.gametitle", CVAR_TYPE_STRING, "Actual game name",
     "Update metadata/game_metadata.txt in your mygame directory to change this title.", "gametitle", 1,
     &metadata_gametitle},
    {"game_metadata.version", CVAR_TYPE_STRING, "Game's version number", "1.0", "version", 1, &metadata_version},
    {"game_metadata.icon", CVAR_TYPE_STRING, "Game's icon filename", "metadata/icon.png", "icon", 0, &metadata_icon},
    {"game_metadata.deployment", CVAR_TYPE_BOOL, "True if this is a production build", "false", NULL, 0,
     &metadata_deployment},
    {"game_metadata.compile_ruby", CVAR_TYPE_BOOL, "True if production builds cook Ruby source code", "false",
     "compile_ruby", 0, &metadata_compile_ruby},
    {"game_metadata.packageid", CVAR_TYPE_STRING, "Package ID in reverse-domain format", "", "packageid", 0,
     &metadata_packageid},
    {"game_metadata.vrmode", CVAR_TYPE_INT, "VR mode", "0", "vrmode", 0, &metadata_vrmode},
};

int register_metadata_cvars(void) {
  for (const MetadataCvar &cvar : metadata_cvars) {
    if (!cvar_register(cvar.name, cvar.type, cvar.description, cvar.storage, cvar.default_text)) return 0;
    cvar_lock(cvar.name);
  }
  return 1;
}

// The current text of a string cvar, "" when it has none.
static const char *metadata_text(const char *name) {
  CvarType type;
  void *variable = cvar_get(name, &type, NULL);
  // A NULL string reads as "", so callers can test and format the result directly.
  if (!variable || type != CVAR_TYPE_STRING || !*(char **)variable) return "";
  return *(char **)variable;
}

static char *metadata_trim(char *text) {
  while (*text && SDL_isspace((unsigned char)*text)) text++;
  char *end = text + SDL_strlen(text);
  while (end > text && SDL_isspace((unsigned char)end[-1])) *--end = '\0';
  return text;
}

// One line, NUL-terminated; sets the bit of a required key it finds.
static void metadata_apply_line(char *line, int line_number, unsigned *found) {
  char *equals = SDL_strchr(line, '=');
  if (!equals) {
    // A line without '=' is skipped silently when blank or when its first non-space character is
    // '#'; anything else draws a warning.
    const char *rest = line;
    while (*rest && SDL_isspace((unsigned char)*rest)) rest++;
    if (*rest && *rest != '#') log_warn("Engine", "Invalid metadata on line %d, ignored", line_number);
    return;
  }
  *equals = '\0';
  const char *key = metadata_trim(line);
  const char *value = metadata_trim(equals + 1);
  for (size_t i = 0; i < SDL_arraysize(metadata_cvars); i++) {
    const MetadataCvar &cvar = metadata_cvars[i];
    // Keys match ignoring case; a key repeated in the file is set again, so its last value stands.
    if (cvar.key && SDL_strcasecmp(cvar.key, key) == 0) {
      cvar_set(cvar.name, value);
      // Bit i marks row i, e.g. "gameid" sets 1u << 2.
      if (cvar.required) *found |= 1u << i;
      return;
    }
  }
  log_warn("Engine", "Unknown game metadata key '%s', ignoring", key);
}

int load_metadata(const char *path) {
  size_t length = 0;
  char *data = loadfile(path, &length);
  // A missing or unreadable file returns before any cvar is touched.
  if (!data) return 0;

  for (const MetadataCvar &cvar : metadata_cvars) {
    cvar_unlock(cvar.name);
    // Every value the file does not set falls back to the table default, even after an earlier
    // load.
    cvar_set(cvar.name, cvar.default_text);
  }

  // A NUL ends the file; LF and CR each end a line, so CR LF ends two.
  char *const end = data + SDL_strlen(data);
  unsigned found = 0;
  int line_number = 0;
  char *line = data;
  for (;;) {
    char *stop = line;
    while (stop < end && *stop != '\n' && *stop != '\r') stop++;
    const int last = stop >= end;
    *stop = '\0';
    metadata_apply_line(line, ++line_number, &found);
    if (last) break;
    line = stop + 1;
  }
  SDL_free(data);

  int ok = 1;
  unsigned required = 0;
  for (size_t i = 0; i < SDL_arraysize(metadata_cvars); i++) {
    if (metadata_cvars[i].required) required |= 1u << i;
  }
  // Missing keys fail the load, but what was read stays and the remaining steps still run.
  if ((found & required) != required) {
    log_error("Engine", "Metadata file does not have all required fields!");
    ok = 0;
  }

  if (!*metadata_text("game_metadata.packageid")) {
    // Built from the values now set; the defaults give "org.halvane.hello-SDL".
    char *packageid =
        sprintf_alloc("org.%s.%s", metadata_text("game_metadata.devid"), metadata_text("game_metadata.gameid"));
    if (!packageid || !cvar_set("game_metadata.packageid", packageid)) ok = 0;
    SDL_free(packageid);
  }

  // Nothing supports VR: whatever the file says, it stays off.
  cvar_set("game_metadata.vrmode", "0");

  for (const MetadataCvar &cvar : metadata_cvars) cvar_lock(cvar.name);
  return ok;
}

int metadata_apply_production(int production_option) {
  // The marker counts as present when its modification time is at least 1.
  const int production = production_option || lastmodtime(PRODUCTION_MARKER) >= 1;
  if (production) {
    cvar_unlock("game_metadata.deployment");
    cvar_set("game_metadata.deployment", "1");
    cvar_lock("game_metadata.deployment");
  }
  CvarType type;
  // Read back from the cvar, so the summary shows its actual value.
  const uint32_t *deployment = (const uint32_t *)cvar_get("game_metadata.deployment", &type, NULL);
  const int deployed = deployment && type == CVAR_TYPE_BOOL && *deployment;

  log_info("Engine", "Game ID: %s", metadata_text("game_metadata.gameid"));
  log_info("Engine", "Game title: %s", metadata_text("game_metadata.gametitle"));
  log_info("Engine", "Game version: %s", metadata_text("game_metadata.version"));
  log_info("Engine", "Game package ID: %s", metadata_text("game_metadata.packageid"));
  log_info("Engine", "Game Developer ID: %s", metadata_text("game_metadata.devid"));
  log_info("Engine", "Game Developer title: %s", metadata_text("game_metadata.devtitle"));
  log_info("Engine", "Production build: %s", deployed ? "yes" : "no");
  return production;
}
