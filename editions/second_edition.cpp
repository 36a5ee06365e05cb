#include "editions/edition.h"

namespace zelmar {

// zelmarvs07mp: Optimistic Search and Extend Search off by default, no "Sharpen PV".
const Edition& currentEdition() {
    static constexpr Edition edition{
        "ZELMAR Vessland 2007 MP", "ZelmarMPVS07.pgn", "ZelmarMPVS07.lrn", "Z12MPBook.zbk", false,
        0xBA24FC83u};
    return edition;
}

}  // namespace zelmar
