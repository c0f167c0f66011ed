#pragma once
// The text FFI::MRB#parse returns for a source with syntax errors: one line
// "line L:C: message\n" per recorded error, in a fixed-size buffer.
#include <cstddef>
#include <cstdint>

enum {
  PARSE_REPORT_SIZE = 3000,      // the whole text: at most 2999 characters and the NUL
  PARSE_REPORT_LINE_SIZE = 255,  // one line: at most 254 characters (a longer one loses its newline)
  PARSE_REPORT_MAX_ERRORS = 10   // the parser keeps the messages of the first 10 errors only
};

// Append one error's line to the NUL-terminated text in report (PARSE_REPORT_SIZE
// bytes, zeroed before the first line), keeping what fits; a NULL message reads "(null)".
void parse_report_append(char *report, uint16_t line, int32_t column, const char *message);
