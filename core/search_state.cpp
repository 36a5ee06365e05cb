#include "core/search_state.h"

namespace zelmar {

SearchState searchState{};

}  // namespace zelmar
