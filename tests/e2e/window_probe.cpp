// Proves the end-to-end setting before any case relies on it: a real window
// on the virtual display, a renderer whose pixels read back, the dummy audio
// driver, and a working directory that is a copy of the install folder.
#include <SDL.h>

#include <cstdio>

int main() {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO) != 0) {
    std::printf("init failed: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window *window = SDL_CreateWindow("probe", 0, 0, 64, 64, SDL_WINDOW_SHOWN);
  SDL_Renderer *renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  if (!renderer) {
    std::printf("window failed: %s\n", SDL_GetError());
    return 1;
  }
  SDL_SetRenderDrawColor(renderer, 255, 0, 0, 255);
  SDL_RenderClear(renderer);
  Uint8 rgba[4] = {0, 0, 0, 0};
  SDL_Rect one = {10, 10, 1, 1};
  SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_ABGR8888, rgba, 4);
  SDL_RenderPresent(renderer);
  std::printf("video %s\n", SDL_GetCurrentVideoDriver());
  std::printf("audio %s\n", SDL_GetCurrentAudioDriver());
  std::printf("pixel %d %d %d\n", rgba[0], rgba[1], rgba[2]);
  SDL_RWops *font = SDL_RWFromFile("font.ttf", "rb");
  std::printf("font.ttf %s\n", font ? "present" : "missing");
  if (font) SDL_RWclose(font);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
