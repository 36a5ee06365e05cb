#include "tests/fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/game_record.h"
#include "board/tables.h"
#include "book/opening_book.h"
#include "core/settings.h"
#include "endgame/material_class.h"
#include "search/new_game.h"
#include "search/root_moves.h"
#include "search/time_manager.h"
#include "search/transposition_table.h"
#include "shell/engine_state.h"
#include "shell/line_reader.h"
#include "shell/position_command.h"
#include "shell/protocol_events.h"
#include "shell/startup_benchmark.h"
#include "shell/time_control.h"
#include "system/console.h"

namespace zelmar::fuzzing {

namespace {

// Small enough to clear for every input.
constexpr u32 kTableKb = 1024;

// Standard input replaced by a pipe while the object lives. The write end stays
// open, so once the lines are read the engine meets a quiet interface, never the
// end of its input.
class PipedInput {
public:
    explicit PipedInput(std::string_view text) {
        int ends[2];
        if (pipe(ends) != 0) std::abort();
        savedInput_ = dup(STDIN_FILENO);   // -1 when the process has no standard input
        if (ends[0] != STDIN_FILENO) {
            dup2(ends[0], STDIN_FILENO);
            close(ends[0]);
        }
        writeEnd_ = ends[1];
        standardInput() = LineInput(STDIN_FILENO);
        // The text fits into the pipe's buffer, so no write waits for the reader.
        while (!text.empty()) {
            const ssize_t written = write(writeEnd_, text.data(), text.size());
            if (written <= 0) std::abort();
            text.remove_prefix(static_cast<std::size_t>(written));
        }
    }
    ~PipedInput() {
        close(writeEnd_);
        if (savedInput_ >= 0) {
            dup2(savedInput_, STDIN_FILENO);
            close(savedInput_);
        } else {
            close(STDIN_FILENO);
        }
        standardInput() = LineInput(STDIN_FILENO);
    }
    PipedInput(const PipedInput&) = delete;
    PipedInput& operator=(const PipedInput&) = delete;

    bool allRead() { return standardInput().bytesAvailable() == 0; }

private:
    int savedInput_;
    int writeEnd_;
};

// The folder, made at first use and removed with everything in it at exit.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zelmar-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

const std::filesystem::path& scratchFolder() {
    static const ScratchFolder folder;
    return folder.path();
}

}  // namespace

InScratchFolder::InScratchFolder() : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(scratchFolder());
}

InScratchFolder::~InScratchFolder() {
    std::error_code error;
    for (const auto& file : std::filesystem::directory_iterator(scratchFolder(), error))
        std::filesystem::remove_all(file.path(), error);
    std::filesystem::current_path(previous_, error);
}

std::string textOf(const u8* data, std::size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    return std::string(text, strnlen(text, size));
}

void resetEngine() {
    initTables();
    initMaterialClasses();
    engineState = EngineState{};
    installProtocolEvents();
    shellState.protocolState = kProtocolUci;
    shellState.inputMode = kInputPipe;
    resetSettingsToDefaults();
    setEloRange(engineState.baselineSpeed, engineState.threadsInUse);
    closeBook();
    resetBookStatus();
    if (tableSizeKb() != kTableKb) allocateTable(kTableKb);
    settings.hashSizeKb = tableSizeKb();
    clearTable(false);
    resetSearchLimits();
    clockControl = ClockControl{};
    searchClock = SearchClock{};
    searchMoves.count = 0;
    gameRecord = GameRecord{};
    setUpNewGame();
    noteNewGame();
}

void runCommandLines(std::string_view text) {
    if (text.size() > kMaxPipedText || text.empty() || text.back() != '\n') std::abort();
    PipedInput input(text);
    // The engine's command loop, until the interface has nothing more to say.
    do {
        engineState.searchMode = 0;
        readAndDispatchLines();
    } while (!input.allRead());
}

void writeFile(const char* name, const u8* bytes, std::size_t size) {
    std::FILE* file = std::fopen(name, "wb");
    if (file == nullptr) std::abort();
    if (size > 0 && std::fwrite(bytes, size, 1, file) != 1) std::abort();
    std::fclose(file);
}

long fileSize(const char* name) {
    std::FILE* file = std::fopen(name, "rb");
    if (file == nullptr) return -1;
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fclose(file);
    return size;
}

}  // namespace zelmar::fuzzing
