#include "shell/position_command.h"

#include <gtest/gtest.h>

#include "board/game_record.h"
#include "board/root.h"
#include "board/tables.h"

namespace zelmar {
namespace {

class PositionCommand : public ::testing::Test {
protected:
    void SetUp() override { initTables(); }
};

TEST_F(PositionCommand, StartposSetsUpANewGameInAnyLetterCase) {
    for (const char* text : {"startpos", "StartPos moves e2e4", "STARTPOS"}) {
        SCOPED_TRACE(text);
        gameRecord.plyCount = 9;
        gameRecord.lastIndex = 9;
        gameRecord.sideToMove = Black;
        gameRecord.moveNumberOffset = 17;
        gameRecord.setUpPosition = true;
        positionCommand(text);
        EXPECT_EQ(gameRecord.plyCount, 1);
        EXPECT_EQ(gameRecord.lastIndex, 1);
        EXPECT_EQ(gameRecord.sideToMove, White);
        EXPECT_EQ(gameRecord.moveNumberOffset, 0);
        EXPECT_FALSE(gameRecord.setUpPosition);
        EXPECT_EQ(rootPosition().sideToMove, White);
        EXPECT_EQ(rootPosition().pieceType[4], King);
        EXPECT_EQ(rootPosition().pieceType[59], Queen);
    }
}

TEST_F(PositionCommand, OtherTextLeavesThePositionAlone) {
    positionCommand("startpos");
    gameRecord.plyCount = 5;
    for (const char* text : {"startposition", "", "moves"}) {
        SCOPED_TRACE(text);
        positionCommand(text);
        EXPECT_EQ(gameRecord.plyCount, 5);
    }
}

// A command that repeats less than two thirds of the previous text begins another
// game, once the game in the record has at least two moves and no "ucinewgame"
// announced the new game already.
TEST_F(PositionCommand, RecognisesACommandThatBeginsAnotherGame) {
    struct Case {
        const char* name;
        const char* previous;
        const char* text;
        int lastIndex;
        bool announced;
        bool another;
    };
    const Case cases[] = {
        {"game goes on", "startpos moves e2e4 e7e5", "startpos moves e2e4 e7e5 g1f3 b8c6", 3, false, false},
        {"same text resent", "startpos moves e2e4 e7e5", "startpos moves e2e4 e7e5", 3, false, false},
        // 15 common characters: 15 * 3 / 2 = 22 < 24
        {"different moves", "startpos moves e2e4 e7e5", "startpos moves d2d4", 3, false, true},
        // 16 common characters of 24: 16 * 3 / 2 = 24, not less
        {"exactly two thirds repeated", "startpos moves e2e4 e7e5", "startpos moves e3e4", 3, false, false},
        {"fewer than two moves in the record", "startpos moves e2e4 e7e5", "startpos moves d2d4", 2, false, false},
        {"ucinewgame came first", "startpos moves e2e4 e7e5", "startpos moves d2d4", 3, true, false},
        {"case counts", "startpos moves e2e4 e7e5", "STARTPOS moves e2e4 e7e5", 3, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        positionCommand(c.previous);
        if (c.announced) noteNewGame();
        gameRecord.lastIndex = c.lastIndex;
        EXPECT_EQ(beginsAnotherGame(c.text), c.another);
    }
}

TEST_F(PositionCommand, PositionClearsTheAnnouncedNewGame) {
    positionCommand("startpos moves e2e4 e7e5");
    noteNewGame();
    positionCommand("startpos moves e2e4 e7e5");
    gameRecord.lastIndex = 3;
    EXPECT_TRUE(beginsAnotherGame("startpos moves d2d4"));
}

}  // namespace
}  // namespace zelmar
