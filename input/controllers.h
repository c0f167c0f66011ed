#pragma once
// Game controllers bound to players 1 to 4, and the raw joysticks opened
// for the mapping screen. Polling turns a player's controller into key
// slot states (0 idle, 1 pressed, 2 held, 3 released) and raw stick
// readings; the edge pass turns slot changes into the runtime's
// controller_key_down/held/up calls. Simulation thread, except
// controller_quit (main thread, after the simulation thread has ended).
#include <SDL.h>

#include <cstdint>

enum { CONTROLLER_PLAYERS = 4, CONTROLLER_SLOTS = 30, CONTROLLER_AXES = 4 };

// Slot numbers: the raw key numbers the runtime receives.
enum ControllerSlot {
  CONTROLLER_SLOT_UP = 1, CONTROLLER_SLOT_DOWN = 2, CONTROLLER_SLOT_LEFT = 3, CONTROLLER_SLOT_RIGHT = 4,
  CONTROLLER_SLOT_START = 13, CONTROLLER_SLOT_B = 14, CONTROLLER_SLOT_A = 15, CONTROLLER_SLOT_X = 16,
  CONTROLLER_SLOT_Y = 17, CONTROLLER_SLOT_L1 = 18, CONTROLLER_SLOT_R1 = 19, CONTROLLER_SLOT_L3 = 20,
  CONTROLLER_SLOT_R3 = 21, CONTROLLER_SLOT_L2 = 22, CONTROLLER_SLOT_R2 = 23,
  CONTROLLER_SLOT_DIRECTIONAL_UP = 24, CONTROLLER_SLOT_DIRECTIONAL_DOWN = 25,
  CONTROLLER_SLOT_DIRECTIONAL_LEFT = 26, CONTROLLER_SLOT_DIRECTIONAL_RIGHT = 27,
  CONTROLLER_SLOT_SELECT = 28, CONTROLLER_SLOT_HOME = 29
};

// Life cycle
// Closes the players' controllers in order 1 to 4 and every raw joystick still open; handles cleared.
void controller_quit(void);

// Players
// Opens the device as a game controller for the first player without one (announcing it to
// the runtime first); 1 when bound, 0 when it failed to open or all four players have one
// (then it is closed again) or the device is already bound to a player. Logged either way.
int open_game_controller(int device_index);
// A removed game controller (instance id): the player holding it loses it and the runtime
// hears controller_N_disconnected; the controller is closed. The player 1 to 4, 0 for none.
int controller_device_removed(SDL_JoystickID instance_id);
// The player's controller (1 to 4), NULL when none is bound.
SDL_GameController *controller_for_player(int player);

// Simulation step
// Announces the changes of one player's 30 slots (player 1 to 4) to the runtime, slot 0 to 29.
void controller_key_edges(uint32_t *slots, int player);
// Reads the player's controller (1 to 4) into its 30 slots and 4 axes; all released and
// zero axes when the player has none.
void controller_poll(uint32_t *slots, int32_t *axes, int player);

// Raw joysticks (the mapping screen's devices)
// A joystick device was added (device index) while controller.config_ui is config_ui: opens
// it as a raw joystick and announces rawjoystick_connected when it is meant for the mapping
// screen. 1 when opened, 0 when skipped or failed (logged).
int controller_joystick_added(int device_index, int config_ui);
// Closes the raw joystick with this instance id; 1 when one was open, 0 otherwise.
int close_raw_joystick(SDL_JoystickID jid);
// When SDL now recognises the device as a game controller, closes the raw joystick and reopens
// it as one; 1 when it was bound to a player, 0 otherwise (also when no such joystick was open).
// A device SDL still does not recognise stays a raw joystick (logged).
int convert_rawjoystick_to_controller(SDL_JoystickID jid);
// Adds the mapping to SDL (its result ignored) and appends it with "\n" to
// "user_controller_mappings.txt" under base_directory (NULL: not written); 1 when the line
// was written, 0 otherwise. A mapping with a line break in it is refused (logged); other
// failures are silent.
int add_controller_config(const char *mapping, const char *base_directory);
