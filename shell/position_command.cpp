#include "shell/position_command.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "board/fen_reader.h"
#include "board/game_moves.h"
#include "board/game_record.h"
#include "board/move_text.h"
#include "board/movegen.h"
#include "board/root.h"
#include "search/new_game.h"
#include "shell/game_log.h"
#include "shell/keywords.h"
#include "shell/time_control.h"

namespace zelmar {

namespace {

bool newGameAnnounced = false;
std::string previousText;

bool isBlank(char ch) { return std::isspace(static_cast<unsigned char>(ch)) != 0; }

// The first "moves" in `text`, in any letter case, or the end of the text.
const char* findMovesWord(const char* text) {
    constexpr std::string_view word = "moves";
    for (const char* p = text; *p; ++p) {
        std::size_t i = 0;
        while (i < word.size() && p[i] && std::tolower(static_cast<unsigned char>(p[i])) == word[i]) ++i;
        if (i == word.size()) return p;
    }
    return text + std::strlen(text);
}

// The interface resends the whole game with every position. As long as its moves
// repeat the ones already in the game record, the stored entries keep the
// engine's score, depth and clock for them; at the first move that differs the
// stored entry's annotations are wiped. A replayed book move of the engine keeps
// the book in play from the position after it. Returns whether the line still
// follows the recorded game.
bool followsRecordedGame(Move read) {
    const int next = gameRecord.current + 1;
    if (next >= kGameRecordSize) return false;
    GameRecordEntry& stored = gameRecord.entries[next];
    if (moveFrom(stored.move) == moveFrom(read) && moveTo(stored.move) == moveTo(read)) {
        if (stored.flags & kRecordBookMove) gameRecord.progress.outOfBookPly = next;
        return true;
    }
    stored.score = 0;
    stored.flags = 0;
    stored.textHint = 0;
    stored.clock = 0;
    return false;
}

// Plays the move tokens of `cursor` on the root position; a token that cannot be
// read or is not legal there is skipped.
void playMoveList(const char* cursor) {
    Position& root = rootPosition();
    bool replaying = true;
    for (;;) {
        while (isBlank(*cursor)) ++cursor;
        if (*cursor == '\0') break;
        const char* start = cursor;
        while (*cursor != '\0' && !isBlank(*cursor)) ++cursor;

        const Move read = readMoveText(std::string_view(start, static_cast<std::size_t>(cursor - start)), root);
        if (replaying) replaying = followsRecordedGame(read);
        if (read == 0) continue;
        const Move move = findLegalMove(root, moveFrom(read), moveTo(read), moveKind(read));
        if (move == 0 || !applyGameMove(move)) continue;
        // Back at the position of the engine's first search of this game (for
        // example a game taken back to there): the book phase counts from here.
        if (root.keyLow == gameRecord.progress.firstSearchKeyLow && root.keyHigh == gameRecord.progress.firstSearchKeyHigh) gameRecord.progress.outOfBookPly = root.ply - 2;
    }
}

}  // namespace

void noteNewGame() { newGameAnnounced = true; }

bool beginsAnotherGame(const char* text) {
    if (newGameAnnounced || gameRecord.lastIndex < 3) return false;
    std::size_t common = 0;
    while (common < previousText.size() && previousText[common] == text[common]) ++common;
    return common * 3 / 2 < previousText.size();
}

void positionCommand(const char* text) {
    newGameAnnounced = false;
    previousText = text;

    // Without "startpos" or "fen" the moves continue from the current position; a
    // FEN that cannot be set up leaves the previous position for them.
    const char* cursor = text;
    if (matchKeyword(cursor, "startpos")) {
        setUpNewGame();
    } else if (matchKeyword(cursor, "fen")) {
        skipSpaces(cursor);
        const char* fen = cursor;
        cursor = findMovesWord(cursor);
        // The game file names the starting position of a set-up game by this text.
        // A rejected FEN keeps the previous position; the interface is told why.
        if (const FenVerdict verdict = setUpFenGame(fen))
            rememberStartingFen(std::string_view(fen, static_cast<std::size_t>(cursor - fen)));
        else
            std::printf("info string FEN rejected: %s\n", verdict.rejection);
    }
    if (matchKeyword(cursor, "moves")) playMoveList(cursor);
}

}  // namespace zelmar
