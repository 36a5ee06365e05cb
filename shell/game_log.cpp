#include "shell/game_log.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "board/game_record.h"
#include "board/make_move.h"
#include "board/movegen.h"
#include "board/root.h"
#include "book/book_learning.h"
#include "core/settings.h"
#include "editions/edition.h"

namespace zelmar {

namespace {

constexpr int kWinningLead = 256;   // two pawns
constexpr int kDrawnMargin = 96;    // three quarters of a pawn

int gamesEnded = 0;
std::string startingFen;

// The whole text goes out in a single write to the end of the file, so a game
// never lands in the middle of one that another engine is appending. A write the
// disk takes only in part (a full disk) is cut off again: the file keeps whole
// games only, and the interface is told.
void appendText(const char* fileName, std::string_view text) {
    std::FILE* file = std::fopen(fileName, "a+");
    if (file == nullptr) return;
    std::setvbuf(file, nullptr, _IONBF, 0);
    const long oldLength = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
    if (std::fwrite(text.data(), 1, text.size(), file) != text.size()) {
        if (oldLength >= 0) static_cast<void>(ftruncate(fileno(file), oldLength));
        std::printf("info string %s could not be written whole and was left as it was\n", fileName);
    }
    std::fclose(file);
}

// The rules' verdict on the last position of the game record, the engine's own
// last move included even when it has been taken back: checkmate wins the game
// for the side that gave it, stalemate draws it; otherwise false.
bool resultOnTheBoard(GameResult& result) {
    Position& root = rootPosition();
    int made = 0;
    for (int i = gameRecord.current + 1; i <= gameRecord.lastIndex; ++i, ++made) {
        const Move move = static_cast<Move>(gameRecord.entries[i].move & ~kCheckBit);
        if (move == NullMove)
            makeNull(root);
        else
            make(root, move);
    }
    const bool over = noLegalMove(root) != 0;
    const bool mated = over && root.inCheck();
    const int loser = root.sideToMove;
    for (int i = gameRecord.lastIndex; made > 0; --i, --made) {
        if ((gameRecord.entries[i].move & ~kCheckBit) == NullMove)
            unmakeNull(root);
        else
            unmake(root);
    }
    if (!over) return false;
    result = !mated ? kResultDraw : loser == White ? kResultBlackWins : kResultWhiteWins;
    return true;
}

}  // namespace

GameOutcome guessOutcome() {
    // The engine's own last move has been taken back unless the interface replayed
    // it, so its evaluation sits on the last move played or the one before.
    const GameRecordEntry& last = gameRecord.entries[gameRecord.current];
    const GameRecordEntry& before = gameRecord.entries[gameRecord.current - 1];
    const GameRecordEntry* evaluated = (last.flags & kRecordHasEval)     ? &last
                                       : (before.flags & kRecordHasEval) ? &before
                                                                         : nullptr;
    const int engineColour = evaluated ? evaluated->mover : kNoEngineColour;
    // A game that ended on the board needs no judging.
    if (GameResult onTheBoard; resultOnTheBoard(onTheBoard)) return {engineColour, onTheBoard};
    if (evaluated == nullptr) return {kNoEngineColour, kResultUnknown};

    const int s = evaluated->mover == White ? evaluated->score : -evaluated->score;
    GameResult result = kResultUnknown;
    if (s > kWinningLead)
        result = kResultWhiteWins;
    else if (s < -kWinningLead)
        result = kResultBlackWins;
    else if (s > -kDrawnMargin && s < kDrawnMargin)
        result = kResultDraw;
    return {evaluated->mover, result};
}

void rememberStartingFen(std::string_view fen) {
    while (!fen.empty() && (fen.back() == ' ' || fen.back() == '\t' || fen.back() == '\r')) fen.remove_suffix(1);
    startingFen.assign(fen);
}

void endGame() {
    // The same game ended again ("ucinewgame", then "quit") is neither judged,
    // counted nor saved a second time.
    if (gameRecord.ended) return;
    gameRecord.ended = true;
    const GameOutcome outcome = guessOutcome();
    if (outcome.engineColour != kNoEngineColour) learnFromGame(outcome.result, outcome.engineColour);
    // Only games of two moves or more count: the rounds in the file number them.
    if (gameRecord.lastIndex >= 3) {
        ++gamesEnded;
        if (settings.fileFlags & kFileAutoSavePgn)
            appendText(currentEdition().pgnFileName,
                       pgnGameText(outcome.engineColour, outcome.result, gamesEnded, startingFen));
    }
    // The game's evaluations are used up, saved or not: the same game ended again
    // ("ucinewgame", then "quit") neither repeats them in the file nor teaches the
    // book twice.
    for (int i = 2; i <= gameRecord.lastIndex; ++i) gameRecord.entries[i].flags &= static_cast<u16>(~kRecordHasEval);
    for (int k = 0; k < droppedPlies.kept; ++k) droppedPlies.entries[k].flags &= static_cast<u16>(~kRecordHasEval);
}

void fatalError(const char* debugText, const char* gameFileText) {
    appendText("debug.txt", debugText);
    appendText(currentEdition().pgnFileName, gameFileText);
    endGame();
    std::exit(1);
}

}  // namespace zelmar
