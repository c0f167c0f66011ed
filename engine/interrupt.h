#pragma once
// Ctrl+C. The first SIGINT asks the program to quit, as closing the window
// does, and the game ends in order. A second one while that quit is still
// pending ends the process at once with exit status 130, saying why in the
// log: a tick that never returns would otherwise keep the quit from ever
// finishing, and only SIGKILL would end the program.
//
// Threads: the signal handler only writes one byte to a pipe. The thread
// "interrupt" reads it and does the rest (the log, the quit event, the exit),
// so nothing that is not async-signal-safe runs inside the handler.

// Start and stop.
int interrupt_init(void);   // the pipe, the thread and the SIGINT handler; 1, or 0 with SDL's error set
void interrupt_quit(void);  // SIGINT back to its default action, the thread stopped and joined
