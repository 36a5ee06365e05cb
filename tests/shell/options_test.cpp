/*
 * Tests the shell's option handling: the "uci" answer that announces every option with its type,
 * range and current value, and the "setoption" commands that change the engine settings. The
 * OptionsTest fixture gives send(), which runs one command line and returns the printed lines, and
 * announced(), which returns one option's line without its "option name " prefix. Most cases reset
 * the shared `settings` and `engineState` first, then compare the whole settings record, so a
 * command that touches the wrong field or bit also fails. Further cases cover how the hash options
 * treat stored table entries, how strength limiting sets speed and threads, and how position
 * set-up decides the Chess960 bit.
 */
#include "shell/options.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "board/root.h"
#include "core/option_flags.h"
#include "search/new_game.h"
#include "search/transposition_table.h"
#include "tests/board/board_fixture.h"
#include "tests/shell/options_fixture.h"

namespace zelmar {
namespace {

using testing::OptionsTest;

// The answer must match line for line: the identity lines, every option in this order with its
// default, then "uciok".
TEST_F(OptionsTest, UciAnswerListsEveryOptionInOrder) {
    const std::vector<std::string> expected = {
        "id name ZELMAR 12 MP",
        "id author the ZELMAR team",
        "option name Ponder type check default true",
        "option name Core Threads type spin min 1 max 4 default 4",
        "option name OwnBook type check default false",
        "option name Book File type string default Z12MPBook.zbk",
        "option name Book Status type string default NO BOOK FOUND",
        "option name Book Positions type combo default 0 var 0",
        "option name Book Style type combo default Tournament var Wild var Wide var Varied var Tournament",
        "option name Book Learning type check default true",
        "option name Position Learning type check default true",
        "option name Hash type spin min 1 max 2048 default 16",
        "option name Clear Hash type button",
        "option name Retain Hash type check default true",
        "option name Use Tablebases type check default true",
        "option name Tablebase Depth type spin min 0 max 7 default 4",
        "option name NalimovCache type spin min 1 max 256 default 1",
        "option name NalimovPath type string default ",
        "option name Zelmar Draw Value type spin min -100 max 100 default 0",
        "option name Playing Style type combo default Active var Active var Aggressive var Solid",
        "option name Selectivity type spin min 0 max 7 default 7",
        "option name Forward Pruning type spin min 0 max 16 default 10",
        "option name Threat Depth type spin min 0 max 7 default 5",
        "option name Smart Search type check default true",
        "option name Futility type check default true",
        "option name Sharpen PV type check default false",
        "option name Optimistic Search type check default true",
        "option name Combinations type check default false",
        "option name Extend Search type check default true",
        "option name Hyper-Modern Play type check default true",
        "option name Swindle type check default true",
        "option name GUI Time Lag type check default false",
        "option name Verbose UCI type check default false",
        "option name AutoSave PGN type check default true",
        "option name UCI_Elo type spin min 1250 max 2900 default 2285",
        "option name UCI_LimitStrength type check default false",
        "option name UCI_Chess960 type check default false",
        "option name MultiPV type spin min 1 max 127 default 1",
        "option name UCI_EngineAbout type string default ZELMAR 12 MP by the ZELMAR team",
        "uciok",
    };
    const std::vector<std::string> answer = send("uci");
    // The sizes are checked first so that the loop below never indexes past the end of the answer.
    ASSERT_EQ(answer.size(), expected.size());
    // The index in the message shows which announcement differs.
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(answer[i], expected[i]) << "line " << i;
}

// A second "uci" shows the values set since; the lines of a few options always
// read the same.
TEST_F(OptionsTest, UciAnswerShowsCurrentValues) {
    // Ponder, GUI Time Lag, AutoSave PGN and UCI_LimitStrength are moved away from their defaults
    // here, yet the cases below still expect their first lines; Core Threads is never set and must
    // still read 4.
    for (const char* command :
         {"setoption name Book Style value Varied", "setoption name Playing Style value Aggressive",
          "setoption name Selectivity value 2", "setoption name Forward Pruning value 3",
          "setoption name Threat Depth value 1", "setoption name Tablebase Depth value 6",
          "setoption name NalimovCache value 32", "setoption name NalimovPath value /tb/a b",
          "setoption name MultiPV value 3", "setoption name Combinations value true",
          "setoption name UCI_Elo value 2000",
          "setoption name Ponder value false", "setoption name GUI Time Lag value true",
          "setoption name AutoSave PGN value false", "setoption name UCI_LimitStrength value true"})
        send(command);
    struct Case {
        const char* name;
        const char* line;
    };
    // A combo shows the chosen value as its default and keeps its var list unchanged. NalimovPath
    // keeps the space inside "/tb/a b", so a string value runs to the end of the command.
    const Case cases[] = {
        {"Book Style", "Book Style type combo default Varied var Wild var Wide var Varied var Tournament"},
        {"Playing Style", "Playing Style type combo default Aggressive var Active var Aggressive var Solid"},
        {"Selectivity", "Selectivity type spin min 0 max 7 default 2"},
        {"Forward Pruning", "Forward Pruning type spin min 0 max 16 default 3"},
        {"Threat Depth", "Threat Depth type spin min 0 max 7 default 1"},
        {"Tablebase Depth", "Tablebase Depth type spin min 0 max 7 default 6"},
        {"NalimovCache", "NalimovCache type spin min 1 max 256 default 32"},
        {"NalimovPath", "NalimovPath type string default /tb/a b"},
        {"MultiPV", "MultiPV type spin min 1 max 127 default 3"},
        {"Combinations", "Combinations type check default true"},
        {"UCI_Elo", "UCI_Elo type spin min 1250 max 2900 default 2000"},
        {"Core Threads", "Core Threads type spin min 1 max 4 default 4"},
        {"Ponder", "Ponder type check default true"},
        {"GUI Time Lag", "GUI Time Lag type check default false"},
        {"AutoSave PGN", "AutoSave PGN type check default true"},
        {"UCI_LimitStrength", "UCI_LimitStrength type check default false"},
    };
    // announced() returns the line without its "option name " prefix, so the expected text starts
    // with the name.
    for (const Case& c : cases) EXPECT_EQ(announced(c.name), c.line);
}

// One check for the announcement and "setoption" together: a name announced but
// not settable, a setter that misses its announced range or a line that does not
// show what was set all fail here.
TEST_F(OptionsTest, EveryAnnouncedOptionTakesANewValue) { expectEveryAnnouncedOptionTakesANewValue(); }

// Every option value the draw value can hold is announced as it was set, although
// it is kept in the engine's score units.
TEST_F(OptionsTest, DrawValueIsAnnouncedAsSet) {
    // The loop also covers -128..-101 and 101..128, outside the announced spin range of -100..100;
    // the setter accepts these, and their announcement must still read back the number that was
    // set.
    for (int value = -128; value <= 128; ++value) {
        send("setoption name Zelmar Draw Value value " + std::to_string(value));
        // Values are stored in score units: 50 is kept as -64 and 128 as -163 (see the next test),
        // so each announcement must turn the stored value back into the number set. ASSERT stops
        // at the first mismatch rather than reporting every later value.
        ASSERT_EQ(announced("Zelmar Draw Value"),
                  "Zelmar Draw Value type spin min -100 max 100 default " + std::to_string(value));
    }
}

// Everything a "setoption" can change, so that a case also catches a change of
// the wrong field or bit.
std::string describe(const EngineSettings& s, i32 threadsInUse) {
    // Flags print in hex so that a wrong bit is easy to spot. int{} prints multiPv as a number
    // even if it has a character type.
    std::ostringstream out;
    out << std::hex << "flags 0x" << s.optionFlags << " files 0x" << s.fileFlags << std::dec
        << " threat " << s.threatDepth << " pruning " << s.forwardPruning << " tbDepth " << s.tablebaseDepth
        << " draw " << s.drawValue << " multiPv " << int{s.multiPv} << " hashKb " << s.hashSizeKb
        << " tbCache " << s.tablebaseCacheSize << " tbPath [" << s.tablebasePath << "] book [" << s.bookFileName
        << "] elo " << s.eloValue << " " << s.eloMinimum << ".." << s.eloMaximum << " speed " << s.speedLimit
        << " threads " << threadsInUse;
    return out.str();
}

// Each case starts from the fixture's default settings with 4 threads, so any difference after the
// command comes from that command alone.
TEST_F(OptionsTest, SetoptionChangesOnlyItsOwnValueAndIgnoresBadOnes) {
    struct Case {
        std::string command;   // after "setoption name "
        // Applies the command's intended effect to a copy of the defaults; a case whose change
        // does nothing says the command must be ignored.
        std::function<void(EngineSettings&, i32& threads)> change;
        // Only a Book File change prints anything; the other cases expect no output.
        std::vector<std::string> output = {};   // what it prints
    };
    // Builds a change that clears the `clear` bits and then sets the `set` bits; for example,
    // "Playing Style value Solid" clears the playing-style mask and sets 0x200.
    const auto flags = [](u32 clear, u32 set) {
        return [=](EngineSettings& s, i32&) { s.optionFlags = (s.optionFlags & ~clear) | set; };
    };
    const auto none = [](EngineSettings&, i32&) {};
    // A value of kSettingTextSize characters is refused, while one of kSettingTextSize - 1
    // characters is stored whole.
    const std::string longName(kSettingTextSize, 'b');
    const std::string longestName(kSettingTextSize - 1, 'b');
    // Storing a new book file name prints the book status and book position lines again.
    const std::vector<std::string> bookLines = {"option name Book Status type string default NO BOOK FOUND",
                                                "option name Book Positions type combo default 0 var 0"};
    // Option names and values are matched in any letter case ("FUTILITY value FALSE", "WILD"). A
    // missing "value" word, a word glued to "value" and an out-of-range number are all ignored.
    // Some values are stored converted: Forward Pruning 16 becomes 256, Threat Depth 7 becomes -7,
    // Selectivity 3 becomes bits 0x3000, and NalimovCache 256 becomes 256 << 20. UCI_Chess960 is
    // left unchanged because only position set-up decides it (last test).
    const std::vector<Case> cases = {
        {"Playing Style value Solid", flags(kOptionPlayingStyleMask, 0x200)},
        {"Playing Style value aggressive", flags(kOptionPlayingStyleMask, 0x100)},
        {"Playing Style value Calm", none},
        {"Book Style value WILD", flags(kOptionBookStyleMask, 0x20)},
        {"Book Style value Varied", flags(kOptionBookStyleMask, 0x60)},
        {"Book Style value Narrow", none},
        {"Selectivity value 0", flags(kSelectivityMask, 0)},
        {"Selectivity value 3", flags(kSelectivityMask, 0x3000)},
        {"Selectivity value 8", none},
        {"Sharpen PV value true", flags(0, kOptionSharpenPv)},
        {"Optimistic Search value false", flags(kOptionOptimisticSearch, 0)},
        {"FUTILITY value FALSE", flags(kOptionFutility, 0)},
        {"Futility value no", none},
        {"Futility false", none},
        {"Futility valuefalse", none},
        {"Forward Pruning value 16", [](EngineSettings& s, i32&) { s.forwardPruning = 256; }},
        {"Forward Pruning value 17", none},
        {"Zelmar Draw Value value 50", [](EngineSettings& s, i32&) { s.drawValue = -64; }},
        {"Zelmar Draw Value value -1", [](EngineSettings& s, i32&) { s.drawValue = 1; }},
        {"Zelmar Draw Value value 128", [](EngineSettings& s, i32&) { s.drawValue = -163; }},
        {"Zelmar Draw Value value -128", [](EngineSettings& s, i32&) { s.drawValue = 163; }},
        {"Zelmar Draw Value value 129", none},
        {"Smart Search value false", flags(kOptionSmartSearch, 0)},
        {"Swindle value false", flags(kOptionSwindle, 0)},
        {"Ponder value false", flags(kOptionPonder, 0)},
        {"Use Tablebases value false", flags(kOptionUseTablebases, 0)},
        {"Book Learning value false", flags(kOptionBookLearning, 0)},
        {"Position Learning value false", flags(kOptionPositionLearning, 0)},
        {"Combinations value true", flags(0, kOptionCombinations)},
        {"Extend Search value false", flags(kOptionExtendSearch, 0)},
        {"Hyper-Modern Play value false", flags(kOptionHyperModern, 0)},
        {"Threat Depth value 7", [](EngineSettings& s, i32&) { s.threatDepth = -7; }},
        {"Threat Depth value 0", [](EngineSettings& s, i32&) { s.threatDepth = 0; }},
        {"Threat Depth value -1", none},
        {"Tablebase Depth value 0", [](EngineSettings& s, i32&) { s.tablebaseDepth = 0; }},
        {"Tablebase Depth value 8", none},
        {"OwnBook value true", flags(0, kOptionOwnBook)},
        {"MultiPV value 127", [](EngineSettings& s, i32&) { s.multiPv = 127; }},
        {"MultiPV value 0", none},
        {"MultiPV value 128", none},
        {"NalimovCache value 256", [](EngineSettings& s, i32&) { s.tablebaseCacheSize = 256 << 20; }},
        {"NalimovCache value 0", none},
        {"NalimovPath value C:\\tb one;D:\\tb two ",
         [](EngineSettings& s, i32&) { std::strcpy(s.tablebasePath, "C:\\tb one;D:\\tb two "); }},
        {"NalimovPath value " + longName, none},
        {"Book File value " + longestName,
         [&](EngineSettings& s, i32&) { std::strcpy(s.bookFileName, longestName.c_str()); }, bookLines},
        {"Book File value " + longName, none},
        {"UCI_Elo value 2000", [](EngineSettings& s, i32&) { s.eloValue = 2000; }},
        {"UCI_Elo value 1249", none},
        {"UCI_Elo value 2901", none},
        {"UCI_Chess960 value true", none},
        {"GUI Time Lag value true", flags(0, kOptionGuiTimeLag)},
        {"Verbose UCI value TRUE", flags(0, kOptionVerboseUci)},
        {"Core Threads value 2", [](EngineSettings&, i32& threads) { threads = 2; }},
        {"Core Threads value 5", none},
        {"Core Threads value 0", none},
        {"AutoSave PGN value false", [](EngineSettings& s, i32&) { s.fileFlags &= ~kFileAutoSavePgn; }},
        {"Book Status value x", none},
        {"UCI_EngineAbout value x", none},
        {"Hashx value 2", none},
        {"No Such Option value 3", none},
    };
    // This snapshot is what the fixture set up, taken before any case runs.
    const EngineSettings defaults = settings;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command.substr(0, 40));
        // Each case starts again from the snapshot, so an ignored command is not affected by an
        // earlier case's change.
        settings = defaults;
        // Reset because the Core Threads case changes threadsInUse, which lives in engineState
        // rather than in `settings`.
        engineState.threadsInUse = 4;
        EngineSettings expected = defaults;
        i32 expectedThreads = 4;
        c.change(expected, expectedThreads);
        EXPECT_EQ(send("setoption name " + c.command), c.output);
        // Comparing the describe() strings shows the differing field by name when a case fails.
        EXPECT_EQ(describe(settings, engineState.threadsInUse), describe(expected, expectedThreads));
    }
}

