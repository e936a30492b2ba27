#pragma once
// Gives the memory the program has freed back to the system (glibc keeps freed memory in its heaps
// and in the heaps of the threads that allocated it). Called once a frame of a newly shown view has
// been painted, when the decodes and composing of the start or of the view change are over.
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace rivelo {

inline void returnFreeMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace rivelo
