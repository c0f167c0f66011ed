// Preloaded into the programs of sanitizer end-to-end runs: libraries loaded
// at run time stay loaded. The X display's OpenGL driver keeps memory in its
// own globals and is unloaded at exit, before the leak check runs; the check
// then no longer sees those globals and reports the memory as leaked, from
// an unknown module that no suppression can name. With the driver kept, its
// memory is reachable again and every frame can be symbolized.
extern "C" int dlclose(void *handle) {
  (void)handle;
  return 0;
}
