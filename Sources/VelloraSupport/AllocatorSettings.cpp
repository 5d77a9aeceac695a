#include "VelloraSupport/AllocatorSettings.h"

#include <cstdlib> // defines __GLIBC__ where it is the C library

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace vellora {

void configureAllocator() {
#ifdef __GLIBC__
    // 1 MB: above glibc's starting 128 KB, so that the many middle-sized
    // blocks of a listing stay in the heap; well below a long note's texts.
    // Setting it also stops the threshold's rise.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
#endif
}

} // namespace vellora
