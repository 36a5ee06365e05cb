#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/settings.h"
#include "search/transposition_table.h"
#include "shell/dispatcher.h"
#include "shell/engine_state.h"

namespace zelmar::testing {

// The options on a four-processor machine after start-up: defaults, a "UCI_Elo"
// range as the speed measurement might leave it, "uci" already answered. The
// shell's state and the table's size are put back afterwards.
class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedSettings = settings;
        savedEngine = engineState;
        savedTableKb = tableSizeKb();
        engineState = EngineState{};
        shellState.protocolState = kProtocolUci;
        engineState.coreThreadsMaximum = 4;
        engineState.threadsInUse = 4;
        resetSettingsToDefaults();
        settings.eloMinimum = 1250;
        settings.eloValue = 2285;
        settings.eloMaximum = 2900;
    }
    void TearDown() override {
        settings = savedSettings;
        engineState = savedEngine;
        if (tableSizeKb() != savedTableKb) allocateTable(savedTableKb);
    }

    // Dispatches one command line and returns the lines it printed.
    static std::vector<std::string> send(const std::string& line) {
        ::testing::internal::CaptureStdout();
        dispatchCommand(line.c_str());
        const std::string output = ::testing::internal::GetCapturedStdout();
        std::vector<std::string> lines;
        for (std::size_t start = 0; start < output.size();) {
            const std::size_t end = output.find('\n', start);
            lines.push_back(output.substr(start, end - start));
            start = end == std::string::npos ? output.size() : end + 1;
        }
        return lines;
    }

    // The announced line of one option (the text after "option name ").
    static std::string announced(const std::string& name) {
        for (const std::string& line : send("uci"))
            if (line.rfind("option name " + name + " type ", 0) == 0) return line.substr(12);
        return "";
    }

    // Every option the answer to "uci" announces is set through "setoption" by its
    // announced name to a value other than the one shown, inside its announced
    // range. The line then shows the new value, except for the lines that always
    // show the start value and the options that are only shown. Buttons show nothing.
    static void expectEveryAnnouncedOptionTakesANewValue() {
        const std::vector<std::string> fixedLines = {"Ponder",      "Core Threads",      "GUI Time Lag",
                                                     "Verbose UCI", "AutoSave PGN",      "UCI_LimitStrength",
                                                     "UCI_Chess960", "Book Status",      "Book Positions",
                                                     "UCI_EngineAbout"};
        const EngineSettings defaults = settings;
        const EngineState defaultState = engineState;
        for (const std::string& line : send("uci")) {
            if (line.rfind("option name ", 0) != 0) continue;
            SCOPED_TRACE(line);
            const std::size_t typeAt = line.find(" type ");
            const std::string name = line.substr(12, typeAt - 12);
            const std::size_t defaultAt = line.find(" default ");
            if (defaultAt == std::string::npos) {   // a button
                EXPECT_EQ(line.substr(typeAt), " type button");
                continue;
            }
            const std::size_t valueAt = defaultAt + 9;
            const std::size_t varAt = line.find(" var ", valueAt);
            const std::size_t valueEnd = varAt == std::string::npos ? line.size() : varAt;
            const std::string shown = line.substr(valueAt, valueEnd - valueAt);
            std::string value = shown + "x";
            if (line.find(" type check ") != std::string::npos) {
                value = shown == "true" ? "false" : "true";
            } else if (line.find(" type spin ") != std::string::npos) {
                int minimum = 0;
                int maximum = 0;
                ASSERT_EQ(std::sscanf(line.c_str() + typeAt, " type spin min %d max %d", &minimum, &maximum), 2);
                ASSERT_LT(minimum, maximum);
                value = std::to_string(std::stoi(shown) == minimum ? minimum + 1 : minimum);
            } else if (varAt != std::string::npos) {   // a combo: another of its choices
                for (std::size_t at = varAt; at != std::string::npos; at = line.find(" var ", at + 5)) {
                    const std::size_t end = line.find(" var ", at + 5);
                    const std::string choice = line.substr(at + 5, end == std::string::npos ? end : end - at - 5);
                    if (choice != shown) value = choice;
                }
            }
            settings = defaults;
            engineState = defaultState;
            send("setoption name " + name + " value " + value);
            const bool fixed = std::find(fixedLines.begin(), fixedLines.end(), name) != fixedLines.end();
            const std::string expected = fixed ? line : line.substr(0, valueAt) + value + line.substr(valueEnd);
            EXPECT_EQ("option name " + announced(name), expected);
        }
        settings = defaults;
        engineState = defaultState;
    }

private:
    EngineSettings savedSettings{};
    EngineState savedEngine{};
    u32 savedTableKb = 0;
};

}  // namespace zelmar::testing
