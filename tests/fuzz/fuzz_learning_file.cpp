#include <algorithm>
#include <cstdlib>

#include "board/root.h"
#include "board/score.h"
#include "core/option_flags.h"
#include "core/settings.h"
#include "editions/edition.h"
#include "search/position_learning.h"
#include "search/think.h"
#include "search/transposition_table.h"
#include "shell/time_control.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_targets.h"

namespace zelmar::fuzzing {

namespace {

constexpr u8 kMagic[4] = {0x54, 0xF3, 0x85, 0x4A};   // 0x4A85F354, little-endian
constexpr long kHeaderBytes = 4;
constexpr long kRecordBytes = 16;
constexpr int kScoreFieldOffset = 16384;   // the table keeps scores unsigned

// The file a save leaves behind: every whole record of a file with the right
// magic number (up to the capacity), merged in place with what the table holds;
// anything else is no learning file and stays as it was, since the table learned
// nothing from it.
long savedSize(const u8* data, std::size_t size) {
    const long records = size >= sizeof kMagic && std::equal(kMagic, kMagic + 4, data)
                             ? std::min<long>((static_cast<long>(size) - kHeaderBytes) / kRecordBytes, kLearnCapacity)
                             : 0;
    return records > 0 ? kHeaderBytes + records * kRecordBytes : static_cast<long>(size);
}

// Whatever the file held, the table's learned entries carry scores a search can give.
bool learnedScoresInRange() {
    bool inRange = true;
    forEachLockedEntry([&inRange](int, const LockedEntry& entry) {
        if (std::abs(static_cast<int>(entry.wordA >> 16) - kScoreFieldOffset) > kInfinity) inRange = false;
    });
    return inRange;
}

}  // namespace

int fuzzLearningFile(const u8* data, std::size_t size) {
    const InScratchFolder scratch;
    resetEngine();
    const char* name = currentEdition().learnFileName;
    writeFile(name, data, size);
    settings.optionFlags |= kOptionPositionLearning;
    loadLearning();
    if (!learnedScoresInRange()) return 1;

    // A learned result for the start position is where the next search begins.
    TableHit hit;
    if (probeTable(rootPosition(), rootPosition().sideToMove, 1, hit)) {
        setMaximumDepth(3);
        think(kSearchBenchmark);
    }
    saveLearning();
    return fileSize(name) == savedSize(data, size) ? 0 : 1;
}

}  // namespace zelmar::fuzzing
