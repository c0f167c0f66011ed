/*
 * Keeps up to four game controllers in a table indexed by player minus one, plus a growing list of
 * raw joysticks opened for the mapping screen. Device changes arrive through open_game_controller,
 * controller_device_removed, controller_joystick_added and convert_rawjoystick_to_controller, each
 * of which logs and tells the runtime. On each simulation step, controller_poll folds sticks,
 * d-pad, buttons and triggers into a per-player array of slot states owned by the caller.
 * controller_key_edges then walks that same array, reporting each slot and moving it on.
 * add_controller_config hands a mapping to SDL and appends it to a file of mappings.
 */
#include "input/controllers.h"

#include "input/input_runtime.h"
#include "services/fileutil.h"
#include "services/log.h"

// The direction threshold is compared with SDL axis readings, which span -32768 to 32767, so a
// stick must be pushed a little over 60% of the way. The GUID text size holds SDL's 32 hex digits
// plus the terminator.
enum { CONTROLLER_DIRECTION_THRESHOLD = 20000, CONTROLLER_GUID_TEXT = 33 };

// NULL marks a free seat; open_game_controller fills the lowest free one.
static SDL_GameController *controller_players[CONTROLLER_PLAYERS] = {NULL, NULL, NULL, NULL};

// Raw joysticks opened for the mapping screen; a growing array, since any
// number of unrecognised devices may be plugged in.
static SDL_Joystick **controller_raw = NULL;
// Entries at or past this count are stale and never read.
static int controller_raw_count = 0;
// Entries allocated; controller_raw_add grows it 0, 4, 8, 16 by doubling, and controller_quit sets
// it back to zero after freeing the array.
static int controller_raw_capacity = 0;

// Indexed by seat, so the connect and disconnect calls for the seat at index 0 go to the
// player-one methods.
static const char *const controller_connected_methods[CONTROLLER_PLAYERS] = {
    "controller_one_connected", "controller_two_connected", "controller_three_connected",
    "controller_four_connected"};
static const char *const controller_disconnected_methods[CONTROLLER_PLAYERS] = {
    "controller_one_disconnected", "controller_two_disconnected", "controller_three_disconnected",
    "controller_four_disconnected"};
static const char *const controller_owner_lines[CONTROLLER_PLAYERS] = {
    "This was player one's controller.", "This was player two's controller.",
    "This was player three's controller.", "This was player four's controller."};

// The d-pad shares the direction slots with the sticks and alone sets the directional ones.
struct ControllerButtonSlots {
  SDL_GameControllerButton button;
  int slot, second_slot;  // second_slot 0: none
};
// Walked in order by controller_read; a pressed row marks its slot and, for the d-pad rows, the
// directional slot too. For example, DPAD_UP marks slots 1 and 24, while a stick pushed up marks
// only slot 1.
static const ControllerButtonSlots controller_button_table[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, CONTROLLER_SLOT_DOWN, CONTROLLER_SLOT_DIRECTIONAL_DOWN},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, CONTROLLER_SLOT_UP, CONTROLLER_SLOT_DIRECTIONAL_UP},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, CONTROLLER_SLOT_LEFT, CONTROLLER_SLOT_DIRECTIONAL_LEFT},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, CONTROLLER_SLOT_RIGHT, CONTROLLER_SLOT_DIRECTIONAL_RIGHT},
    {SDL_CONTROLLER_BUTTON_A, CONTROLLER_SLOT_A, 0},
    {SDL_CONTROLLER_BUTTON_B, CONTROLLER_SLOT_B, 0},
    {SDL_CONTROLLER_BUTTON_X, CONTROLLER_SLOT_X, 0},
    {SDL_CONTROLLER_BUTTON_Y, CONTROLLER_SLOT_Y, 0},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, CONTROLLER_SLOT_L1, 0},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, CONTROLLER_SLOT_R1, 0},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, CONTROLLER_SLOT_L3, 0},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, CONTROLLER_SLOT_R3, 0},
    {SDL_CONTROLLER_BUTTON_START, CONTROLLER_SLOT_START, 0},
    {SDL_CONTROLLER_BUTTON_BACK, CONTROLLER_SLOT_SELECT, 0},
    {SDL_CONTROLLER_BUTTON_GUIDE, CONTROLLER_SLOT_HOME, 0},
};

