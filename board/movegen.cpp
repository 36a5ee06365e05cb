/*
 * Generates pseudo-legal moves of one side into the move list of a ply and hands that list to
 * scoreMoves for ordering. generateAll appends captures, en passant, then each piece's quiet moves
 * and castling. generateEvasions appends only replies to check: king steps, en passant, captures
 * of a single checker and blocks of its line. Both write from pos.listStart[ply], and finish sets
 * listStart[ply + 1] to the list's end, so a list generated at the next ply goes after it.
 * noLegalMove and findLegalMove test candidates by make, leftKingAttacked and unmake, because
 * generateAll's moves may leave the king attacked.
 */
#include "board/movegen.h"

#include "board/attack_queries.h"
#include "board/castling.h"
#include "board/make_move.h"
#include "board/material.h"
#include "board/move_scoring.h"
#include "board/tables.h"

namespace zelmar {

namespace {

// Indexed by side: a pawn of side 0 advances by +8 and promotes on rank 7, a pawn of side 1
// advances by -8 and promotes on rank 0.
constexpr int kPawnStep[2] = {8, -8};
constexpr int kPromotionRank[2] = {7, 0};

// Writes one entry and returns the next free slot; the score is narrowed to i16, so every score
// passed here must fit that range.
inline ScoredMove* push(ScoredMove* out, Move move, int score) {
    *out = ScoredMove{move, static_cast<i16>(score)};
    return out + 1;
}

// Capture score before the ordering pass: the victim's value, a little more for a recapture.
inline int captureScore(const Position& pos, int to) {
    // Example: taking a piece on pos.lastTo, the square the last move reached, scores that piece's
    // exchange value plus 100.
    return (kExchangeValue[pos.pieceType[to]] & 0xFFFF) + (to == pos.lastTo ? 100 : 0);
}

// Is the piece of `side` on `square` pinned to its own king?
inline bool pinnedToKing(const Position& pos, int side, int square) { return uncoversAttack(pos, side ^ 1, square); }

// Any push needs the forward square empty; reaching the last rank hands over to
// generatePromotions, and the double step is added only from the start rank with the second square
// empty too. Example for side 0: a pawn on 12 steps to 20, and also to 28 when 28 is empty.
ScoredMove* pawnPushes(const Position& pos, int side, int mode, int from, ScoredMove* out) {
    const int ahead = from + kPawnStep[side];
    if (pos.pieceType[ahead]) return out;
    if (rankOf(ahead) == kPromotionRank[side]) return generatePromotions(pos, side, mode, from, ahead, out);
    out = push(out, makeMove(from, ahead, KindQuiet), 0);
    const int startRank = side == White ? 1 : 6;
    const int twoAhead = ahead + kPawnStep[side];
    if (rankOf(from) == startRank && !pos.pieceType[twoAhead]) out = push(out, makeMove(from, twoAhead, KindQuiet), 0);
    return out;
}

// Only moves to empty squares are made here; captures come from generateAll's capture loop. Knight
// targets are independent entries, while slider targets are laid out ray by ray, each entry's
// remaining field counting the entries after it on its ray, so a blocker ends only that ray.
ScoredMove* quietTargets(const Position& pos, int type, int from, ScoredMove* out) {
    const Target* t = geometry.targets[type][from];
    if (type == Knight) {
        for (; t->square != NoSquare; ++t)
            if (!pos.pieceType[t->square]) out = push(out, makeMove(from, t->square, KindQuiet), 0);
        return out;
    }
    while (t->square != NoSquare) {
        if (pos.pieceType[t->square]) {
            // Example: blocked at an entry whose remaining is 2, t advances 3 entries to the first
            // square of the next ray.
            t += t->remaining + 1;  // the rest of this ray is blocked
            continue;
        }
        out = push(out, makeMove(from, t->square, KindQuiet), 0);
        ++t;
    }
    return out;
}

// Quiet king steps go only to empty squares where the enemy attack record holds no weight;
// captures by the king come from captureTakers in the capture loop.
ScoredMove* kingQuiet(const Position& pos, int side, int from, ScoredMove* out) {
    const AttackRecord* enemy = pos.attacks[side ^ 1];
    for (const Target* t = geometry.targets[King][from]; t->square != NoSquare; ++t)
        if (!pos.pieceType[t->square] && !enemy[t->square].weights)
            out = push(out, makeMove(from, t->square, KindQuiet), 0);
    return out;
}

// The castling rook's own square counts as free, because in Chess960 the king may pass over it or
// land on it.
bool emptyOrRook(const Position& pos, int square, int rookSquare) {
    return square == rookSquare || !pos.pieceType[square];
}

// The king-side test needs the king on file 4 or lower and the queen-side test on file 4 or
// higher, which keeps king + 3 and king - 4 on its rank; example: king on 4, rook on 7, king to 6.
// The queen side needs three empty squares but only the king's square and the two it crosses
// unattacked; the move names the king's destination two squares away.
ScoredMove* standardCastling(const Position& pos, int side, int king, ScoredMove* out) {
    const AttackRecord* enemy = pos.attacks[side ^ 1];
    auto unmovedRook = [&](int square) {
        return pos.pieceType[square] == Rook && pos.pieceColour[square] == side && pos.movedCount[square] == 0;
    };
    if (fileOf(king) <= 4 && !pos.pieceType[king + 1] && !pos.pieceType[king + 2] && unmovedRook(king + 3) &&
        !enemy[king].weights && !enemy[king + 1].weights && !enemy[king + 2].weights)
        out = push(out, makeMove(king, king + 2, KindCastle), 0);
    if (fileOf(king) >= 4 && !pos.pieceType[king - 1] && !pos.pieceType[king - 2] && !pos.pieceType[king - 3] &&
        unmovedRook(king - 4) && !enemy[king].weights && !enemy[king - 1].weights && !enemy[king - 2].weights)
        out = push(out, makeMove(king, king - 2, KindCastle), 0);
    return out;
}

// For each wing the rook square fixed for the game in castlingSetup is tried; the move names that
// rook square as its destination.
ScoredMove* chess960Castling(const Position& pos, int side, int king, ScoredMove* out) {
    for (int wing = 0; wing < 2; ++wing) {
        const int rook = castlingSetup.rookSquare[side][wing];
        if (chess960CastlingAllowed(pos, side, king, rook)) out = push(out, makeMove(king, rook, KindCastle), 0);
    }
    return out;
}

// Sets the next ply's list start to this list's end before scoring, so a list generated at ply + 1
// cannot overwrite these entries; scoring works in place on the range from listStart[ply] to out.
inline ScoredMove* finish(Position& pos, int side, int ply, int mode, ScoredMove* out) {
    pos.listStart[ply + 1] = out;
    scoreMoves(pos, side, ply, pos.listStart[ply], out, mode);
    return out;
}

}  // namespace

// The move names the castling rook's square. Every square the king crosses, its
// own included, must be safe, and both pieces' paths clear of anything but each other.
bool chess960CastlingAllowed(const Position& pos, int side, int king, int rook) {
    // Wing 0 is the rook on the higher side of the king (king ends on file 6, rook on file 5),
    // wing 1 the other (king to file 2, rook to file 3); base = king & 56 is the first square of
    // the king's rank. Example: king on 1, rook on 7 gives kingTo 6 and rookTo 5.
    const int wing = rook > king ? 0 : 1;
    if (rook != castlingSetup.rookSquare[side][wing]) return false;
    if (pos.pieceType[rook] != Rook || pos.pieceColour[rook] != side || pos.movedCount[rook] != 0) return false;
    const AttackRecord* enemy = pos.attacks[side ^ 1];
    // The king may not castle out of check.
    if (enemy[king].weights) return false;
    const int base = king & 56;
    const int kingTo = base + (wing == 0 ? 6 : 2), rookTo = base + (wing == 0 ? 5 : 3);
    const int step = kingTo > king ? 1 : -1;
    // Visits every square after the king's up to and including kingTo; when the king already
    // stands on kingTo, no square is visited.
    for (int q = king; q != kingTo;) {
        q += step;
        if (!emptyOrRook(pos, q, rook) || enemy[q].weights) return false;
    }
    // The rook's path to its square, and its square itself, must be free as well.
    const int rookStep = rookTo > rook ? 1 : -1;
    // The king's own square is skipped because the king leaves it; the rook's square passes
    // emptyOrRook as the rook leaves too.
    for (int q = rook; q != rookTo;) {
        q += rookStep;
        if (q != king && !emptyOrRook(pos, q, rook)) return false;
    }
    return true;
}

// The queen promotion scores 1056 plus any capture value, so it sorts high, while under-promotions
// get negative scores. The knight is offered in every mode, rook and bishop only in full-width
// mode, and each only while the side has fewer than three of that piece; findLegalMove accounts
// for a promotion left out this way.
ScoredMove* generatePromotions(const Position& pos, int side, int mode, int from, int to, ScoredMove* out) {
    const int capture = pos.pieceType[to] ? captureScore(pos, to) : 0;
    const u32 material = pos.material[side];
    out = push(out, makeMove(from, to, KindPromoQueen), 1056 + capture);
    if (knightCount(material) < 3) out = push(out, makeMove(from, to, KindPromoKnight), -480);
    if (mode == kModeFullWidth) {
        if (rookCount(material) < 3) out = push(out, makeMove(from, to, KindPromoRook), -608);
        if (bishopCount(material) < 3) out = push(out, makeMove(from, to, KindPromoBishop), -832);
    }
    return out;
}

// Victims are the enemy's slots other than slot 0, the king; for each, captureTakers drops the own
// king as a taker of a defended piece. Pins are not tested anywhere in this function, so callers
// filter with leftKingAttacked.
int generateAll(Position& pos, int side, int ply, int mode) {
    const int them = side ^ 1;
    const AttackRecord* own = pos.attacks[side];
    const AttackRecord* enemy = pos.attacks[them];
    ScoredMove* const start = pos.listStart[ply];
    ScoredMove* out = start;

    // Captures, most valuable victim first, cheapest attacker first.
    for (u32 victims = pos.liveSlots[them] & ~1u; victims;) {
        const int slot = lowestSlot(victims);
        victims ^= 1u << slot;
        const int to = pos.pieceList[them][slot];
        u32 attackers = captureTakers(own[to], enemy[to]);
        while (attackers) {
            const int a = highestSlot(attackers);
            attackers ^= 1u << a;
            const int from = pos.pieceList[side][a];
            // A pawn taking onto its last rank yields the promotion captures instead of one plain
            // capture.
            if (pos.pieceType[from] == Pawn && rankOf(to) == kPromotionRank[side])
                out = generatePromotions(pos, side, mode, from, to, out);
            else
                out = push(out, makeMove(from, to, KindCapture), captureScore(pos, to));
        }
    }

    // A nonzero en passant square marks the capture as available; the takers are own pawns whose
    // attack record covers that square, with no pin test here.
    if (pos.enPassant) {
        for (u32 takers = own[pos.enPassant].attackers & pos.pawns[side]; takers;) {
            const int a = highestSlot(takers);
            takers ^= 1u << a;
            out = push(out, makeMove(pos.pieceList[side][a], pos.enPassant, KindEnPassant), 128);
        }
    }

    // Every own piece adds its quiet moves, highest slot first, so the king in slot 0 comes last.
    for (u32 pieces = pos.liveSlots[side]; pieces;) {
        const int slot = highestSlot(pieces);
        pieces ^= 1u << slot;
        const int from = pos.pieceList[side][slot];
        const int type = pos.pieceType[from];
        if (type == Pawn)
            out = pawnPushes(pos, side, mode, from, out);
        else if (type == King) {
            out = kingQuiet(pos, side, from, out);
            // Castling is tried only while the king has never moved; the rook conditions are
            // checked inside each routine.
            if (pos.movedCount[from] == 0)
                out = castlingSetup.chess960 ? chess960Castling(pos, side, from, out)
                                             : standardCastling(pos, side, from, out);
        } else
            out = quietTargets(pos, type, from, out);
    }

    return static_cast<int>(finish(pos, side, ply, mode, out) - start);
}

int generateEvasions(Position& pos, int side, int ply, int mode, int& info) {
    const int them = side ^ 1;
    const int king = pos.kingSquare(side);
    const AttackRecord* own = pos.attacks[side];
    const AttackRecord* enemy = pos.attacks[them];
    ScoredMove* const start = pos.listStart[ply];
    ScoredMove* out = start;

    info = 0;
    // For each checker, one not standing on lastTo was uncovered by the last move and sets
    // kEvasionDiscovered.
    const u32 checkers = enemy[king].attackers;
    int checker = NoSquare;
    // One bit per king step direction 0 to 7, all allowed at first.
    u32 directions = 0xFF;
    for (u32 mask = checkers; mask;) {
        const int slot = highestSlot(mask);
        mask ^= 1u << slot;
        checker = pos.pieceList[them][slot];
        if (checker != pos.lastTo) info |= kEvasionDiscovered;
        const int type = pos.pieceType[checker];
        if (type >= Bishop && type <= Queen) {
            const int towardsKing = geometry.directionBetween[king][checker];
            directions &= ~(1u << towardsKing);  // the square behind the king stays on the line
            // When the checker is not adjacent, the king's step towards it stays on the checking
            // line as well; when it is adjacent, that step is its capture and is kept.
            if (geometry.nextSquare[towardsKing][checker] != king) directions &= ~(1u << oppositeDirection(towardsKing));
        }
    }
    // In double check only king moves can answer, so the capture and block part below is skipped.
    const bool doubleCheck = slotCount(checkers) >= 2;
    if (doubleCheck) info |= kEvasionDouble;

    for (int d = 0; d < 8; ++d) {
        if (!(directions & (1u << d))) continue;
        const int to = geometry.nextSquare[d][king];
        // Off-board, own-occupied and enemy-attacked squares are skipped; each king move added
        // raises the low bits of info by one.
        if (to == NoSquare || pos.pieceColour[to] == side || enemy[to].weights) continue;
        out = pos.pieceType[to] ? push(out, makeMove(king, to, KindCapture), captureScore(pos, to))
                                : push(out, makeMove(king, to, KindQuiet), 0);
        ++info;
    }

    // Single check: besides king moves, the checker may be taken or its line blocked, and only
    // pieces not pinned to their king are used.
    if (!doubleCheck && checker != NoSquare) {
        // A pawn that has just stepped two squares and gives check can be taken en passant.
        if (pos.enPassant && checker == pos.lastTo && pos.pieceType[checker] == Pawn) {
            for (u32 takers = own[pos.enPassant].attackers & pos.pawns[side]; takers;) {
                const int a = highestSlot(takers);
                takers ^= 1u << a;
                const int from = pos.pieceList[side][a];
                if (!pinnedToKing(pos, side, from)) out = push(out, makeMove(from, pos.enPassant, KindEnPassant), 128);
            }
        }
        // Capture the checker or block the line, square by square from the checker.
        const int type = pos.pieceType[checker];
        const bool slides = type >= Bishop && type <= Queen;
        const int towardsKing = geometry.directionBetween[king][checker];
        // q runs from the checker's square towards the king and stops before it; a non-slider
        // gives one pass, on its own square. Example: a rook on 0 checking a king on 4 gives q = 0
        // (capture), then 1, 2 and 3 (blocks).
        for (int q = checker; q != king; q = slides ? geometry.nextSquare[towardsKing][q] : king) {
            const bool occupied = pos.pieceType[q] != NoPiece;
            // Slot 0, the king, is left out because its moves are made above; a pawn's attack on
            // an empty square is a diagonal it cannot step to.
            for (u32 defenders = own[q].attackers & ~1u; defenders;) {
                const int a = highestSlot(defenders);
                defenders ^= 1u << a;
                const int from = pos.pieceList[side][a];
                const bool pawn = pos.pieceType[from] == Pawn;
                if ((pawn && !occupied) || pinnedToKing(pos, side, from)) continue;
                if (pawn && rankOf(q) == kPromotionRank[side])
                    out = generatePromotions(pos, side, mode, from, q, out);
                else
                    out = push(out, makeMove(from, q, occupied ? KindCapture : KindQuiet),
                               occupied ? captureScore(pos, q) : 0);
            }
            // An occupied q is the checker's square, where no push can land.
            if (occupied) continue;
            // Block with a pawn push, single or double.
            int from = q - kPawnStep[side];
            if (from < 0 || from >= 64) continue;
            // For side 0, a q on rank 3 with an empty square behind it may be reached by a double
            // step. Example: q = 28 with 20 empty, so the pawn is looked for on 12.
            if (!pos.pieceType[from] && rankOf(q) == (side == White ? 3 : 4)) from -= kPawnStep[side];
            if (pos.pieceType[from] != Pawn || pos.pieceColour[from] != side) continue;
            if (pinnedToKing(pos, side, from)) continue;
            if (rankOf(q) == kPromotionRank[side])
                out = generatePromotions(pos, side, mode, from, q, out);
            else
                out = push(out, makeMove(from, q, KindQuiet), 0);
        }
    }

    return static_cast<int>(finish(pos, side, ply, mode, out) - start);
}

// The evasion info is not needed here and is dropped.
int generateMoves(Position& pos, int ply) {
    int info = 0;
    return pos.inCheck() ? generateEvasions(pos, pos.sideToMove, ply, kModeFullWidth, info)
                         : generateAll(pos, pos.sideToMove, ply, kModeFullWidth);
}

int noLegalMove(Position& root) {
    // The undo stack depth gives the ply whose list slot receives the moves.
    const int ply = static_cast<int>(root.undoTop - root.undo);
    const int count = generateMoves(root, ply);
    const ScoredMove* list = root.listStart[ply];
    for (int i = 0; i < count; ++i) {
        make(root, list[i].move);
        const bool illegal = leftKingAttacked(root);
        unmake(root);
        // One legal move is enough, so 0 is returned at the first one found.
        if (!illegal) return 0;
    }
    return 1;
}

// Uses generateAll even when in check, since every candidate is tested by make and
// leftKingAttacked anyway. A promotion of another kind than wanted is skipped, but its queen
// version is remembered for the fallback below.
Move findLegalMove(Position& pos, int from, int to, int promotionKind) {
    const int side = pos.sideToMove;
    const int ply = static_cast<int>(pos.undoTop - pos.undo);
    const int count = generateAll(pos, side, ply, kModeFullWidth);
    const ScoredMove* list = pos.listStart[ply];
    // Without a given kind, a promotion is read as a queen.
    const int wanted = promotionKind ? promotionKind : KindPromoQueen;
    Move queening = 0;
    for (int i = 0; i < count; ++i) {
        const Move m = list[i].move;
        if (moveFrom(m) != from || moveTo(m) != to) continue;
        if (isPromotion(m) && moveKind(m) != wanted) {
            if (moveKind(m) == KindPromoQueen) queening = m;
            continue;
        }
        make(pos, m);
        const bool illegal = leftKingAttacked(pos);
        unmake(pos);
        if (!illegal) return m;
    }
    // The generator leaves out a promotion to a fourth knight, rook or bishop, but
    // the rules allow it, and a game sent by the interface may hold one: it is
    // legal exactly when the queen promotion on the same squares is.
    if (queening) {
        make(pos, queening);
        const bool illegal = leftKingAttacked(pos);
        unmake(pos);
        if (!illegal) return makeMove(from, to, wanted);
    }
    return 0;
}

}  // namespace zelmar