// A stored position (an ordinary one and a learned one) shows which options
// clear or rebuild the table.
TEST_F(OptionsTest, HashOptionsKeepOrWipeTheTable) {
    struct Case {
        const char* command;
        // The Retain Hash flag as it stands before the command runs.
        bool retainHashBefore;
        bool ordinaryKept;
        // Whether the entry stored with kTableLocked survives the command.
        bool learnedKept;
        // The table size in KB expected after the command, both in the table and in
        // settings.hashSizeKb.
        u32 sizeKb;
    };
    // Hash sizes of 4096 and 0 fall outside 1..2048 and are ignored. A lower-case "hash" of 2
    // builds a 2048 KB table, which loses both entries. Clear Hash, and turning Retain Hash off
    // while it is on, drop only the ordinary entry. Turning Retain Hash off when it is already off
    // changes nothing, and "off" is not accepted as a value.
    const Case cases[] = {
        {"setoption name Hash value 4096", true, true, true, 1024},
        {"setoption name Hash value 0", true, true, true, 1024},
        {"setoption name Hash value 1", true, true, true, 1024},      // the present size: no new table
        {"setoption name hash value 2", true, false, false, 2048},
        {"setoption name Clear Hash", true, false, true, 1024},
        {"setoption name Retain Hash value false", true, false, true, 1024},
        {"setoption name Retain Hash value false", false, true, true, 1024},
        {"setoption name Retain Hash value true", false, true, true, 1024},
        {"setoption name Retain Hash value off", true, true, true, 1024},
    };
    Position& pos = testing::setUpFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    // Looks through the 4 entries of the key's bucket; an entry whose key matches but whose wordA
    // is zero does not count as held.
    const auto held = [&](u32 keyHigh) {
        pos.keyHigh = keyHigh;
        const TTEntry* bucket = tableBucket(pos, White);
        for (int i = 0; i < 4; ++i)
            if (holdsKey(bucket[i], pos.keyHigh, pos.keyLow) && bucket[i].wordA != 0) return true;
        return false;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + (c.retainHashBefore ? " after true" : " after false"));
        // Rebuilds the 1 MB table only if an earlier case resized it; ASSERT stops the test if the
        // allocation gets a different size.
        if (tableSizeKb() != 1024) {
            ASSERT_EQ(allocateTable(1024), 1024u);
        }
        // Keeps the setting equal to the real table size, so that "Hash value 1" finds nothing to
        // change.
        settings.hashSizeKb = 1024;
        // The table is emptied and a new search generation started before the two entries are
        // stored, so their survival depends only on the command.
        clearTable(false);
        newTableSearch();
        pos.keyHigh = 0x100;
        // An ordinary entry carries the current generation; the one at 0x200 carries kTableLocked
        // instead, as a learned entry would.
        storeTable(pos, White, currentGeneration() | kBoundExact, 20, 0, 5, 1, 0);
        pos.keyHigh = 0x200;
        storeTable(pos, White, kTableLocked | kBoundExact, 30, 0, 5, 1, 0);
        // Both entries must be present before the command, otherwise a later "not kept" would
        // prove nothing.
        ASSERT_TRUE(held(0x100) && held(0x200));
        settings.optionFlags = c.retainHashBefore ? settings.optionFlags | kOptionRetainHash
                                                  : settings.optionFlags & ~kOptionRetainHash;

        // Hash commands print nothing, whether they are accepted or ignored.
        EXPECT_TRUE(send(c.command).empty());
        EXPECT_EQ(tableSizeKb(), c.sizeKb);
        EXPECT_EQ(settings.hashSizeKb, c.sizeKb);
        EXPECT_EQ(held(0x100), c.ordinaryKept);
        EXPECT_EQ(held(0x200), c.learnedKept);
    }
}

