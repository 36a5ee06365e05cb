#include "board/king_survey.h"

#include "board/tables.h"

namespace zelmar {

void clearSoleAttackers(Position& pos) {
    for (u32 mask = pos.soleAttackers; mask;) {
        const int slot = highestSlot(mask);
        mask ^= 1u << slot;
        pos.soleCoverage[slot] = 0;
    }
    pos.soleAttackers = 0;
}

KingSurvey surveyKingNeighbours(Position& pos, int kingSquare, int attacker) {
    const int defender = attacker ^ 1;
    const AttackRecord* attack = pos.attacks[attacker];
    KingSurvey survey{0, 0, 0};
    clearSoleAttackers(pos);
    for (int d = 0; d < 8; ++d) {
        const int n = geometry.nextSquare[d][kingSquare];
        if (n == NoSquare) continue;
        const u32 bit = 1u << d;
        const AttackRecord& a = attack[n];
        survey.reach |= a.attackers | a.xrayAttackers;
        // The king never steps onto its own pieces.
        if (pos.pieceColour[n] == defender) {
            survey.blocked |= bit;
            continue;
        }
        // An enemy pawn, knight or bishop can be taken, but it stops a queen's line
        // just as well; a rook or queen there is no shield.
        if (pos.pieceColour[n] == attacker && pos.pieceType[n] <= Bishop) survey.blocked |= bit;
        if (!a.weights) {
            survey.flight |= bit;
        } else if (a.count == 1) {
            // One piece alone keeps the king off this square.
            pos.soleAttackers |= a.attackers;
            pos.soleCoverage[lowestSlot(a.attackers)] |= static_cast<u8>(bit);
        }
    }
    return survey;
}

u32 checkCoverage(int type, int kingSquare, int to, u32 blocked) {
    const int d = geometry.directionBetween[to][kingSquare];  // from the king towards `to`
    if (d == NoDirection) return 0;
    if (type == Knight) return d >= 8 ? lineCoverage(d) : 0;
    if (type < Bishop || type > Queen || d >= 8) return 0;
    const int next = geometry.nextSquare[d][kingSquare];
    if (next == to && type == Queen) return queenContactCoverage(d, blocked);
    if (next == to && d < 4 && type == Rook) return rookContactCoverage(d);
    if (type == Queen && d < 4 && geometry.nextSquare[d][next] == to) return queenTwoAwayCoverage(d);
    return lineCoverage(d);
}

}  // namespace zelmar
