// The program: questions answered without starting (help, version, a
// mistyped option), else start-up, then the main loop, which ends the process.
#include <stdio.h>

#include "engine/command_line.h"
#include "engine/crash_handler.h"
#include "engine/main_loop.h"
#include "engine/startup.h"
#include "services/heap.h"

int main(int argc, char **argv) {
  const int status = command_line_answer(argc, argv, stdout, stderr);
  if (status >= 0) return status;
  heap_keep_freed_blocks();
  crash_handler_install();
  engine_startup(argc, argv);
  engine_main_loop();
}
