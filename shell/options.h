#pragma once
#include "board/types.h"

namespace zelmar {

// Prints every option line of the answer to "uci", each showing the option's
// current value.
void announceOptions();

// Carries out "setoption name ..." with the cursor on the option name. Unknown
// names, a missing "value" and values out of range are ignored without a word.
void setOption(const char* cursor);

// The names of the "Book Style" and "Playing Style" values set in the option word `flags`.
const char* bookStyleName(u32 flags);
const char* playingStyleName(u32 flags);


}  // namespace zelmar
