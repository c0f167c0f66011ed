/*
 * Tracks the fingers currently down as a doubly linked list with the newest at the head, plus the
 * mouse-driving finger and the last engine id handed out. touch_add links at the head;
 * touch_remove repairs the neighbours and the head and clears the mouse pointer first, so that
 * pointer is not left on a freed record. Lookups and counts walk the whole list.
 */
#include "input/touch.h"

#include <SDL.h>

#include <cstdint>

static ActiveTouch *touch_head = NULL;
static ActiveTouch *touch_mouse = NULL;
// 0 means no id has been given yet; the first finger gets 1, and the one after 2147483647 gets 1
// again.
static uint32_t touch_last_id = 0;

void touch_quit(void) {
  while (touch_head) {
    ActiveTouch *next = touch_head->next;
    SDL_free(touch_head);
    touch_head = next;
  }
  touch_mouse = NULL;
  touch_last_id = 0;
}

ActiveTouch *touch_add(int64_t touch_id, int64_t finger_id) {
  ActiveTouch *touch = (ActiveTouch *)SDL_malloc(sizeof(ActiveTouch));
  if (!touch) return NULL;
  // The runtime reads the id as a positive Integer: wrap before it would turn negative.
  touch_last_id = touch_last_id >= (uint32_t)INT32_MAX ? 1 : touch_last_id + 1;
  touch->touch_id = touch_id;
  touch->finger_id = finger_id;
  touch->engine_id = touch_last_id;
  touch->prev = NULL;
  touch->next = touch_head;
  if (touch_head) touch_head->prev = touch;
  touch_head = touch;
  return touch;
}

ActiveTouch *touch_find(int64_t touch_id, int64_t finger_id) {
  for (ActiveTouch *touch = touch_head; touch; touch = touch->next) {
    if (touch->touch_id == touch_id && touch->finger_id == finger_id) return touch;
  }
  return NULL;
}

void touch_remove(ActiveTouch *touch) {
  if (!touch) return;
  if (touch == touch_mouse) touch_mouse = NULL;
  if (touch->prev) touch->prev->next = touch->next;
  if (touch->next) touch->next->prev = touch->prev;
  // The head has no prev to update, so removing it moves the head instead.
  if (touch_head == touch) touch_head = touch->next;
  SDL_free(touch);
}

int touch_count(void) {
  int count = 0;
  for (ActiveTouch *touch = touch_head; touch; touch = touch->next) count++;
  return count;
}

ActiveTouch *touch_mouse_finger(void) { return touch_mouse; }
void touch_set_mouse_finger(ActiveTouch *touch) { touch_mouse = touch; }

uint32_t touch_counter(void) { return touch_last_id; }
void touch_set_counter(uint32_t counter) { touch_last_id = counter; }
