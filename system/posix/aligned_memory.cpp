#include "system/aligned_memory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>

namespace zelmar {

namespace {

// The tables (transposition table, evaluation cache) are read at random places, one
// cache line per probe. With ordinary 4 KB pages nearly every probe also misses the
// address-translation cache; blocks of 2 MB and more are therefore placed on 2 MB
// boundaries and offered to the kernel as huge pages, so that one translation entry
// covers 2 MB. Where the kernel declines, the memory works as before.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

// aligned_alloc wants the size to be a multiple of the alignment.
void* allocateAligned(std::size_t alignment, std::size_t bytes) {
    const bool large = bytes >= kHugePage;
    if (large) alignment = std::max(alignment, kHugePage);
    const std::size_t size = (bytes + alignment - 1) / alignment * alignment;
    void* memory = std::aligned_alloc(alignment, size);
#ifdef MADV_HUGEPAGE
    if (memory && large) madvise(memory, size, MADV_HUGEPAGE);
#endif
    return memory;
}

void freeAligned(void* memory) { std::free(memory); }

}  // namespace zelmar
