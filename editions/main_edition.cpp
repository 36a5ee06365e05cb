#include "editions/edition.h"

namespace zelmar {

// zelmar12mp: Optimistic Search and Extend Search on by default, "Sharpen PV" offered.
const Edition& currentEdition() {
    static constexpr Edition edition{
        "ZELMAR 12 MP", "Z12MP.pgn", "ZELMAR12MP.lrn", "Z12MPBook.zbk", true, 0xBB24FC93u};
    return edition;
}

}  // namespace zelmar
