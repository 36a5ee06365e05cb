#include "eval/general_evaluation.h"

#include <cstdlib>

#include "board/material.h"
#include "board/tables.h"
#include "editions/edition.h"
#include "eval/king_safety.h"
#include "eval/material_fields.h"
#include "eval/pawn_structure.h"
#include "eval/pieces.h"
#include "eval/root_preparation.h"
#include "eval/style.h"
#include "eval/threats.h"

namespace zelmar {

namespace {

constexpr int kRookAndTwoPawnsClass = 4;
constexpr int kLightBishopSlot = 0x10;
constexpr int kDarkBishopSlot = 0x20;

// Rook and two pawns against a rook wins less often than the material says: half
// a pawn less when the file of the piece in the stronger side's highest pawn slot
// holds a pawn of its own.
int rookEndingCorrection(const Position& pos, int stronger) {
    const u32 pawnSlots = pos.liveSlots[stronger] & 0xFF00;
    if (!pawnSlots) return 0;
    const int square = pos.pieceList[stronger][highestSlot(pawnSlots)];
    if (pos.pawnFiles[stronger][fileOf(square)] <= 1) return 0;
    return stronger == White ? -64 : 64;
}

// Against a king without pawns a big material lead is converted by driving the
// king to the edge and bringing the own king close.
int mopUp(const Position& pos, int stronger) {
    const int strongKing = pos.kingSquare(stronger), weakKing = pos.kingSquare(stronger ^ 1);
    const int bonus = 150 - evalTables.kingCentre[weakKing] - 2 * std::abs(fileOf(strongKing) - fileOf(weakKing)) -
                      2 * std::abs(rankOf(strongKing) - rankOf(weakKing));
    return stronger == White ? bonus : -bonus;
}

bool oppositeColouredBishops(const Position& pos) {
    const int points = nonPawnPoints(pos.material[White]);
    if (points != nonPawnPoints(pos.material[Black]) || points > 8) return false;
    if (bishopCount(pos.material[White]) != 1 || bishopCount(pos.material[Black]) != 1) return false;
    const u32 white = pos.bishops[White] & pos.liveSlots[White], black = pos.bishops[Black] & pos.liveSlots[Black];
    return (white == kLightBishopSlot && black == kDarkBishopSlot) ||
           (white == kDarkBishopSlot && black == kLightBishopSlot);
}

// Opposite-coloured bishops are drawish: the positional score is damped and,
// in the main edition, only part of the material lead is kept (`material` added
// to the score cancels the material balance of the node evaluation).
int oppositeBishops(const Position& pos, int score, int stronger) {
    const int pawnLead = pawnCount(pos.material[stronger]) - pawnCount(pos.material[stronger ^ 1]);
    const int material = pos.valueSum[Black] - pos.valueSum[White];
    const bool onlyBishops = nonPawnPoints(pos.material[White]) == 3;
    if (currentEdition().oppositeBishopsKeepMaterial) {
        if (onlyBishops) {
            score >>= 1;
            if (pawnLead <= 1) return score + material - (material >> 3);
            if (pawnLead == 2) return score + material - (material >> 2);
            return score + (material >> 1);
        }
        if (pawnLead <= 1) return (score >> 1) + (material >> 1);
        if (pawnLead == 2) return score - (score >> 2) + (material >> 2);
        return score;
    }
    if (onlyBishops) {
        score >>= 1;
        if (pawnLead <= 1) return score + (material >> 1);
        if (pawnLead == 2) return score + (material >> 2);
        return score;
    }
    if (pawnLead <= 1) return score >> 1;
    if (pawnLead == 2) return score - (score >> 2);
    return score;
}

}  // namespace

void resetEvaluationMargins(Position& pos) {
    pos.evalUpper[0] = pos.evalUpper[1] = 100;
    pos.evalLower[0] = pos.evalLower[1] = -100;
}

int materialCorrection(const Position& pos, int score, int stronger, int materialClass) {
    const int weaker = stronger ^ 1;
    if (materialClass < kGeneralClass)
        return materialClass == kRookAndTwoPawnsClass ? score + rookEndingCorrection(pos, stronger) : score;
    if (pos.valueSum[stronger] >= pos.valueSum[weaker] + kExchangeValue[Queen] &&
        pawnCount(pos.material[weaker]) == 0)
        return score + mopUp(pos, stronger);
    if (oppositeColouredBishops(pos)) return oppositeBishops(pos, score, stronger);
    return score;
}

namespace {

// The four terms, the second-threat charge and the material correction; with
// Record the printer is handed each part (White's view).
template <bool Record>
int evaluatePosition(Position& pos, int side, int stronger, int materialClass, EvaluationTerms* terms) {
    pos.largestThreat[0] = pos.largestThreat[1] = 0;
    pos.secondThreat[0] = pos.secondThreat[1] = 0;
    updateMaterialFields(pos);

    // In this order: the threat term adds to what king safety recorded, and the
    // piece term reads the pawn term's centre counts.
    const int king = kingSafety(pos);
    const int threat = threats(pos);
    const int pawns = pawnStructure(pos, side == White, side == Black);
    const int piece = pieces(pos);
    pos.ownAttacks = pos.attacks[side];
    pos.oppAttacks = pos.attacks[side ^ 1];

    // A second threat against the same side is hard to meet with one move.
    int second = (pos.secondThreat[Black] >> evalStyle.threatShift[Black]) -
                 (pos.secondThreat[White] >> evalStyle.threatShift[White]);
    if (pos.secondThreat[White]) second -= 24;
    if (pos.secondThreat[Black]) second += 24;

    const int positional = king + threat + pawns + piece + second;
    int score = materialCorrection(pos, positional, stronger, materialClass);
    if constexpr (Record) *terms = {king, threat, pawns, piece, second, score - positional};
    if (side == Black) score = -score;

    if (score > pos.evalUpper[side])
        pos.evalUpper[side] = score;
    else if (score < pos.evalLower[side])
        pos.evalLower[side] = score;
    return score;
}

}  // namespace

int generalEvaluation(Position& pos, int side, int stronger, int materialClass) {
    return evaluatePosition<false>(pos, side, stronger, materialClass, nullptr);
}

int generalEvaluationTerms(Position& pos, int side, int stronger, int materialClass, EvaluationTerms& terms) {
    return evaluatePosition<true>(pos, side, stronger, materialClass, &terms);
}

}  // namespace zelmar