// Leaves both tables empty, so a later controller_raw_add starts again from a fresh array of
// capacity 4.
void controller_quit(void) {
  for (int i = 0; i < CONTROLLER_PLAYERS; i++) {
    if (controller_players[i]) SDL_GameControllerClose(controller_players[i]);
    controller_players[i] = NULL;
  }
  for (int i = 0; i < controller_raw_count; i++) SDL_JoystickClose(controller_raw[i]);
  SDL_free(controller_raw);
  controller_raw = NULL;
  controller_raw_count = controller_raw_capacity = 0;
}

// Players are numbered from 1; 0 or anything past 4 gives NULL instead of indexing outside the
// table.
SDL_GameController *controller_for_player(int player) {
  if (player < 1 || player > CONTROLLER_PLAYERS) return NULL;
  return controller_players[player - 1];
}

int open_game_controller(int device_index) {
  SDL_GameController *controller = SDL_GameControllerOpen(device_index);
  if (!controller) {
    log_error("Engine", "Failed to open new controller! (%s)", SDL_GetError());
    return 0;
  }
  SDL_Joystick *joystick = SDL_GameControllerGetJoystick(controller);
  char guid[CONTROLLER_GUID_TEXT];
  SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(joystick), guid, sizeof(guid));
  // SDL allocates this string, and it is freed as soon as it has been logged; NULL is printed as
  // (null).
  char *mapping = SDL_GameControllerMappingForGUID(SDL_JoystickGetGUID(joystick));
  const char *name = SDL_GameControllerName(controller);
  log_info("Engine", "New controller info:");
  log_info("Engine", "  Instance: %d", (int)SDL_JoystickInstanceID(joystick));
  log_info("Engine", "  Device name: %s", name ? name : "(null)");
  log_info("Engine", "  Player index: %d", SDL_GameControllerGetPlayerIndex(controller));
  log_info("Engine", "  GUID: %s", guid);
  log_info("Engine", "  USB Vendor: 0x%X", (unsigned)SDL_GameControllerGetVendor(controller));
  log_info("Engine", "  USB Product: 0x%X", (unsigned)SDL_GameControllerGetProduct(controller));
  log_info("Engine", "  USB Product version: 0x%X", (unsigned)SDL_GameControllerGetProductVersion(controller));
  log_info("Engine", "  Controller Mapping: %s", mapping ? mapping : "(null)");
  SDL_free(mapping);

  // SDL hands out the same controller again for a device that is already open (a second
  // controller-added event, or a converted raw joystick that was also announced): one pad, one player.
  for (int i = 0; i < CONTROLLER_PLAYERS; i++) {
    if (controller_players[i] != controller) continue;
    log_info("Engine", "  Already assigned to player %d, ignoring.", i + 1);
    // SDL counts opens of one device, so this close gives back only the reference this call added,
    // and the player's handle stays open.
    SDL_GameControllerClose(controller);
    return 0;
  }
  // Seats fill lowest first: with players 1 and 3 bound, a new pad becomes player 2.
  for (int i = 0; i < CONTROLLER_PLAYERS; i++) {
    if (controller_players[i]) continue;
    // The runtime hears of the player before the handle is stored.
    input_call0(controller_connected_methods[i]);
    controller_players[i] = controller;
    log_info("Engine", "  Assigned to: player %d", i + 1);
    return 1;
  }
  // All four seats are taken, so the handle is released rather than kept open unused.
  log_info("Engine", "No available controller slots, ignoring.");
  SDL_GameControllerClose(controller);
  return 0;
}

