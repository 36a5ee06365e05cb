#include "search/root_moves.h"

namespace zelmar {

RootState rootState{};

}  // namespace zelmar
