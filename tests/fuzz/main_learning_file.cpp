// libFuzzer program for fuzzLearningFile; a failed consistency check counts as a crash.
#include <cstdlib>

#include "tests/fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const zelmar::u8* data, std::size_t size) {
    if (zelmar::fuzzing::fuzzLearningFile(data, size) != 0) std::abort();
    return 0;
}
