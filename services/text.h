#pragma once
// Text helpers: formatting into a fresh allocation and decoding UTF-8 one
// code point at a time. Allocations come from SDL's allocator; free them
// with SDL_free.
#include <SDL.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>

// The value utf8codepoint returns for a malformed or disallowed sequence.
#define UTF8_INVALID_CODEPOINT 0xFFFFFFFFu

// Formatting
// A new NUL-terminated text of exactly the formatted size; NULL when memory
// runs out or the format cannot be measured.
char *sprintf_alloc(SDL_PRINTF_FORMAT_STRING const char *fmt, ...) SDL_PRINTF_VARARG_FUNC(1);
// The same from an argument list (the list is not consumed: it is copied).
char *vsprintf_alloc(const char *fmt, va_list ap);

// Decoding
// The code point at *text, moving *text past its bytes; 0 (and no move) at
// the terminating NUL; UTF8_INVALID_CODEPOINT for a bad sequence, moving
// past a whole bad sequence or past just its first byte when it is cut
// short. Never reads past a NUL.
uint32_t utf8codepoint(const char **text);

// 3 when the length bytes of text begin with UTF-8's byte order mark (EF BB
// BF), which some editors write at the start of a file, else 0. Source text
// is compiled from after it, as Ruby does.
size_t utf8_bom_length(const char *text, size_t length);
