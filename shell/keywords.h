#pragma once
#include "board/types.h"

namespace zelmar {

// Command words, parameters, option names and option values are all matched by
// one rule: case-insensitive, and the keyword must be followed by white space or
// the end of the line ("go" matches "go depth 5" but not "good").
// On a match the cursor moves past the keyword and the spaces (0x20 only) after
// it and the result is true; otherwise the cursor stays where it was.
bool matchKeyword(const char*& cursor, const char* keyword);

// Moves the cursor over space characters (0x20 only).
void skipSpaces(const char*& cursor);

// Reads a number parameter: optional blanks, an optional sign, decimal digits up
// to the first non-digit (no digits read as 0; values beyond 32 bits saturate).
// Then moves the cursor to the next space and over all spaces, so the cursor is
// on the following parameter.
i32 readNumber(const char*& cursor);

}  // namespace zelmar
