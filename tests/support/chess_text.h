#pragma once
#include <string>
#include <string_view>

#include "board/types.h"

// Text forms of squares and moves as the tests write them.
namespace zelmar::testing {

// "e4" -> the square.
constexpr int sq(std::string_view name) { return makeSquare(name[0] - 'a', name[1] - '1'); }

// The square -> "e4".
inline std::string squareText(int square) {
    return {static_cast<char>('a' + fileOf(square)), static_cast<char>('1' + rankOf(square))};
}

// Coordinate text with a lower-case promotion letter and no trailing space:
// "e2e4", "e7e8n".
inline std::string moveText(Move move) {
    std::string text = squareText(moveFrom(move)) + squareText(moveTo(move));
    if (isPromotion(move)) text += kPieceLetters[kPromotionType[moveKind(move)] + 6];
    return text;
}

// The texts in their order, separated by single spaces.
template <typename Texts>
std::string joined(const Texts& texts) {
    std::string out;
    for (const auto& text : texts) out += (out.empty() ? "" : " ") + std::string(text);
    return out;
}

}  // namespace zelmar::testing
