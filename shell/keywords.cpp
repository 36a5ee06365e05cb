/*
 * Reads command text through a cursor passed by reference, matching keywords case-insensitively
 * and reading signed numbers. A successful read moves the cursor on to the next parameter; a
 * failed match leaves it in place.
 */
#include "shell/keywords.h"

#include <cctype>
#include <limits>

namespace zelmar {

namespace {

int foldCase(char c) { return std::tolower(static_cast<unsigned char>(c)); }
bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void skipSpaces(const char*& cursor) {
    while (*cursor == ' ') ++cursor;
}

bool matchKeyword(const char*& cursor, const char* keyword) {
    const char* text = cursor;
    for (; *keyword != '\0'; ++keyword, ++text) {
        if (*text == '\0' || foldCase(*text) != foldCase(*keyword)) return false;
    }
    // Any white space ends a keyword, but only 0x20 spaces are skipped afterwards.
    if (*text != '\0' && !isBlank(*text)) return false;
    cursor = text;
    skipSpaces(cursor);
    return true;
}

i32 readNumber(const char*& cursor) {
    const char* text = cursor;
    while (isBlank(*text)) ++text;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;

    constexpr i64 kLimit = static_cast<i64>(std::numeric_limits<i32>::max()) + 1;
    i64 magnitude = 0;
    for (; isDigit(*text); ++text) {
        // Once the magnitude reaches 2^31, further digits are ignored, so the i64 never overflows.
        if (magnitude < kLimit) magnitude = magnitude * 10 + (*text - '0');
    }
    if (magnitude > kLimit) magnitude = kLimit;
    // A negative number may reach exactly -2^31, but a positive one stops at 2^31-1. For example,
    // "-2147483648" is kept as it is, while "99999999999" becomes 2147483647.
    const i64 value = negative ? -magnitude : (magnitude == kLimit ? kLimit - 1 : magnitude);

    while (*text != '\0' && *text != ' ') ++text;
    skipSpaces(text);
    cursor = text;
    return static_cast<i32>(value);
}

}  // namespace zelmar
