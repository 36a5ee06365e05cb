#include "search/position_learning.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "board/game_record.h"
#include "board/root.h"
#include "board/score.h"
#include "core/option_flags.h"
#include "core/settings.h"
#include "editions/edition.h"
#include "search/root_moves.h"
#include "search/transposition_table.h"
#include "system/file_commit.h"
#include "system/little_endian.h"

namespace zelmar {

namespace {

constexpr u32 kLearnMagic = 0x4A85F354;
constexpr int kLearnMagicBytes = 4;
constexpr int kLearnRecordBytes = 16;

// One record of the file.
struct LearnRecord {
    u32 keyLow;
    u32 keyHigh;
    u16 move;
    i16 score;
    u16 age;     // larger: less valuable (later in the game, shallower, or a set-up game)
    u16 flags;
};

constexpr int kMinimumIterations = 3;
constexpr int kPliesOutOfBook = 50;    // learning ends this many plies after the book
constexpr int kSwingMinimum = 48;
constexpr int kAgeBase = 64;
constexpr int kSetUpAgeBase = 144;
constexpr int kScoreFieldOffset = 16384;   // the table keeps scores unsigned
constexpr u32 kRecordSideBit = 0x4000;     // the flags word's always-clear bit 14 carries the side
constexpr u32 kRecordDepthAndSide = 0x7F00;

// The file's records while a save merges the table into them.
LearnRecord learningTable[kLearnCapacity];
bool changed;

// The score moved away from the final one by more than 48 and by more than a
// quarter of the final score's size: the shallow iterations misjudged the position.
bool scoreSwung(int score, int minimum, int maximum) {
    const int quarter = std::abs(score) / 4;
    const int fall = maximum - score;
    const int rise = score - minimum;
    return (fall > kSwingMinimum && fall > quarter) || (rise > kSwingMinimum && rise > quarter);
}

// The bound of the root result from the root's bound state: failed low, failed
// high, or inside the window.
u32 boundOf(int state) {
    if (state < kStateIterationStart) return kBoundUpper;
    if (state >= kStateFailHigh) return kBoundLower;
    return kBoundExact;
}

// How little a learned result is worth keeping: later in the game and shallower
// is worth less, and a game from a set-up position counts far less.
int learningAge(int rootPly, int depth, bool setUpGame) {
    return rootPly - depth + (setUpGame ? kSetUpAgeBase : kAgeBase);
}

// ---- The file's words ------------------------------------------------------------

bool readMagic(std::FILE* file) {
    u8 bytes[kLearnMagicBytes];
    return std::fread(bytes, sizeof bytes, 1, file) == 1 && getLittle(bytes, kLearnMagicBytes) == kLearnMagic;
}

// A whole record, or false at the end of the file (a partial record is ignored).
bool readRecord(std::FILE* file, LearnRecord& record) {
    u8 bytes[kLearnRecordBytes];
    if (std::fread(bytes, sizeof bytes, 1, file) != 1) return false;
    record = {getLittle(bytes, 4),
              getLittle(bytes + 4, 4),
              static_cast<u16>(getLittle(bytes + 8, 2)),
              static_cast<i16>(getLittle(bytes + 10, 2)),
              static_cast<u16>(getLittle(bytes + 12, 2)),
              static_cast<u16>(getLittle(bytes + 14, 2))};
    return true;
}

void encodeRecord(const LearnRecord& record, u8* bytes) {
    putLittle(bytes, record.keyLow, 4);
    putLittle(bytes + 4, record.keyHigh, 4);
    putLittle(bytes + 8, record.move, 2);
    putLittle(bytes + 10, static_cast<u16>(record.score), 2);
    putLittle(bytes + 12, record.age, 2);
    putLittle(bytes + 14, record.flags, 2);
}

// ---- Records and table entries --------------------------------------------------

// Stores a record as the locked entry it was: the store puts the depth back into
// the flags word and keeps the locked bit; the age becomes the entry's move depth.
void storeRecord(Position& keyHolder, const LearnRecord& record) {
    keyHolder.keyLow = record.keyLow;
    keyHolder.keyHigh = record.keyHigh;
    const int side = (record.flags & kRecordSideBit) ? Black : White;
    storeTable(keyHolder, side, record.flags & ~kRecordDepthAndSide, record.score, record.age,
               (record.flags >> 8) & 63, 1, record.move);
}

LearnRecord recordOf(int side, const LockedEntry& entry) {
    const u32 flags = (entry.wordA & 0xFFFF & ~kRecordSideBit) | (side == Black ? kRecordSideBit : 0);
    return {entry.keyLow,
            entry.keyHigh,
            static_cast<u16>(entry.wordB),
            static_cast<i16>(static_cast<int>(entry.wordA >> 16) - kScoreFieldOffset),
            static_cast<u16>(entry.wordB >> 16),
            static_cast<u16>(flags)};
}

// A known position takes the new result in place. A new one is appended while
// there is room; in a full table it replaces the first of the least valuable
// records, provided that one is worth no more than the newcomer.
void mergeRecord(int& count, const LearnRecord& entry) {
    LearnRecord* victim = nullptr;
    u16 victimAge = 0;
    for (int i = 0; i < count; ++i) {
        LearnRecord& record = learningTable[i];
        if (record.keyLow == entry.keyLow && record.keyHigh == entry.keyHigh) {
            record = entry;
            return;
        }
        if (record.age >= entry.age && record.age > victimAge) {
            victim = &record;
            victimAge = record.age;
        }
    }
    if (count < kLearnCapacity)
        learningTable[count++] = entry;
    else if (victim)
        *victim = entry;
}

bool nameTaken(const std::string& name) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(name, error));
}