int controller_device_removed(SDL_JoystickID instance_id) {
  // Looks up a handle that is already open by its instance id; a device never opened as a
  // controller gives NULL and is logged without a name.
  SDL_GameController *controller = SDL_GameControllerFromInstanceID(instance_id);
  if (!controller) {
    log_info("Engine", "Game controller disconnect: instance=%d (%s)", (int)instance_id, "[don't know name?]");
    return 0;
  }
  const char *name = SDL_GameControllerName(controller);
  log_info("Engine", "Game controller disconnect: instance=%d (%s)", (int)instance_id, name ? name : "(null)");
  int player = 0;
  // open_game_controller refuses duplicates, so a handle sits in at most one seat and the loop can
  // stop at the first match.
  for (int i = 0; i < CONTROLLER_PLAYERS; i++) {
    if (controller_players[i] != controller) continue;
    log_info("Engine", "%s", controller_owner_lines[i]);
    input_call0(controller_disconnected_methods[i]);
    controller_players[i] = NULL;
    player = i + 1;
    break;
  }
  if (!player) log_info("Engine", "This controller was not assigned to a player.");
  // Closed whether or not a player held it.
  SDL_GameControllerClose(controller);
  return player;
}

// poll moves a slot from 0 to 1 and from 2 to 3; this pass moves it from 1 to 2 and from 3 to 0. A
// button held over three steps therefore gives down, held, held, and then up after it is let go. A
// press caught by one poll and gone by the next stays at 1 until this pass reports it down, and is
// reported up one step later.
void controller_key_edges(uint32_t *slots, int player) {
  if (!slots) return;
  for (int slot = 0; slot < CONTROLLER_SLOTS; slot++) {
    // The runtime receives the 1-based player and the slot number.
    const int64_t args[2] = {player, slot};
    switch (slots[slot]) {
      case 1:
        input_call_ints("controller_key_down", 2, args);
        slots[slot] = 2;
        break;
      case 2:
        input_call_ints("controller_key_held", 2, args);
        break;
      case 3:
        input_call_ints("controller_key_up", 2, args);
        slots[slot] = 0;
        break;
      default:
        break;
    }
  }
}

// Only ever sets entries of down to 1 and the caller clears them, so a stick and a button can both
// mark the same slot.
static void controller_read(SDL_GameController *controller, int32_t *axes, uint8_t *down) {
  static const SDL_GameControllerAxis stick_axes[CONTROLLER_AXES] = {
      SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY, SDL_CONTROLLER_AXIS_RIGHTX, SDL_CONTROLLER_AXIS_RIGHTY};
  for (int axis = 0; axis < CONTROLLER_AXES; axis++) {
    axes[axis] = SDL_GameControllerGetAxis(controller, stick_axes[axis]);
  }
  // Even axes are x (right 4, left 3), odd ones y (down 2, up 1); bounds exclusive.
  for (int axis = 0; axis < CONTROLLER_AXES; axis++) {
    const int value = SDL_GameControllerGetAxis(controller, stick_axes[axis]);
    const int positive = axis % 2 == 0 ? CONTROLLER_SLOT_RIGHT : CONTROLLER_SLOT_DOWN;
    const int negative = axis % 2 == 0 ? CONTROLLER_SLOT_LEFT : CONTROLLER_SLOT_UP;
    // Example: left stick y at -25000 is axis 1, which is odd and below -20000, so slot 1 (up) is
    // set. Right stick x at 25000 is axis 2 and sets slot 4 (right).
    if (value > CONTROLLER_DIRECTION_THRESHOLD) down[positive] = 1;
    if (value < -CONTROLLER_DIRECTION_THRESHOLD) down[negative] = 1;
  }
  for (const ControllerButtonSlots &entry : controller_button_table) {
    if (!SDL_GameControllerGetButton(controller, entry.button)) continue;
    down[entry.slot] = 1;
    if (entry.second_slot) down[entry.second_slot] = 1;
  }
  // SDL trigger readings rest at zero and only rise, so crossing the threshold counts as pressing
  // L2 or R2.
  if (SDL_abs(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT)) > CONTROLLER_DIRECTION_THRESHOLD) {
    down[CONTROLLER_SLOT_L2] = 1;
  }
  if (SDL_abs(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT)) > CONTROLLER_DIRECTION_THRESHOLD) {
    down[CONTROLLER_SLOT_R2] = 1;
  }
}

