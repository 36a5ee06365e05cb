#pragma once
#include <cstddef>

namespace zelmar {

// `bytes` of uninitialised memory starting on a multiple of `alignment` (a power
// of two); nullptr when it cannot be had. Give it back with freeAligned().
void* allocateAligned(std::size_t alignment, std::size_t bytes);

void freeAligned(void* memory);

}  // namespace zelmar
