/*
 * Checks the second edition's option handling through the shell fixture, where `send` returns the
 * lines the engine prints and `settings` holds the resulting state. The "uci" reply is compared
 * line by line with the full expected list, and an option the edition does not offer is shown to
 * leave the option flags untouched. Each announced option must accept a new value. The strength
 * scale is checked in both directions at every table point and through the UCI_Elo option.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/option_flags.h"
#include "editions/edition.h"
#include "search/strength.h"
#include "tests/shell/options_fixture.h"

namespace zelmar {
namespace {

using testing::OptionsTest;

// This edition offers no "Sharpen PV" and starts without Optimistic Search and
// Extend Search.
TEST_F(OptionsTest, SecondEditionUciAnswer) {
    // The order matters because the reply is compared index by index; "Sharpen PV" is absent and
    // Optimistic Search and Extend Search default to false.
    const std::vector<std::string> expected = {
        "id name ZELMAR Vessland 2007 MP",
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
        "option name Optimistic Search type check default false",
        "option name Combinations type check default false",
        "option name Extend Search type check default false",
        "option name Hyper-Modern Play type check default true",
        "option name Swindle type check default true",
        "option name GUI Time Lag type check default false",
        "option name Verbose UCI type check default false",
        "option name AutoSave PGN type check default true",
        "option name UCI_Elo type spin min 1250 max 2900 default 2285",
        "option name UCI_LimitStrength type check default false",
        "option name UCI_Chess960 type check default false",
        "option name MultiPV type spin min 1 max 127 default 1",
        "option name UCI_EngineAbout type string default ZELMAR Vessland 2007 MP by the ZELMAR team",
        "uciok",
    };
    const std::vector<std::string> answer = send("uci");
    // A fatal size check stops the test before the loop could index past the shorter vector.
    ASSERT_EQ(answer.size(), expected.size());
    // The index in the message points to the first line that differs.
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(answer[i], expected[i]) << "line " << i;
}

TEST_F(OptionsTest, SecondEditionIgnoresSharpenPv) {
    // A snapshot taken before the command, so any change it makes to the flags is caught.
    const u32 flags = settings.optionFlags;
    // An option this edition does not offer gets no reply at all.
    EXPECT_TRUE(send("setoption name Sharpen PV value true").empty());
    EXPECT_EQ(settings.optionFlags, flags);
}

TEST_F(OptionsTest, SecondEditionAnnouncedOptionsTakeANewValue) { expectEveryAnnouncedOptionTakesANewValue(); }

TEST_F(OptionsTest, SecondEditionStrengthScale) {
    EXPECT_EQ(eloForRate(16), 1250);
    EXPECT_EQ(eloForRate(1024), 2270);
    // The division truncates: 75 × 128 / 135 is about 71.1, so the rate is 128 + 71 = 199.
    EXPECT_EQ(rateForElo(2000), 199u);   // 128 + 75 x 128 / 135
    // With strength limited, the UCI_Elo value is turned into the same rate that rateForElo gives,
    // and stored in speedLimit.
    send("setoption name UCI_LimitStrength value true");
    send("setoption name UCI_Elo value 2000");
    EXPECT_EQ(settings.speedLimit, 199u);
    // Every table point sits at rate 2^c, and both conversions must hit it exactly in both
    // directions.
    for (int c = 0; c < kEloPoints; ++c) {
        // The shift is done in 64 bits, so no value of c overflows it on this side.
        EXPECT_EQ(eloForRate(u64{1} << c), currentEdition().eloTable[c]) << c;
        EXPECT_EQ(rateForElo(currentEdition().eloTable[c]), 1u << c) << c;
    }
}

}  // namespace
}  // namespace zelmar