// The steps share state and run in order: nothing is reset between them, so each expectation
// depends on the steps before it.
TEST_F(OptionsTest, LimitStrengthSlowsToTheEloAndGivesBackAllThreads) {
    struct Step {
        const char* command;
        i32 elo;
        u32 speedLimit;
        i32 threads;
    };
    // Elo alone leaves speedLimit at 0 until limiting is turned on; turning it on sets speedLimit
    // to 189 at 2000 Elo and 1024 at 2285 Elo, and drops to 1 thread. An Elo of 1249 and the value
    // "maybe" are ignored. Turning limiting off restores 4 threads, not the 2 chosen earlier.
    const Step steps[] = {
        {"setoption name Core Threads value 2", 2285, 0, 2},
        {"setoption name UCI_Elo value 2000", 2000, 0, 2},                   // no limit yet
        {"setoption name UCI_LimitStrength value true", 2000, 189, 1},
        {"setoption name UCI_Elo value 2285", 2285, 1024, 1},
        {"setoption name UCI_Elo value 1249", 2285, 1024, 1},                // below the range
        {"setoption name UCI_LimitStrength value maybe", 2285, 1024, 1},
        {"setoption name UCI_LimitStrength value false", 2285, 0, 4},        // all threads, not the 2 chosen
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.command);
        send(step.command);
        EXPECT_EQ(settings.eloValue, step.elo);
        EXPECT_EQ(settings.speedLimit, step.speedLimit);
        EXPECT_EQ(engineState.threadsInUse, step.threads);
        // The limit-strength flag must be set exactly when speedLimit is nonzero.
        EXPECT_EQ((settings.optionFlags & kOptionLimitStrength) != 0, step.speedLimit != 0);
    }
}

// Setting up a position decides whether Chess960 castling is in force.
TEST_F(OptionsTest, Chess960BitFollowsThePositionSetUp) {
    // Castling rights given as file letters (BHbh) set up a Chess960 position and turn the bit on.
    testing::setUpFen("1r1k3r/8/8/8/8/8/2R5/1R1K3R w BHbh - 0 1");
    EXPECT_NE(settings.optionFlags & kOptionChess960, 0u);
    // Standard KQkq rights turn the bit off again.
    testing::setUpFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    EXPECT_EQ(settings.optionFlags & kOptionChess960, 0u);
    testing::setUpFen("1r1k3r/8/8/8/8/8/2R5/1R1K3R w BHbh - 0 1");
    // Starting a new game clears the bit even after a Chess960 set-up.
    setUpNewGame();
    EXPECT_EQ(settings.optionFlags & kOptionChess960, 0u);
}

}  // namespace
}  // namespace zelmar
