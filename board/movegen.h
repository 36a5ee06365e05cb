#pragma once
#include "board/position.h"

namespace zelmar {

// Scoring modes: 0 orders by history and killers (full-width search); any other
// value orders by static exchange; bit 1 also marks checks and lifts forcing ones.
constexpr int kModeFullWidth = 0;
constexpr int kModeChecks = 2;

// Evasion info bits (the low bits count the king moves).
constexpr int kEvasionDiscovered = 0x4000;
constexpr int kEvasionDouble = 0x2000;

// The slots of the pieces that may take on a square, from the taking side's record
// (`own`) and the other side's (`enemy`) there: the king (slot 0) takes only an
// undefended piece. The defence is read only when the king is among the attackers.
inline u32 captureTakers(const AttackRecord& own, const AttackRecord& enemy) {
    const u32 attackers = own.attackers;
    return (attackers & 1u) && enemy.weights ? attackers & ~1u : attackers;
}

// Every pseudo-legal move of `side` into the move list of `ply`; returns the count.
// King moves are always legal; other moves may leave the king attacked.
int generateAll(Position& pos, int side, int ply, int mode);

// Replies to a check, into the move list of `ply`; `info` gets the number of king
// moves plus the discovered/double check bits.
int generateEvasions(Position& pos, int side, int ply, int mode, int& info);

// The promotion moves of one pawn move, appended at `out`; returns the new end.
ScoredMove* generatePromotions(const Position& pos, int side, int mode, int from, int to, ScoredMove* out);

// Chess960: may the unmoved king of `side` on `king` castle with the rook on `rook`
// (the move that names the rook's square)? The rook must be one of the game's
// castling rooks, unmoved, and the squares both pieces cross free and safe.
bool chess960CastlingAllowed(const Position& pos, int side, int king, int rook);

// 0, or (checking piece type | direction * 8) when the move gives check; a pawn's
// direct check returns 1.
int givesCheck(const Position& pos, Move move, int side);

// The moves the side to move may try: the evasions when it is in check, else every
// pseudo-legal move; into the move list of `ply`, returns the count.
int generateMoves(Position& pos, int ply);

// 1 when the side to move has no legal move (mate or stalemate), else 0.
int noLegalMove(Position& root);

// The legal move of the side to move from `from` to `to` (promotion kind given by
// `promotionKind`, 0 for a queen when the pawn reaches the last rank), or 0. A
// promotion to a piece the generator leaves out (a fourth knight) is found too.
Move findLegalMove(Position& pos, int from, int to, int promotionKind);

// Does `move` (already made) leave the mover's own king attacked?
inline bool leftKingAttacked(const Position& pos) {
    const int mover = pos.sideToMove ^ 1;
    return pos.attacks[pos.sideToMove][pos.kingSquare(mover)].weights != 0;
}

}  // namespace zelmar
