#include "endgame/tablebase_access.h"

namespace zelmar {

// The table access of a build without a table-probing library (the Windows
// build): no table is ever registered, so the engine never probes and plays
// every ending from its own knowledge. The options stay as they are.

int initialiseTableAccess(const char*) { return 0; }

bool setTableCache(std::size_t) { return true; }

int findTable(const int[10]) { return 0; }

bool tablePresent(int, int) { return false; }

u64 tableIndex(int, const TablePieceSquares&, const TablePieceSquares&, int, bool) { return 0; }

int probeTableValue(int, int, u64) { return kTableNoValue; }

void closeTableAccess() {}

}  // namespace zelmar
