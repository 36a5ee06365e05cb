#pragma once
// Run-time self-checks of the debug build (configured with -DZELMAR_DEBUG=ON).
//
// ZELMAR_ASSERT(condition) and ZELMAR_ASSERT_MSG(condition, message): in the debug
// build a false condition prints itself with file and line, and the message (a
// std::string expression, evaluated only then), to standard error and aborts.
// ZELMAR_DEBUG_ONLY(statement) runs the statement in the debug build only.
// In every other build all three compile to nothing: neither the condition, the
// message nor the statement is evaluated.

#ifdef ZELMAR_DEBUG

#include <cstdio>
#include <cstdlib>
#include <string>

namespace zelmar {

[[noreturn]] inline void assertionFailed(const char* condition, const char* file, int line,
                                         const std::string& message) {
    std::fprintf(stderr, "%s:%d: self-check failed: %s\n", file, line, condition);
    if (!message.empty()) std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    std::abort();
}

}  // namespace zelmar

#define ZELMAR_ASSERT_MSG(condition, message) \
    ((condition) ? static_cast<void>(0) : ::zelmar::assertionFailed(#condition, __FILE__, __LINE__, (message)))
#define ZELMAR_ASSERT(condition) ZELMAR_ASSERT_MSG(condition, std::string())
#define ZELMAR_DEBUG_ONLY(statement) statement

#else

#define ZELMAR_ASSERT_MSG(condition, message) static_cast<void>(sizeof(!(condition)))
#define ZELMAR_ASSERT(condition) static_cast<void>(sizeof(!(condition)))
#define ZELMAR_DEBUG_ONLY(statement) static_cast<void>(0)

#endif
