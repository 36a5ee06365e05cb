#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "board/castling.h"
#include "board/fen_reader.h"
#include "board/game_moves.h"
#include "board/game_record.h"
#include "board/keys.h"
#include "board/make_move.h"
#include "board/move_text.h"
#include "board/movegen.h"
#include "board/root.h"
#include "board/tables.h"
#include "board/verify.h"
#include "endgame/material_class.h"
#include "search/new_game.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_targets.h"

namespace zelmar::fuzzing {

namespace {

// Castling rights on both wings and an en passant capture to lose: the position
// a rejected FEN must leave in force, and the one move text is read in.
constexpr const char* kMiddlegame = "r3k2r/pp3ppp/2n5/3pP3/8/5N2/PPP2PPP/R3K2R w KQkq d6 0 12";

// Everything a position set-up may change.
struct SetUpState {
    Position root;
    GameRecord record;
    CastlingSetup castling;
    u32 keys[64];

    void take() {
        std::memcpy(static_cast<void*>(&root), &rootPosition(), sizeof root);
        std::memcpy(static_cast<void*>(&record), &gameRecord, sizeof record);
        castling = castlingSetup;
        std::memcpy(keys, squareKeys, sizeof keys);
    }
    bool unchanged() const {
        return std::memcmp(static_cast<const void*>(&root), &rootPosition(), sizeof root) == 0 &&
               std::memcmp(static_cast<const void*>(&record), &gameRecord, sizeof record) == 0 &&
               std::memcmp(&castling, &castlingSetup, sizeof castling) == 0 &&
               std::memcmp(keys, squareKeys, sizeof keys) == 0;
    }
};

void setUpMiddlegame() {
    initTables();
    initMaterialClasses();
    setUpNewGame();
    if (!readFen(kMiddlegame)) std::abort();
}

// Plays every legal move of the root and takes it back: each position on the way
// must agree with a fresh computation, and the root must come back unchanged.
int playEveryMove(Position& pos) {
    if (!verifyPosition(pos).empty()) return 1;
    const u32 keyLow = pos.keyLow, keyHigh = pos.keyHigh;
    const int ply = static_cast<int>(pos.undoTop - pos.undo);
    int info = 0;
    const int count = pos.inCheck() ? generateEvasions(pos, pos.sideToMove, ply, kModeFullWidth, info)
                                    : generateAll(pos, pos.sideToMove, ply, kModeFullWidth);
    for (int i = 0; i < count; ++i) {
        make(pos, pos.listStart[ply][i].move);
        const bool consistent = leftKingAttacked(pos) || verifyPosition(pos).empty();
        unmake(pos);
        if (!consistent) return 1;
    }
    return pos.keyLow == keyLow && pos.keyHigh == keyHigh && verifyPosition(pos).empty() ? 0 : 1;
}

// The coordinate text the engine writes for `move`, without its closing space.
std::string coordinateText(Move move) {
    std::string text = uciMoveText(move);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

Move legalMoveFor(Position& pos, Move read) {
    return read == 0 ? 0 : findLegalMove(pos, moveFrom(read), moveTo(read), moveKind(read));
}

}  // namespace

int fuzzFen(const u8* data, std::size_t size) {
    setUpMiddlegame();
    static SetUpState before;
    before.take();
    if (!readFen(textOf(data, size).c_str())) return before.unchanged() ? 0 : 1;
    return playEveryMove(rootPosition());
}

int fuzzMoveText(const u8* data, std::size_t size) {
    setUpMiddlegame();
    const std::string text = textOf(data, size);
    std::string_view token = text;
    // A first line is a position to read the move in; if it is rejected, the
    // middlegame stays.
    if (const std::size_t newline = token.find('\n'); newline != std::string_view::npos) {
        readFen(text.substr(0, newline).c_str());
        token.remove_prefix(newline + 1);
    }
    Position& root = rootPosition();
    const Move move = legalMoveFor(root, readMoveText(token, root));
    if (move == 0) return 0;

    // What the engine writes for the move must read back as the same move.
    if (legalMoveFor(root, readMoveText(coordinateText(move), root)) != move) return 1;
    // A legal move plays as a game move and takes back to the same position.
    const u32 keyLow = root.keyLow, keyHigh = root.keyHigh;
    if (!applyGameMove(move)) return 1;
    const bool consistent = verifyPosition(root).empty();
    takeBackGameMove();
    return consistent && root.keyLow == keyLow && root.keyHigh == keyHigh && verifyPosition(root).empty() ? 0 : 1;
}

}  // namespace zelmar::fuzzing
