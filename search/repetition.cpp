#include "search/repetition.h"

#include "board/game_record.h"

namespace zelmar {

bool isRepetition(const Position& pos) {
    const int top = static_cast<int>(pos.undoTop - pos.undo);
    // Same side to move: every second ply, from four plies back down to the last
    // irreversible move.
    for (int back = 4; pos.ply - back >= pos.lastIrreversible; back += 2) {
        const int ply = pos.ply - back;
        const int entry = top - back + 1;  // the undo entry of the move made from that position
        u32 low, high;
        if (entry >= 1) {
            low = pos.undo[entry].keyLowBefore;
            high = pos.undo[entry].keyHighBefore;
        } else {
            const GameRecordEntry& record = gameRecord.entries[ply + 1];
            low = record.keyLowBefore;
            high = record.keyHighBefore;
        }
        if (low == pos.keyLow && high == pos.keyHigh) return true;
    }
    return false;
}

}  // namespace zelmar
