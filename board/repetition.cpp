#include "board/repetition.h"

#include "board/game_record.h"

namespace zelmar {

namespace {

// Key of the position `back` plies before the current one: from the undo stack
// while it reaches, then from the game record.
inline void keyBack(const Position& pos, int back, u32& low, u32& high) {
    const int entry = static_cast<int>(pos.undoTop - pos.undo) - back + 1;
    if (entry >= 1) {
        low = pos.undo[entry].keyLowBefore;
        high = pos.undo[entry].keyHighBefore;
    } else {
        const GameRecordEntry& record = gameRecord.entries[pos.ply - back + 1];
        low = record.keyLowBefore;
        high = record.keyHighBefore;
    }
}

}  // namespace

bool keyOccurred(const Position& pos, u32 keyLow, u32 keyHigh, int firstBack) {
    for (int back = firstBack; pos.ply - back >= pos.lastIrreversible; back += 2) {
        u32 low, high;
        keyBack(pos, back, low, high);
        if (low == keyLow && high == keyHigh) return true;
    }
    return false;
}

int countEarlier(const Position& pos) {
    int count = 0;
    for (int back = 4; pos.ply - back > pos.lastIrreversible; back += 2) {
        u32 low, high;
        keyBack(pos, back, low, high);
        if (low == pos.keyLow && high == pos.keyHigh) ++count;
    }
    return count;
}

}  // namespace zelmar
