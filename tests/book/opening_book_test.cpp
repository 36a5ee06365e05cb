#include "book/opening_book.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "board/game_record.h"
#include "book/random.h"
#include "core/option_flags.h"
#include "shell/position_command.h"
#include "tests/book/book_fixture.h"

namespace zelmar {
namespace {

using testing::BookLine;
using testing::BookTest;
using testing::bookChoice;
using testing::learningByte;
using testing::setUpBookPosition;

void useStyle(int style, bool learning) {
    settings.optionFlags = (settings.optionFlags & ~(kOptionBookStyleMask | kOptionBookLearning)) |
                           static_cast<u32>(style) << 5 | (learning ? kOptionBookLearning : 0);
}

// The random states the engine's generator runs through from `seed`.
std::vector<u32> randomStates(u32 seed, int count) {
    randomState = seed;
    std::vector<u32> states = {seed};
    for (int i = 0; i < count; ++i) states.push_back(nextRandom());
    randomState = seed;
    return states;
}

std::string statusLines(const char* status, int positions) {
    return "option name Book Status type string default " + std::string(status) +
           "\noption name Book Positions type combo default " + std::to_string(positions) + " var " +
           std::to_string(positions) + "\n";
}

// "Book File" forgets what the previous book's opening said, opens the new file
// and prints both status lines. Only a file whose size fits its entry count is a
// book; anything else is announced as no book at all, with OwnBook off.
TEST_F(BookTest, BookFileOpensTheBookAndPrintsItsState) {
    testing::writeFixtureBook("three.zbk",
                              std::vector<BookLine>{{"", "e2e4", 7, learningByte(20)}, {"", "d2d4", 1}, {"e2e4", "e7e5", 7}});
    testing::writeFixtureBook("empty.zbk", std::vector<BookEntry>{});
    std::ofstream("nothing.zbk", std::ios::binary);
    std::ofstream("short.zbk", std::ios::binary) << "\x02";
    std::ofstream("two bytes.zbk", std::ios::binary) << std::string("\x01\x00", 2);
    // A header that promises 6 entries where 4 are stored.
    const BookLine e4 = {"", "e2e4", 7, learningByte(20)};
    testing::writeFixtureBook("truncated.zbk", std::vector<BookLine>{e4, e4, e4, e4});
    std::fstream("truncated.zbk", std::ios::binary | std::ios::in | std::ios::out) << "\x06";
    // The largest count with three entries behind it, and a count of -1.
    testing::writeFixtureBook("huge count.zbk", std::vector<BookLine>{e4, e4, e4});
    std::fstream("huge count.zbk", std::ios::binary | std::ios::in | std::ios::out) << "\xFF\xFF\xFF\x7F";
    std::ofstream("negative count.zbk", std::ios::binary) << "\xFF\xFF\xFF\xFF";
    // Three Polyglot entries of 16 bytes for the start position, and noise.
    std::string polyglot;
    for (int i = 0; i < 3; ++i) polyglot += std::string("\x46\x3b\x96\x18\x16\x91\xfc\x9c\x03\x1c\x00\x10\0\0\0\0", 16);
    std::ofstream("book.bin", std::ios::binary) << polyglot;
    std::string noise;
    for (int i = 0; i < 101; ++i) noise += static_cast<char>(i * 97 + 13);
    std::ofstream("noise.zbk", std::ios::binary) << noise;
    std::filesystem::create_directory("folder.zbk");
    struct Case {
        const char* name;
        const char* status;
        int positions;
        bool ownBook;
        const char* startMove;   // the book's move in the start position
    };
    const Case cases[] = {
        {"absent.zbk", "NO BOOK FOUND", 0, false, ""},
        {"three.zbk", "Loaded OK", 3, true, "e2e4"},
        {"empty.zbk", "Loaded OK", 0, true, ""},
        {"nothing.zbk", "NO BOOK FOUND", 0, false, ""},
        {"short.zbk", "NO BOOK FOUND", 0, false, ""},
        {"two bytes.zbk", "NO BOOK FOUND", 0, false, ""},
        {"truncated.zbk", "NO BOOK FOUND", 0, false, ""},
        {"huge count.zbk", "NO BOOK FOUND", 0, false, ""},
        {"negative count.zbk", "NO BOOK FOUND", 0, false, ""},
        {"book.bin", "NO BOOK FOUND", 0, false, ""},
        {"noise.zbk", "NO BOOK FOUND", 0, false, ""},
        {"folder.zbk", "NO BOOK FOUND", 0, false, ""},
        {"three.zbk", "Loaded OK", 3, true, "e2e4"},
        {"absent.zbk", "NO BOOK FOUND", 0, false, ""},
    };
    for (const Case& c : cases) {
        settings.optionFlags ^= kOptionOwnBook;   // whatever it was, the opening decides
        EXPECT_EQ(setBookFile(c.name), statusLines(c.status, c.positions)) << c.name;
        EXPECT_EQ((settings.optionFlags & kOptionOwnBook) != 0, c.ownBook) << c.name;
        EXPECT_EQ(bookChoice(setUpBookPosition("")), c.startMove) << c.name;
    }
    EXPECT_EQ(testing::readWholeFile("book.bin"), polyglot) << "a file that is no book is only read";
}

// A book that can only be read still gives moves, but learning never writes it.
TEST_F(BookTest, ReadOnlyBookPlaysButIsNeverWritten) {
    testing::writeFixtureBook("fixture.zbk", std::vector<BookLine>{{"", "e2e4", 7, learningByte(20)}});
    const std::string before = testing::readWholeFile(bookPath()).value();
    ASSERT_EQ(chmod(bookPath().c_str(), 0444), 0);
    if (access(bookPath().c_str(), W_OK) == 0) GTEST_SKIP() << "this user may write read-only files";

    EXPECT_EQ(setBookFile("fixture.zbk"), statusLines("READ ONLY BOOK - NO LEARNING", 1));
    EXPECT_TRUE(settings.optionFlags & kOptionOwnBook);
    Position& start = setUpBookPosition("");
    EXPECT_EQ(bookChoice(start), "e2e4");
    BookLookup hit = lookupBook(bookKey(start.keyLow, White));
    ASSERT_TRUE(hit.found);
    hit.entry->learning = learningByte(31, 0, true);
    EXPECT_FALSE(writeBookEntry(hit.index, *hit.entry));
    EXPECT_EQ(testing::readWholeFile(bookPath()).value(), before);
}

// Which entries each Book Style considers, by weight class: 1 and up for Wild,
// 2 for Wide, 3 for Varied and Tournament. The weight is the learned weight with
// Book Learning on, four times the static weight otherwise. A candidate draws
// two random numbers in Wild and one in the other styles; other entries draw none.
TEST_F(BookTest, EachStyleConsidersItsWeightClasses) {
    struct Case {
        int style;
        bool learning;
        int staticWeight;
        int learned;
        int draws;   // 0: not a candidate, no move
    };
    const Case cases[] = {
        {kBookWild, false, 0, 31, 0},       {kBookWild, false, 1, 0, 2},   {kBookWild, true, 7, 3, 0},
        {kBookWild, true, 0, 4, 2},         {kBookWide, false, 1, 31, 0},  {kBookWide, false, 2, 0, 1},
        {kBookWide, true, 7, 7, 0},         {kBookWide, true, 0, 8, 1},    {kBookVaried, false, 2, 31, 0},
        {kBookVaried, false, 3, 0, 1},      {kBookVaried, true, 7, 11, 0}, {kBookVaried, true, 0, 12, 1},
        {kBookTournament, false, 2, 31, 0}, {kBookTournament, false, 3, 0, 1},
        {kBookTournament, true, 7, 11, 0},  {kBookTournament, true, 0, 12, 1},
    };
    for (const Case& c : cases) {
        openFixtureBook({{"", "e2e4", c.staticWeight, learningByte(c.learned)}});
        useStyle(c.style, c.learning);
        const std::vector<u32> states = randomStates(12345, 2);
        EXPECT_EQ(bookChoice(setUpBookPosition("")), c.draws ? "e2e4" : "")
            << c.style << " " << c.learning << " " << c.staticWeight << " " << c.learned;
        EXPECT_EQ(randomState, states[c.draws]) << c.style << " " << c.staticWeight << " " << c.learned;
    }
    // No style at all, or OwnBook off: the book is not asked.
    for (const u32 off : {kOptionBookStyleMask, kOptionOwnBook}) {
        openFixtureBook({{"", "e2e4", 7, learningByte(31)}});
        settings.optionFlags &= ~off;
        EXPECT_EQ(bookChoice(setUpBookPosition("")), "") << off;
    }
}

// The value of an entry in each style, from the random numbers it draws in turn.
u64 styleValue(int style, const BookLine& line, bool learning, const std::vector<u32>& draws, int& used) {
    const u64 w = learning ? bookLearnedWeight(line.learning) : 4u * line.staticWeight;
    const int weightClass = static_cast<int>(w >> 2);
    switch (style) {
    case kBookWild: {
        if (weightClass < 1) return 0;
        const u64 first = draws[used++] & 15, second = draws[used++] & 127;
        return (first + w) * (second + 1);
    }
    case kBookWide:
        return weightClass < 2 ? 0 : ((draws[used++] & 255) + 1) * w;
    case kBookVaried:
        return weightClass < 3 ? 0 : ((draws[used++] & 7) + 1) * w;
    default: {
        if (weightClass < 3) return 0;
        u64 base = (256u << weightClass) * (4 + (w & 3));
        if (learning && bookWinMark(line.learning)) base *= 2;
        if (learning) base >>= std::vector<int>{0, 1, 2, 4}[bookLossMark(line.learning)];
        return ((draws[used++] & 63) + 1) * base;
    }
    }
}

// Over many random states, every style picks the entry of highest value (the
// first of equal ones) and draws exactly the numbers its candidates need.
TEST_F(BookTest, EachStylePicksTheEntryOfHighestValue) {
    struct Case {
        int style;
        bool learning;
        std::vector<BookLine> lines;
    };
    const std::vector<Case> cases = {
        {kBookWild, false, {{"", "e2e4", 1}, {"", "d2d4", 3}, {"", "g1f3", 0}, {"", "c2c4", 7}}},
        {kBookWide, false, {{"", "e2e4", 2}, {"", "d2d4", 7}, {"", "g1f3", 1}, {"", "c2c4", 4}}},
        {kBookVaried,
         true,
         {{"", "e2e4", 0, learningByte(12)}, {"", "d2d4", 7, learningByte(12)}, {"", "g1f3", 7, learningByte(11)},
          {"", "c2c4", 0, learningByte(31)}}},
        // Base values 1024 and 8192.
        {kBookTournament, true, {{"", "e2e4", 0, learningByte(16, 3)}, {"", "d2d4", 0, learningByte(12)}}},
        // Base values 4096, 2048, 16384, 14336 and 1024.
        {kBookTournament,
         true,
         {{"", "e2e4", 0, learningByte(12, 1)},
          {"", "d2d4", 0, learningByte(12, 2)},
          {"", "g1f3", 0, learningByte(12, 0, true)},
          {"", "c2c4", 0, learningByte(15)},
          {"", "b2b3", 0, learningByte(12, 3, true)}}},
        {kBookTournament,
         false,
         {{"", "e2e4", 3, learningByte(31, 3)}, {"", "d2d4", 5}, {"", "g1f3", 7, learningByte(0, 0, true)},
          {"", "c2c4", 4}}},
    };
    for (const Case& c : cases) {
        openFixtureBook(c.lines);
        useStyle(c.style, c.learning);
        std::set<std::string> winners;
        for (u32 seed = 0; seed < 300; ++seed) {
            const std::vector<u32> states = randomStates(seed * 2654435761u, 12);
            const std::vector<u32> draws(states.begin() + 1, states.end());
            int used = 0;
            u64 best = 0;
            std::string expected;
            for (const BookLine& line : c.lines) {
                const u64 value = styleValue(c.style, line, c.learning, draws, used);
                if (value > best) {
                    best = value;
                    expected = line.move;
                }
            }
            ASSERT_EQ(bookChoice(setUpBookPosition("")), expected) << "style " << c.style << " seed " << seed;
            ASSERT_EQ(randomState, states[used]) << "style " << c.style << " seed " << seed;
            winners.insert(expected);
        }
        EXPECT_GT(winners.size(), 1u) << "style " << c.style << ": chance never decided";
    }
}

// Two entries of equal value: the one stored first is played, in either order.
// In "Varied" a weight of 12 ties with a weight of 24 when its chance factor
// ((r AND 7) + 1) is twice as large.
TEST_F(BookTest, TiesKeepTheEarlierEntry) {
    struct Case {
        BookLine first, second;
    };
    const Case cases[] = {{{"", "e2e4", 3}, {"", "d2d4", 6}}, {{"", "d2d4", 6}, {"", "e2e4", 3}}};
    for (const Case& c : cases) {
        u32 seed = 0;
        const auto tied = [&](u32 s) {
            const std::vector<u32> states = randomStates(s, 2);
            return ((states[1] & 7) + 1) * c.first.staticWeight == ((states[2] & 7) + 1) * c.second.staticWeight;
        };
        while (seed < 1000 && !tied(seed)) ++seed;
        ASSERT_LT(seed, 1000u) << "no tie found";
        openFixtureBook({c.first, c.second});
        useStyle(kBookVaried, false);
        randomState = seed;
        EXPECT_EQ(bookChoice(setUpBookPosition("")), c.first.move);
    }
}

// Entries whose key matches but whose check byte does not belong to another
// position: they are neither played nor do they draw random numbers.
TEST_F(BookTest, EntriesOfACollidingPositionAreSkipped) {
    struct Case {
        std::vector<BookLine> lines;
        const char* move;
        int draws;
    };
    const Case cases[] = {
        {{{"", "e2e4", 7, 0, 0x01}, {"", "d2d4", 3}}, "d2d4", 1},
        {{{"", "d2d4", 3}, {"", "e2e4", 7, 0, 0x80}}, "d2d4", 1},
        {{{"", "e2e4", 7, 0, 0xFF}}, "", 0},
    };
    for (const Case& c : cases) {
        openFixtureBook(c.lines);
        useStyle(kBookTournament, false);
        const std::vector<u32> states = randomStates(777, 2);
        EXPECT_EQ(bookChoice(setUpBookPosition("")), c.move);
        EXPECT_EQ(randomState, states[c.draws]) << c.move;
    }
}

// A position with more entries than the read window: the binary search hits the
// middle of its 60 entries (index 50 of 100), and only the 20 entries before the
// hit and the 19 after it are seen.
TEST_F(BookTest, OnlyTheWindowAroundTheHitIsSeen) {
    const BookEntry start = testing::bookEntryFor({"", "a2a3", 0});
    ASSERT_GT(start.key, 100u);
    ASSERT_LT(start.key, 0xFFFFFF00u);
    for (const int candidate : {0, 9, 10, 49, 50, 59}) {
        std::vector<BookEntry> entries;
        for (u32 i = 0; i < 20; ++i) {
            entries.push_back({start.key - 1 - i, start.moveWord, 0, 0});
            entries.push_back({start.key + 1 + i, start.moveWord, 0, 0});
        }
        for (int i = 0; i < 60; ++i)
            entries.push_back(i == candidate ? testing::bookEntryFor({"", "e2e4", 7}) : start);
        testing::writeFixtureBook("fixture.zbk", entries);
        setBookFile("fixture.zbk");
        useStyle(kBookTournament, false);

        const BookLookup hit = lookupBook(start.key);
        ASSERT_TRUE(hit.found);
        EXPECT_EQ(hit.index, 30);
        EXPECT_EQ(bookBufferEnd() - hit.entry, 40);
        const bool seen = candidate >= 10 && candidate < 50;
        EXPECT_EQ(bookChoice(setUpBookPosition("")), seen ? "e2e4" : "") << "entry " << candidate;
    }
}

// Book moves that would repeat a position of the game, leave the king attacked
// or are no move at all are never played, even as the only entry; a move that
// gives check comes with the check mark.
TEST_F(BookTest, PlaysOnlyLegalMovesThatRepeatNothing) {
    const std::string shuffled = "e2e4 e7e5 g1f3 b8c6 f3g1 c6b8";   // back to the position after 1.e4 e5
    const std::string pinned = "4r1k1/8/8/8/8/8/4R3/4K3 w - - 0 1";
    struct Case {
        std::string position;
        const char* move;
        const char* played;
    };
    const Case cases[] = {
        {shuffled, "g1f3", ""},
        {shuffled, "b1c3", "b1c3"},
        {pinned, "e2d2", ""},
        {pinned, "e2e3", "e2e3"},
        {"", "e2e5", ""},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", "a1a8+"},
    };
    for (const Case& c : cases) {
        openFixtureBook({{c.position, c.move, 7}});
        useStyle(kBookTournament, false);
        EXPECT_EQ(bookChoice(setUpBookPosition(c.position)), c.played) << c.position << " " << c.move;
    }
}

// After a book hit at ply 10 the book is asked up to ply 18 and not from ply 19
// on; every hit moves the out-of-book ply to the root's ply.
TEST_F(BookTest, BookIsAskedUntilEightPliesAfterTheLastHit) {
    const std::vector<std::string> game = {"e2e4", "e7e5", "d2d4", "d7d5", "c2c4", "c7c5", "b2b4",
                                           "b7b5", "a2a4", "a7a5", "f2f4", "f7f5", "g2g4", "g7g5",
                                           "h2h4", "h7h5", "b1c3", "b8c6", "g1f3"};
    const auto movesBefore = [&](int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += game[i] + " ";
        return text;
    };
    std::vector<BookLine> lines;
    for (const int count : {10, 17, 18}) lines.push_back({movesBefore(count), game[count], 7});
    openFixtureBook(lines);
    useStyle(kBookTournament, false);

    struct Case {
        int movesPlayed;   // the root's ply is one more
        bool asked;
    };
    for (const Case c : {Case{10, true}, Case{17, true}, Case{18, false}}) {
        Position& root = setUpBookPosition(movesBefore(c.movesPlayed));
        gameRecord.progress.outOfBookPly = 10;
        EXPECT_EQ(bookChoice(root), c.asked ? game[c.movesPlayed] : "") << "ply " << root.ply;
        EXPECT_EQ(gameRecord.progress.outOfBookPly, c.asked ? root.ply : 10) << "ply " << root.ply;
    }
}

// When the interface resends a game, a replayed book move of the engine keeps
// the book in play from the ply after it.
TEST_F(BookTest, ReplayedBookMoveSetsTheOutOfBookPly) {
    const u32 savedLow = gameRecord.progress.firstSearchKeyLow, savedHigh = gameRecord.progress.firstSearchKeyHigh;
    gameRecord.progress.firstSearchKeyLow = gameRecord.progress.firstSearchKeyHigh = 0;
    for (const u16 flags : {static_cast<u16>(kRecordHasEval | kRecordBookMove), kRecordHasEval}) {
        testing::playFromStart("e2e4");
        gameRecord.entries[2].flags |= flags;
        takeBackGameMove();
        positionCommand("startpos moves e2e4 e7e5");
        EXPECT_EQ(gameRecord.progress.outOfBookPly, (flags & kRecordBookMove) ? 2 : -1) << flags;
    }
    gameRecord.progress.firstSearchKeyLow = savedLow;
    gameRecord.progress.firstSearchKeyHigh = savedHigh;
}

}  // namespace
}  // namespace zelmar
