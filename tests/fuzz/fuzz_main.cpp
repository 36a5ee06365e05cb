// libFuzzer program for the entry point that ZELMAR_FUZZ_ENTRY names (one of
// tests/fuzz/fuzz_targets.h); a failed consistency check counts as a crash.
#include <cstdlib>

#include "tests/fuzz/fuzz_targets.h"

#ifndef ZELMAR_FUZZ_ENTRY
#error "ZELMAR_FUZZ_ENTRY names the entry point, for example fuzzFen"
#endif

extern "C" int LLVMFuzzerTestOneInput(const zelmar::u8* data, std::size_t size) {
    if (zelmar::fuzzing::ZELMAR_FUZZ_ENTRY(data, size) != 0) std::abort();
    return 0;
}
