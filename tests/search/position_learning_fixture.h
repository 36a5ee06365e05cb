// The position-learning fixture: a learning file in a scratch folder, hand-made
// root results and the file composed byte by byte independently of the writer.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <compare>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board/game_record.h"
#include "board/score.h"
#include "core/option_flags.h"
#include "editions/edition.h"
#include "endgame/material_class.h"
#include "search/position_learning.h"
#include "tests/search/root_search_fixture.h"
#include "tests/shell/run_engine.h"
#include "tests/support/files.h"

namespace zelmar {
namespace {

using testing::playGameMoves;
using testing::readWholeFile;
using testing::TemporaryFolder;
using testing::writeFile;

constexpr Move kE2E4 = makeMove(12, 28, KindQuiet);
constexpr Move kG1F3 = makeMove(6, 21, KindQuiet);
constexpr u32 kRecordBlack = 0x4000;   // a record's flags: the position has Black to move
constexpr const char* kStartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// The line the hand-made root results name as best.
Move bestLine[4] = {0, kE2E4, 0, 0};

// ---- The file as bytes, composed independently of the engine's writer ----------

inline std::string littleEndian(u32 value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i) & 0xFF);
    return out;
}

struct FileRecord {
    u32 keyLow, keyHigh;
    u16 move;
    i16 score;
    u16 age, flags;
};

inline std::string bytesOf(const FileRecord& r) {
    return littleEndian(r.keyLow, 4) + littleEndian(r.keyHigh, 4) + littleEndian(r.move, 2) +
           littleEndian(static_cast<u16>(r.score), 2) + littleEndian(r.age, 2) + littleEndian(r.flags, 2);
}

const std::string kMagicBytes = "\x54\xF3\x85\x4A";

inline std::string learnFile() { return currentEdition().learnFileName; }

inline std::string learnFileBytes() { return readWholeFile(learnFile()).value_or("<no file>"); }

// ---- The table's locked entries -----------------------------------------------

struct Locked {
    int side;
    u32 keyHigh, keyLow, wordA, wordB;
    auto operator<=>(const Locked&) const = default;
};

inline std::vector<Locked> lockedEntries() {
    std::vector<Locked> found;
    forEachLockedEntry(
        [&](int side, const LockedEntry& e) { found.push_back({side, e.keyHigh, e.keyLow, e.wordA, e.wordB}); });
    std::sort(found.begin(), found.end());
    return found;
}

// A locked entry as the file's record would bring it back.
inline void storeRecord(int side, const FileRecord& r) {
    Position& pos = rootPosition();
    const u32 keyLow = pos.keyLow, keyHigh = pos.keyHigh;
    pos.keyLow = r.keyLow;
    pos.keyHigh = r.keyHigh;
    storeTable(pos, side, r.flags & 0x80FF, r.score, r.age, (r.flags >> 8) & 63, 1, r.move);
    pos.keyLow = keyLow;
    pos.keyHigh = keyHigh;
}

inline u32 wordAOf(int score, u32 flags) { return static_cast<u32>(score + 16384) << 16 | flags; }

// What the search driver hands over after its last iteration.
struct RootResult {
    int minimum, maximum, score;
    int depth;   // of the last iteration and of the best move's result
    int state;   // bound state of the final result
};

// Each test works in a folder of its own with a small, empty table and the
// default options (Position Learning and Retain Hash on); the shared state is
// put back afterwards.
class PositionLearning : public ::testing::Test {
protected:
    void SetUp() override {
        savedFolder = std::filesystem::current_path();
        std::filesystem::current_path(folder.path());
        savedSettings = settings;
        savedRoot = rootState;
        savedOutOfBook = gameRecord.progress.outOfBookPly;
        savedTableKb = tableSizeKb();
        resetSettingsToDefaults();
        settings.searchFlags = settings.optionFlags;
        settings.hashSizeKb = allocateTable(1024);
        initTables();
        initMaterialClasses();
        setUpNewGame();
    }
    void TearDown() override {
        std::filesystem::remove(learnFile());
        settings = savedSettings;
        rootState = savedRoot;
        gameRecord.progress.outOfBookPly = savedOutOfBook;
        if (tableSizeKb() != savedTableKb) allocateTable(savedTableKb);
        forget();
        std::filesystem::current_path(savedFolder);
    }

    // Empties the table; without a learning file the load only clears the changed mark.
    static void forget() {
        clearTable(false);
        loadLearning();
    }

    // Hands `r` to the learning as the search driver does after its last iteration.
    static void learn(const RootResult& r) {
        if (gameRecord.progress.outOfBookPly == -1) gameRecord.progress.outOfBookPly = rootPosition().ply - 2;
        rootState.iterationDepth = r.depth;
        rootState.minimumScore = r.minimum;
        rootState.maximumScore = r.maximum;
        rootState.score = r.score;
        rootState.searchState = r.state;
        rootState.count = 1;
        rootState.moves[0] = RootMove{bestLine, 0, static_cast<i16>(r.depth), static_cast<i16>(r.score), 0};
        learnRootResult(rootPosition());
    }

    // Plays `count` knight moves back and forth, so the root ply becomes count + 1.
    static void playPlies(int count) {
        const char* shuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
        for (int i = 0; i < count; ++i) playGameMoves({shuffle[i % 4]});
    }

private:
    TemporaryFolder folder;
    std::filesystem::path savedFolder;
    EngineSettings savedSettings{};
    RootState savedRoot{};
    i32 savedOutOfBook = -1;
    u32 savedTableKb = 0;
};

}  // namespace
}  // namespace zelmar
