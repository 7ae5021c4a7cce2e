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
  // Blocks of 128 KB and more (the driver's textures and buffers, the compiler's
  // tables, pictures and sound being made) get pages of their own, which go back
  // to the system when freed. Left to itself the allocator raises that limit to
  // the biggest block freed so far, and from then on such blocks come from the
  // heap, where a freed one leaves a hole the size of the block that stays
  // resident. The top of the heap is given back once 4 MB of it is free: the
  // rasteriser's blocks for one frame (its bins, the vertices of each draw) are
  // allocated and freed every frame, and with less the heap shrank and grew again
  // every frame of the menu (12-19 thousand fresh pages a second, about a tenth
  // of what a menu left alone costs). The peak stays the same: a frame grows the
  // heap that far anyway.
  if (!std::getenv("MALLOC_MMAP_THRESHOLD_")) mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  if (!std::getenv("MALLOC_TRIM_THRESHOLD_")) mallopt(M_TRIM_THRESHOLD, 4 * 1024 * 1024);
#endif
  return sd::runGame(argc, argv);
}
