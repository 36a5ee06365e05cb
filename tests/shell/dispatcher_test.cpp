/*
 * Tests dispatchCommand's return code and printed text, which depend on the search mode and stop
 * reason held in engineState. The fixture captures stdout around each call. SetUp puts a fresh
 * EngineState in place and switches the protocol to UCI, so each test starts idle. The first test
 * runs every command in both searching modes and expects state-changing commands to be deferred
 * silently. The second test expects the same commands to run in idle modes, and the third shows
 * that "isready" stays silent until "uci" switches the protocol on.
 */
#include "shell/dispatcher.h"

#include <gtest/gtest.h>

#include <string>

#include "board/tables.h"
#include "endgame/material_class.h"
#include "search/time_manager.h"
#include "shell/engine_state.h"

namespace zelmar {
namespace {

class Dispatcher : public ::testing::Test {
protected:
    // The board tables and material classes are set up before any command is dispatched.
    void SetUp() override {
        initTables();
        initMaterialClasses();
        engineState = EngineState{};
        shellState.protocolState = kProtocolUci;
    }
    // Resetting again stops a search mode or stop reason set by one test from leaking into the
    // next.
    void TearDown() override { engineState = EngineState{}; }

    // Dispatches `line` and returns the result, with the printed text in `output`.
    int dispatch(const char* line, std::string& output) {
        ::testing::internal::CaptureStdout();
        const int result = dispatchCommand(line);
        output = ::testing::internal::GetCapturedStdout();
        return result;
    }
};

// While a search runs, commands that would change what it works on are sent back
// to wait for its end; nothing is printed for them and no state changes.
TEST_F(Dispatcher, DefersCommandsThatCannotRunDuringASearch) {
    struct Case {
        const char* line;
        StopReason stopReason;
        int result;
        const char* output;
    };
    // The stop reason matters only for "isready": during a stopping search it is deferred,
    // otherwise it is answered at once.
    const Case cases[] = {
        {"quit", 0, kDispatchDefer, ""},
        {"position startpos", 0, kDispatchDefer, ""},
        {"setoption name Hash value 32", 0, kDispatchDefer, ""},
        {"ucinewgame", 0, kDispatchDefer, ""},
        {"isready", 0, kDispatchHandled, "readyok\n"},             // answered while the search goes on
        {"isready", kStopByCommand, kDispatchDefer, ""},           // a stopping search answers first
        {"uci", 0, kDispatchHandled, nullptr},                     // identification at once
        {"setoption Hash", 0, kDispatchUnknown, "info string unknown UCI <Hash> command\n"},
        {"foo", 0, kDispatchUnknown, "info string unknown UCI <foo> command\n"},
    };
    // Both the timed and the ponder search modes must behave the same way.
    for (SearchMode mode : {kSearchTimed, kSearchPonder}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.line) + " in search mode " + std::to_string(mode));
            engineState.searchMode = mode;
            engineState.stopReason = c.stopReason;
            std::string output;
            EXPECT_EQ(dispatch(c.line, output), c.result);
            if (c.output != nullptr) {
                EXPECT_EQ(output, c.output);
            }
            // A deferred "quit" must not set the quit flag yet.
            EXPECT_EQ(shellState.quitFlag, 0);
        }
    }
}

TEST_F(Dispatcher, CarriesOutTheSameCommandsWhenIdle) {
    // Modes 0 and 3 both count as idle here.
    for (SearchMode idle : {0, 3}) {
        SCOPED_TRACE(idle);
        engineState.searchMode = idle;
        std::string output;
        EXPECT_EQ(dispatch("position startpos", output), kDispatchHandled);
        EXPECT_EQ(dispatch("ucinewgame", output), kDispatchHandled);
        EXPECT_EQ(dispatch("setoption name Hash value 32", output), kDispatchHandled);
        EXPECT_EQ(dispatch("isready", output), kDispatchHandled);
        EXPECT_EQ(output, "readyok\n");
        EXPECT_EQ(shellState.quitFlag, 0);
        // Leading spaces are skipped, and "quit" sets the flag rather than ending the process.
        EXPECT_EQ(dispatch("  quit", output), kDispatchHandled);
        EXPECT_EQ(shellState.quitFlag, 1);
        // The flag is cleared so the next idle mode starts without it.
        shellState.quitFlag = 0;
    }
}

TEST_F(Dispatcher, UciSwitchesTheProtocolStateOn) {
    // Before any "uci", "isready" is handled but prints nothing.
    shellState.protocolState = 0;
    std::string output;
    EXPECT_EQ(dispatch("isready", output), kDispatchHandled);
    EXPECT_EQ(output, "");
    // The command word is matched without regard to case.
    EXPECT_EQ(dispatch("Uci", output), kDispatchHandled);
    EXPECT_EQ(shellState.protocolState, kProtocolUci);
    EXPECT_EQ(dispatch("isready", output), kDispatchHandled);
    EXPECT_EQ(output, "readyok\n");
}

}  // namespace
}  // namespace zelmar
