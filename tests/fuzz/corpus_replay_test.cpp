// Every input of the checked-in fuzzing corpus passes its target's checks again:
// the interesting inputs the fuzzers kept, and the inputs of faults already mended.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "shell/engine_state.h"
#include "search/new_game.h"
#include "core/settings.h"
#include "tests/fuzz/fuzz_targets.h"
#include "tests/support/files.h"

namespace zelmar::fuzzing {
namespace {

using testing::fileBytes;

struct FuzzTarget {
    const char* corpus;   // folder under tests/fuzz/corpus
    int (*run)(const u8* data, std::size_t size);
};

const FuzzTarget kTargets[] = {
    {"uci_idle", fuzzUciIdle},
    {"uci_searching", fuzzUciSearching},
    {"fen", fuzzFen},
    {"move_text", fuzzMoveText},
    {"learning_file", fuzzLearningFile},
    {"book_file", fuzzBookFile},
};

void PrintTo(const FuzzTarget& target, std::ostream* out) { *out << target.corpus; }

std::vector<std::filesystem::path> corpusFiles(const char* target) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(ZELMAR_FUZZ_CORPUS_DIR) / target))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// The targets reset the engine as they need it; the tests that follow find the
// options, the engine state and the start position as they were.
class FuzzCorpus : public ::testing::TestWithParam<FuzzTarget> {
protected:
    void SetUp() override {
        savedSettings = settings;
        savedEngine = engineState;
    }
    void TearDown() override {
        settings = savedSettings;
        engineState = savedEngine;
        setUpNewGame();
    }

private:
    EngineSettings savedSettings;
    EngineState savedEngine;
};

TEST_P(FuzzCorpus, EveryInputPassesTheTargetsChecks) {
    const std::vector<std::filesystem::path> files = corpusFiles(GetParam().corpus);
    ASSERT_FALSE(files.empty()) << "no corpus for " << GetParam().corpus;
    for (const std::filesystem::path& file : files) {
        const std::string bytes = fileBytes(file);
        // What the engine answers is of no interest here, only that its checks hold.
        ::testing::internal::CaptureStdout();
        const int result = GetParam().run(reinterpret_cast<const u8*>(bytes.data()), bytes.size());
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, 0) << file.filename();
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpus, ::testing::ValuesIn(kTargets),
                         [](const ::testing::TestParamInfo<FuzzTarget>& info) { return std::string(info.param.corpus); });

}  // namespace
}  // namespace zelmar::fuzzing
