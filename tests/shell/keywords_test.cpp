#include "shell/keywords.h"

#include <gtest/gtest.h>

#include <string>

namespace zelmar {
namespace {

TEST(KeywordMatching, FollowsTheWordBoundaryAndCaseRule) {
    struct Case {
        const char* text;
        const char* keyword;
        bool matches;
        const char* rest;   // text at the cursor afterwards
    };
    const Case cases[] = {
        {"isready", "isready", true, ""},
        {"ISREADY", "isready", true, ""},
        {"IsReady", "ISREADY", true, ""},
        {"position   startpos", "position", true, "startpos"},
        {"go\tdepth 3", "go", true, "\tdepth 3"},            // only 0x20 spaces are skipped
        {"stop\r", "stop", true, "\r"},                      // a carriage return ends the word
        {"name  Hash value 3", "name", true, "Hash value 3"},
        {"isreadyx", "isready", false, "isreadyx"},          // glued letter
        {"go2", "go", false, "go2"},                         // glued digit
        {"quit!", "quit", false, "quit!"},                   // glued punctuation
        {"ucinewgame", "uci", false, "ucinewgame"},
        {"uc", "uci", false, "uc"},                          // text ends inside the keyword
        {"", "uci", false, ""},
        {" uci", "uci", false, " uci"},                      // leading spaces are the caller's job
        {"startpos moves e2e4", "StartPos", true, "moves e2e4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\" keyword \"" + c.keyword + "\"");
        const char* cursor = c.text;
        EXPECT_EQ(matchKeyword(cursor, c.keyword), c.matches);
        EXPECT_STREQ(cursor, c.rest);
    }
}

TEST(KeywordMatching, SkipSpacesStopsAtTabs) {
    const char* cursor = "   \t x";
    skipSpaces(cursor);
    EXPECT_STREQ(cursor, "\t x");
}

TEST(NumberReading, ReadsSignedDecimalsAndMovesToTheNextParameter) {
    struct Case {
        const char* text;
        i32 value;
        const char* rest;
    };
    const Case cases[] = {
        {"60000 btime 5", 60000, "btime 5"},
        {"-25 winc 0", -25, "winc 0"},
        {"+7", 7, ""},
        {"  \t42   movestogo 3", 42, "movestogo 3"},   // leading blanks of any kind
        {"12abc  depth 4", 12, "depth 4"},            // digits end at a letter; the rest of the token is skipped
        {"abc depth 4", 0, "depth 4"},                // no digits read as 0
        {"-", 0, ""},
        {"", 0, ""},
        {"0007", 7, ""},
        {"3\t4 x", 3, "x"},                           // only a 0x20 space ends the token
        {"2147483647", 2147483647, ""},
        {"99999999999 x", 2147483647, "x"},           // saturates instead of wrapping
        {"-99999999999", -2147483647 - 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        const char* cursor = c.text;
        EXPECT_EQ(readNumber(cursor), c.value);
        EXPECT_STREQ(cursor, c.rest);
    }
}

}  // namespace
}  // namespace zelmar
