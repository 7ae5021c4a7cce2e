/*
 * Gives memory back to the system by two unconnected routes: dropping the compiler library's code
 * pages, found by reading the process's own list of mappings, and trimming the C heap.
 */
#include "render/driver_memory.h"

#include <cstdio>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace sd {

size_t releaseIdleDriverCode() {
#if defined(__linux__)
  FILE* maps = std::fopen("/proc/self/maps", "r");
  if (!maps) return 0;
  char line[4096];
  size_t released = 0;
  while (std::fgets(line, sizeof line, maps)) {
    unsigned long lo = 0, hi = 0;
    char perms[8] = {};
    if (std::sscanf(line, "%lx-%lx %7s", &lo, &hi, perms) != 3) continue;
    // Only code (read and execute, private, never written), only the compiler's.
    if (std::strcmp(perms, "r-xp") != 0 || !std::strstr(line, "/libLLVM")) continue;
    // Adds the whole length of the range, whether or not its pages were in memory.
    if (madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_DONTNEED) == 0) released += hi - lo;
  }
  std::fclose(maps);
  return released;
#else
  return 0;
#endif
}

bool returnFreeHeap() {
#if defined(__GLIBC__)
  malloc_trim(0);
  return true;
#else
  return false;
#endif
}

}  // namespace sd
