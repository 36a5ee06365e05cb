#include "system/aligned_memory.h"

#include <cstdlib>

namespace zelmar {

// aligned_alloc wants the size to be a multiple of the alignment.
void* allocateAligned(std::size_t alignment, std::size_t bytes) {
    return std::aligned_alloc(alignment, (bytes + alignment - 1) / alignment * alignment);
}

void freeAligned(void* memory) { std::free(memory); }

}  // namespace zelmar