// Axes and down start at zero, so a player with no controller reads all zero, and slots that were
// held move to 3 and are reported up.
void controller_poll(uint32_t *slots, int32_t *axes, int player) {
  if (!slots || !axes || player < 1 || player > CONTROLLER_PLAYERS) return;
  for (int axis = 0; axis < CONTROLLER_AXES; axis++) axes[axis] = 0;
  uint8_t down[CONTROLLER_SLOTS] = {0};
  SDL_GameController *controller = controller_players[player - 1];
  if (controller) controller_read(controller, axes, down);
  for (int slot = 0; slot < CONTROLLER_SLOTS; slot++) {
    // A button pressed again before its release was announced starts over as pressed.
    if (down[slot] && slots[slot] != 2) {
      slots[slot] = 1;
    } else if (!down[slot] && slots[slot] == 2) {
      slots[slot] = 3;
    }
  }
}

// Linear search by instance id; -1 when no open raw joystick has that id.
static int controller_raw_find(SDL_JoystickID jid) {
  for (int i = 0; i < controller_raw_count; i++) {
    if (SDL_JoystickInstanceID(controller_raw[i]) == jid) return i;
  }
  return -1;
}

// On allocation failure it returns 0 with the array and count unchanged, because realloc keeps the
// old block.
static int controller_raw_add(SDL_Joystick *joystick) {
  if (controller_raw_count == controller_raw_capacity) {
    const int capacity = controller_raw_capacity ? controller_raw_capacity * 2 : 4;
    SDL_Joystick **grown = (SDL_Joystick **)SDL_realloc(controller_raw, sizeof(*grown) * (size_t)capacity);
    if (!grown) return 0;
    controller_raw = grown;
    controller_raw_capacity = capacity;
  }
  controller_raw[controller_raw_count++] = joystick;
  return 1;
}

// config_ui follows the cvar. A negative value opens nothing. 0 opens only devices SDL cannot map,
// since mapped ones arrive as controller events. A positive value opens every joystick, mapped or
// not.
int controller_joystick_added(int device_index, int config_ui) {
  if (config_ui < 0) {
    log_info("Engine",
             "New non-controller joystick connected, but cvar_controller_config_ui is set to not configure them. "
             "Ignoring.");
    return 0;
  }
  if (config_ui == 0 && SDL_IsGameController(device_index)) return 0;

  const char *index_name = SDL_JoystickNameForIndex(device_index);
  const unsigned vendor = SDL_JoystickGetDeviceVendor(device_index);
  const unsigned product = SDL_JoystickGetDeviceProduct(device_index);
  // A receiver that reports itself as a joystick but is no game pad.
  const int ignore = vendor == 0x046D && product == 0xC626;
  log_info("Engine", "New non-controller joystick connected! idx=%d name='%s' vendor=0x%X, product=0x%X, ignore=%s",
           device_index, index_name ? index_name : "(null)", vendor, product, ignore ? "true" : "false");
  if (ignore) return 0;

  SDL_Joystick *joystick = SDL_JoystickOpen(device_index);
  if (!joystick) {
    log_error("Engine", "Failed to open joystick idx %d ('%s'): %s", device_index, index_name ? index_name : "(null)",
              SDL_GetError());
    return 0;
  }
  const char *name = SDL_JoystickName(joystick);
  const SDL_JoystickID jid = SDL_JoystickInstanceID(joystick);
  // Later events, close and convert all find this joystick by its instance id, so a device without
  // one is closed at once.
  if (jid == -1) {
    log_error("Engine", "Failed get jid for joystick idx %d ('%s'): %s", device_index, name ? name : "(null)",
              SDL_GetError());
    SDL_JoystickClose(joystick);
    return 0;
  }
  if (!controller_raw_add(joystick)) {
    // Without a place in the list it could never be closed or converted.
    log_error("Engine", "Failed to open joystick idx %d ('%s'): %s", device_index, name ? name : "(null)",
              "Out of memory");
    SDL_JoystickClose(joystick);
    return 0;
  }
  char guid[CONTROLLER_GUID_TEXT];
  SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(joystick), guid, sizeof(guid));
  log_info("Engine", "Opened joystick '%s': idx=%d jid=%u guid='%s'", name ? name : "(null)", device_index,
           (unsigned)jid, guid);
  // It is in the list before the runtime hears of it, so a close or convert the runtime asks for
  // with this jid can find it.
  const InputValue args[3] = {input_int(jid), input_text(name ? name : ""), input_text(guid)};
  input_call_runtime("rawjoystick_connected", 3, args);
  return 1;
}

