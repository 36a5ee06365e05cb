/*
 * Aligned allocation on Windows through the C runtime's _aligned_malloc and _aligned_free.
 */
#include "system/aligned_memory.h"

#include <malloc.h>

namespace zelmar {

// _aligned_malloc takes the size first, so the arguments swap.
void* allocateAligned(std::size_t alignment, std::size_t bytes) { return _aligned_malloc(bytes, alignment); }

void freeAligned(void* memory) { _aligned_free(memory); }

}  // namespace zelmar
