#include "book/book_learning.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/option_flags.h"
#include "shell/game_log.h"
#include "tests/book/book_fixture.h"

namespace zelmar {
namespace {

using testing::BookLine;
using testing::BookTest;
using testing::learningByte;

// 1.e4 e5 2.Nf3 Nc6 3.Bb5 a6 4.Ba4 Nf6 5.O-O Be7 6.Re1 b5 7.Bb3 d6 8.c3 O-O
// 9.h3 Nb8 10.d4 Nbd7: White's moves stand in the even game-record entries 2..20,
// Black's in the odd ones 3..21.
const std::string kGame =
    "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7 f1e1 b7b5 a4b3 d7d6 c2c3 e8g8 h2h3 c6b8 d2d4 b8d7";

// The engine's three book moves for each colour: the position before, the move
// played and the alternative the book offered there.
struct BookMove {
    const char* position;
    const char* played;
    const char* alternative;
};
const BookMove kWhiteBook[3] = {{"", "e2e4", "d2d4"},
                                {"e2e4 e7e5", "g1f3", "b1c3"},
                                {"e2e4 e7e5 g1f3 b8c6", "f1b5", "f1c4"}};
const BookMove kBlackBook[3] = {{"e2e4", "e7e5", "c7c5"},
                                {"e2e4 e7e5 g1f3", "b8c6", "g8f6"},
                                {"e2e4 e7e5 g1f3 b8c6 f1b5", "a7a6", "g8f6"}};

constexpr u8 W(int weight, int loss = 0) { return learningByte(weight, loss, true); }
constexpr u8 L(int weight, int loss = 0) { return learningByte(weight, loss); }

struct Case {
    const char* name;
    int finalEval;                       // the engine's last evaluation, its own view
    std::vector<u8> after;               // learning bytes of its book moves, first to last
    std::vector<u8> alternatives = {L(8), L(8), L(8)};
    std::vector<u8> before = {L(20), L(16), L(14)};
    int engine = White;
    std::function<int(int)> afterBook = nullptr;   // its evaluation k moves after the book; neutral when empty
    std::function<void()> change = [] {};
};

// A game the engine played with three book moves, six moves after the book and
// a last evaluation; then the game ends and the book file is read back.
void playAndLearn(const Case& c, BookTest& test) {
    const BookMove* book = c.engine == White ? kWhiteBook : kBlackBook;
    std::vector<BookLine> lines;
    for (int i = 0; i < 3; ++i) {
        lines.push_back({book[i].position, book[i].played, 3, c.before[i]});
        lines.push_back({book[i].position, book[i].alternative, 3, c.alternatives[i]});
    }
    BookTest::openFixtureBook(lines);

    testing::playFromStart(kGame);
    const int first = c.engine == White ? 2 : 3;   // entry of the first book move
    for (int i = 0; i < 3; ++i) {
        gameRecord.entries[first + 2 * i].flags |= kRecordHasEval | kRecordBookMove;
        gameRecord.entries[first + 2 * i].score = 2;
    }
    for (int k = 0; k < 6; ++k) {
        // Neutral: halfway between the bars that make the outcome better or worse.
        const int neutral = (c.engine == White ? 0 : -64) + 16 * k;
        GameRecordEntry& entry = gameRecord.entries[first + 6 + 2 * k];
        entry.flags |= kRecordHasEval;
        entry.score = static_cast<i16>(c.afterBook ? c.afterBook(k) : neutral);
    }
    GameRecordEntry& last = gameRecord.entries[first + 18];
    last.flags |= kRecordHasEval;
    last.score = static_cast<i16>(c.finalEval);
    c.change();
    endGame();

    for (int i = 0; i < 3; ++i) {
        const std::string path = test.bookPath();
        EXPECT_EQ(+testing::storedLearning(path, {book[i].position, book[i].played}), +c.after[i])
            << c.name << ": book move " << i + 1;
        EXPECT_EQ(+testing::storedLearning(path, {book[i].position, book[i].alternative}), +c.alternatives[i])
            << c.name << ": alternative " << i + 1;
    }
}

// How a game ends teaches the engine's book moves, from the last one backwards:
// a win raises their weight by 2 and marks the win, a loss lowers it by 4 (never
// below 12) with loss mark 3, a draw lowers it by 1. Where the engine had a
// playable alternative the lesson for the earlier moves weakens, and a loss is
// passed on one level lower unless every alternative lost as well.
TEST_F(BookTest, FinishedGamesTeachTheBookMovesPlayed) {
    const std::vector<u8> untouched = {L(20), L(16), L(14)};
    const std::vector<Case> cases = {
        {"won", 300, {W(22), W(18), W(16)}},
        {"won, alternative above the new weight", 300, {W(20), W(16), W(16)}, {L(8), L(8), L(24)}},
        {"won, every alternative won too", 300, {W(21), W(17), W(16)}, {L(8), L(8), W(24)}},
        {"lost", -300, {L(16, 3), L(12, 3), L(12, 3)}},
        {"lost, alternative above the new weight", -300, {L(18, 2), L(14, 2), L(12, 3)}, {L(8), L(8), L(24)}},
        {"lost, alternative below the new weight", -300, {L(17, 2), L(13, 2), L(20, 3)}, {L(8), L(8), L(12)},
         {L(20), L(16), L(24)}},
        {"lost, every alternative lost too", -300, {L(17, 3), L(13, 3), L(12, 3)}, {L(8), L(8), L(24, 3)}},
        {"drawn", 0, {L(19), L(15), L(13)}},
        {"drawn, playable alternative", 0, {L(20), L(16), L(13)}, {L(8), L(8), L(20)}},
        // Where the outcome lies: more than 256 wins, less than 96 either way draws.
        {"256", 256, untouched},
        {"257", 257, {W(22), W(18), W(16)}},
        {"-256", -256, untouched},
        {"-257", -257, {L(16, 3), L(12, 3), L(12, 3)}},
        {"95", 95, {L(19), L(15), L(13)}},
        {"-95", -95, {L(19), L(15), L(13)}},
        {"96", 96, untouched},
        // The engine's own judgement of its first six moves out of the book.
        {"unclear, good play after the book", 150, {L(26), L(22), L(20)}, {L(8), L(8), L(8)},
         {L(20), L(16), L(14)}, White, [](int) { return 300; }},
        {"won, bad play after the book", 300, {L(16), L(12), L(12)}, {L(8), L(8), L(8)}, {L(20), L(16), L(14)},
         White, [](int) { return -200; }},
        {"Black won", 300, {W(22), W(18), W(16)}, {L(8), L(8), L(8)}, {L(20), L(16), L(14)}, Black},
        {"Black drawn, Black's lower bar", 0, {L(19), L(15), L(13)}, {L(8), L(8), L(8)}, {L(20), L(16), L(14)},
         Black, [](int k) { return -100 + 16 * k; }},
        // Games that teach nothing.
        {"Varied book", 300, untouched, {L(8), L(8), L(8)}, {L(20), L(16), L(14)}, White, {},
         [] { settings.optionFlags = (settings.optionFlags & ~kOptionBookStyleMask) | kBookVaried << 5; }},
        {"Forward Pruning 7", 300, untouched, {L(8), L(8), L(8)}, {L(20), L(16), L(14)}, White, {},
         [] { settings.forwardPruning = 7 * 16; }},
        {"Selectivity 1", 300, untouched, {L(8), L(8), L(8)}, {L(20), L(16), L(14)}, White, {},
         [] { settings.optionFlags = (settings.optionFlags & ~kSelectivityMask) | 1u << kSelectivityShift; }},
        {"limited strength", 300, untouched, {L(8), L(8), L(8)}, {L(20), L(16), L(14)}, White, {},
         [] { settings.speedLimit = 1000; }},
        {"engine played both sides", 300, untouched, {L(8), L(8), L(8)}, {L(20), L(16), L(14)}, White, {},
         [] { gameRecord.entries[3].flags |= kRecordHasEval; }},
        {"no evaluation in the last two moves", 300, untouched, {L(8), L(8), L(8)}, {L(20), L(16), L(14)}, White,
         {}, [] { gameRecord.entries[20].flags &= static_cast<u16>(~kRecordHasEval); }},
    };
    for (const Case& c : cases) {
        settings.fileFlags &= ~kFileAutoSavePgn;
        playAndLearn(c, *this);
        resetSettingsToDefaults();
    }
}

}  // namespace
}  // namespace zelmar
