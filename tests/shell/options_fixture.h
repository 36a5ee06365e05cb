#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/transposition_table.h"
#include "shell/dispatcher.h"
#include "shell/engine_state.h"
#include "core/settings.h"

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

private:
    EngineSettings savedSettings{};
    EngineState savedEngine{};
    u32 savedTableKb = 0;
};

}  // namespace zelmar::testing
