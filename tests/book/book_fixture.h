#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/game_moves.h"
#include "board/game_record.h"
#include "board/move_text.h"
#include "board/movegen.h"
#include "board/root.h"
#include "book/book_entry.h"
#include "book/opening_book.h"
#include "core/settings.h"
#include "endgame/material_class.h"
#include "search/new_game.h"
#include "shell/engine_state.h"
#include "shell/options.h"
#include "shell/time_control.h"
#include "tests/board/board_fixture.h"
#include "tests/shell/run_engine.h"

namespace zelmar::testing {

// One entry of a fixture book. The position is a FEN, or moves in coordinate
// text played from the start position ("" is the start position itself).
struct BookLine {
    std::string position;
    std::string move;
    int staticWeight = 0;
    u8 learning = 0;
    u8 checkFlip = 0;   // non-zero: the entry belongs to a position whose book key collides
};

// Learning byte from its parts.
constexpr u8 learningByte(int weight, int lossMark = 0, bool win = false) {
    return static_cast<u8>(weight | lossMark << 5 | (win ? 0x80 : 0));
}

// A fresh game record (no annotations left from earlier games) at the start
// position, then `moves` played on the root.
inline Position& playFromStart(const std::string& moves) {
    initTables();
    initMaterialClasses();
    std::memset(static_cast<void*>(gameRecord.entries), 0, sizeof gameRecord.entries);
    setUpNewGame();
    std::istringstream tokens(moves);
    for (std::string token; tokens >> token;) {
        const Move read = readMoveText(token, rootPosition());
        const Move move = findLegalMove(rootPosition(), moveFrom(read), moveTo(read), 0);
        if (move == 0 || !applyGameMove(move)) throw std::string("illegal fixture move: " + token);
    }
    return rootPosition();
}

inline Position& setUpBookPosition(const std::string& position) {
    return position.find('/') != std::string::npos ? setUpFen(position) : playFromStart(position);
}

inline BookEntry bookEntryFor(const BookLine& line) {
    const Position& pos = setUpBookPosition(line.position);
    const Move move = readMoveText(line.move, pos);
    if (move == 0) throw std::string("unreadable fixture move: " + line.move);
    return {bookKey(pos.keyLow, pos.sideToMove), bookMoveWord(moveFrom(move), moveTo(move), line.staticWeight),
            line.learning, static_cast<u8>(bookCheckByte(pos.keyHigh) ^ line.checkFlip)};
}

// A book file: the entry count, then the entries sorted by key as unsigned
// numbers; the entries of one position keep the order they are given in.
inline void writeFixtureBook(const std::string& path, std::vector<BookEntry> entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const BookEntry& a, const BookEntry& b) { return a.key < b.key; });
    std::string bytes(kBookHeaderBytes + entries.size() * kBookEntryBytes, '\0');
    for (int i = 0; i < kBookHeaderBytes; ++i) bytes[i] = static_cast<char>(entries.size() >> (8 * i));
    for (std::size_t i = 0; i < entries.size(); ++i)
        encodeBookEntry(entries[i], reinterpret_cast<u8*>(bytes.data() + kBookHeaderBytes + i * kBookEntryBytes));
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline void writeFixtureBook(const std::string& path, const std::vector<BookLine>& lines) {
    std::vector<BookEntry> entries;
    for (const BookLine& line : lines) entries.push_back(bookEntryFor(line));
    writeFixtureBook(path, entries);
}

// The entries of a book file as they are stored now.
inline std::vector<BookEntry> readFixtureBook(const std::string& path) {
    const std::string bytes = readWholeFile(path).value_or("");
    std::vector<BookEntry> entries;
    for (std::size_t at = kBookHeaderBytes; at + kBookEntryBytes <= bytes.size(); at += kBookEntryBytes)
        entries.push_back(decodeBookEntry(reinterpret_cast<const u8*>(bytes.data() + at)));
    return entries;
}

// The stored learning byte of the entry for `line`'s position and move (its
// weights aside).
inline u8 storedLearning(const std::string& path, const BookLine& line) {
    const BookEntry wanted = bookEntryFor(line);
    for (const BookEntry& entry : readFixtureBook(path))
        if (entry.key == wanted.key && entry.check == wanted.check &&
            (entry.moveWord & kBookSquaresMask) == (wanted.moveWord & kBookSquaresMask))
            return entry.learning;
    ADD_FAILURE() << "no entry for " << line.move << " after '" << line.position << "'";
    return 0;
}

// A temporary folder is the current directory, so the book files of a test live
// there; the options, the engine state, the book announcement and the out-of-book
// ply are put back, and the book is closed, afterwards.
class BookTest : public ::testing::Test {
public:
    void SetUp() override {
        savedSettings = settings;
        savedEngine = engineState;
        savedAnnouncement = bookAnnouncement;
        savedOutOfBookPly = gameRecord.progress.outOfBookPly;
        savedDirectory = std::filesystem::current_path();
        std::filesystem::current_path(folder.path());
        resetSettingsToDefaults();
        shellState.protocolState = kProtocolUci;
    }
    void TearDown() override {
        closeBook();
        resetBookStatus();
        std::filesystem::current_path(savedDirectory);
        settings = savedSettings;
        engineState = savedEngine;
        bookAnnouncement = savedAnnouncement;
        gameRecord.progress.outOfBookPly = savedOutOfBookPly;
        playFromStart("");
    }

    // Sets "Book File" as the interface would and returns the lines it printed.
    static std::string setBookFile(const std::string& name) {
        ::testing::internal::CaptureStdout();
        setOption(("Book File value " + name).c_str());
        return ::testing::internal::GetCapturedStdout();
    }

    // Writes `lines` as "fixture.zbk" and opens it as the book.
    static void openFixtureBook(const std::vector<BookLine>& lines) {
        writeFixtureBook("fixture.zbk", lines);
        setBookFile("fixture.zbk");
    }

    std::string bookPath(const std::string& name = "fixture.zbk") const { return folder.path() + "/" + name; }

protected:
    TemporaryFolder folder;

private:
    EngineSettings savedSettings{};
    EngineState savedEngine{};
    BookAnnouncement savedAnnouncement{};
    i32 savedOutOfBookPly = -1;
    std::filesystem::path savedDirectory;
};

// The pseudo-legal moves of the root, as the search hands them to the book.
inline std::vector<Move> rootMoveList(Position& root) {
    int info = 0;
    const int count = root.inCheck() ? generateEvasions(root, root.sideToMove, 1, 0, info)
                                     : generateAll(root, root.sideToMove, 1, 0);
    std::vector<Move> moves;
    for (int i = 0; i < count; ++i) moves.push_back(root.listStart[1][i].move & 0x7FFF);
    return moves;
}

// The book's choice for the root with the current options; "" for none. A move
// that gives check is followed by "+".
inline std::string bookChoice(Position& root) {
    const std::vector<Move> moves = rootMoveList(root);
    const Move move = chooseBookMove(root, settings.optionFlags, moves);
    if (move == 0) return "";
    std::string text = uciMoveText(move);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return (move & kCheckBit) ? text + "+" : text;
}

}  // namespace zelmar::testing
