/*
 * Defines the root state and the searchmoves list, both zero-initialised.
 */
#include "search/root_moves.h"

namespace zelmar {

RootState rootState{};
SearchMoves searchMoves{};

}  // namespace zelmar