// The hole is filled with the last entry, so list order is not kept; an unknown jid closes nothing
// and gives 0.
int close_raw_joystick(SDL_JoystickID jid) {
  const int at = controller_raw_find(jid);
  if (at < 0) return 0;
  SDL_JoystickClose(controller_raw[at]);
  controller_raw[at] = controller_raw[--controller_raw_count];
  return 1;
}

// SDL tells whether a device is a controller by device index, not by instance id, so the devices
// are scanned for the one with this jid.
int convert_rawjoystick_to_controller(SDL_JoystickID jid) {
  if (controller_raw_find(jid) < 0) return 0;
  const int count = SDL_NumJoysticks();
  for (int index = 0; index < count; index++) {
    if (SDL_JoystickGetDeviceInstanceID(index) != jid) continue;
    // Closed only once SDL knows it as a controller: otherwise it would be
    // neither a player's controller nor a joystick the mapping screen can reach.
    if (!SDL_IsGameController(index)) {
      log_warn("Engine", "Joystick jid=%d is still not recognised as a game controller; keeping it as a raw joystick",
               (int)jid);
      return 0;
    }
    close_raw_joystick(jid);
    // The result is open_game_controller's, so it is 1 only when a player got the device.
    return open_game_controller(index);
  }
  // No index matched, so the device has left; its raw handle is closed and 0 is returned.
  log_warn("Engine", "Joystick jid=%d is no longer connected; closing it", (int)jid);
  close_raw_joystick(jid);
  return 0;
}

// Returns 0 for a NULL or refused mapping, when base_directory is NULL even though SDL already
// took the mapping, and when the buffer or the append fails.
int add_controller_config(const char *mapping, const char *base_directory) {
  if (!mapping) return 0;
  // The file holds one mapping per line and is read at every start: a line
  // break inside would smuggle in a mapping of its own.
  if (SDL_strchr(mapping, '\n') || SDL_strchr(mapping, '\r')) {
    log_warn("Engine", "Refusing a controller mapping that holds a line break");
    return 0;
  }
  SDL_GameControllerAddMapping(mapping);
  if (!base_directory) return 0;
  const size_t length = SDL_strlen(mapping);
  // Two extra bytes hold the line break and the terminator; only length + 1 bytes are written, so
  // the terminator stays out of the file.
  char *line = (char *)SDL_malloc(length + 2);
  if (!line) return 0;
  SDL_memcpy(line, mapping, length);
  line[length] = '\n';
  line[length + 1] = '\0';
  // Cleared so that the warning below shows the append's own error, not one left over from an
  // earlier call.
  SDL_ClearError();
  // A mapping is a setting the user made once, by hand: it waits for the
  // disk, where the per-line logs only hand their bytes to the system.
  const int written = appendfile_sync_override(base_directory, "user_controller_mappings.txt", line, length + 1);
  SDL_free(line);
  // The mapping works for this run either way; only the next run would miss it.
  if (!written) log_warn("Engine", "The controller mapping could not be saved to user_controller_mappings.txt: %s", SDL_GetError());
  return written;
}
