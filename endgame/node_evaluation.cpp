#include "endgame/node_evaluation.h"

#include <algorithm>

#include "board/material.h"
#include "board/tables.h"
#include "board/undo_flags.h"
#include "core/option_flags.h"
#include "core/search_state.h"
#include "core/settings.h"
#include "endgame/bare_king.h"
#include "endgame/eval_cache.h"
#include "endgame/kpk.h"
#include "endgame/material_class.h"
#include "endgame/one_pawn_endings.h"
#include "endgame/pawn_endings.h"
#include "endgame/tablebase.h"
#include "eval/general_evaluation.h"
#include "eval/root_preparation.h"
#include "eval/style.h"

namespace zelmar {

namespace {

constexpr int kClassificationLimit = 1888;  // at most a queen and a rook's worth, pawns included
constexpr u16 kSliderWeights = 0xFE;

bool isCorner(int square) { return square == 0 || square == 7 || square == 56 || square == 63; }

// The endgame tables are asked at the root and after each root move, and deeper
// in the tree only where a capture or a promotion has just changed the material,
// at depths that pay for a probe. Without tables the first test ends it.
bool tablebaseProbeWanted(const Position& pos, int ply, int depth, bool rootMode) {
    const int limit = searchState.tablebasePieces;
    if (limit == 0) return false;
    const u32 white = pos.material[White], black = pos.material[Black];
    const int pieces = 2 + nonPawnPieces(white) + pawnCount(white) + nonPawnPieces(black) + pawnCount(black);
    if (pieces < 3 || pieces > limit || !(settings.searchFlags & kOptionUseTablebases)) return false;
    if (rootMode && ply <= 2) return true;
    const bool materialChanged = (pos.undoTop->move & 0x6000) != 0;   // capture, en passant or promotion
    return materialChanged && depth >= settings.tablebaseDepth;
}

// King and pawns only: is there any move at all? In doubt the answer is yes.
// Never inlined: rare in the search, it stays out of the node evaluation's hot code.
[[gnu::noinline]] bool kingAndPawnsCanMove(const Position& pos, int side) {
    const AttackRecord* enemy = pos.attacks[side ^ 1];
    for (const Target* t = geometry.targets[King][pos.kingSquare(side)]; t->square != NoSquare; ++t)
        if (!enemy[t->square].weights) return true;
    const int ahead = side == White ? 8 : -8;
    for (u32 mask = pos.liveSlots[side] & ~1u; mask;) {
        const int slot = highestSlot(mask);
        mask ^= 1u << slot;
        const int pawn = pos.pieceList[side][slot];
        if (!pos.pieceType[pawn + ahead]) return true;
        for (int d = kPawnCaptureDirection[side]; d < kPawnCaptureDirection[side] + 2; ++d) {
            const int target = geometry.nextSquare[d][pawn];
            if (target == NoSquare) continue;
            if (pos.pieceColour[target] == (side ^ 1) || (pos.enPassant && target == pos.enPassant)) return true;
        }
    }
    return false;
}

// Without pawns on the board a material lead is converted by driving the enemy
// king to the edge (White's point of view).
// Never inlined: rare in the search, it stays out of the node evaluation's hot code.
[[gnu::noinline]] int mopUpWithoutPawns(const Position& pos) {
    const int whiteKing = pos.kingSquare(White), blackKing = pos.kingSquare(Black);
    const auto& centre = evalTables.kingCentre;
    const int distance = kingDistance(whiteKing, blackKing);
    if (pos.valueSum[White] == pos.valueSum[Black]) return centre[whiteKing] - centre[blackKing];
    if (pos.valueSum[White] > pos.valueSum[Black])
        return pos.valueSum[White] > kExchangeValue[Knight] ? 100 - 16 * distance - centre[blackKing] : 0;
    return pos.valueSum[Black] > kExchangeValue[Knight] ? 16 * distance - 100 + centre[whiteKing] : 0;
}

// Sliders checking the king also hold the square behind it on their line: lend
// them that attack while the positional evaluation looks at the king's flight.
struct BehindKingAttacks {
    int squares[8];
    u16 weights[8];
    u16 bits[8];
    int count = 0;

