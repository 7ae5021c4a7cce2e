#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "app/game_app.h"

int main(int argc, char** argv) {
#if defined(__GLIBC__)
  // One heap for every thread: the rasteriser's, the audio mixer's and the texture
  // workers' own arenas hold a few megabytes each for the little they allocate.
  if (!std::getenv("MALLOC_ARENA_MAX")) mallopt(M_ARENA_MAX, 1);
#endif
  return sd::runGame(argc, argv);
}
