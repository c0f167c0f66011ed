// The program: start-up, then the main loop, which ends the process.
#include "engine/crash_handler.h"
#include "engine/main_loop.h"
#include "engine/startup.h"

int main(int argc, char **argv) {
  crash_handler_install();
  engine_startup(argc, argv);
  engine_main_loop();
}
