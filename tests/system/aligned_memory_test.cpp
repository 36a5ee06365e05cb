#include "system/aligned_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace zelmar {
namespace {

// Every block starts on the alignment asked for, and all of it can be written;
// blocks of 2 MB and more (the tables) start on a 2 MB boundary everywhere but
// Windows, where no huge pages are offered.
TEST(AlignedMemory, BlocksStartOnTheirBoundaryAndAreWholeForUse) {
    struct Case {
        std::size_t alignment;
        std::size_t bytes;
        std::size_t boundary;
    };
    constexpr std::size_t kMb = std::size_t{1} << 20;
#ifdef _WIN32
    constexpr std::size_t kLargeBoundary = 64;
#else
    constexpr std::size_t kLargeBoundary = 2 * kMb;
#endif
    const Case cases[] = {
        {64, 16, 64},
        {64, 1000, 64},
        {4096, 100, 4096},
        {64, 2 * kMb, kLargeBoundary},
        {64, 3 * kMb + 16, kLargeBoundary},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        void* memory = allocateAligned(c.alignment, c.bytes);
        ASSERT_NE(memory, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(memory) % c.boundary, 0u);
        std::memset(memory, 0xA5, c.bytes);
        EXPECT_EQ(static_cast<unsigned char*>(memory)[c.bytes - 1], 0xA5);
        freeAligned(memory);
    }
}

}  // namespace
}  // namespace zelmar
