/*
 * Routes one line of UCI input to its handler by its first keyword and returns how it was handled.
 * "quit" and "uci" act at any time; every other command is dropped silently until "uci" has set
 * the protocol state. While a search runs, commands that change the position, options, table or
 * game, and "go", return kDispatchDefer instead of acting. Anything unrecognised is reported in an
 * info string and returns kDispatchUnknown.
 */
#include "shell/dispatcher.h"

#include <cstdio>

#include "editions/edition.h"
#include "search/transposition_table.h"
#include "shell/engine_state.h"
#include "shell/game_log.h"
#include "shell/go_command.h"
#include "shell/keywords.h"
#include "shell/options.h"
#include "shell/position_command.h"
#include "shell/time_control.h"

namespace zelmar {

namespace {

void announceEngine() {
    // Answers "uci" with the edition's name, the author and the option list, then "uciok" as the
    // closing line.
    std::printf("id name %s\n", currentEdition().engineName);
    std::printf("id author %s\n", kAuthorText);
    announceOptions();
    std::printf("uciok\n");
}

int unknownCommand(const char* cursor) {
    std::printf("info string unknown UCI <%s> command\n", cursor);
    return kDispatchUnknown;
}

}  // namespace

int dispatchCommand(const char* line) {
    const char* cursor = line;
    skipSpaces(cursor);

    if (matchKeyword(cursor, "quit")) {
        if (searchRunning()) return kDispatchDefer;
        // endGame runs only on the first "quit", while quitFlag is still 0, so repeated quits
        // close the game once.
        if (shellState.quitFlag == 0) endGame();
        shellState.quitFlag = 1;
        return kDispatchHandled;
    }
    if (matchKeyword(cursor, "uci")) {
        announceEngine();
        shellState.protocolState = kProtocolUci;
        return kDispatchHandled;
    }
    // Until the interface has introduced itself with "uci", everything else is ignored.
    if (shellState.protocolState != kProtocolUci) return kDispatchHandled;

    if (matchKeyword(cursor, "position")) {
        if (searchRunning()) return kDispatchDefer;
        if (beginsAnotherGame(cursor)) endGame();
        positionCommand(cursor);
        return kDispatchHandled;
    }
    if (matchKeyword(cursor, "go")) {
        if (searchRunning()) return kDispatchDefer;
        goCommand(cursor);
        return kDispatchHandled;
    }
    if (matchKeyword(cursor, "ponderhit")) {
        // Never deferred, since it acts on the running ponder search itself.
        ponderHit();
        return kDispatchHandled;
    }
    if (matchKeyword(cursor, "isready")) {
        // A search that is already stopping answers after its "bestmove".
        if (searchRunning() && engineState.stopReason != 0) return kDispatchDefer;
        std::printf("readyok\n");
        return kDispatchHandled;
    }
    if (matchKeyword(cursor, "setoption")) {
        // Checked before the running-search test, so a setoption without "name" is reported at
        // once even during a search.
        if (!matchKeyword(cursor, "name")) return unknownCommand(cursor);
        if (searchRunning()) return kDispatchDefer;
        setOption(cursor);
        return kDispatchHandled;
    }
    if (matchKeyword(cursor, "ucinewgame")) {
        if (searchRunning()) return kDispatchDefer;
        endGame();
        noteNewGame();
        // A new game starts from an empty table; learned positions stay.
        clearTable(true);
        return kDispatchHandled;
    }
    return unknownCommand(cursor);
}

}  // namespace zelmar
