#include "book/polyglot_book.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "board/make_move.h"
#include "board/root.h"
#include "book/book_dump.h"
#include "book/book_file.h"
#include "book/pgn_book.h"
#include "endgame/material_class.h"
#include "tests/board/board_fixture.h"

namespace zelmar {
namespace {

constexpr const char* kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Plays coordinate moves on the root position from the start.
Position& playFromStart(const std::string& moves) {
    Position& pos = testing::setUpFen(kStart);
    std::istringstream words(moves);
    for (std::string word; words >> word;) {
        const Move move = readGameMove(pos, word);
        if (!move) throw std::string("illegal move " + word);
        make(pos, move);
    }
    return pos;
}

TEST(PolyglotKey, MatchesThePublishedKeys) {
    struct Case {
        const char* moves;
        u64 key;
    };
    const Case cases[] = {
        {"", 0x463b96181691fc9cULL},
        {"e2e4", 0x823c9b50fd114196ULL},                   // no black pawn can take: no en passant file
        {"e2e4 d7d5", 0x0756b94461c50fb0ULL},
        {"e2e4 d7d5 e4e5", 0x662fafb965db29d4ULL},
        {"e2e4 d7d5 e4e5 f7f5", 0x22a48b5a8e47ff78ULL},    // e5 can take on f6
        {"e2e4 d7d5 e4e5 f7f5 e1e2", 0x652a607ca3f242c1ULL},   // White's rights gone
        {"e2e4 d7d5 e4e5 f7f5 e1e2 e8f7", 0x00fdd303c946bdd9ULL},
    };
    for (const Case& c : cases) EXPECT_EQ(polyglotKey(playFromStart(c.moves)), c.key) << c.moves;
}

// A Polyglot entry as the format stores it: 16 bytes, big-endian.
struct FixtureEntry {
    std::string line;   // the moves that lead to the position
    const char* move;   // the entry's move in Polyglot coordinates (castling e1h1)
    u16 weight;
};

u16 polyglotCoordinates(const char* text) {
    const int fromFile = text[0] - 'a', fromRank = text[1] - '1', toFile = text[2] - 'a', toRank = text[3] - '1';
    return static_cast<u16>(fromRank << 9 | fromFile << 6 | toRank << 3 | toFile);
}

void writePolyglotFixture(const std::filesystem::path& path, const std::vector<FixtureEntry>& fixture) {
    std::vector<std::pair<u64, std::vector<char>>> records;
    for (const FixtureEntry& f : fixture) {
        const u64 key = polyglotKey(playFromStart(f.line));
        const u64 fields[3][2] = {{key, 8}, {polyglotCoordinates(f.move), 2}, {f.weight, 2}};
        std::vector<char> bytes;
        for (const auto& [value, size] : fields)
            for (int i = static_cast<int>(size) - 1; i >= 0; --i) bytes.push_back(static_cast<char>(value >> (8 * i)));
        bytes.resize(16, 0);   // learn field
        records.emplace_back(key, bytes);
    }
    std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::ofstream out(path, std::ios::binary);
    for (const auto& record : records) out.write(record.second.data(), 16);
}

class PolyglotFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // One file per test process: ctest may run the tests side by side.
        path = std::filesystem::temp_directory_path() /
               ("zelmar-polyglot-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".bin");
        writePolyglotFixture(path, {
            {"", "e2e4", 10}, {"", "d2d4", 5}, {"", "g2g4", 0}, {"", "e2e5", 9},   // e2e5 is no move
            {"e2e4", "e7e5", 4}, {"e2e4", "c7c5", 4},
            {"e2e4 e7e5", "g1f3", 1},
            {"e2e4 e7e5 g1f3", "b8c6", 1},
            {"e2e4 e7e5 g1f3 b8c6", "f1c4", 1},
            {"e2e4 e7e5 g1f3 b8c6 f1c4", "f8c5", 1},
            {"e2e4 e7e5 g1f3 b8c6 f1c4 f8c5", "e1h1", 2},
            {"g2g4", "d7d5", 3},   // reached only through a move of weight 0
            {"d2d4 d7d5", "c2c4", 6},   // never reached: no black move after d4
        });
    }
    void TearDown() override { std::filesystem::remove(path); }

