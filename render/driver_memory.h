// The software rasteriser's shader compiler is a code library of about 100 MB.
// Loading it maps far more of its code than the game ever runs: the loader's
// relocations and the kernel's read-around bring in whole stretches of it. Those
// pages are read-only copies of the file, so they can be handed back at any time;
// what the compiler needs later is read again from the system's file cache.
#pragma once

#include <cstddef>

namespace sd {

// Drops this process's mapping of the compiler library's code pages (they stay in
// the file cache); returns how many bytes of mapping it covered, 0 where there is
// no such library or the system has no such call.
size_t releaseIdleDriverCode();

// Hands the pages of the heap's free blocks back to the system (glibc keeps the
// holes a burst of frees leaves in the middle of the heap resident): after the
// shader compiler's built-ins or the last scene's data went. Returns true when
// the allocator could be asked. Costs about a millisecond: not for every frame.
bool returnFreeHeap();

}  // namespace sd
