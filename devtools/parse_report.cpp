/*
 * Each error line is formatted on its own, then appended with strlcat, which keeps only what fits
 * in the report.
 */
#include "devtools/parse_report.h"

#include <SDL.h>

void parse_report_append(char *report, uint16_t line, int32_t column, const char *message) {
  char formatted[PARSE_REPORT_LINE_SIZE];
  SDL_snprintf(formatted, sizeof(formatted), "line %d:%d: %s\n", (int)line, (int)column, message ? message : "(null)");
  SDL_strlcat(report, formatted, PARSE_REPORT_SIZE);
}