    // The book written from the fixture, read back from its file.
    std::vector<BookEntry> bookFromFixture(int maxPly, PolyglotWalk* stats = nullptr) {
        std::vector<PolyglotEntry> polyglot;
        EXPECT_TRUE(loadPolyglotBook(path.string(), polyglot));
        PolyglotWalk walk = walkPolyglotBook(polyglot, maxPly);
        if (stats) *stats = walk;
        const std::filesystem::path bookPath = path.string() + ".zbk";
        EXPECT_TRUE(writeBookFile(bookPath.string(), assembleBook(walk.candidates)));
        std::vector<BookEntry> book;
        EXPECT_TRUE(readBookFile(bookPath.string(), book));
        std::filesystem::remove(bookPath);
        return book;
    }

    std::filesystem::path path;
};

TEST_F(PolyglotFixture, WalkFollowsBookMovesAndMapsWeightsAndCastling) {
    PolyglotWalk stats;
    const std::vector<BookEntry> book = bookFromFixture(7, &stats);
    EXPECT_EQ(stats.positions, 8);
    EXPECT_EQ(stats.skippedMoves, 1);
    EXPECT_TRUE(std::is_sorted(book.begin(), book.end(), [](const BookEntry& a, const BookEntry& b) { return a.key < b.key; }));

    struct Case {
        const char* line;
        const char* listing;   // the dump lines after the heading
    };
    const Case cases[] = {
        {"", "e2e4       7       28     0    0\nd2d4       4       16     0    0\n"},
        {"e2e4", "c7c5       7       28     0    0\ne7e5       7       28     0    0\n"},
        {"e2e4 e7e5 g1f3 b8c6 f1c4 f8c5", "e1g1       7       28     0    0\n"},   // castling as the king's move
        {"g2g4", "d7d5       7       28     0    0\n"},
        {"d2d4 d7d5", ""},
    };
    for (const Case& c : cases) {
        const std::string dump = dumpPosition(book, playFromStart(c.line));
        const std::size_t body = dump.find("win\n");
        EXPECT_EQ(body == std::string::npos ? "" : dump.substr(body + 4), c.listing) << c.line << "\n" << dump;
    }
    EXPECT_EQ(bookSize(book).positions, 8);   // the start, six along the main line, after g4
}

TEST_F(PolyglotFixture, MaxPlyStopsTheWalk) {
    const std::vector<BookEntry> book = bookFromFixture(6);
    const Position& beforeCastling = playFromStart("e2e4 e7e5 g1f3 b8c6 f1c4 f8c5");
    EXPECT_TRUE(positionEntries(book, bookKey(beforeCastling.keyLow, beforeCastling.sideToMove),
                                bookCheckByte(beforeCastling.keyHigh))
                    .empty());
    const Position& sixth = playFromStart("e2e4 e7e5 g1f3 b8c6 f1c4");
    EXPECT_EQ(positionEntries(book, bookKey(sixth.keyLow, sixth.sideToMove), bookCheckByte(sixth.keyHigh)).size(), 1u);
}

// The Debian opening book, when it is installed: every stored start move is legal
// and the engine's book gets its heaviest moves first.
TEST(PolyglotInstalledBook, StartPositionMoves) {
    const char* debianBook = "/usr/share/games/gnuchess/book.bin";
    if (!std::filesystem::exists(debianBook)) GTEST_SKIP() << "gnuchess-book is not installed";
    initTables();
    initMaterialClasses();
    std::vector<PolyglotEntry> polyglot;
    ASSERT_TRUE(loadPolyglotBook(debianBook, polyglot));
    const PolyglotWalk walk = walkPolyglotBook(polyglot, 1);
    EXPECT_EQ(walk.positions, 1);
    EXPECT_EQ(walk.skippedMoves, 0);
    const std::vector<BookEntry> book = assembleBook(walk.candidates);
    ASSERT_GE(book.size(), 2u);
    EXPECT_EQ(book[0].moveWord, bookMoveWord(12, 28, 7));   // e2e4
    EXPECT_EQ(book[1].moveWord & kBookSquaresMask, 11 << 6 | 27);   // d2d4
}

}  // namespace
}  // namespace zelmar