// The records of the present file; none when it is missing or foreign. `foreign`
// tells whether something that is not a readable learning file lies under the name.
int readLearningFile(bool& foreign) {
    const char* name = currentEdition().learnFileName;
    std::FILE* file = std::fopen(name, "rb");
    foreign = false;
    if (!file) {
        foreign = nameTaken(name);
        return 0;
    }
    int count = 0;
    if (readMagic(file))
        while (count < kLearnCapacity && readRecord(file, learningTable[count])) ++count;
    else
        foreign = true;
    std::fclose(file);
    return count;
}

// A file under the learning file's name that the engine cannot read may be a
// damaged learning file or someone else's data: before a new learning file takes
// its name it moves to "<name>.bad" (or "<name>.bad2", ... when that is taken).
// False when it could not be moved; it then stays where it is.
bool keepForeignFileAside() {
    const std::string name = currentEdition().learnFileName;
    const std::string base = name + ".bad";
    std::string aside = base;
    for (int n = 2; nameTaken(aside); ++n) aside = base + std::to_string(n);
    std::error_code error;
    std::filesystem::rename(name, aside, error);
    if (error) {
        std::printf("info string learning file %s cannot be read and is left as it is: nothing learned is saved\n",
                    name.c_str());
        return false;
    }
    std::printf("info string learning file %s cannot be read: kept as %s, a new one is started\n", name.c_str(),
                aside.c_str());
    return true;
}

// The complete new file goes to disk under the scratch name first and only then
// replaces the old one: a write that fails half-way leaves the old file intact.
void writeLearningFile(int count) {
    std::vector<u8> bytes(kLearnMagicBytes + kLearnRecordBytes * static_cast<std::size_t>(count));
    putLittle(bytes.data(), kLearnMagic, kLearnMagicBytes);
    for (int i = 0; i < count; ++i) encodeRecord(learningTable[i], bytes.data() + kLearnMagicBytes + kLearnRecordBytes * i);
    replaceFile(currentEdition().learnFileName, learningScratchFileName(), bytes);
}

}  // namespace

void learnRootResult(const Position& root) {
    const RootState& r = rootState;
    if (r.iterationDepth < kMinimumIterations || root.ply - gameRecord.progress.outOfBookPly >= kPliesOutOfBook) return;
    if (!(settings.searchFlags & (kOptionPositionLearning | kOptionRetainHash))) return;
    if (!scoreSwung(r.score, r.minimumScore, r.maximumScore)) return;
    const RootMove& best = r.moves[0];
    storeTable(root, root.sideToMove, boundOf(r.searchState) | kTableLocked, r.score,
               learningAge(root.ply, best.depth, gameRecord.setUpPosition), best.depth, 1, best.pv[1]);
    changed = true;
}

void loadLearning() {
    changed = false;
    bool foreign;
    const int count = readLearningFile(foreign);
    // The store finds positions by the root's key; the root keeps its own.
    Position& root = rootPosition();
    const u32 keyLow = root.keyLow, keyHigh = root.keyHigh;
    // A score beyond the score range comes from no search: a damaged file
    // would otherwise have the engine see mates where there are none.
    for (int i = 0; i < count; ++i)
        if (std::abs(learningTable[i].score) <= kInfinity) storeRecord(root, learningTable[i]);
    root.keyLow = keyLow;
    root.keyHigh = keyHigh;
}

void saveLearning() {
    bool foreign;
    int count = readLearningFile(foreign);
    forEachLockedEntry([&count](int side, const LockedEntry& entry) { mergeRecord(count, recordOf(side, entry)); });
    if (count > 0 && (!foreign || keepForeignFileAside())) writeLearningFile(count);
    changed = false;
}

bool learningChanged() { return changed; }

std::string learningScratchFileName() { return std::string(currentEdition().learnFileName) + ".tmp"; }

}  // namespace zelmar
