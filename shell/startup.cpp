#include "shell/startup.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "board/tables.h"
#include "book/opening_book.h"
#include "book/random.h"
#include "core/option_flags.h"
#include "core/settings.h"
#include "editions/edition.h"
#include "endgame/material_class.h"
#include "endgame/tablebase.h"
#include "search/new_game.h"
#include "search/parallel.h"
#include "search/position_learning.h"
#include "search/transposition_table.h"
#include "shell/engine_state.h"
#include "shell/line_reader.h"
#include "shell/protocol_events.h"
#include "shell/startup_benchmark.h"
#include "system/clock.h"
#include "system/console.h"
#include "system/environment.h"

namespace zelmar {

namespace {

constexpr std::size_t kMaxFolderLength = 255;
constexpr const char* kDataFolderName = "ZELMAR Chess";

// The engine's files (book, learning file, PGN file) live in its data folder when
// that folder exists; it is never created, and without it the current directory
// stays.
void enterDataFolder() {
    const std::string root = userDataRoot().substr(0, kMaxFolderLength);
    if (!root.empty()) {
        shellState.dataFolder = root + kPathSeparator + kDataFolderName;
        changeDirectory(shellState.dataFolder);
    }
    const std::string program = executablePath().substr(0, kMaxFolderLength);
    const std::size_t cut = program.rfind(kPathSeparator);
    shellState.engineFolder = cut == std::string::npos ? std::string() : program.substr(0, cut);
    shellState.engineFileName = cut == std::string::npos ? program : program.substr(cut + 1);
}

}  // namespace

void startEngine() {
    std::printf("ZELMAR by %s\n", kAuthorText);
    std::printf("%s, a UCI chess engine\n", currentEdition().engineName);
    installProtocolEvents();

    engineState.coreThreadsMaximum = std::min(processorCount(), kMaxThreads);
    enterDataFolder();
    randomState = tickCount();
    resetSettingsToDefaults();
    initTables();
    initMaterialClasses();
    // Finding no endgame tables (the default path is empty) is no failure.
    setUpTablebases(true);
    settings.hashSizeKb = allocateTable(settings.hashSizeKb);
    setUpNewGame();
    if (engineState.coreThreadsMaximum > 1) startThreads();
    runStartupBenchmark();
    openBook();

    // A program on the other end of a pipe must see every line at once.
    if (standardInputIsTerminal()) {
        shellState.inputMode = kInputConsole;
    } else {
        makeStandardStreamsUnbuffered();
        shellState.inputMode = kInputPipe;
    }
}

void runCommandLoop() {
    while (shellState.quitFlag == 0) {
        engineState.searchMode = 0;
        readAndDispatchLines();
    }
}

int shutDownEngine() {
    if ((settings.optionFlags & kOptionPositionLearning) && learningChanged()) saveLearning();
    closeBook();
    shutDownTablebases();
    if (engineState.coreThreadsMaximum > 1) shutDownThreads();
    return 0;
}

}  // namespace zelmar
