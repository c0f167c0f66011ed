/*
 * Tests parse_report_append, which appends "line L:C: message" and a newline to a report buffer of
 * PARSE_REPORT_SIZE bytes. A null message is written as "(null)". A line longer than 254
 * characters is cut and loses its newline. The whole text stops one character short of the buffer,
 * with nothing written past it.
 */
#include "devtools/parse_report.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(ParseReport, OneLinePerError) {
  char report[PARSE_REPORT_SIZE] = {0};
  parse_report_append(report, 1, 10, "syntax error, unexpected $end");
  parse_report_append(report, 65535, -1, nullptr);
  EXPECT_STREQ(report, "line 1:10: syntax error, unexpected $end\nline 65535:-1: (null)\n");
}

TEST(ParseReport, ALongLineIsCutAt254CharactersAndLosesItsNewline) {
  char report[PARSE_REPORT_SIZE] = {0};
  const std::string message(400, 'm');
  parse_report_append(report, 3, 4, message.c_str());
  const std::string line = report;
  EXPECT_EQ(line.size(), 254u);
  EXPECT_EQ(line, ("line 3:4: " + message).substr(0, 254));
  parse_report_append(report, 5, 0, "next");
  EXPECT_EQ(std::string(report).substr(254), "line 5:0: next\n");
}

TEST(ParseReport, TheTextStopsAt2999Characters) {
  char report[PARSE_REPORT_SIZE + 16];
  std::memset(report, 0, sizeof(report));
  std::memset(report + PARSE_REPORT_SIZE, 'X', 16);  // a guard just past the buffer
  const std::string message(200, 'e');
  // Twenty lines of about 211 characters each come to over 4000, more than the buffer holds.
  for (int i = 0; i < 20; i++) parse_report_append(report, 1, i, message.c_str());
  EXPECT_EQ(std::strlen(report), (size_t)PARSE_REPORT_SIZE - 1);
  EXPECT_EQ(std::string(report + PARSE_REPORT_SIZE, 16), std::string(16, 'X'));
}

}  // namespace
