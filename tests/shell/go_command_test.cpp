#include "shell/go_command.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "search/time_manager.h"
#include "search/transposition_table.h"
#include "shell/time_control.h"
#include "tests/search/search_fixture.h"

namespace zelmar {
namespace {

// What "go" made of its clock parameters: the time mode, the hard cap, the
// engine's clock and the time budget of the search.
using Budget = std::tuple<int, u32, i64, u32, i32, i64, i64>;

Budget budgetAfterGo(const std::string& parameters) {
    testing::prepareSearchTest();
    ::testing::internal::CaptureStdout();
    goCommand((parameters + " depth 1").c_str());
    ::testing::internal::GetCapturedStdout();
    const SideClock& white = clockControl.sides[White];
    return {clockControl.kind, clockControl.hardCap,  white.timeLeft,     white.increment,
            white.movesToGo,   searchClock.target,    searchClock.maximum};
}

class GoCommand : public testing::SearchTest {};

// Numbers beyond 32 bits saturate instead of wrapping into small valid values, and
// negative increments, moves to go and move times count as 0 instead of wrapping
// into enormous ones: a budget of weeks would spend the whole clock on one move.
TEST_F(GoCommand, OutOfRangeNumbersNeverWrapIntoAnotherBudget) {
    struct Case {
        const char* given;
        const char* sameAs;
    };
    const Case cases[] = {
        {"wtime 30000 btime 30000 winc -1000 binc -1000", "wtime 30000 btime 30000"},
        {"wtime 30000 btime 30000 movestogo -5", "wtime 30000 btime 30000"},
        {"movetime -1", "movetime 0"},
        {"wtime 99999999999 btime 99999999999", "wtime 2147483647 btime 2147483647"},
        {"wtime 30000 btime 30000 winc 4294967297 binc 4294967297", "wtime 30000 btime 30000 winc 2147483647 binc 2147483647"},
        {"wtime 30000 btime 30000 movestogo 4294967297", "wtime 30000 btime 30000 movestogo 2147483647"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(budgetAfterGo(c.given), budgetAfterGo(c.sameAs));
    }
}

}  // namespace
}  // namespace zelmar
