#include "shell/go_command.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "board/move_text.h"
#include "board/movegen.h"
#include "board/root.h"
#include "search/root_moves.h"
#include "search/think.h"
#include "shell/engine_state.h"
#include "shell/keywords.h"
#include "shell/time_control.h"

namespace zelmar {

namespace {

// The rest of the line after "searchmoves": every token is a move to search.
// Unreadable and illegal tokens are dropped; when none is left the list stays
// empty and every move is searched, rather than answering with no move at all.
void readSearchMoves(const char* cursor) {
    Position& root = rootPosition();
    while (*cursor) {
        const char* end = std::strchr(cursor, ' ');
        const std::size_t length = end ? static_cast<std::size_t>(end - cursor) : std::strlen(cursor);
        const Move read = readMoveText(std::string_view(cursor, length), root);
        const Move move = read ? findLegalMove(root, moveFrom(read), moveTo(read), moveKind(read)) : 0;
        if (move && searchMoves.count < static_cast<int>(std::size(searchMoves.moves)))
            searchMoves.moves[searchMoves.count++] = move;
        cursor += length;
        skipSpaces(cursor);
    }
}

// Increments, moves to go and move times: a negative count means nothing and
// reads as 0, rather than wrapping into an unsigned value of weeks.
u32 readCount(const char*& cursor) { return static_cast<u32>(std::max(0, readNumber(cursor))); }

// Skips an unknown parameter word and the spaces after it.
void skipToken(const char*& cursor) {
    while (*cursor && *cursor != ' ') ++cursor;
    skipSpaces(cursor);
}

}  // namespace

void goCommand(const char* cursor) {
    resetSearchLimits();
    SearchMode mode = kSearchTimed;
    u32 time[2] = {0, 0}, increment[2] = {0, 0}, movesToGo = 0;
    while (*cursor) {
        if (matchKeyword(cursor, "searchmoves")) {
            readSearchMoves(cursor);
            break;
        }
        if (matchKeyword(cursor, "ponder")) {
            mode = kSearchPonder;
        } else if (matchKeyword(cursor, "wtime")) {
            time[White] = static_cast<u32>(std::max(1, readNumber(cursor)));
        } else if (matchKeyword(cursor, "btime")) {
            time[Black] = static_cast<u32>(std::max(1, readNumber(cursor)));
        } else if (matchKeyword(cursor, "winc")) {
            increment[White] = readCount(cursor);
        } else if (matchKeyword(cursor, "binc")) {
            increment[Black] = readCount(cursor);
        } else if (matchKeyword(cursor, "movestogo")) {
            movesToGo = readCount(cursor);
        } else if (matchKeyword(cursor, "depth")) {
            setMaximumDepth(std::max(1, readNumber(cursor)));
        } else if (matchKeyword(cursor, "nodes") || matchKeyword(cursor, "mate")) {
            readNumber(cursor);
        } else if (matchKeyword(cursor, "movetime")) {
            setMoveTime(readCount(cursor));
        } else if (matchKeyword(cursor, "infinite")) {
            setNoClock();
        } else {
            std::printf("info string unknown UCI go <%s> command\n", cursor);
            skipToken(cursor);
        }
    }
    const int side = rootPosition().sideToMove;
    engineState.engineColour = side;
    if (time[side] != 0) setClockFromGo(time[side], increment[side], movesToGo);
    think(mode);
}

}  // namespace zelmar