    void lend(Position& pos, int side) {
        const int them = side ^ 1, king = pos.kingSquare(side);
        AttackRecord* enemy = pos.attacks[them];
        if (!(enemy[king].weights & kSliderWeights)) return;
        for (u32 mask = enemy[king].attackers & pos.sliders[them]; mask;) {
            const int slot = highestSlot(mask);
            mask ^= 1u << slot;
            const int slider = pos.pieceList[them][slot];
            const int behind = geometry.nextSquare[geometry.directionBetween[king][slider]][king];
            if (behind == NoSquare) continue;
            const u16 weight = kAttackWeight[pos.pieceType[slider]];
            enemy[behind].weights += weight;
            enemy[behind].attackers |= static_cast<u16>(1u << slot);
            enemy[behind].count += 1;
            squares[count] = behind;
            weights[count] = weight;
            bits[count++] = static_cast<u16>(1u << slot);
        }
    }
    void takeBack(Position& pos, int side) {
        AttackRecord* enemy = pos.attacks[side ^ 1];
        for (int i = 0; i < count; ++i) {
            enemy[squares[i]].weights -= weights[i];
            enemy[squares[i]].attackers &= static_cast<u16>(~bits[i]);
            enemy[squares[i]].count -= 1;
        }
    }
};

}  // namespace

int nodeEvaluation(Position& pos, int side, int ply, int depth, int alpha, int beta) {
    const int other = side ^ 1;
    UndoEntry& entry = *pos.undoTop;
    const bool rootMode = depth == kRootMode;
    const int drawScore = searchState.drawScore[side];
    const int stronger = pos.valueSum[White] >= pos.valueSum[Black] ? White : Black;
    const int weaker = stronger ^ 1;
    const bool noPawns = pawnCount(pos.material[White]) == 0 && pawnCount(pos.material[Black]) == 0;
    const int materialDraw = drawScore + ((pos.valueSum[side] - pos.valueSum[other]) >> 7);
    // The parent node's entry (the root of a fresh set-up has none: it reads itself).
    const UndoEntry& parent = *(pos.undoTop - (pos.undoTop > pos.undo ? 1 : 0));

    pos.secondThreat[side] = 0;
    int score = pos.valueSum[side] - pos.valueSum[other] + kTempo;
    int endgameClass = kGeneralClass;
    EndgameVerdict verdict{{16, 16}, 0};
    int value = 0;
    bool drawExit = false;

    // Root mode: the root move scoring also counts what the opponent leaves hanging.
    auto rootEpilogue = [&](int result) {
        entry.flags |= kNodeResolved;
        if (verdict.resultKind == 0 && endgameClass != EndingBishopPawnsVsPawns) {
            int t = pos.hangSum[other];
            if (pos.inCheck()) t /= 2;
            if (t > 0) return result + t;
        }
        return result;
    };

    // A lone king with a few blocked pawns may have no move at all.
    if (!(entry.flags & kNodeInCheck) && onlyPawnsAtMost(pos.material[side], 5) && !kingAndPawnsCanMove(pos, side)) {
        entry.flags |= kResultStalemate;
        entry.staticEval = static_cast<i16>(drawScore);
        return drawScore;
    }

    // A table's verdict ends the node; a drawn one is played on in swindle mode.
    int tableValue;
    if (tablebaseProbeWanted(pos, ply, depth, rootMode) && probePosition(pos, side, tableValue) &&
        !(tableValue == 0 && searchState.swindleMode)) {
        const TablebaseVerdict table = tablebaseVerdict(tableValue, ply, materialDraw);
        entry.flags |= kNodeFullEvaluation | kNodeResolved | table.resultKind;
        entry.staticEval = static_cast<i16>(table.score);
        return table.score;
    }

    // A full evaluation of this position made earlier is taken as it stands.
    EvalCacheEntry* const cached = evalCacheSlot(pos, side);
    if (cached && restoreCachedEvaluation(*cached, pos, entry))
        return rootMode ? rootEpilogue(entry.staticEval) : entry.staticEval;

    bool classified = false;
    if (pos.valueSum[White] <= kClassificationLimit && pos.valueSum[Black] <= kClassificationLimit) {
        classified = true;
        const u8 code = materialClass(pos.material[side], pos.material[other]);
        for (int c = 0; c < 2; ++c)
            if (pawnCount(pos.material[c]) == 0 && pos.valueSum[c] <= kExchangeValue[Knight]) verdict.scale[c] = 0;
        if (!isSpecialEnding(code)) {
            score += classCorrection(code);
            if (isDrawishClass(code) && noPawns && pos.hangSum[other] == 0) {
                // Swindle: keep playing for a win in the material of the root or along the main line.
                const bool swindle = (settings.searchFlags & kOptionSwindle) &&
                                     ((pos.valueSum[White] == searchState.rootValueSum[White] &&
                                       pos.valueSum[Black] == searchState.rootValueSum[Black]) ||
                                      (parent.flags & kNodePrincipal));
                if (!swindle) verdict.scale[White] = verdict.scale[Black] = 0;
            }
        } else {
            int ending = specialEnding(code);
            int v = 0;
            switch (ending) {
                case EndingMinorPiecesDraw:
                    if (isCorner(pos.kingSquare(other))) {
                        entry.evalMargin = 0;
                        entry.staticEval = static_cast<i16>(drawScore);
                        return drawScore;
                    }
                    verdict.resultKind = kResultDrawnEnding;
                    break;
                case EndingDeadDraw:
                    verdict.resultKind = kResultDrawnEnding;
                    break;
                case EndingRookPawnVsRook:
                    v = rookPawnVsRook(pos, side, verdict);
                    break;
                case EndingQueenVsPawn:
                    v = queenVsPawn(pos, side, stronger, verdict);
                    break;
                case EndingBishopPawnVsMinor:
                    v = bishopPawnVsMinor(pos, stronger, verdict);
                    break;
                case EndingBishopPawnsVsPawns:
                case EndingBareKingVsBishopPawns:
                    wrongBishopRule(pos, side, stronger, verdict);
                    if (pos.valueSum[weaker] == 0) ending = EndingBareKing;
                    break;
                default:  // rook and two pawns against rook: the general evaluation with its class
                    break;
            }
            endgameClass = ending;
            if (verdict.resultKind & kResultDrawBit)
                drawExit = true;
            else
                score += side == stronger ? v : -v;
        }
    }

    if (!drawExit && classified) {
        if (verdict.scale[White] == 0 && verdict.scale[Black] == 0) {
            entry.staticEval = static_cast<i16>(materialDraw);
            entry.evalMargin = 0;
            if (rootMode) return rootEpilogue(materialDraw);
            if (depth > 0) entry.flags |= kNodeDrawishMaterial;
            return materialDraw;
        }
        if (noPawns) score += side == White ? mopUpWithoutPawns(pos) : -mopUpWithoutPawns(pos);
    }

    if (!drawExit) {
        score += (pos.hangSum[other] >> evalStyle.threatShift[other]) - (pos.hangSum[side] >> evalStyle.threatShift[side]);

        bool full;
        if (depth > 0 || rootMode)
            full = true;
        else if (pos.inCheck())
            full = false;
        else if (endgameClass >= 16)
            full = true;
        else
            full = pos.evalUpper[side] + score > alpha && pos.evalLower[side] + score < beta;

        if (!full) {
            value = 16 - parent.staticEval - pos.lastGain;
        } else {
            entry.flags |= kNodeFullEvaluation;
            BehindKingAttacks lent;
            lent.lend(pos, side);
            if (endgameClass == EndingBareKing || endgameClass == EndingBareKingVsBishopPawns) {
                value = bareKingEvaluation(pos, side, stronger) + score;
                const bool deepEnough = ply >= searchState.iterationDepth && ply > 5;
                const bool leadHolds = pos.valueSum[stronger] - pos.hangSum[stronger] >= pos.valueSum[weaker] + 640;
                const bool newAtRoot = searchState.rootValueSum[stronger] < searchState.rootValueSum[weaker] + 640;
                if (deepEnough && leadHolds && newAtRoot) {
                    if (value > 1000) verdict.resultKind = kResultWin;
                    if (value < -1000) verdict.resultKind = kResultLoss;
                }
            } else if (endgameClass == EndingPawnsOnly) {
                value = pawnEndingEvaluation(pos, side, score, stronger, weaker, verdict);
            } else if (endgameClass == EndingKingPawnVsKing) {
                // Decided by rule: material, tempo and hanging pieces do not enter.
                value = kpkEvaluation(pos, side, verdict);
            } else {
                value = generalEvaluation(pos, side, stronger, endgameClass) + score;
            }
            lent.takeBack(pos, side);
        }

        if (verdict.resultKind == 0)
            value = value > drawScore ? (value * verdict.scale[side]) >> 4 : (value * verdict.scale[other]) >> 4;
        if (verdict.resultKind & kResultDrawBit) drawExit = true;
    }

    if (drawExit) value = materialDraw;
    entry.staticEval = static_cast<i16>(value);
    entry.evalMargin = static_cast<u8>(pos.secondThreat[side] >> 3);
    entry.flags |= verdict.resultKind;
    if (cached && (entry.flags & kNodeFullEvaluation)) cacheEvaluation(*cached, pos, entry);

    return rootMode ? rootEpilogue(value) : value;
}

}  // namespace zelmar
