#pragma once
// The fingers on the screen: a list of ActiveTouch records, newest first,
// one per finger between its down and up events, the finger that drives
// the mouse and the counter that numbers fingers for the runtime. Used
// only by the simulation thread's event dispatch.
#include <cstdint>

// One finger on the screen, known by the pair (SDL touch id, SDL finger id).
struct ActiveTouch {
  int64_t touch_id;
  int64_t finger_id;
  uint32_t engine_id;  // the id the runtime sees, 1 to 2147483647
  ActiveTouch *prev;
  ActiveTouch *next;
};

// Life cycle
// Frees every record and forgets the mouse-driving finger; the counter restarts at 0.
void touch_quit(void);

// The list
// A new record at the head of the list with the next engine id; NULL when memory runs out.
ActiveTouch *touch_add(int64_t touch_id, int64_t finger_id);
// The record of this finger, NULL when it is not down.
ActiveTouch *touch_find(int64_t touch_id, int64_t finger_id);
// Unlinks and frees the record (clearing the mouse-driving finger when it was that one).
void touch_remove(ActiveTouch *touch);
// Number of fingers down.
int touch_count(void);

// The mouse-driving finger (NULL when none) and setting it.
ActiveTouch *touch_mouse_finger(void);
void touch_set_mouse_finger(ActiveTouch *touch);

// The engine id counter: the last id given out. Ids run 1 to 2147483647 and then start at 1 again.
uint32_t touch_counter(void);
void touch_set_counter(uint32_t counter);
